#include "library/ListView.h"

#include "Fixtures.h"
#include "frame/AppGlobals.h"
#include "frame/Passinput.h"
#include "frame/ProgBar.h"
#include "platform/WindowMessage.h"
#include "tests/support/FrameGuiApp.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QHeaderView>
#include <QImage>
#include <QKeyEvent>
#include <QLineEdit>
#include <QMouseEvent>
#include <QScrollBar>
#include <QTableView>
#include <QTemporaryDir>
#include <QThread>
#include <algorithm>
#include <functional>
#include <vector>

namespace {

using libtest::recording;
using libtest::writeBytes;

constexpr std::uint64_t Minute = 600000000ULL;  // 100-ns units
// 2023/01/02 03:04:05 UTC as a FILETIME.
constexpr std::uint64_t Base = 133171022450000000ULL;

// Catches the window messages posted to it.
class MessageSink final : public QObject {
public:
    bool event(QEvent* e) override {
        if (e->type() == kestrova::platform::WindowMessage::Type()) {
            const auto* m = static_cast<kestrova::platform::WindowMessage*>(e);
            messages.push_back({m->Msg, m->WParam});
            return true;
        }
        return QObject::event(e);
    }
    std::vector<std::pair<unsigned, std::uintptr_t>> messages;
};

// A card with a DATA folder (spelt "data", as an ext4 copy of a FAT card may be) of recordings
// named so that the event recordings are 2nd and 4th by date; the 3rd has no play duration.
class ListControlTest : public ::testing::Test {
protected:
    void SetUp() override {
        kestrova::tests::guiApp();
        ASSERT_TRUE(card_.isValid());
        data_ = card_.path() + "/data";
        ASSERT_TRUE(QDir().mkpath(data_ + "/sub"));
        write("a_0001.asf", Base, 645000000ULL);
        write("b_0002_SAVE.asf", Base + Minute, 645000000ULL);
        write("sub/c_0003.asf", Base + 2 * Minute, 0);
        write("d_0004_SAVE.asf", Base + 3 * Minute, 645000000ULL);
        savedDriveRoot_ = kestrova::frame::AppDriveRoot;
        savedAppPath_ = AppPath;
        savedPasswordOK_ = PasswordOK;
        kestrova::frame::AppDriveRoot = card_.path();
        AppPath = card_.path() + "/Viewer";
        PasswordOK = false;
    }
    void TearDown() override {
        kestrova::frame::AppDriveRoot = savedDriveRoot_;
        AppPath = savedAppPath_;
        PasswordOK = savedPasswordOK_;
    }

    void write(const QString& name, std::uint64_t creation, std::uint64_t duration) {
        ASSERT_TRUE(
            writeBytes(data_ + "/" + name, recording({{20, 0, 0}}, creation, duration).bytes));
    }

    // A list whose signals record what it asks of the player and the main window.
    std::unique_ptr<TListControl> makeList() {
        auto list = std::make_unique<TListControl>();
        list->resize(300, 400);
        TListControl* const l = list.get();
        QObject::connect(l, &TListControl::playFileRequested,
                         [this](const QString& path) { opened.push_back(path); });
        QObject::connect(l, &TListControl::pathTextChanged,
                         [this](const QString& text) { pathText = text; });
        QObject::connect(l, &TListControl::playerStopRequested, [this] { ++stops; });
        QObject::connect(l, &TListControl::dummyMediaRequested, [this] { ++dummies; });
        QObject::connect(l, &TListControl::gpsTraceStopRequested, [this] { ++traceStops; });
        QObject::connect(l, &TListControl::graphClearRequested, [this] { ++graphClears; });
        QObject::connect(l, &TListControl::playControlsEnabledChanged,
                         [this](bool enabled) { playControls = enabled; });
        QObject::connect(l, &TListControl::videoRepaintPosted, [this](std::uintptr_t wParam) {
            kestrova::platform::PostMessage(&player, 0x8005, wParam, 0);
        });
        QObject::connect(l, &TListControl::snapshotLockPosted, [this](std::uintptr_t wParam) {
            kestrova::platform::PostMessage(&mainWindow, 0x8003, wParam, 0);
        });
        return list;
    }

