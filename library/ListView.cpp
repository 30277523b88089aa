/*
 * Shows the scanned recordings as rows of a black table and asks the player to open the chosen
 * one. A timer waits for PasswordOK; then a folder is scanned into recordingList, sorted, and
 * turned into model rows that refer to records by their index in that list. A selection made by
 * the user reaches the player through the selection handler, while code sets currentRow first, so
 * that the handler ignores the change, and then opens the row itself. Scans run window messages,
 * so folder changes and header clicks test LongJobRunning before they touch the list. Requests to
 * the player and the main window leave as signals.
 */
#include "library/ListView.h"

#include "catalogue/EventCacheFile.h"
#include "catalogue/StillImageName.h"
#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/Guarded.h"
#include "frame/LongJob.h"
#include "frame/Mylog.h"
#include "frame/Passinput.h"
#include "frame/ProgBar.h"
#include "platform/Codepage.h"

#include <QBrush>
#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFileDialog>
#include <QFileInfo>
#include <QHeaderView>
#include <QItemSelectionModel>
#include <QPainter>
#include <QProxyStyle>
#include <QScrollBar>
#include <QStyleOption>
#include <QTableView>
#include <QTimer>
#include <algorithm>
#include <exception>

TListControl* ListControl = nullptr;

namespace {

// The function's static is built on first use and shared by the whole program. Handing out a
// reference lets SetFolderChooser assign into the same object that ImageFolderClick and
// ChooseFolder test for being empty.
TListControl::FolderChooser& FolderChooserSlot() {
    static TListControl::FolderChooser chooser;
    return chooser;
}

const QString ListFontFamily = QString::fromUtf8("ＭＳ Ｐゴシック");
const char* const ScanTitle = "読込み中....";
const QString FolderChooserTitle = QString::fromUtf8("再生するフォルダを選択");

// "DATA/a.avi" has its last slash at 4, so the text from 5 on, "a.avi", is returned. Without a
// slash lastIndexOf gives -1 and the whole text comes back.
QString FileNameOf(const QString& path) { return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1); }

// The rows' view. The date column reaches past the list's right edge, so the list scrolls
// sideways; a row brought into view (a click, an arrow key, the next recording) scrolls it up or
// down only, and the check box, mark and event columns stay where the user left them.
class RecordingTableView final : public QTableView {
public:
    using QTableView::QTableView;

    void scrollTo(const QModelIndex& index, ScrollHint hint) override {
        QScrollBar* const sideways = horizontalScrollBar();
        // The base class may move both scroll bars to show the whole cell, so the sideways
        // position is read before the call and put back after it.
        const int kept = sideways->value();
        QTableView::scrollTo(index, hint);
        sideways->setValue(kept);
    }

protected:
    // Home and End go to the first and the last row, as in a list of files (a table's own Home
    // and End only go along the row, and the row is selected whole).
    QModelIndex moveCursor(CursorAction action, Qt::KeyboardModifiers modifiers) override {
        // With Control held, QTableView takes Home and End to the first and last row as well as
        // along the columns.
        if (action == MoveHome || action == MoveEnd) modifiers |= Qt::ControlModifier;
        return QTableView::moveCursor(action, modifiers);
    }
};

