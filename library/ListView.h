#pragma once

#include "catalogue/CopyJob.h"
#include "catalogue/FileList.h"
#include "catalogue/RecordingRows.h"
#include "catalogue/SafeFile.h"
#include "library/RecordingModel.h"
#include "library/ScanProgress.h"
#include "platform/FormReference.h"
#include "platform/Timer.h"

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QObject;
class QTableView;

// The list form of the recordings: owns the file list, loads the data folder once the program is
// unlocked, fills the rows (all or only event recordings) and decides the play order.
class TListControl;
// Null while the form does not exist.
extern TListControl* ListControl;

class TListControl final : public QWidget, public RecordingRows {
    Q_OBJECT
public:
    static constexpr int TimerInitInterval = 100;

    // parent: the main window's list panel (PanelList); the form fills it.
    explicit TListControl(QWidget* parent = nullptr);
    ~TListControl() override;
    TListControl(const TListControl&) = delete;
    TListControl& operator=(const TListControl&) = delete;

    // "DATA" at the drive root, matched without regard to letter case (an existing folder of
    // that name in any case wins; else driveRoot + "/DATA"); appPath itself when there is no
    // drive root.
    [[nodiscard]] static QString DefaultDataFolder(const QString& driveRoot,
                                                   const QString& appPath);

    // The folder chooser: title and start folder in, the chosen folder out (empty: cancelled).
    // Empty function: the system folder dialog. Tests replace it.
    using FolderChooser = std::function<QString(const QString& title, const QString& start)>;
    static void SetFolderChooser(FolderChooser chooser);
    // The folder chooser in use; empty when cancelled.
    static QString ChooseFolder(const QString& title, const QString& start);

    // Set by the second video window while it shows: a selection then leaves the list enabled.
    bool SecondWindowShowing = false;

    bool checkAll = false;
    bool eventOnlyNext = false;
    QString dataFolder;
    int currentRow = -1;
    QString currentPath;
    QString lastTarget;
    TFileList recordingList;

    QTableView* ListView1 = nullptr;
    kestrova::library::RecordingModel* Model = nullptr;
    kestrova::platform::Timer* TimerInit = nullptr;

    void FormCreate();
    void FormShow();
    void AdjustLayout();
    void TimerInitTimer();
    void ListRefresh(const QString& folder);
    void FillListView(int keepIndex);
    // The main window's path box changed to text.
    void Edit2Change(const QString& text);
    void ImageFolderClick();
    // Opens the current row's recording in the player; false when it did not open. When the
    // player declines (the card is away) the list goes back to the row of the recording it
    // showed before, or to none when that recording is not listed any more.
    bool PlaySelListFiles();
    // The player's answer to playFileRequested, given before the signal returns (the program
    // connects them; without an answer the recording counts as opened): not opened (the player
    // shows its message and holds its idle clip), or declined (nothing was done: the player still
    // shows the recording it held).
    enum class PlayAnswer { Opened, NotOpened, Declined };
    void AnswerPlayFile(PlayAnswer answer) { playAnswer_ = answer; }
    void PlayNextFile();
    void PlayPrevFile();
    void SetFolderChangeEnabled(bool enabled);
    // The still-image name of the current row; name is left as it is when no row is selected.
    void GetScreeshotFileName(QString& name) const;
    // The event text of a recording, by the file list's classifier.
    QString GetEvent(const QString& path);
    // Rows whose check box is set.
    [[nodiscard]] int GetCheckedCnt() const;
    // The selected row, -1 none.
    [[nodiscard]] int SelectedRow() const;
    // Selects row as the user would (the selection handler runs).
    void SelectRow(int row);

    // Copying and converting recordings (ListCopy.cpp): the checked rows into a chosen folder,
    // the event rows into the event-copy dialog's folder. Each does nothing while a job runs.
    void ImageDownLoadClick();
    kestrova::catalogue::CopyExit ImageDownLoadClick2(const QString& destination);
    void ConvertCheckedToAvi();
    void ConvertEventsToAvi(const QString& destination);