    static QString name(const QString& path) { return path.mid(path.lastIndexOf('/') + 1); }

    // A left click on the rows' area at pos, sent as the window system would (through the
    // application, so a press also moves the focus by the view's focus policy).
    static void click(QTableView& view, const QPoint& pos) {
        QWidget* const viewport = view.viewport();
        const QPointF local(pos);
        const QPointF global(viewport->mapToGlobal(pos));
        QMouseEvent press(QEvent::MouseButtonPress, local, global, Qt::LeftButton, Qt::LeftButton,
                          Qt::NoModifier);
        QApplication::sendEvent(viewport, &press);
        QMouseEvent release(QEvent::MouseButtonRelease, local, global, Qt::LeftButton, Qt::NoButton,
                            Qt::NoModifier);
        QApplication::sendEvent(viewport, &release);
        QCoreApplication::processEvents();
    }

    // The centre of the part of a cell that shows in the viewport.
    static QPoint visibleCentre(const TListControl& list, int row, int column) {
        const QRect cell = list.ListView1->visualRect(list.Model->index(row, column));
        return cell.intersected(list.ListView1->viewport()->rect()).center();
    }

    // A key press and release delivered to the widget that holds the keyboard focus, as the
    // window system delivers keys.
    static void pressKey(int key, const QString& text = {}) {
        QWidget* const target = QApplication::focusWidget();
        ASSERT_NE(target, nullptr) << "no widget has the keyboard focus";
        QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &press);
        QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
        QApplication::sendEvent(target, &release);
        QCoreApplication::processEvents();
    }

    static bool waitActive(QWidget& window) {
        window.activateWindow();
        for (int i = 0; i < 100 && QApplication::activeWindow() != &window; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(5);
        }
        return QApplication::activeWindow() == &window;
    }

    // The file names of the rows, in row order.
    static QStringList rowNames(const TListControl& list) {
        QStringList names;
        for (int row = 0; row < list.Model->RowCount(); ++row) {
            names << name(list.Model->FullPath(row));
        }
        return names;
    }

    QTemporaryDir card_;
    QString data_;
    QString savedDriveRoot_, savedAppPath_;
    bool savedPasswordOK_ = false;

    std::vector<QString> opened;
    QString pathText;
    int stops = 0;
    int dummies = 0;
    int traceStops = 0;   // the map's trace cleared
    int graphClears = 0;  // the graph emptied
    bool playControls = false;
    MessageSink player;
    MessageSink mainWindow;
};

// A path box change and a column click that reach the list inside the scan's first progress pump
// (the scan lets window messages run between its steps): the scan finishes its own folder alone,
// the click does nothing, and the new folder is scanned once the first scan has ended.
TEST_F(ListControlTest, AFolderChangeDuringAScanWaitsForItsEnd) {
    PasswordOK = true;
    TProgForm box;
    ProgForm = &box;
    const QString other = card_.path() + "/other";
    ASSERT_TRUE(QDir().mkpath(other));
    ASSERT_TRUE(writeBytes(other + "/e_0005.asf",
                           recording({{20, 0, 0}}, Base + 9 * Minute, 645000000ULL).bytes));
    auto list = makeList();
    list->dataFolder = data_;
    bool ranDuringScan = false;
    QMetaObject::invokeMethod(
        list.get(),
        [&] {
            ranDuringScan = box.isVisible();
            list->Edit2Change(other);
            list->ListView1ColumnClick(kestrova::library::RecordingModel::ColumnEventMark);
        },
        Qt::QueuedConnection);
    list->TimerInitTimer();
    EXPECT_TRUE(ranDuringScan);
    EXPECT_EQ(rowNames(*list),
              QStringList({"a_0001.asf", "b_0002_SAVE.asf", "c_0003.asf", "d_0004_SAVE.asf"}));
    EXPECT_EQ(list->dataFolder, data_);
    ASSERT_EQ(opened.size(), 1U);
    EXPECT_EQ(name(opened[0]), QStringLiteral("a_0001.asf"));

    for (int i = 0; i < 100 && list->dataFolder != other; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(10);
    }
    EXPECT_EQ(list->dataFolder, other);
    EXPECT_EQ(rowNames(*list), QStringList({"e_0005.asf"}));
    ASSERT_EQ(opened.size(), 2U);
    EXPECT_EQ(opened[1], other + "/e_0005.asf");
    ProgForm = nullptr;
}

}  // namespace