// The check boxes of the black list: a light frame in both states and a light tick when set.
// (The platform style fills the box and draws its frame in shades of the list's own black.)
class CheckBoxOnBlackStyle final : public QProxyStyle {
public:
    void drawPrimitive(PrimitiveElement element, const QStyleOption* option, QPainter* painter,
                       const QWidget* widget) const override {
        // The style is set on the whole view, so every other element must go on to the platform's
        // drawing.
        if (element != PE_IndicatorItemViewItemCheck) {
            QProxyStyle::drawPrimitive(element, option, painter, widget);
            return;
        }
        // A 16 by 13 cell area gives a side of 12. The floor of 7 leaves one pixel inside the
        // insets of 3 used below, so the tick and the filled square keep some area.
        const int side = std::max(7, std::min(option->rect.width(), option->rect.height()) - 1);
        QRect box(0, 0, side, side);
        box.moveCenter(option->rect.center());
        painter->save();
        painter->fillRect(box, Qt::black);
        painter->setPen(QPen(FrameColour, 1));
        painter->setBrush(Qt::NoBrush);
        // A one-pixel pen draws a QRect's right and bottom edges one pixel outside it, so the
        // rectangle is made smaller by one to keep the frame within the box.
        painter->drawRect(box.adjusted(0, 0, -1, -1));
        if ((option->state & State_On) != 0) {
            painter->setRenderHint(QPainter::Antialiasing);
            painter->setPen(QPen(Qt::white, 2, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
            const QRectF inner = QRectF(box).adjusted(3, 3, -3, -3);
            // For a side of 12 the inner square is 6 by 6, and the tick runs from (0, 3.3) down to
            // (2.4, 6) and up to (6, 0), measured from its top left corner.
            const QPointF tick[] = {
                {inner.left(), inner.top() + inner.height() * 0.55},
                {inner.left() + inner.width() * 0.4, inner.bottom()},
                {inner.right(), inner.top()},
            };
            painter->drawPolyline(tick, 3);
        } else if ((option->state & State_NoChange) != 0) {
            painter->fillRect(box.adjusted(3, 3, -3, -3), FrameColour);
        }
        // The view goes on painting with the same painter, so the pen, the brush and the smoothing
        // must not outlast the box.
        painter->restore();
    }

private:
    static constexpr QColor FrameColour{200, 200, 200};
};

}  // namespace

// ---------------------------------------------------------------------------------------------
// TListControl

TListControl::TListControl(QWidget* parent) : QWidget(parent) {
    try {
        kestrova::frame::LogDebugLine("TListControl::TListControl() START");
        setObjectName(QStringLiteral("ListControl"));
        setWindowTitle(QStringLiteral("ListControl"));
        setAutoFillBackground(true);
        QPalette formPalette = palette();
        formPalette.setColor(QPalette::Window, Qt::black);
        setPalette(formPalette);

        // Set before FormCreate and the timer, which both announce this folder.
        dataFolder = DefaultDataFolder(kestrova::frame::AppDriveRoot, AppPath);
        currentRow = -1;
        checkAll = false;
        eventOnlyNext = false;

        Model = new kestrova::library::RecordingModel(recordingList, this);
        ListView1 = new RecordingTableView(this);
        ListView1->setObjectName(QStringLiteral("ListView1"));
        // The model goes in before the columns are sized and the selection is connected: the
        // header has no sections without a model, and setModel gives the view a new selection
        // model.
        ListView1->setModel(Model);
        ListView1->setSelectionBehavior(QAbstractItemView::SelectRows);
        ListView1->setSelectionMode(QAbstractItemView::SingleSelection);
        ListView1->setEditTriggers(QAbstractItemView::NoEditTriggers);
        ListView1->setShowGrid(false);
        ListView1->setWordWrap(false);
        ListView1->setFrameShape(QFrame::NoFrame);
        ListView1->verticalHeader()->hide();
        ListView1->verticalHeader()->setDefaultSectionSize(17);
        ListView1->horizontalHeader()->setSectionsClickable(true);
        ListView1->horizontalHeader()->setHighlightSections(false);
        ListView1->horizontalHeader()->setStretchLastSection(false);
        ListView1->setIconSize(QSize(16, 16));
        QFont listFont(ListFontFamily);
        listFont.setPixelSize(11);
        ListView1->setFont(listFont);
        QPalette listPalette = ListView1->palette();
        listPalette.setColor(QPalette::Base, Qt::black);
        listPalette.setColor(QPalette::Window, Qt::black);
        listPalette.setColor(QPalette::Text, Qt::white);
        ListView1->setPalette(listPalette);
        // Created after the view, so the view goes first when the form's children are deleted.
        auto* const checkBoxStyle = new CheckBoxOnBlackStyle;
        // QWidget::setStyle does not take ownership, so the form as parent is what deletes the
        // style.
        checkBoxStyle->setParent(this);
        ListView1->setStyle(checkBoxStyle);
        ListView1->setGeometry(rect());

        ListView1->setColumnWidth(kestrova::library::RecordingModel::ColumnCheck, 26);
        ListView1->setColumnWidth(kestrova::library::RecordingModel::ColumnMark, 18);
        ListView1->setColumnWidth(kestrova::library::RecordingModel::ColumnEventMark, 18);
        ListView1->setColumnWidth(kestrova::library::RecordingModel::ColumnEvent, 80);
        ListView1->setColumnWidth(kestrova::library::RecordingModel::ColumnDate, 78);
        for (const int hidden : {kestrova::library::RecordingModel::ColumnLength,
                                 kestrova::library::RecordingModel::ColumnFrameLength,
                                 kestrova::library::RecordingModel::ColumnFileId}) {
            ListView1->setColumnHidden(hidden, true);
        }

        // Clicks anywhere in the rows' area, below the last row included.
        ListView1->viewport()->installEventFilter(this);
        connect(ListView1->horizontalHeader(), &QHeaderView::sectionClicked, this,
                [this](int column) { ListView1ColumnClick(column); });
        connect(ListView1->selectionModel(), &QItemSelectionModel::selectionChanged, this,
                [this](const QItemSelection& selected, const QItemSelection&) {
                    // Clearing the selection raises this signal too, with nothing newly selected.
                    // Such a change must not open a recording. The whole row is selected at once,
                    // so the first index is enough to name it.
                    if (selected.indexes().isEmpty()) return;
                    ListView1SelectItem(selected.indexes().first().row(), true);
                });

        recordingList.Progress = &scanProgress_;
        recordingList.Classifier.KeepAcrossStarts(
            kestrova::catalogue::eventcache::DefaultFilePath());
        recordingList.OnStopped = [this] { emit videoRepaintPosted(1); };

        TSDDlg::SetLastTargetSource([this] { return lastTarget; });

        TimerInit = new kestrova::platform::Timer(this);
        TimerInit->SetInterval(TimerInitInterval);
        TimerInit->SetOnTimer([this] { TimerInitTimer(); });
        TimerInit->SetEnabled(true);

        ListControl = this;
        FormCreate();
    } catch (const std::exception& e) {
        kestrova::frame::LogMethodError("TListControl::TListControl", e);
    } catch (...) {
        kestrova::frame::LogMethodError("TListControl::TListControl");
    }
}

TListControl::~TListControl() {
    try {
        // The source given in the constructor captures this object, so it is taken back before
        // lastTarget is destroyed.
        TSDDlg::SetLastTargetSource({});
        if (TimerInit != nullptr) TimerInit->SetEnabled(false);
        // The rows refer to records by index, so they are removed before the records are.
        Model->Clear();
        recordingList.ClearItems();
        kestrova::frame::LogDebugLine("TListControl::~TListControl() END");
    } catch (const std::exception& e) {
        kestrova::frame::LogMethodError("TListControl::~TListControl", e);
    } catch (...) {
        kestrova::frame::LogMethodError("TListControl::~TListControl");
    }
}

// For "/mnt/card//" the trailing slashes are cut and "/mnt/card/DATA" is tried first; if only
// "Data" exists there, "/mnt/card/Data" is returned. A root of "/" keeps its one slash and gives
// "/DATA". The result need not exist: with no matching folder the path is still built from the
// upper-case name.
QString TListControl::DefaultDataFolder(const QString& driveRoot, const QString& appPath) {
    if (driveRoot.isEmpty()) return appPath;
    const QString DataName = QStringLiteral("DATA");
    QString root = driveRoot;
    while (root.size() > 1 && root.endsWith(QLatin1Char('/'))) root.chop(1);
    const QString prefix = root.endsWith(QLatin1Char('/')) ? root : root + QLatin1Char('/');
    // FAT cards ignore letter case; on other file systems take the folder as it is spelt.
    const QDir rootDir(root);
    if (!QFileInfo(prefix + DataName).isDir()) {
        const QStringList folders = rootDir.entryList(QDir::Dirs | QDir::NoDotAndDotDot);
        for (const QString& folder : folders) {
            if (folder.compare(DataName, Qt::CaseInsensitive) == 0) return prefix + folder;
        }
    }
    return prefix + DataName;
}

void TListControl::FormCreate() {
    // The constructor calls this, so a receiver connected afterwards misses the path text sent
    // here; TimerInitTimer sends it again.
    kestrova::frame::Guarded("TListControl::FormCreate", [this] {
        emit pathTextChanged(dataFolder);
        EmptyRows();
        AdjustLayout();
    });
}

void TListControl::FormShow() { ListView1->setFocus(); }

void TListControl::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    FormShow();
}

