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

// Copies the checked rows to a folder the user picks. The selection is tested before the chooser
// opens, so nobody picks a folder for an empty job.
void TListControl::ImageDownLoadClick() {
    kestrova::frame::Guarded("TListControl::ImageDownLoadClick", [this] {
        if (kestrova::frame::LongJobRunning()) return;
        const kestrova::library::ModelJobRows rows(*Model, recordingList);
        // The count is also handed to the job, so it must be taken with the same RowSelection as
        // the job's own.
        const int count =
            kestrova::catalogue::CountSelected(rows, kestrova::catalogue::RowSelection::Checked);
        if (count == 0 || Model->RowCount() == 0) {
            kestrova::catalogue::ShowJobMessage(19);
            return;
        }
        const QString chosen =
            ChooseFolder(CopyChooserTitle, kestrova::catalogue::safefile::ChooserStartFolder());
        // An empty path means no folder was chosen; the method ends without a message.
        if (chosen.isEmpty()) return;
        // Separators are unified before the conversion to a native path: on Windows "D:\copy"
        // first becomes "D:/copy". The job gets the repaint signal as a callback.
        kestrova::catalogue::RunCopyJob(
            rows, kestrova::catalogue::RowSelection::Checked,
            kestrova::catalogue::safefile::ToNative(QDir::fromNativeSeparators(chosen)), count,
            lastTarget, [this] { emit videoRepaintPosted(1); });
    });
}

// Copies the event rows, whether checked or not, to a folder the caller has already settled. The
// result tells the copy dialog whether to close.
kestrova::catalogue::CopyExit TListControl::ImageDownLoadClick2(const QString& destination) {
    // This value is what the caller gets whenever the body ends early: another job running, no
    // event rows, or an exception before the job returns.
    kestrova::catalogue::CopyExit exit = kestrova::catalogue::CopyExit::Stopped;
    kestrova::frame::Guarded("TListControl::ImageDownLoadClick2", [this, &destination, &exit] {
        if (kestrova::frame::LongJobRunning()) return;
        const kestrova::library::ModelJobRows rows(*Model, recordingList);
        const int count =
            kestrova::catalogue::CountSelected(rows, kestrova::catalogue::RowSelection::Events);
        if (count == 0 || Model->RowCount() == 0) {
            kestrova::catalogue::ShowJobMessage(20);
            return;
        }
        const std::string folder = kestrova::catalogue::safefile::ToNative(destination);
        // The destination may end in a driver name that is not a folder yet, so it is made before
        // the job starts writing there.
        kestrova::catalogue::safefile::MakeFolder(folder);
        // Assigned to the variable captured by reference, because the lambda's own return cannot
        // carry the result out.
        exit = kestrova::catalogue::RunCopyJob(rows, kestrova::catalogue::RowSelection::Events,
                                               folder, count, lastTarget,
                                               [this] { emit videoRepaintPosted(1); });
    });
    return exit;
}

// The conversion twin of ImageDownLoadClick: same checked rows and the same order of checks, but
// with its own message, chooser title and job.
void TListControl::ConvertCheckedToAvi() {
    kestrova::frame::Guarded("TListControl::ConvertCheckedToAvi", [this] {
        if (kestrova::frame::LongJobRunning()) return;
        const kestrova::library::ModelJobRows rows(*Model, recordingList);
        const int count =
            kestrova::catalogue::CountSelected(rows, kestrova::catalogue::RowSelection::Checked);
        if (count == 0 || Model->RowCount() == 0) {
            kestrova::catalogue::ShowJobMessage(43);
            return;
        }
        const QString chosen =
            ChooseFolder(AviChooserTitle, kestrova::catalogue::safefile::ChooserStartFolder());
        if (chosen.isEmpty()) return;
        // lastTarget is the same member the copy jobs receive, so copies and conversions share it.
        kestrova::catalogue::RunConvertJob(
            rows, kestrova::catalogue::RowSelection::Checked,
            kestrova::catalogue::safefile::ToNative(QDir::fromNativeSeparators(chosen)), count,
            lastTarget, [this] { emit videoRepaintPosted(1); });
    });
}

// Converts the event rows into the caller's folder. Unlike ImageDownLoadClick2 it reports no
// outcome, so the caller cannot tell a finished run from one that never started.
void TListControl::ConvertEventsToAvi(const QString& destination) {
    kestrova::frame::Guarded("TListControl::ConvertEventsToAvi", [this, &destination] {
        if (kestrova::frame::LongJobRunning()) return;
        const kestrova::library::ModelJobRows rows(*Model, recordingList);
        const int count =
            kestrova::catalogue::CountSelected(rows, kestrova::catalogue::RowSelection::Events);
        if (count == 0 || Model->RowCount() == 0) {
            kestrova::catalogue::ShowJobMessage(43);
            return;
        }
        const std::string folder = kestrova::catalogue::safefile::ToNative(destination);
        kestrova::catalogue::safefile::MakeFolder(folder);
        // Uses Events, matching the count above; with Checked here the total would belong to a
        // different set of rows.
        kestrova::catalogue::RunConvertJob(rows, kestrova::catalogue::RowSelection::Events, folder,
                                           count, lastTarget,
                                           [this] { emit videoRepaintPosted(1); });
    });
}
