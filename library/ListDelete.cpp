// The list form's deletion of the checked recordings.
#include "catalogue/JobRows.h"
#include "catalogue/SafeFile.h"
#include "frame/Dlg.h"
#include "frame/DriveCheck.h"
#include "frame/Guarded.h"
#include "frame/JobRunner.h"
#include "frame/LongJob.h"
#include "frame/Mylog.h"
#include "library/ListView.h"
#include "platform/Codepage.h"
#include "platform/MessageBox.h"
#include "platform/NumberText.h"
#include "platform/RemovableDrive.h"
#include "platform/Volumes.h"

#include <QItemSelectionModel>
#include <QTableView>
#include <algorithm>
#include <exception>
#include <string>
#include <vector>

namespace {

TListControl::FileRemover& FileRemoverSlot() {
    static TListControl::FileRemover remover;
    return remover;
}

std::string ansi(const char* utf8) { return kestrova::platform::toAnsi(QString::fromUtf8(utf8)); }

const char* const DeleteTitle = "ファイル削除中....";
const char* const MarkerFolderName = "Data";
const char* const MarkerFileName = "FILE_DEL";
// The names of the recordings that stayed, at most this many in the box.
constexpr std::size_t FailedNamesShown = 10;

// What one deletion run has done so far.
struct DeleteRun {
    int deleted = 0;
    bool playingRemoved = false;
    std::vector<QString> failed;  // full paths of the recordings that could not be deleted
};

// After deletions on a removable card: the empty marker file in the folder "Data" at the root
// of the card (an existing folder of that name in any letter case). False when the folder could
// not be made; a marker that cannot be created is let go.
bool WriteDeleteMarker(const QString& dataFolder) {
    const QString root = kestrova::platform::volumes().driveRootOf(dataFolder);
    if (root.isEmpty()) return false;
    const std::string folder = kestrova::catalogue::safefile::FolderAnyCase(
        kestrova::catalogue::safefile::ToNative(root), MarkerFolderName);
    if (!kestrova::catalogue::safefile::MakeFolder(folder)) return false;
    const std::string marker = kestrova::catalogue::safefile::Join(folder, MarkerFileName);
    if (!kestrova::catalogue::safefile::CreateEmptyIfMissing(marker)) {
        kestrova::frame::LogErrorLine("delete marker not written: " + marker);
    }
    return true;
}

// One box at the end naming the recordings that are still there.
void ReportFailedDeletions(const std::vector<QString>& failed) {
    if (failed.empty()) return;
    QString text = QString::fromUtf8("次のファイルを削除できませんでした。");
    for (std::size_t i = 0; i < failed.size() && i < FailedNamesShown; ++i) {
        text += QLatin1Char('\n') + TSDDlg::FileNamePart(failed[i]);
    }
    if (failed.size() > FailedNamesShown) {
        text +=
            QLatin1Char('\n') + QString::fromUtf8("ほか%1件")
                                    .arg(QString::fromStdString(kestrova::platform::intToText(
                                        static_cast<long long>(failed.size() - FailedNamesShown))));
    }
    kestrova::platform::messageBoxPresenter().show(QStringLiteral("Error"), text,
                                                   kestrova::platform::BoxIcon::Error);
}

kestrova::catalogue::safefile::RemoveResult RemoveRecording(const TFindData& record,
                                                            std::string& error) {
    if (FileRemoverSlot()) return FileRemoverSlot()(record, error);
    return kestrova::catalogue::safefile::RemoveListedFile(record.NativePath, record.Device,
                                                           record.Inode, error);
}

}  // namespace

void TListControl::SetFileRemover(FileRemover remover) { FileRemoverSlot() = std::move(remover); }