void TListControl::closeEvent(QCloseEvent* event) {
    if (TimerInit != nullptr) TimerInit->SetEnabled(false);
    QWidget::closeEvent(event);
}

void TListControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    // The view is placed by hand, not by a layout, so it has to follow each new size of the form.
    ListView1->setGeometry(rect());
}

// The date column takes what the form's width leaves after a fixed allowance. A form 400 wide gets
// 358 while undocked (clientWidth is 0) or in a main window up to 800 wide, and 338 in a wider
// one. A form narrower than the allowance gets 0 and no negative width.
void TListControl::AdjustLayout() {
    if (parentWidget() != nullptr) resize(parentWidget()->size());
    // Qt holds back the resize event of a hidden widget until it is shown, so the view is sized
    // here too. The column widths below rely on the form having its new size already.
    ListView1->setGeometry(rect());
    // The main window's client width, once the list is docked into it.
    const int clientWidth = window() != this ? window()->width() : 0;
    ListView1->setColumnWidth(kestrova::library::RecordingModel::ColumnEvent, 80);
    ListView1->setColumnWidth(kestrova::library::RecordingModel::ColumnDate,
                              std::max(0, width() - (clientWidth <= 800 ? 42 : 62)));
}

void TListControl::TimerInitTimer() {
    kestrova::frame::Guarded("TListControl::TimerInitTimer", [this] {
        // The timer keeps running while this is false, so the test is made again at the next tick.
        if (!PasswordOK) return;
        // Stopped before the scan, because the scan runs window messages: another tick during it
        // would empty the rows and start a second scan.
        TimerInit->SetEnabled(false);
        emit pathTextChanged(dataFolder);
        EmptyRows();
        ListRefresh(dataFolder);
    });
}