    // Deleting the checked recordings (ListDelete.cpp): confirmation, the files removed under
    // the progress box, their rows removed, the marker file on a removable card; the playing
    // recording, when it went, is replaced by the next one (PlayFileDeleted). Nothing while a
    // job runs.
    void DeleteCheckedFiles();
    void PlayFileDeleted();
    // Removes one listed recording's file; tests replace it (a file system that refuses).
    // Empty function: kestrova::catalogue::safefile::RemoveListedFile.
    using FileRemover = std::function<kestrova::catalogue::safefile::RemoveResult(
        const TFindData& record, std::string& error)>;
    static void SetFileRemover(FileRemover remover);

    // The time search (ListSearch.cpp): presets the search dialog from the current recording and
    // shows it; message 17 when no row is selected.
    void ImageFindClick();
    // WM_VIDEO_REPAINT (wParam 1) to the player window.
    void PostVideoRepaint() { emit videoRepaintPosted(1); }

    void ListView1Click();
    void ListView1SelectItem(int row, bool selected);
    void ListView1ColumnClick(int column);

    // RecordingRows for the period dialog.
    [[nodiscard]] int RecordCount() const override;
    [[nodiscard]] QString RecordDateText(int fileId) const override;
    [[nodiscard]] QString RecordFullPath(int fileId) const override;
    [[nodiscard]] std::string RecordNativePath(int fileId) const override;

signals:
    // What the list asks of the forms above it (the main window and the player); the program
    // connects them.
    // The main window's path box: its text (the list's own change is ignored by Edit2Change),
    // its hint, and whether the folder may change (read-only box, folder icon disabled).
    void pathTextChanged(const QString& text);
    void pathHintChanged(const QString& hint);
    void folderChangeEnabledChanged(bool enabled);
    // TMainForm::EnablePlayControls.
    void playControlsEnabledChanged(bool enabled);
    // TMainForm::StopGpsTrace and TMainForm::ClearGraphView.
    void gpsTraceStopRequested();
    void graphClearRequested();
    // TPlayControl::PlayFile: the recording is opened cued at its first frame (it does not play).
    // lengthText: the row's length, which the time label shows.
    void playFileRequested(const QString& path, const std::string& nativePath,
                           const QString& lengthText);
    // TPlayControl::ImageStopClick and TPlayControl::PrepareDummyMedia.
    void playerStopRequested();
    void dummyMediaRequested();
    // The player's StoppedOnce is cleared (a scan left the list empty).
    void stoppedOnceCleared();
    // WM_VIDEO_REPAINT to the player window and WM_SNAPSHOT_LOCK to the main window, with wParam.
    void videoRepaintPosted(std::uintptr_t wParam);
    void snapshotLockPosted(std::uintptr_t wParam);

protected:
    void showEvent(QShowEvent* event) override;
    // A closed list no longer waits to load its first folder.
    void closeEvent(QCloseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;
    // Also asked when a control of the list is disabled while it has the focus.
    bool focusNextPrevChild(bool next) override;

private:
    // Makes row the current, selected and visible row without running the selection handler's
    // opening (currentRow is set first).
    void SelectFromCode(int row);
    void EmptyRows();
    // Removes the rows (ascending) of a deletion and keeps currentRow on the recording being
    // played, which stays selected at its new place unless it was removed (currentRow then
    // names the row after it).
    void RemoveRowsKeepingSelection(const std::vector<int>& rows);
    // A path box change that came while a job ran, made once no job runs any more.
    void TakePendingFolder();
    // The row whose record's full path is path; -1 when none is.
    [[nodiscard]] int RowOfPath(const QString& path) const;
    QString pendingFolder_;
    PlayAnswer playAnswer_ = PlayAnswer::Opened;
    bool folderPending_ = false;
    // Set while a selected row opens with the rows disabled: the focus stays in the list.
    bool keepFocusWhileOpening_ = false;

    kestrova::library::ProgFormScanProgress scanProgress_;

private:
    const kestrova::platform::FormReference<TListControl> reference_{ListControl, this};
};
