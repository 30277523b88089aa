// The list form's copy and conversion entry points; the jobs themselves are CopyJob and
// AviConvert.
#include "catalogue/AviConvert.h"
#include "catalogue/SafeFile.h"
#include "frame/Guarded.h"
#include "frame/LongJob.h"
#include "library/ListView.h"
#include "library/ModelJobRows.h"

#include <QDir>

namespace {

const QString CopyChooserTitle = QString::fromUtf8("コピー先フォルダを選択");
const QString AviChooserTitle = QString::fromUtf8("AVI保存フォルダを選択");

}  // namespace

void TListControl::ImageDownLoadClick() {
    Guarded("TListControl::ImageDownLoadClick", [this] {
        if (kestrova::frame::LongJobRunning()) return;
        const ModelJobRows rows(*Model, recordingList);
        const int count = CountSelected(rows, RowSelection::Checked);
        if (count == 0 || Model->RowCount() == 0) {
            ShowJobMessage(19);
            return;
        }
        const QString chosen = ChooseFolder(CopyChooserTitle, safefile::ChooserStartFolder());
        if (chosen.isEmpty()) return;
        RunCopyJob(rows, RowSelection::Checked,
                   safefile::ToNative(QDir::fromNativeSeparators(chosen)), count, lastTarget,
                   [this] { emit videoRepaintPosted(1); });
    });
}

CopyExit TListControl::ImageDownLoadClick2(const QString& destination) {
    CopyExit exit = CopyExit::Stopped;
    Guarded("TListControl::ImageDownLoadClick2", [this, &destination, &exit] {
        if (kestrova::frame::LongJobRunning()) return;
        const ModelJobRows rows(*Model, recordingList);
        const int count = CountSelected(rows, RowSelection::Events);
        if (count == 0 || Model->RowCount() == 0) {
            ShowJobMessage(20);
            return;
        }
        const std::string folder = safefile::ToNative(destination);
        safefile::MakeFolder(folder);
        exit = RunCopyJob(rows, RowSelection::Events, folder, count, lastTarget,
                          [this] { emit videoRepaintPosted(1); });
    });
    return exit;
}

void TListControl::ConvertCheckedToAvi() {
    Guarded("TListControl::ConvertCheckedToAvi", [this] {
        if (kestrova::frame::LongJobRunning()) return;
        const ModelJobRows rows(*Model, recordingList);
        const int count = CountSelected(rows, RowSelection::Checked);
        if (count == 0 || Model->RowCount() == 0) {
            ShowJobMessage(43);
            return;
        }
        const QString chosen = ChooseFolder(AviChooserTitle, safefile::ChooserStartFolder());
        if (chosen.isEmpty()) return;
        RunConvertJob(rows, RowSelection::Checked,
                      safefile::ToNative(QDir::fromNativeSeparators(chosen)), count, lastTarget,
                      [this] { emit videoRepaintPosted(1); });
    });
}

void TListControl::ConvertEventsToAvi(const QString& destination) {
    Guarded("TListControl::ConvertEventsToAvi", [this, &destination] {
        if (kestrova::frame::LongJobRunning()) return;
        const ModelJobRows rows(*Model, recordingList);
        const int count = CountSelected(rows, RowSelection::Events);
        if (count == 0 || Model->RowCount() == 0) {
            ShowJobMessage(43);
            return;
        }
        const std::string folder = safefile::ToNative(destination);
        safefile::MakeFolder(folder);
        RunConvertJob(rows, RowSelection::Events, folder, count, lastTarget,
                      [this] { emit videoRepaintPosted(1); });
    });
}