// Replaces the records by those of folder, then shows and opens the first one. Callers empty the
// rows beforehand, since the old rows name records that are dropped here, and an empty scan does
// not reach FillListView, which would otherwise empty them.
void TListControl::ListRefresh(const QString& folder) {
    kestrova::frame::Guarded("TListControl::ListRefresh", [this, &folder] {
        // The scan lets window messages run between its steps: a folder change or a column
        // click meanwhile waits for its end (Edit2Change) or does nothing.
        const kestrova::frame::LongJob scan;
        if (ProgForm != nullptr) {
            ProgForm->StartProgress(true);
        }
        // Reset before the scan and read after it, so the final progress is shown as count out of
        // count for this folder alone.
        ScanFileCount = 0;
        if (ProgForm != nullptr) {
            ProgForm->SetTitle(kestrova::platform::toAnsi(QString::fromUtf8(ScanTitle)));
        }

        recordingList.ClearItems();
        recordingList.CreateList(folder, 2);

        const int count = static_cast<int>(ScanFileCount);
        scanProgress_.SetProgress(count, count, 3);
        scanProgress_.Hide();
        // The job object still lives here, so a path change handled by these calls is put aside
        // and a header click is ignored.
        QCoreApplication::processEvents();
        QCoreApplication::processEvents();
        emit videoRepaintPosted(1);

        // A new folder starts with all its recordings shown. FillListView turns the flag over at
        // its end, so the next click on the event column shows the event recordings only.
        eventOnlyNext = false;
        if (recordingList.Count() > 0) {
            // Sorting changes the records' indexes, so it comes before FillListView stores them in
            // the rows. Index 0 is then the first record in sorted order.
            recordingList.Sort();
            FillListView(0);
        } else {
            emit playControlsEnabledChanged(false);
            emit dummyMediaRequested();
            emit stoppedOnceCleared();
        }
        emit pathHintChanged(folder);
    });
    // Placed after the guarded block, where the job object of this scan is gone. Inside the block
    // LongJobRunning would still see the scan, and the waiting folder would be put off by another
    // 100 ms.
    TakePendingFolder();
}

