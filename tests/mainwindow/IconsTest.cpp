// The main window's icons and buttons, its lock, repaint and focus handling, with the real player
// on recordings made by the builder, the real list form, and stand-ins for the dialogs and the
// second video window that the window reaches through its hooks.
#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPrinter>
#include <QTableView>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "frame/AppGlobals.h"
#include "frame/ProgBar.h"
#include "mainwindow/Main.h"
#include "mainwindow/Skin.h"
#include "platform/IniFile.h"
#include "platform/Timer.h"
#include "platform/WindowMessage.h"
#include "player/CameraViews.h"
#include "reports/NitijiSitei.h"
#include "reports/TimerSet.h"
#include "tests/support/PlayerFixture.h"

using namespace kestrova::player;
using namespace kestrova::mainwindow;

namespace kestrova::test {
namespace {

// The main window with its hooks for the forms that join it later recorded.
class RecordingMain final : public TMainForm {
public:
    std::vector<std::string> calls;
    QObject* second = nullptr;
    bool laterDialog = false;

protected:
    void ShowPasswordChange() override { calls.emplace_back("password"); }
    void FindRecordingByTime() override { calls.emplace_back("search"); }
    void DeleteCheckedRecordings() override { calls.emplace_back("delete"); }
    [[nodiscard]] QObject* ShowingSecondWindow() const override { return second; }
    [[nodiscard]] bool LaterDialogShowing() const override { return laterDialog; }
};

// Records the window messages that reach it.
class MessageSink final : public QObject {
public:
    struct Message {
        unsigned msg;
        platform::WPARAM wParam;
        platform::LPARAM lParam;
        bool operator==(const Message&) const = default;
    };
    std::vector<Message> received;

protected:
    bool event(QEvent* event) override {
        if (event->type() != platform::WindowMessage::Type()) return QObject::event(event);
        const auto& message = static_cast<const platform::WindowMessage&>(*event);
        received.push_back({message.Msg, message.WParam, message.LParam});
        return true;
    }
};

// Counts the repaint requests that reach the player (and lets them through).
class RepaintCounter final : public QObject {
public:
    int count = 0;
    QElapsedTimer sinceLast;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (event->type() == platform::WindowMessage::Type() &&
            static_cast<platform::WindowMessage*>(event)->Msg == WM_VIDEO_REPAINT) {
            ++count;
            sinceLast.start();
        }
        return QObject::eventFilter(watched, event);
    }
};

class CountingPrinter final : public IStillPrinter {
public:
    bool Ask(QPrinter&) override {
        ++asks;
        return false;  // cancelled: no failure
    }
    int asks = 0;
};

class IconsTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        kestrova::mainwindow::SetSkinPictureSource([](const QString&) {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            return picture;
        });
        TMainForm::SetWorkAreaSource([] { return QRect(0, 0, 1920, 1080); });
        TMainForm::SetPauser([](int) {});
        main = std::make_unique<RecordingMain>();
        MainForm = main.get();
        kestrova::frame::MainFormWindow = main.get();
        main->TimerFocus->SetEnabled(false);  // the cases call its tick themselves
        MakePlayer();
        PlayControl = player.get();
        ListControl = list.form.get();
        list.form->setParent(main->PanelList);
        list.form->setGeometry(main->PanelList->rect());
        QObject::connect(&player->Media(), &Playback::rateChanged, main.get(),
                         [this](float) { main->UpdateSpeedButtons(); });
        QObject::connect(player.get(), &TPlayControl::playHintChanged, main.get(),
                         [this](const QString& hint) { main->ImagePlay->setToolTip(hint); });
        main->EnablePlayControls(true);
        TMainForm::SetStillImageFileChooser([this](const QString& title, const QString& name) {
            ++asks;
            askedTitle = title;
            askedName = name;
            return chosen;
        });
        TListControl::SetFolderChooser([this](const QString&, const QString&) {
            ++folderAsks;
            return QString();
        });
        SetStillPrinter(&printer);
        player->installEventFilter(&repaints);
        first = Path(TestRecordings().plain);
        other = Path(TestRecordings().shortA);
    }
    void TearDown() override {
        SetStillPrinter(nullptr);
        TListControl::SetFolderChooser(nullptr);
        TMainForm::SetStillImageFileChooser(nullptr);
        TimeSet = nullptr;
        NitijiSiteiDlg = nullptr;
        timeSet.reset();
        period.reset();
        progress.reset();
        ProgForm = nullptr;
        player.reset();
        PlayControl = nullptr;
        list.Reset();
        ListControl = nullptr;
        main.reset();
        MainForm = nullptr;
        kestrova::frame::MainFormWindow = nullptr;
        TMainForm::SetWorkAreaSource(nullptr);
        TMainForm::SetPauser(nullptr);
        kestrova::mainwindow::SetSkinPictureSource(nullptr);
        LayoutIndex = -1;
        PlayerTest::TearDown();
    }

    // The report period and threshold dialogs, as the program's forms (hidden).
    void MakeDialogs() {
        timeSet = std::make_unique<TTimeSet>(nullptr);
        TimeSet = timeSet.get();
        period = std::make_unique<TNitijiSiteiDlg>(nullptr);
        NitijiSiteiDlg = period.get();
    }
    // The two recordings in the list, the first selected and open, cued, at normal speed, all
    // cameras, the stored screen 4 and the lock messages of the opening handled.
    void Open() {
        list.SetRows({first, other});
        list.Select(0);
        ASSERT_TRUE(player->PlayFile(first));
        Settle();
    }
    // Lets posted messages and due timers run.
    static void Settle(int ms = 150) {
        RunUntil([] { return false; }, ms);
    }
    void WriteScreen(const char* value) const {
        QFile file(AppPath + QStringLiteral("/Icon/view"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        if (value != nullptr) file.write(QByteArray("[SYSTEM]\r\nscreen=") + value + "\r\n");
    }
    std::string StoredScreen() const {
        QFile file(AppPath + QStringLiteral("/Icon/view"));
        if (!file.open(QIODevice::ReadOnly)) return "no file";
        const QString text = QString::fromLatin1(file.readAll());
        const int at = text.indexOf(QStringLiteral("screen="));
        return at < 0 ? "none" : text.mid(at + 7, 1).toStdString();
    }
    static void Click(SkinImage* image) { image->OnClick(*image); }
    static bool Showing(const QWidget* window) { return window != nullptr && window->isVisible(); }

    // What a click can change, in one line.
    std::string Snapshot() const {
        std::ostringstream s;
        s << "state " << PlayState << " rate " << player->Media().PlayRate << " mode " << ScreenMode
          << " layout " << main->CameraLayout << " hint '"
          << main->ImagePlay->toolTip().toStdString() << "' messages " << messages.size()
          << " still " << asks << " print " << printer.asks << " folder " << folderAsks << " hooks";
        for (const std::string& call : main->calls) s << ' ' << call;
        s << " dialogs " << Showing(timeSet.get()) << Showing(period.get());
        return s.str();
    }

    std::unique_ptr<RecordingMain> main;
    std::unique_ptr<TTimeSet> timeSet;
    std::unique_ptr<TNitijiSiteiDlg> period;
    std::unique_ptr<TProgForm> progress;
    CountingPrinter printer;
    RepaintCounter repaints;
    QString first;
    QString other;
    QString chosen;
    QString askedTitle;
    QString askedName;
    int asks = 0;
    int folderAsks = 0;
};

TEST_F(IconsTest, SpeedButtonsAndRateLabelFollowThePlayRate) {
    EXPECT_EQ(main->LabelSpeed->text(), QStringLiteral("×1"));
    // rate -> slower enabled, faster enabled, label (the label bytes as the table gives them)
    const struct {
        float rate;
        bool slower, faster;
        const char8_t* label;
    } cases[] = {{0.0625F, false, true, u8"×1/16"},  {0.125F, true, true, u8"×1/8 "},
                 {0.25F, true, true, u8"×1/4 "},     {0.5F, true, true, u8"×1/2 "},
                 {1.0F, true, true, u8"×1   "},      {2.0F, true, true, u8"×2   "},
                 {4.0F, true, true, u8"×4   "},      {8.0F, true, true, u8"×8   "},
                 {16.0F, true, false, u8"×16  "},    {3.0F, true, true, u8"×16  "},
                 {0.0625001F, true, true, u8"×16  "}};  // not in the table: the label stays
    for (const auto& c : cases) {
        SCOPED_TRACE(c.rate);
        player->Media().PlayRate = c.rate;
        main->UpdateSpeedButtons();
        EXPECT_EQ(main->ImageSpeedDown->isEnabled(), c.slower);
        EXPECT_EQ(main->ImageSpeedUp->isEnabled(), c.faster);
        EXPECT_EQ(main->LabelSpeed->text(),
                  QString::fromUtf8(reinterpret_cast<const char*>(c.label)));
    }
    // Through the buttons: down to 1/16, then one step up.
    player->Media().PlayRate = 1.0F;
    Open();
    for (int k = 0; k < 4; ++k) Click(main->ImageSpeedDown);
    EXPECT_EQ(player->Media().PlayRate, 0.0625F);
    EXPECT_FALSE(main->ImageSpeedDown->isEnabled());
    EXPECT_TRUE(main->ImageSpeedUp->isEnabled());
    EXPECT_EQ(main->LabelSpeed->text(), QStringLiteral("×1/16"));
    Click(main->ImageSpeedUp);
    EXPECT_TRUE(main->ImageSpeedDown->isEnabled());
    EXPECT_TRUE(main->ImageSpeedUp->isEnabled());
    EXPECT_EQ(main->LabelSpeed->text(), QStringLiteral("×1/8 "));
    EXPECT_EQ(main->LabelSpeed->text().toUtf8(), QByteArray("\xC3\x97"
                                                            "1/8 "));
}

TEST_F(IconsTest, TheTwoFourSwitchDecidesFromTheStoredScreen) {
    Open();
    const struct {
        const char* stored;  // null: no "screen" key
        const char* caption;
        int mode;
        int layout;
        bool bottomZooms;
        const char* storedAfter;
    } cases[] = {{"2", "２画面表示", ScreenModeFourCameras, 2, true, "4"},
                 {"3", "４画面表示", ScreenModeTwoCameras, 1, false, "2"},
                 {"4", "４画面表示", ScreenModeTwoCameras, 1, false, "2"},
                 {nullptr, "４画面表示", ScreenModeTwoCameras, 1, false, "2"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored != nullptr ? c.stored : "missing");
        WriteScreen(c.stored);
        // Opposite of what the click makes.
        main->CameraLayout = c.layout == 1 ? 2 : 1;
        player->ShowChanel(c.mode == ScreenModeTwoCameras ? ScreenModeFourCameras
                                                          : ScreenModeTwoCameras);
        main->Timer1->SetEnabled(false);
        Click(main->Image4Screen);
        EXPECT_EQ(main->LabelIcon[1]->text(), QString::fromUtf8(c.caption));
        EXPECT_EQ(ScreenMode, c.mode);
        EXPECT_EQ(main->CameraLayout, c.layout);
        EXPECT_EQ(main->ImageZoom3->isEnabled(), c.bottomZooms);
        EXPECT_EQ(main->ImageZoom4->isEnabled(), c.bottomZooms);
        EXPECT_EQ(StoredScreen(), c.storedAfter);
        EXPECT_TRUE(main->Timer1->Enabled());  // repaint
    }
    // Without a selected row nothing happens.
    WriteScreen("4");
    list.Select(-1);
    const std::string before = Snapshot();
    Click(main->Image4Screen);
    EXPECT_EQ(Snapshot(), before);
    EXPECT_EQ(StoredScreen(), "4");
}

// A known weakness kept as it is: when the settings cannot be written (the card's "Icon" folder
// vanished), the stored value never changes and every click switches the same way again.
TEST_F(IconsTest, WithoutAWritableSettingsFileEveryClickSwitchesToTwoCameras) {
    Open();
    ASSERT_TRUE(QDir(AppPath + QStringLiteral("/Icon")).removeRecursively());
    for (int k = 0; k < 3; ++k) {
        Click(main->Image4Screen);
        EXPECT_EQ(ScreenMode, ScreenModeTwoCameras);
        EXPECT_EQ(main->CameraLayout, 1);
    }
}

// Each control: whether it needs the drive and a selected row, what it does once they are there.
TEST_F(IconsTest, EachControlKeepsItsGuards) {
    MakeDialogs();
    Open();
    const struct {
        const char* name;
        SkinImage* TMainForm::*control;
        bool drive;  // nothing without the drive
        bool row;    // nothing without a selected row (the window's own guard)
        std::function<void()> prepare;
    } cases[] = {
        {"report", &TMainForm::Image2Screen, false, false, {}},
        {"two/four", &TMainForm::Image4Screen, false, true, {}},
        {"password", &TMainForm::ImagePassword, true, false, {}},
        {"still image", &TMainForm::ImageScreenShot, false, true, {}},
        {"print", &TMainForm::ImagePrint, true, true, {}},
        {"settings", &TMainForm::ImageTime, true, false, {}},
        {"search", &TMainForm::ImageFind, true, false, {}},
        {"delete", &TMainForm::ImageDel, true, false, {}},
        {"folder", &TMainForm::ImageFolderSel, true, false, {}},
        {"frame back", &TMainForm::ImageComaPre, true, false,
         [this] { main->ImagePlay->setToolTip(QStringLiteral("-")); }},
        {"play", &TMainForm::ImagePlay, true, false, {}},
        {"frame forward", &TMainForm::ImageComaNext, true, false,
         [this] { main->ImagePlay->setToolTip(QStringLiteral("-")); }},
        {"stop", &TMainForm::ImageStop, false, false, [this] { Click(main->ImagePlay); }},
        {"slower", &TMainForm::ImageSpeedDown, true, true, {}},
        {"normal speed", &TMainForm::ImageSpeedNone, true, true,
         [this] { player->ChangePlaySpeed(4.0F); }},
        {"faster", &TMainForm::ImageSpeedUp, true, true, {}},
        {"zoom 1", &TMainForm::ImageZoom1, false, true, {}},
        {"zoom 2", &TMainForm::ImageZoom2, false, true, {}},
        {"zoom 3", &TMainForm::ImageZoom3, false, true, {}},
        {"zoom 4", &TMainForm::ImageZoom4, false, true, {}},
        {"all cameras", &TMainForm::ImageZoom0, false, true,
         [] { PlayControl->ShowChanel(ScreenModeTopLeft); }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SkinImage* control = (*main).*c.control;
        const auto reset = [&] {
            player->ImageStopClick();
            player->ChangePlaySpeed(1.0F);
            player->ShowChanel(ScreenModeFourCameras);
            WriteScreen("4");
            main->CameraLayout = 2;
            main->EnablePlayControls(true);
            main->calls.clear();
            timeSet->hide();
            period->hide();
            list.Select(0);
            Settle(50);
            if (c.prepare) c.prepare();
        };
        reset();
        volumes.present = false;
        std::string before = Snapshot();
        Click(control);
        volumes.present = true;
        if (c.drive) {
            EXPECT_EQ(Snapshot(), before) << "without the drive";
        } else {
            EXPECT_NE(Snapshot(), before) << "without the drive";
        }
        if (c.row) {
            reset();
            list.Select(-1);
            before = Snapshot();
            Click(control);
            EXPECT_EQ(Snapshot(), before) << "without a row";
        }
        reset();
        before = Snapshot();
        Click(control);
        EXPECT_NE(Snapshot(), before) << "with drive and row";
    }
}

// The report period and threshold dialogs leave the main window in use: its buttons, and its
// close, which a modal dialog would swallow.
TEST_F(IconsTest, ThePeriodAndThresholdDialogsDoNotBlockTheMainWindow) {
    MakeDialogs();
    Open();
    const struct {
        const char* name;
        SkinImage* TMainForm::*control;
        QWidget* dialog;
    } cases[] = {
        {"report", &TMainForm::Image2Screen, period.get()},
        {"settings", &TMainForm::ImageTime, timeSet.get()},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Click((*main).*c.control);
        Settle(50);
        ASSERT_TRUE(c.dialog->isVisible());
        EXPECT_EQ(c.dialog->windowModality(), Qt::NonModal);
        EXPECT_EQ(QApplication::activeModalWidget(), nullptr);
        c.dialog->hide();
        Settle(50);
    }
}

TEST_F(IconsTest, TheBottomZoomsDoNothingWithTwoCamerasEvenWhenEnabled) {
    Open();
    main->CameraLayout = 1;
    main->EnablePlayControls(true);
    EXPECT_FALSE(main->ImageZoom3->isEnabled());
    EXPECT_FALSE(main->ImageZoom4->isEnabled());
    player->ShowChanel(ScreenModeTwoCameras);
    for (SkinImage* zoom : {main->ImageZoom3, main->ImageZoom4}) {
        zoom->setEnabled(true);  // enabled from elsewhere
        main->Timer1->SetEnabled(false);
        Click(zoom);
        EXPECT_EQ(ScreenMode, ScreenModeTwoCameras);
        EXPECT_FALSE(main->Timer1->Enabled());
    }
    // The top zooms start the repaint; all cameras go back to the stored view without one.
    WriteScreen("2");
    Click(main->ImageZoom2);
    EXPECT_EQ(ScreenMode, ScreenModeTopRight);
    EXPECT_TRUE(main->Timer1->Enabled());
    main->Timer1->SetEnabled(false);
    Click(main->ImageZoom0);
    EXPECT_EQ(ScreenMode, ScreenModeTwoCameras);
    EXPECT_FALSE(main->Timer1->Enabled());
}

TEST_F(IconsTest, StillImageOpensItsDialogUnlessPlayingAtNormalSpeed) {
    Open();
    const struct {
        const char* name;
        std::function<void()> state;
        bool dialog;
    } cases[] = {
        {"stopped", [] {}, true},
        {"playing", [this] { Click(main->ImagePlay); }, false},
        {"paused",
         [this] {
             Click(main->ImagePlay);
             Click(main->ImagePlay);
         },
         true},
        {"slow play",
         [this] {
             Click(main->ImageSpeedDown);
             Click(main->ImagePlay);
         },
         true},
        {"no row", [this] { list.Select(-1); }, false},
        {"icon disabled", [this] { main->ImageScreenShot->setEnabled(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        player->ImageStopClick();
        player->ChangePlaySpeed(1.0F);
        list.Select(0);
        Settle(50);
        main->ImageScreenShot->setEnabled(true);
        c.state();
        asks = 0;
        messages.clear();
        chosen.clear();  // cancelled
        Click(main->ImageScreenShot);
        EXPECT_EQ(asks, c.dialog ? 1 : 0);
        EXPECT_TRUE(messages.empty());
        if (c.dialog) {
            EXPECT_EQ(askedTitle, QStringLiteral("静止画ファイル保存"));
            QString expected;
            ListControl->GetScreeshotFileName(expected);
            EXPECT_EQ(askedName, expected);
        }
    }
    // Saved: message 2, the default suffix added; a failed save: message 3.
    main->ImageScreenShot->setEnabled(true);
    player->ImageStopClick();
    list.Select(0);
    chosen = dir.filePath(QStringLiteral("still"));
    messages.clear();
    Click(main->ImageScreenShot);
    EXPECT_EQ(messages, std::vector<int>{2});
    EXPECT_TRUE(QFile::exists(chosen + QStringLiteral(".jpg")));
    chosen = dir.filePath(QStringLiteral("no-such-folder/still.jpg"));
    messages.clear();
    Click(main->ImageScreenShot);
    EXPECT_EQ(messages, std::vector<int>{3});
}

TEST_F(IconsTest, PrintNeedsARowIgnoresThePlayStateAndReportsAFailure) {
    Open();
    list.Select(-1);
    Click(main->ImagePrint);
    EXPECT_EQ(printer.asks, 0);
    list.Select(0);
    Click(main->ImagePlay);
    ASSERT_EQ(PlayState, 2);
    Click(main->ImagePrint);
    EXPECT_EQ(printer.asks, 1);
    EXPECT_TRUE(messages.empty());
    // No picture to print: message 5.
    const auto renderer = player->Media().WindowlessControl;
    player->Media().WindowlessControl.reset();
    Click(main->ImagePrint);
    player->Media().WindowlessControl = renderer;
    EXPECT_EQ(messages, std::vector<int>{5});
}

TEST_F(IconsTest, PlayAndStopAreRepeatedToTheSecondWindowWhileItShows) {
    Open();
    MessageSink second;
    Click(main->ImagePlay);
    Click(main->ImageStop);
    Settle(50);
    EXPECT_TRUE(second.received.empty());
    main->second = &second;
    Click(main->ImagePlay);
    EXPECT_EQ(main->ImagePlay->toolTip(), QStringLiteral("一時停止"));
    EXPECT_TRUE(second.received.empty());  // posted, not sent
    Settle(50);
    Click(main->ImagePlay);
    Click(main->ImageStop);
    Settle(50);
    EXPECT_EQ(second.received,
              (std::vector<MessageSink::Message>{
                  {WM_ENLARGED_PLAY, 1, 0}, {WM_ENLARGED_PLAY, 1, 0}, {WM_ENLARGED_STOP, 1, 0}}));
    main->second = nullptr;
}

TEST_F(IconsTest, TheSnapshotLockSwitchesTheStillImageIconsAndTheRepaint) {
    Open();
    const auto post = [this](platform::WPARAM wParam) {
        platform::PostMessage(main.get(), WM_SNAPSHOT_LOCK, wParam, 0);
    };
    const auto iconsEnabled = [this] {
        return main->ImageScreenShot->isEnabled() && main->ImagePrint->isEnabled();
    };
    Settle(300);
    repaints.count = 0;

    // Lock, then unlock at once: enabled, and one repaint 100 ms after the unlock.
    post(1);
    QCoreApplication::sendPostedEvents(main.get());
    EXPECT_FALSE(main->ImageScreenShot->isEnabled());
    EXPECT_FALSE(main->ImagePrint->isEnabled());
    post(0);
    QElapsedTimer sinceUnlock;
    QCoreApplication::sendPostedEvents(main.get());
    sinceUnlock.start();
    EXPECT_TRUE(iconsEnabled());
    ASSERT_TRUE(RunUntil([this] { return repaints.count == 1; }, 2000));
    EXPECT_GE(sinceUnlock.elapsed() + 1, 100);
    Settle(300);
    EXPECT_EQ(repaints.count, 1);

    // A lock after the unlock cancels its repaint.
    post(0);
    post(1);
    Settle(300);
    EXPECT_EQ(repaints.count, 1);
    EXPECT_FALSE(iconsEnabled());

    // Unlock while the second window shows: the icons stay off and nothing is repainted.
    MessageSink second;
    main->second = &second;
    post(0);
    Settle(300);
    EXPECT_FALSE(iconsEnabled());
    EXPECT_EQ(repaints.count, 1);
    main->second = nullptr;

    // The repaint needs prepared media.
    post(0);
    QCoreApplication::sendPostedEvents(main.get());
    player->Media().MediaPrepared = false;
    Settle(300);
    player->Media().MediaPrepared = true;
    EXPECT_EQ(repaints.count, 1);
    EXPECT_FALSE(main->Timer1->Enabled());
}

TEST_F(IconsTest, TheRestoreFromMinimisedRepaints) {
    Open();
    main->show();
    Settle(50);
    main->Timer1->SetEnabled(false);
    QWindowStateChangeEvent change(Qt::WindowMinimized);
    main->setWindowState(Qt::WindowNoState);
    QCoreApplication::sendEvent(main.get(), &change);
    EXPECT_TRUE(main->Timer1->Enabled());
}

TEST_F(IconsTest, TheFocusTimerGivesTheFocusBackToTheListUnlessSomethingElseNeedsIt) {
    progress = std::make_unique<TProgForm>();
    ProgForm = progress.get();
    main->show();
    main->activateWindow();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(RunUntil([this] { return QApplication::activeWindow() == main.get(); }, 2000));
    list.SetRows({first});
    const struct {
        const char* name;
        std::function<void()> arrange;
        bool listTakesFocus;
    } cases[] = {
        {"nothing in the way", [] {}, true},
        {"typing in the path box", [this] { main->EditPath->setFocus(); }, false},
        {"path box read-only",
         [this] {
             main->EditPath->setReadOnly(true);
             main->EditPath->setFocus();
         },
         true},
        {"progress box open", [this] { progress->show(); }, false},
        {"the message dialog open", [this] { SDDlg->show(); }, false},
        {"a later dialog open", [this] { main->laterDialog = true; }, false},
        {"list disabled", [this] { list.form->ListView1->setEnabled(false); }, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        main->EditPath->setReadOnly(false);
        main->laterDialog = false;
        progress->hide();
        SDDlg->hide();
        list.form->ListView1->setEnabled(true);
        QApplication::setActiveWindow(main.get());
        Settle(20);  // the activation's own focus handling is done
        list.form->ListView1->clearFocus();
        c.arrange();
        main->TimerFocusTimer();
        EXPECT_EQ(list.form->ListView1->hasFocus(), c.listTakesFocus);
    }
    // Without the list the tick does nothing.
    ListControl = nullptr;
    main->TimerFocusTimer();
    ListControl = list.form.get();
    EXPECT_EQ(main->TimerFocus->Interval(), 2500);
}

TEST_F(IconsTest, ArrowKeysReleasedOnTheWindowGiveTheListTheFocus) {
    main->show();
    QApplication::setActiveWindow(main.get());
    ASSERT_TRUE(RunUntil([this] { return QApplication::activeWindow() == main.get(); }, 2000));
    list.SetRows({first});
    const struct {
        int key;
        bool listTakesFocus;
    } cases[] = {
        {Qt::Key_Up, true}, {Qt::Key_Down, true}, {Qt::Key_Left, false}, {Qt::Key_A, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.key);
        main->EditPath->clearFocus();
        list.form->ListView1->clearFocus();
        ASSERT_EQ(QApplication::focusWidget(), nullptr);
        QKeyEvent release(QEvent::KeyRelease, c.key, Qt::NoModifier);
        QCoreApplication::sendEvent(main.get(), &release);
        EXPECT_EQ(list.form->ListView1->hasFocus(), c.listTakesFocus);
    }
    // Released in the path box: the key is the box's.
    main->EditPath->setFocus();
    QKeyEvent release(QEvent::KeyRelease, Qt::Key_Up, Qt::NoModifier);
    QCoreApplication::sendEvent(main->EditPath, &release);
    EXPECT_TRUE(main->EditPath->hasFocus());
}

TEST_F(IconsTest, ActivationByTheKeyboardSeeksAgainAndGivesTheListTheFocus) {
    Open();
    main->show();
    Settle(300);  // long after any press
    const auto activate = [this] {
        QEvent event(QEvent::WindowActivate);
        QCoreApplication::sendEvent(main.get(), &event);
    };
    // A keyboard activation: the list takes the focus afterwards.
    list.form->ListView1->clearFocus();
    main->HadKillFocus = true;
    activate();
    EXPECT_TRUE(main->HadKillFocus);  // deferred
    Settle(50);
    EXPECT_FALSE(main->HadKillFocus);
    // With the drive gone nothing happens and the focus loss is kept.
    main->HadKillFocus = true;
    volumes.present = false;
    activate();
    Settle(50);
    volumes.present = true;
    EXPECT_TRUE(main->HadKillFocus);
    // A deactivation towards another program is a focus loss.
    main->HadKillFocus = false;
    QEvent deactivate(QEvent::WindowDeactivate);
    QApplication::setActiveWindow(nullptr);
    QCoreApplication::sendEvent(main.get(), &deactivate);
    EXPECT_TRUE(main->HadKillFocus);
}

}  // namespace
}  // namespace kestrova::test