void TListControl::DeleteCheckedFiles() {
    kestrova::frame::Guarded("TListControl::DeleteCheckedFiles", [this] {
        if (kestrova::frame::LongJobRunning()) return;
        const bool removable = kestrova::platform::removableDrives().isRemovable(dataFolder);
        const int checked = GetCheckedCnt();
        if (checked == 0 || Model->RowCount() == 0) {
            kestrova::catalogue::ShowJobMessage(18);
            return;
        }
        if (kestrova::catalogue::ShowJobMessage(12) != 1) return;

        DeleteRun run;
        try {
            kestrova::frame::JobRunner job(ansi(DeleteTitle));
            // The rows go in one change at the end: the list lays out once, however many go.
            // Until then the rows keep their numbers.
            std::vector<int> removed;
            for (int i = 0; i < Model->RowCount(); ++i) {
                if (!Model->Checked(i)) continue;
                if (job.Step(run.deleted, checked)) break;
                const int id = Model->FileId(i);
                TFindData* const record =
                    id >= 0 && id < recordingList.Count() ? recordingList.Get(id) : nullptr;
                // A row whose card has gone stays, checked.
                if (record == nullptr || record->Deleted || !IsPathDriveReady(record->FullPath)) {
                    continue;
                }
                const bool playing = i == SelectedRow();
                if (playing) emit playerStopRequested();
                std::string error;
                if (RemoveRecording(*record, error) !=
                    kestrova::catalogue::safefile::RemoveResult::Removed) {
                    // The row and its record stay: the file is still there.
                    kestrova::frame::LogErrorLine(
                        "TListControl::DeleteCheckedFiles: not deleted: " + error);
                    run.failed.push_back(record->FullPath);
                    continue;
                }
                if (playing) run.playingRemoved = true;
                record->Deleted = true;
                removed.push_back(i);
                ++run.deleted;
            }
            RemoveRowsKeepingSelection(removed);
            job.Hide();
            if (removable && run.deleted > 0 && !WriteDeleteMarker(dataFolder)) {
                kestrova::catalogue::ShowJobMessage(41);
            }
            ReportFailedDeletions(run.failed);
            if (run.playingRemoved) PlayFileDeleted();
        } catch (const std::exception& e) {
            kestrova::frame::LogBoxLine(ansi("ファイルの削除が失敗しました。 ERROR:") + e.what(),
                                        2);
            // The recording that was playing is gone: show another one all the same.
            if (run.playingRemoved) PlayFileDeleted();
        }
        emit videoRepaintPosted(1);
    });
}

void TListControl::RemoveRowsKeepingSelection(const std::vector<int>& rows) {
    if (rows.empty()) return;
    const int selected = SelectedRow();
    const bool selectedRemoved = std::binary_search(rows.begin(), rows.end(), selected);
    // Without a current row the view selects no other row when the selected one goes (it would
    // open it).
    if (selectedRemoved) ListView1->selectionModel()->clear();
    const int above =
        static_cast<int>(std::lower_bound(rows.begin(), rows.end(), selected) - rows.begin());
    Model->RemoveRows(rows);
    if (selected < 0) return;
    // The row being played moves up by the rows removed above it; when it went itself, the row
    // after it takes its number.
    currentRow = selected - above;
    if (selectedRemoved) return;
    const QModelIndex row = Model->index(currentRow, 0);
    // The same recording, selected again at its new place: the selection handler finds it is
    // the current row and opens nothing.
    ListView1->selectionModel()->setCurrentIndex(
        row, QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    ListView1->scrollTo(row);
}

void TListControl::PlayFileDeleted() {
    try {
        if (Model->RowCount() == 0) {
            currentRow = -1;
            // Nothing is left to show: the graph and the map's trace go with the recording.
            emit gpsTraceStopRequested();
            emit graphClearRequested();
            emit dummyMediaRequested();
            emit playControlsEnabledChanged(false);
            return;
        }
        // The removed row was the last one: the list starts again at its top.
        if (currentRow < 0 || currentRow >= Model->RowCount()) currentRow = 0;
        SelectFromCode(currentRow);
        ListView1->viewport()->update();
        PlaySelListFiles();
    } catch (const std::exception& e) {
        kestrova::frame::LogMethodError("TListControl::PlayFileDeleted", e);
    } catch (...) {
        kestrova::frame::LogMethodError("TListControl::PlayFileDeleted");
    }
}