// Both the end of a scan and a single-shot timer come here. Whichever comes first with no job
// running clears folderPending_, and the other then finds nothing to do.
void TListControl::TakePendingFolder() {
    if (!folderPending_) return;
    if (kestrova::frame::LongJobRunning()) {
        // Another job (a report build, say) still runs: look again shortly.
        QTimer::singleShot(100, this, [this] { TakePendingFolder(); });
        return;
    }
    // Cleared before the call is queued, so that a text arriving later counts as a new change. The
    // queued call carries its own copy of the folder, and if another job has begun by then,
    // Edit2Change puts it aside again.
    folderPending_ = false;
    // Once the scan has returned to the event loop.
    QMetaObject::invokeMethod(
        this, [this, folder = pendingFolder_] { Edit2Change(folder); }, Qt::QueuedConnection);
}

// Rebuilds the rows from recordingList without scanning, then selects and opens one of them.
// keepIndex is a record index, not a row; when that record is left out, row 0 is taken. Each call
// turns eventOnlyNext over, so repeated calls alternate between all recordings and event
// recordings.
void TListControl::FillListView(int keepIndex) {
    emit playerStopRequested();
    EmptyRows();
    emit playControlsEnabledChanged(false);

    std::vector<int> ids;
    ids.reserve(static_cast<std::size_t>(recordingList.Count()));
    int keepRow = 0;
    for (int i = 0; i < recordingList.Count(); ++i) {
        const TFindData* record = recordingList.Get(i);
        if (record == nullptr || record->Deleted) continue;
        if (eventOnlyNext &&
            !kestrova::catalogue::IsEventRecordingName(FileNameOf(record->FullPath)))
            continue;
        // The row is the number of records accepted so far. With records 0 to 4, record 1 deleted
        // and keepIndex 3, the ids become 0, 2, 3, 4 and keepRow is 2.
        if (i == keepIndex) keepRow = static_cast<int>(ids.size());
        ids.push_back(i);
    }
    const bool eventOnly = eventOnlyNext;
    Model->SetRows(std::move(ids), eventOnly);

    if (Model->RowCount() == 0) {
        // Nothing is left to show: the graph and the map's trace go with the recording.
        emit gpsTraceStopRequested();
        emit graphClearRequested();
        emit dummyMediaRequested();
        emit snapshotLockPosted(1);
    } else {
        emit playControlsEnabledChanged(true);
        // Sets currentRow, which still held a row number of the old filling; PlaySelListFiles
        // below opens whatever currentRow names.
        SelectFromCode(keepRow);
        ListView1->viewport()->update();
        PlaySelListFiles();
    }
    eventOnlyNext = !eventOnlyNext;
}

// Takes each new text of the path box, so it may see paths that are only half typed. A text that
// names no folder empties the list and is still kept in dataFolder, so going back to the former
// path counts as a change and scans it again.
void TListControl::Edit2Change(const QString& text) {
    kestrova::frame::Guarded("TListControl::Edit2Change", [this, &text] {
        if (kestrova::frame::LongJobRunning()) {
            // The newest text is taken once the job has ended.
            pendingFolder_ = text;
            // Only the first change put aside starts the timer; later ones just replace the text.
            // Typing "a", "ab", "abc" during a scan leads to one call with "abc".
            if (!folderPending_) QTimer::singleShot(100, this, [this] { TakePendingFolder(); });
            folderPending_ = true;
            return;
        }
        if (text == dataFolder) return;
        emit gpsTraceStopRequested();
        emit graphClearRequested();
        EmptyRows();
        emit playerStopRequested();
        dataFolder = text;
        currentRow = -1;
        if (!text.isEmpty() && QFileInfo(text).isDir()) {
            ListRefresh(dataFolder);
            ListView1->setFocus();
        } else {
            emit playControlsEnabledChanged(false);
            recordingList.ClearItems();
            emit dummyMediaRequested();
        }
    });
}

