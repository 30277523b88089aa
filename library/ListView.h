#pragma once

#include "library/CopyJob.h"
#include "library/FileList.h"
#include "library/RecordingRows.h"
#include "library/SafeFile.h"
#include "library/ScanProgress.h"
#include "platform/FormReference.h"
#include "platform/Timer.h"

#include <QAbstractTableModel>
#include <QIcon>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class QObject;
class QTableView;

// The rows of the recording list over the list form's TFileList: one row per shown record, in
// list order. Columns: 0 check box, 1 mark image, 2 event image, 3 event text, 4 date text,
// 5 length text, 6 frame length ("0"), 7 file id (the record's index in the file list); 5 to 7
// are hidden. Rows of a record whose play duration is 0 are red.
class RecordingModel final : public QAbstractTableModel {
    Q_OBJECT
public:
    static constexpr int ColumnCheck = 0;
    static constexpr int ColumnMark = 1;
    static constexpr int ColumnEventMark = 2;
    static constexpr int ColumnEvent = 3;
    static constexpr int ColumnDate = 4;
    static constexpr int ColumnLength = 5;
    static constexpr int ColumnFrameLength = 6;
    static constexpr int ColumnFileId = 7;
    static constexpr int ColumnCount = 8;

    // The images of the list: the event mark, the played mark and the event-only header mark.
    static constexpr int ImageEvent = 0;
    static constexpr int ImagePlayed = 1;
    static constexpr int ImageEventOnlyHeader = 4;

    explicit RecordingModel(const TFileList& list, QObject* parent = nullptr);

    // Replaces every row (one model reset): fileIds in row order; eventOnly makes column 2 show
    // the event mark on every row and its header the event-only mark. Column 1 of a row starts
    // with its record's MarkImage; check boxes start clear.
    void SetRows(std::vector<int> fileIds, bool eventOnly);
    void Clear();

    [[nodiscard]] int RowCount() const { return static_cast<int>(rows_.size()); }
    // Typed access to a row (0 .. RowCount() - 1); out of range gives -1, empty texts, false.
    [[nodiscard]] int FileId(int row) const;
    [[nodiscard]] QString DateText(int row) const;
    [[nodiscard]] QString EventText(int row) const;
    [[nodiscard]] QString FullPath(int row) const;
    [[nodiscard]] bool Checked(int row) const;
    void SetChecked(int row, bool checked);
    // Removes the rows (ascending, each once) in one model change: one row as a removal, more
    // as a reset, so the view lays out once however many go. The selection is not kept.
    void RemoveRows(const std::vector<int>& rows);
    // Every row's check box in one change.
    void SetAllChecked(bool checked);
    // The rows whose check box is set.
    [[nodiscard]] int CheckedCount() const;
    // The image of column 1: -1 none, ImagePlayed.
    [[nodiscard]] int MarkImage(int row) const;
    void SetMarkImage(int row, int image);
    [[nodiscard]] bool EventOnly() const { return eventOnly_; }

    [[nodiscard]] int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    [[nodiscard]] QVariant data(const QModelIndex& index, int role) const override;
    bool setData(const QModelIndex& index, const QVariant& value, int role) override;
    [[nodiscard]] Qt::ItemFlags flags(const QModelIndex& index) const override;
    [[nodiscard]] QVariant headerData(int section, Qt::Orientation orientation,
                                      int role) const override;

    // The list's images by number (0, 1, 4); a null icon for others.
    [[nodiscard]] static QIcon Image(int image);

private:
    struct Row {
        int fileId = -1;
        int markImage = -1;
        bool checked = false;
    };
    [[nodiscard]] const TFindData* Record(int row) const;

    const TFileList& list_;
    std::vector<Row> rows_;
    bool eventOnly_ = false;
};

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
    RecordingModel* Model = nullptr;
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
    bool PlaySelListFiles();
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
    CopyExit ImageDownLoadClick2(const QString& destination);
    void ConvertCheckedToAvi();
    void ConvertEventsToAvi(const QString& destination);

    // Deleting the checked recordings (ListDelete.cpp): confirmation, the files removed under
    // the progress box, their rows removed, the marker file on a removable card; the playing
    // recording, when it went, is replaced by the next one (PlayFileDeleted). Nothing while a
    // job runs.
    void DeleteCheckedFiles();
    void PlayFileDeleted();
    // Removes one listed recording's file; tests replace it (a file system that refuses).
    // Empty function: safefile::RemoveListedFile.
    using FileRemover =
        std::function<safefile::RemoveResult(const TFindData& record, std::string& error)>;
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
    void playFileRequested(const QString& path, const std::string& nativePath);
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
    QString pendingFolder_;
    bool folderPending_ = false;
    // Set while a selected row opens with the rows disabled: the focus stays in the list.
    bool keepFocusWhileOpening_ = false;

    ProgFormScanProgress scanProgress_;

private:
    const kestrova::FormReference<TListControl> reference_{ListControl, this};
};