TEST(ListControlFolder, DefaultDataFolderAtTheDriveRoot) {
    QTemporaryDir exact, lower, none;
    ASSERT_TRUE(QDir().mkpath(exact.path() + "/DATA"));
    ASSERT_TRUE(QDir().mkpath(lower.path() + "/Data"));
    ASSERT_TRUE(QDir().mkpath(none.path() + "/DATA.old"));
    struct Case {
        QString root, app, expected;
    };
    const std::vector<Case> cases = {
        {exact.path(), "/x/Tools/Player", exact.path() + "/DATA"},
        {lower.path(), "/x/Tools/Player", lower.path() + "/Data"},
        {lower.path() + "/", "/x", lower.path() + "/Data"},
        {none.path(), "/x", none.path() + "/DATA"},
        {"", "/x/Tools/Player", "/x/Tools/Player"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(TListControl::DefaultDataFolder(c.root, c.app), c.expected)
            << c.root.toStdString();
    }
}

TEST_F(ListControlTest, StartupWaitsForThePasswordThenCuesTheFirstRecording) {
    auto list = makeList();
    EXPECT_EQ(list->dataFolder, data_);
    EXPECT_EQ(list->TimerInit->Interval(), 100);
    EXPECT_TRUE(list->TimerInit->Enabled());

    list->TimerInitTimer();  // still locked
    EXPECT_EQ(list->Model->RowCount(), 0);
    EXPECT_TRUE(opened.empty());
    EXPECT_TRUE(list->TimerInit->Enabled());

    PasswordOK = true;
    list->TimerInitTimer();
    EXPECT_FALSE(list->TimerInit->Enabled());
    EXPECT_EQ(pathText, data_);
    EXPECT_EQ(rowNames(*list),
              QStringList({"a_0001.asf", "b_0002_SAVE.asf", "c_0003.asf", "d_0004_SAVE.asf"}));
    EXPECT_EQ(list->currentRow, 0);
    EXPECT_EQ(list->SelectedRow(), 0);
    ASSERT_EQ(opened.size(), 1u) << "the first row is opened once";
    EXPECT_EQ(opened[0], data_ + "/a_0001.asf");
    EXPECT_EQ(list->currentPath, opened[0]);
    EXPECT_TRUE(playControls);
    QCoreApplication::processEvents();
    ASSERT_FALSE(player.messages.empty());
    EXPECT_EQ(player.messages.back(), std::make_pair(0x8005u, std::uintptr_t{1}));

    // Typed access to the rows.
    EXPECT_EQ(list->Model->DateText(1), "2023/01/02 03:05:05");
    EXPECT_EQ(list->Model->FileId(3), 3);
    EXPECT_EQ(
        list->Model->data(list->Model->index(3, kestrova::library::RecordingModel::ColumnFileId),
                          Qt::DisplayRole),
        "3");
    EXPECT_EQ(list->RecordCount(), 4);
    EXPECT_EQ(name(list->RecordFullPath(2)), "c_0003.asf");
    EXPECT_EQ(list->RecordDateText(2), "2023/01/02 03:06:05");
}

TEST_F(ListControlTest, PlayOrderWrapsRoundAndMarksPlayedRows) {
    PasswordOK = true;
    auto list = makeList();
    list->TimerInitTimer();
    opened.clear();

    list->PlayPrevFile();  // from the first row back to the last
    EXPECT_EQ(list->currentRow, 3);
    EXPECT_EQ(list->SelectedRow(), 3);
    list->PlayNextFile();  // from the last row on to the first
    EXPECT_EQ(list->currentRow, 0);
    list->PlayNextFile();
    EXPECT_EQ(list->currentRow, 1);
    std::vector<QString> names;
    for (const QString& path : opened) names.push_back(name(path));
    EXPECT_EQ(names, (std::vector<QString>{"d_0004_SAVE.asf", "a_0001.asf", "b_0002_SAVE.asf"}));

    // Left rows show the played mark, the current one none.
    EXPECT_EQ(list->Model->MarkImage(0), kestrova::library::RecordingModel::ImagePlayed);
    EXPECT_EQ(list->Model->MarkImage(3), kestrova::library::RecordingModel::ImagePlayed);
    EXPECT_EQ(list->Model->MarkImage(1), -1);
    EXPECT_EQ(list->Model->MarkImage(2), -1);

    // A user's selection opens that row; selecting the current row again opens nothing.
    list->SelectRow(2);
    EXPECT_EQ(list->currentRow, 2);
    EXPECT_EQ(name(opened.back()), "c_0003.asf");
    EXPECT_EQ(list->Model->MarkImage(1), kestrova::library::RecordingModel::ImagePlayed);
    const std::size_t count = opened.size();
    list->SelectRow(2);
    EXPECT_EQ(opened.size(), count);

    // A click that leaves no row selected selects the current row again.
    list->ListView1->clearSelection();
    list->ListView1Click();
    EXPECT_EQ(list->SelectedRow(), 2);
    EXPECT_EQ(opened.size(), count);
}

TEST_F(ListControlTest, EventOnlyViewKeepsTheCurrentRecording) {
    PasswordOK = true;
    auto list = makeList();
    list->TimerInitTimer();
    list->SelectRow(3);  // d_0004_SAVE

    list->ListView1ColumnClick(kestrova::library::RecordingModel::ColumnEventMark);
    EXPECT_EQ(rowNames(*list), QStringList({"b_0002_SAVE.asf", "d_0004_SAVE.asf"}));
    EXPECT_TRUE(list->Model->EventOnly());
    EXPECT_EQ(name(list->currentPath), "d_0004_SAVE.asf");
    EXPECT_EQ(list->SelectedRow(), 1);

    list->ListView1ColumnClick(kestrova::library::RecordingModel::ColumnEventMark);
    EXPECT_EQ(rowNames(*list).size(), 4);
    EXPECT_FALSE(list->Model->EventOnly());
    EXPECT_EQ(name(list->currentPath), "d_0004_SAVE.asf");
    EXPECT_EQ(list->SelectedRow(), 3);

    // A non-event recording current: the event-only view starts at its first row.
    list->SelectRow(2);
    list->ListView1ColumnClick(kestrova::library::RecordingModel::ColumnEventMark);
    EXPECT_EQ(name(list->currentPath), "b_0002_SAVE.asf");
    EXPECT_EQ(list->currentRow, 0);

    // Every click stops the player before it refills.
    EXPECT_GE(stops, 3);
}

TEST_F(ListControlTest, RowImagesAndRedRows) {
    PasswordOK = true;
    auto list = makeList();
    list->TimerInitTimer();
    const kestrova::library::RecordingModel& m = *list->Model;
    auto foreground = [&](int row) {
        return m
            .data(m.index(row, kestrova::library::RecordingModel::ColumnDate), Qt::ForegroundRole)
            .value<QBrush>()
            .color();
    };
    EXPECT_EQ(foreground(2), QColor(Qt::red)) << "no play duration";
    EXPECT_NE(foreground(1), QColor(Qt::red));
    auto hasEventImage = [&](int row) {
        return !m.data(m.index(row, kestrova::library::RecordingModel::ColumnEventMark),
                       Qt::DecorationRole)
                    .isNull();
    };
    EXPECT_FALSE(hasEventImage(0));
    EXPECT_TRUE(hasEventImage(1));
    EXPECT_FALSE(hasEventImage(2));
    EXPECT_TRUE(hasEventImage(3));
    EXPECT_EQ(m.headerData(kestrova::library::RecordingModel::ColumnDate, Qt::Horizontal,
                           Qt::DisplayRole),
              QString::fromUtf8("録画日時"));
    EXPECT_EQ(m.headerData(kestrova::library::RecordingModel::ColumnEventMark, Qt::Horizontal,
                           Qt::DisplayRole),
              QString::fromUtf8("イベント"));
    for (const int hidden : {5, 6, 7}) EXPECT_TRUE(list->ListView1->isColumnHidden(hidden));
}

TEST_F(ListControlTest, CheckAllIsOneChangeAndFlips) {
    PasswordOK = true;
    auto list = makeList();
    list->TimerInitTimer();
    struct {
        int n = 0;
        int count() const { return n; }
    } changes;
    QObject::connect(list->Model, &QAbstractItemModel::dataChanged, [&changes] { ++changes.n; });
    list->ListView1ColumnClick(kestrova::library::RecordingModel::ColumnCheck);
    EXPECT_EQ(changes.count(), 1);
    EXPECT_EQ(list->GetCheckedCnt(), 4);
    for (int row = 0; row < 4; ++row) EXPECT_TRUE(list->Model->Checked(row));
    list->ListView1ColumnClick(kestrova::library::RecordingModel::ColumnCheck);
    EXPECT_EQ(changes.count(), 2);
    EXPECT_EQ(list->GetCheckedCnt(), 0);
    list->Model->SetChecked(2, true);
    EXPECT_EQ(list->GetCheckedCnt(), 1);
    EXPECT_EQ(list->Model->data(list->Model->index(2, 0), Qt::CheckStateRole).toInt(), Qt::Checked);
}

TEST_F(ListControlTest, StillImageNameOfTheCurrentRow) {
    PasswordOK = true;
    auto list = makeList();
    QString still = "unchanged";
    list->GetScreeshotFileName(still);
    EXPECT_EQ(still, "unchanged") << "no row selected";
    list->TimerInitTimer();
    list->SelectRow(1);
    list->GetScreeshotFileName(still);
    EXPECT_EQ(still, "230102030505_b_0002_SAVE.jpg");
}

TEST_F(ListControlTest, ViewsWithoutRowsLoadTheDummyClip) {
    PasswordOK = true;
    auto list = makeList();
    list->TimerInitTimer();

    // A folder without event recordings: the event-only view is empty.
    const QString plain = card_.path() + "/plain";
    ASSERT_TRUE(QDir().mkpath(plain));
    ASSERT_TRUE(writeBytes(plain + "/x.asf", recording({{20, 0, 0}}, Base).bytes));
    list->Edit2Change(plain);
    EXPECT_EQ(list->dataFolder, plain);
    EXPECT_EQ(rowNames(*list), QStringList({"x.asf"}));
    const int dummiesBefore = dummies;
    const int traceStopsBefore = traceStops;
    const int graphClearsBefore = graphClears;
    mainWindow.messages.clear();
    list->ListView1ColumnClick(kestrova::library::RecordingModel::ColumnEventMark);
    EXPECT_EQ(list->Model->RowCount(), 0);
    EXPECT_EQ(dummies, dummiesBefore + 1);
    // The graph and the map's trace of the recording shown before go with it.
    EXPECT_EQ(traceStops, traceStopsBefore + 1);
    EXPECT_EQ(graphClears, graphClearsBefore + 1);
    QCoreApplication::processEvents();
    ASSERT_EQ(mainWindow.messages.size(), 1u);
    EXPECT_EQ(mainWindow.messages[0], std::make_pair(0x8003u, std::uintptr_t{1}));

    // A path that is no folder: no rows, dummy clip, play controls off, no scan.
    list->Edit2Change(card_.path() + "/missing");
    EXPECT_EQ(list->Model->RowCount(), 0);
    EXPECT_EQ(list->recordingList.Count(), 0);
    EXPECT_EQ(list->currentRow, -1);
    EXPECT_FALSE(playControls);
    EXPECT_EQ(dummies, dummiesBefore + 2);

    // The same text again is the list's own change: nothing happens.
    const int stopsBefore = stops;
    list->Edit2Change(list->dataFolder);
    EXPECT_EQ(stops, stopsBefore);
}

TEST_F(ListControlTest, FolderChooserRescansAndCancelKeepsTheList) {
    PasswordOK = true;
    auto list = makeList();
    list->TimerInitTimer();
    QString askedTitle;
    QString answer;
    TListControl::SetFolderChooser([&](const QString& title, const QString&) {
        askedTitle = title;
        return answer;
    });
    const std::size_t before = opened.size();
    list->ImageFolderClick();  // cancelled
    EXPECT_EQ(askedTitle, QString::fromUtf8("再生するフォルダを選択"));
    EXPECT_EQ(list->Model->RowCount(), 4);
    EXPECT_EQ(opened.size(), before);

    answer = data_;  // the same folder again
    ASSERT_TRUE(
        writeBytes(data_ + "/e_0005.asf", recording({{20, 0, 0}}, Base + 4 * Minute).bytes));
    list->ImageFolderClick();
    EXPECT_EQ(list->Model->RowCount(), 5);
    EXPECT_EQ(list->currentRow, 0);
    EXPECT_EQ(opened.size(), before + 1);
    TListControl::SetFolderChooser({});
}

// The list docked in a window with a path box after it in the focus chain, as in the main
// window. Opening a selected row disables the list for a moment; the focus must stay in the
// list, so that the arrow keys walk the rows and a typed letter never reaches the path box.
TEST_F(ListControlTest, SelectingARowKeepsTheKeyboardFocusInTheList) {
    PasswordOK = true;
    QWidget window;
    window.resize(640, 420);
    auto list = makeList();
    list->setParent(&window);
    list->setGeometry(0, 0, 300, 400);
    auto* const path = new QLineEdit(data_, &window);
    path->setGeometry(320, 10, 300, 24);
    window.show();
    ASSERT_TRUE(waitActive(window));
    list->TimerInitTimer();
    ASSERT_EQ(list->SelectedRow(), 0);
    ASSERT_EQ(QApplication::focusWidget(), list->ListView1);

    click(*list->ListView1, visibleCentre(*list, 1, kestrova::library::RecordingModel::ColumnDate));
    EXPECT_EQ(list->SelectedRow(), 1);
    EXPECT_EQ(QApplication::focusWidget(), list->ListView1) << "the click moved the focus away";
    EXPECT_FALSE(path->hasSelectedText());

    pressKey(Qt::Key_Down);
    pressKey(Qt::Key_Down);
    EXPECT_EQ(list->SelectedRow(), 3) << "the arrow keys did not walk the rows";
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(name(opened.back()), "d_0004_SAVE.asf");

    // Home and End go to the first and the last row, as in a list of files.
    pressKey(Qt::Key_Home);
    EXPECT_EQ(list->SelectedRow(), 0) << "Home did not go to the first row";
    pressKey(Qt::Key_End);
    EXPECT_EQ(list->SelectedRow(), list->Model->RowCount() - 1) << "End did not go to the last row";
    ASSERT_FALSE(opened.empty());
    EXPECT_EQ(name(opened.back()), "d_0004_SAVE.asf");
    pressKey(Qt::Key_Home);
    EXPECT_EQ(list->SelectedRow(), 0);
    EXPECT_EQ(name(opened.back()), "a_0001.asf");

    pressKey(Qt::Key_X, QStringLiteral("x"));
    EXPECT_EQ(path->text(), data_);
    EXPECT_EQ(QApplication::focusWidget(), list->ListView1);
    list->setParent(nullptr);
}

// The date column reaches past a narrow list, so the list scrolls sideways, and a short list
// shows two of the four rows. Bringing a row into view (a click on it, the arrow keys, the next
// recording) scrolls up or down only: the check box, mark and event columns stay where the user
// left them.
TEST_F(ListControlTest, RowsComeIntoViewWithoutScrollingSideways) {
    PasswordOK = true;
    auto list = makeList();
    list->resize(300, 80);
    list->AdjustLayout();
    list->show();
    ASSERT_TRUE(waitActive(*list));
    list->TimerInitTimer();
    QScrollBar* const bar = list->ListView1->horizontalScrollBar();
    ASSERT_GT(bar->maximum(), 0) << "the columns fit: no sideways scrolling to test";
    ASSERT_GT(list->ListView1->verticalScrollBar()->maximum(), 0) << "every row shows";

    struct Case {
        const char* name;
        int start;  // horizontal scroll value before: 0 at the left end, 1 one step right
        std::function<void(TListControl&)> act;
        int row;  // selected afterwards
    };
    const std::vector<Case> cases = {
        {"click in the date column", 0,
         [](TListControl& l) {
             click(*l.ListView1,
                   visibleCentre(l, 1, kestrova::library::RecordingModel::ColumnDate));
         },
         1},
        {"arrow keys down", 1,
         [](TListControl&) {
             pressKey(Qt::Key_Down);
             pressKey(Qt::Key_Down);
         },
         3},
        {"next recording", 1, [](TListControl& l) { l.PlayNextFile(); }, 0},
        {"click scrolled a step right", 1,
         [](TListControl& l) {
             click(*l.ListView1,
                   visibleCentre(l, 1, kestrova::library::RecordingModel::ColumnDate));
         },
         1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        bar->setValue(c.start);
        ASSERT_EQ(bar->value(), c.start);
        list->ListView1->setFocus();
        c.act(*list);
        // A click brings its row into view only after the double-click time has passed.
        const int wait = QApplication::doubleClickInterval() + 300;
        for (int i = 0; i < wait / 10; ++i) {
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
            QThread::msleep(10);
        }
        EXPECT_EQ(list->SelectedRow(), c.row);
        EXPECT_EQ(bar->value(), c.start);
        const QRect cell = list->ListView1->visualRect(list->Model->index(c.row, 0));
        const int shown = list->ListView1->viewport()->height();
        EXPECT_TRUE(cell.top() >= 0 && cell.bottom() < shown)
            << "the row is not in view: rows " << cell.top() << ".." << cell.bottom() << " of "
            << shown;
    }
}

// The list is black; a check box must show on it ticked and unticked alike, and the two states
// must look different.
TEST_F(ListControlTest, CheckBoxesShowOnTheBlackList) {
    PasswordOK = true;
    auto list = makeList();
    list->resize(300, 200);
    list->show();
    list->TimerInitTimer();
    list->Model->SetChecked(2, true);
    QCoreApplication::processEvents();
    const QImage grab =
        list->ListView1->viewport()->grab().toImage().convertToFormat(QImage::Format_RGB888);
    ASSERT_FALSE(grab.isNull());
    // Light pixels of the check column of a row that is not selected (row 0 is).
    auto checkCell = [&](int row) {
        const QRect cell = list->ListView1->visualRect(list->Model->index(row, 0));
        return grab.copy(cell);
    };
    auto lightPixels = [](const QImage& image) {
        int count = 0;
        for (int y = 0; y < image.height(); ++y) {
            for (int x = 0; x < image.width(); ++x) {
                const QColor c = image.pixelColor(x, y);
                if (std::max({c.red(), c.green(), c.blue()}) >= 128) ++count;
            }
        }
        return count;
    };
    const QImage unticked = checkCell(1);
    const QImage ticked = checkCell(2);
    ASSERT_FALSE(unticked.isNull());
    EXPECT_GE(lightPixels(unticked), 12) << "the unticked box is lost in the black";
    EXPECT_GE(lightPixels(ticked), 12) << "the ticked box is lost in the black";
    EXPECT_NE(unticked, ticked) << "ticked and unticked look alike";
}

// The event column is 80 pixels wide, too narrow for two kinds ("急加速・急ハ…"): the whole
// classification is in the cell's tool tip, so a user can read every kind that was found.
TEST(RecordingModelTips, TheEventCellTellsTheWholeClassification) {
    struct Case {
        const char* eventText;
        bool tip;
    };
    const Case cases[] = {{"急ハンドル・急ブレーキ", true}, {"急ブレーキ", true}, {"", false}};
    TFileList list;
    std::vector<int> ids;
    for (const Case& c : cases) {
        auto record = std::make_unique<TFindData>();
        record->FullPath = QStringLiteral("/card/DATA/20230501_073700_SAVE.asf");
        record->EventText = QString::fromUtf8(c.eventText);
        ids.push_back(list.AddItem(std::move(record)));
    }
    kestrova::library::RecordingModel model(list);
    model.SetRows(ids, false);
    for (int row = 0; row < static_cast<int>(std::size(cases)); ++row) {
        const QVariant tip = model.data(
            model.index(row, kestrova::library::RecordingModel::ColumnEvent), Qt::ToolTipRole);
        if (cases[row].tip) {
            EXPECT_EQ(tip.toString(), QString::fromUtf8(cases[row].eventText)) << row;
        } else {
            EXPECT_FALSE(tip.isValid()) << "no tip on an empty cell";
        }
        EXPECT_FALSE(model
                         .data(model.index(row, kestrova::library::RecordingModel::ColumnDate),
                               Qt::ToolTipRole)
                         .isValid())
            << "the date column shows its whole text";
    }
}