// Unlike Edit2Change, this does not compare the choice with the present folder, so choosing the
// same folder again rescans it. A cancelled dialog leaves the list and the player as they are.
void TListControl::ImageFolderClick() {
    kestrova::frame::Guarded("TListControl::ImageFolderClick", [this] {
        if (kestrova::frame::LongJobRunning()) return;
        QString chosen;
        if (FolderChooserSlot()) {
            chosen = FolderChooserSlot()(FolderChooserTitle, dataFolder);
        } else {
            chosen = QFileDialog::getExistingDirectory(nullptr, FolderChooserTitle, dataFolder);
        }
        if (chosen.isEmpty()) return;
        // Must be set before pathTextChanged goes out. When the path box hands the same text back,
        // Edit2Change finds it equal to dataFolder and returns; otherwise it would start a scan of
        // its own ahead of the one below.
        dataFolder = QDir::fromNativeSeparators(chosen);
        emit gpsTraceStopRequested();
        emit graphClearRequested();
        EmptyRows();
        currentRow = -1;
        emit pathTextChanged(dataFolder);
        emit playerStopRequested();
        ListRefresh(dataFolder);
        ListView1->setFocus();
    });
}

// Works on currentRow, so callers set that first. The result is true when nothing was asked of the
// player, that is with no row selected or an id outside the list, and false after NotOpened or
// Declined.
bool TListControl::PlaySelListFiles() {
    bool result = true;
    kestrova::frame::Guarded("TListControl::PlaySelListFiles", [this, &result] {
        if (SelectedRow() < 0) return;
        const int chosen = currentRow;
        const int id = Model->FileId(chosen);
        if (id < 0 || id >= recordingList.Count()) return;
        TFindData* record = recordingList.Get(id);
        // The old path and mark are kept before they are overwritten, because a declined request
        // has to restore both.
        const QString shownPath = currentPath;
        const int chosenMark = record->MarkImage;
        currentPath = record->FullPath;
        record->MarkImage = kestrova::library::RecordingModel::ImagePlayed;
        // Set before the signal, since AnswerPlayFile overwrites it while the signal is being
        // delivered. An answer left from an earlier recording would otherwise be read as the
        // answer for this one.
        playAnswer_ = PlayAnswer::Opened;
        emit playFileRequested(currentPath, record->NativePath, record->LengthText);
        result = playAnswer_ == PlayAnswer::Opened;
        // After NotOpened the chosen row stays current and marked as played; only Declined is
        // undone.
        if (playAnswer_ != PlayAnswer::Declined) return;
        // The picture still shows the recording opened before: the chosen row was not played,
        // and the highlight goes back to the row of what is shown.
        record->MarkImage = chosenMark;
        Model->SetMarkImage(chosen, chosenMark);
        currentPath = shownPath;
        const int shownRow = RowOfPath(shownPath);
        // SelectFromCode moves the highlight without asking the player to open the recording it
        // already shows.
        if (shownRow >= 0) {
            SelectFromCode(shownRow);
        } else {
            currentRow = -1;
            ListView1->selectionModel()->clearSelection();
        }
    });
    return result;
}

int TListControl::RowOfPath(const QString& path) const {
    // An empty currentPath means that no recording has been requested yet, so there is no row to
    // return to.
    if (path.isEmpty()) return -1;
    for (int row = 0; row < Model->RowCount(); ++row)
        if (Model->FullPath(row) == path) return row;
    return -1;
}

// Goes on to the following row and wraps at the end: with 5 rows, row 4 is followed by row 0.
// SelectFromCode keeps the selection handler from opening the row, so PlaySelListFiles asks for it
// just once.
void TListControl::PlayNextFile() {
    kestrova::frame::Guarded("TListControl::PlayNextFile", [this] {
        if (SelectedRow() < 0) return;
        Model->SetMarkImage(currentRow, kestrova::library::RecordingModel::ImagePlayed);
        int next = currentRow + 1;
        if (next >= Model->RowCount()) next = 0;
        SelectFromCode(next);
        ListView1->setFocus();
        PlaySelListFiles();
        // Uses currentRow and not next, because a declined request has moved the highlight back to
        // the row shown before.
        ListView1->scrollTo(Model->index(currentRow, 0));
    });
}

void TListControl::PlayPrevFile() {
    kestrova::frame::Guarded("TListControl::PlayPrevFile", [this] {
        if (SelectedRow() < 0) return;
        Model->SetMarkImage(currentRow, kestrova::library::RecordingModel::ImagePlayed);
        // Row 0 starts from the row count, so the decrement gives the last row: with 5 rows, 0
        // becomes 5 and then 4, while 3 becomes 2.
        int previous = currentRow <= 0 ? Model->RowCount() : currentRow;
        --previous;
        SelectFromCode(previous);
        ListView1->setFocus();
        PlaySelListFiles();
        ListView1->scrollTo(Model->index(currentRow, 0));
    });
}

void TListControl::SetFolderChangeEnabled(bool enabled) {
    emit folderChangeEnabledChanged(enabled);
}

void TListControl::GetScreeshotFileName(QString& name) const {
    try {
        if (SelectedRow() < 0) return;
        const int row = currentRow;
        name = kestrova::catalogue::StillImageFileName(Model->DateText(row), Model->FullPath(row));
    } catch (const std::exception& e) {
        kestrova::frame::LogMethodError("TListControl::GetScreeshotFileName", e);
    } catch (...) {
        kestrova::frame::LogMethodError("TListControl::GetScreeshotFileName");
    }
}

QString TListControl::GetEvent(const QString& path) {
    return recordingList.Classifier.GetEvent(path);
}

int TListControl::GetCheckedCnt() const { return Model->CheckedCount(); }

// Asks the view and not currentRow, as the two can differ: EmptyRows clears the selection but
// leaves currentRow alone.
int TListControl::SelectedRow() const {
    const QModelIndexList rows = ListView1->selectionModel()->selectedRows();
    return rows.isEmpty() ? -1 : rows.first().row();
}

// Leaves currentRow alone, so the handler sees a different row and opens it. Selecting the row
// that is already current opens nothing, and a row outside the list is ignored.
void TListControl::SelectRow(int row) {
    if (row < 0 || row >= Model->RowCount()) return;
    ListView1->selectionModel()->setCurrentIndex(
        Model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

void TListControl::SelectFromCode(int row) {
    // Must come before the selection changes: the handler runs inside setCurrentIndex and returns
    // early only because row already equals currentRow. Row is not range-checked here; callers
    // pass one that exists.
    currentRow = row;
    ListView1->selectionModel()->setCurrentIndex(
        Model->index(row, 0), QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
    Model->SetMarkImage(row, -1);
    ListView1->scrollTo(Model->index(row, 0));
}

void TListControl::EmptyRows() {
    // The selection goes while its rows still exist, and the handler ignores the change because no
    // row is gained. Callers that change the folder also reset currentRow themselves.
    ListView1->selectionModel()->clearSelection();
    Model->Clear();
}

bool TListControl::eventFilter(QObject* watched, QEvent* event) {
    if (watched == ListView1->viewport() && (event->type() == QEvent::MouseButtonRelease ||
                                             event->type() == QEvent::MouseButtonDblClick)) {
        // After the view has handled the click.
        const bool handled = QWidget::eventFilter(watched, event);
        // Queued, so that ListView1Click judges the selection as the view leaves it after this
        // click.
        QMetaObject::invokeMethod(
            this, [this] { ListView1Click(); }, Qt::QueuedConnection);
        return handled;
    }
    return QWidget::eventFilter(watched, event);
}

bool TListControl::focusNextPrevChild(bool next) {
    // The focus stays where it is (the list) while a row opens.
    if (keepFocusWhileOpening_) return true;
    return QWidget::focusNextPrevChild(next);
}

void TListControl::ListView1Click() {
    // A click that leaves no row selected, such as one below the last row, gets the highlight back
    // on the current row. The recording is not opened again.
    if (SelectedRow() < 0 && Model->RowCount() > 0 && currentRow != -1) {
        SelectFromCode(currentRow);
    }
}

void TListControl::ListView1SelectItem(int row, bool selected) {
    kestrova::frame::Guarded("TListControl::ListView1SelectItem", [this, row, selected] {
        // The comparison with currentRow tells the user's choice from a selection made by
        // SelectFromCode, whose caller opens the row itself.
        if (!selected || row < 0 || row == currentRow) return;
        const bool secondWindow = SecondWindowShowing;
        // A disabled control hands its focus on to the next one of the window, the path box,
        // where the next key would replace the path; the list keeps it while it opens the row.
        const struct KeepFocus {
            bool& flag;
            // The flag is set before the view is disabled and cleared when the block is left, also
            // by an exception, so normal Tab handling returns in either case.
            explicit KeepFocus(bool& f) : flag(f) { flag = true; }
            ~KeepFocus() { flag = false; }
            KeepFocus(const KeepFocus&) = delete;
            KeepFocus& operator=(const KeepFocus&) = delete;
        } keepFocus(keepFocusWhileOpening_);
        // A disabled view takes no clicks or keys, so the user cannot choose another row in it
        // while this one is opening.
        if (!secondWindow) ListView1->setEnabled(false);
        // The row being left gets its mark here, before currentRow moves on and its number is
        // lost.
        if (currentRow != -1)
            Model->SetMarkImage(currentRow, kestrova::library::RecordingModel::ImagePlayed);
        currentRow = row;
        Model->SetMarkImage(row, -1);
        PlaySelListFiles();
        ListView1->setEnabled(true);
    });
}

void TListControl::ListView1ColumnClick(int column) {
    kestrova::frame::Guarded("TListControl::ListView1ColumnClick", [this, column] {
        if (kestrova::frame::LongJobRunning()) return;
        if (column == kestrova::library::RecordingModel::ColumnCheck) {
            // One flag serves the whole column: the first click sets every box and the next clears
            // them, whatever single boxes were changed in between.
            checkAll = !checkAll;
            Model->SetAllChecked(checkAll);
            if (Model->RowCount() > 0) ListView1->scrollToBottom();
        } else if (column == kestrova::library::RecordingModel::ColumnEventMark) {
            // The row is turned into its record index because row numbers change with the filter
            // while indexes do not. The row count is tested as well, since currentRow can hold an
            // old number after a filling that left no rows.
            const int keepIndex =
                (currentRow >= 0 && Model->RowCount() > 0) ? Model->FileId(currentRow) : 0;
            FillListView(keepIndex);
        }
    });
}

// Counts records, including those marked Deleted that FillListView leaves out, so there can be
// more than there are rows.
int TListControl::RecordCount() const { return recordingList.Count(); }

QString TListControl::RecordDateText(int fileId) const {
    // fileId is an index into recordingList, not a row, and may be any number: one outside the
    // list gives an empty text. The two path getters below keep the same rule.
    if (fileId < 0 || fileId >= recordingList.Count()) return {};
    return recordingList.Get(fileId)->DateText;
}

QString TListControl::RecordFullPath(int fileId) const {
    if (fileId < 0 || fileId >= recordingList.Count()) return {};
    return recordingList.Get(fileId)->FullPath;
}

std::string TListControl::RecordNativePath(int fileId) const {
    if (fileId < 0 || fileId >= recordingList.Count()) return {};
    return recordingList.Get(fileId)->NativePath;
}

void TListControl::SetFolderChooser(FolderChooser chooser) {
    // Applies to later choices of every caller, since there is one slot; an empty function brings
    // back the system dialog.
    FolderChooserSlot() = std::move(chooser);
}

QString TListControl::ChooseFolder(const QString& title, const QString& start) {
    if (FolderChooserSlot()) return FolderChooserSlot()(title, start);
    return QFileDialog::getExistingDirectory(nullptr, title, start);
}
