#include <gtest/gtest.h>

#include <QCloseEvent>
#include <QCoreApplication>
#include <QEnterEvent>
#include <QFileInfo>
#include <QLabel>
#include <QMouseEvent>
#include <QTableView>
#include <memory>
#include <string>
#include <vector>

#include "frame/Dlg.h"
#include "frame/Password.h"
#include "frame/ProgBar.h"
#include "library/ListView.h"
#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/IniFile.h"
#include "platform/Timer.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace kestrova::mainwindow {

namespace {

using kestrova::tests::mainWindowApp;
using kestrova::tests::MainWindowFixture;

const QString NoLayoutText =
    QStringLiteral("対応解像度未対応です！解像度を大きくしてお願いします。");
// Both are only the beginning of a box's text. The message of the failed step follows, for example
// "Resource JPG_BASE0 not found".
const QString Error2001 = QStringLiteral("アプリ初期化に失敗しました。【ｴﾗｰ番号：2001】 エラー:");
const QString Error2002 = QStringLiteral("ビューワ初期化に失敗しました。【ｴﾗｰ番号：2002】 エラー:");

class MainFormTest : public MainWindowFixture {
protected:
    QString settingsPath() const { return AppPath + QStringLiteral("/Icon/view"); }
    void writeSettings(const std::string& text) const {
        // The ASSERT macros need a function returning void, and they leave only this helper: the
        // calling test goes on after a failed write.
        ASSERT_TRUE(platform::writeFileAtomic(settingsPath(), text));
    }
};

// Work area (height x width) -> layout; a layout needs client height + 25 and width + 10.
TEST_F(MainFormTest, ChoosesTheLargestLayoutThatFitsTheWorkArea) {
    struct Case {
        int height, width, layout, clientWidth, clientHeight, left;
    };
    // The left edge centres the window: (1920 - 1440) / 2 = 240. Layout 2 needs 644 + 25 = 669 by
    // 900 + 10 = 910, so a height of 668 drops to layout 3. That one needs 508 by 685 and is
    // centred at (910 - 675) / 2 = 117, truncated.
    const Case cases[] = {
        {1080, 1920, 0, 1440, 1030, 240},  // 1030 + 25 <= 1080
        {1055, 1450, 0, 1440, 1030, 5},    // exactly fits
        {1050, 1920, 1, 1200, 858, 360},
        {1040, 1450, 1, 1200, 858, 125},  // 15 too low for layout 0
        {1060, 1449, 1, 1200, 858, 124},  // one too narrow; (1449 - 1200) / 2 truncates
        {882, 1920, 2, 900, 644, 510},    // one too low for layout 1
        {669, 910, 2, 900, 644, 5},
        {668, 910, 3, 675, 483, 117},
        {508, 685, 3, 675, 483, 5},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.height) + " x " + std::to_string(c.width));
        TMainForm& window = create(c.height, c.width);
        EXPECT_EQ(LayoutIndex, c.layout);
        EXPECT_EQ(window.WorkHeight, c.height);
        EXPECT_EQ(window.WorkWidth, c.width);
        EXPECT_EQ(window.size(), QSize(c.clientWidth, c.clientHeight));
        EXPECT_EQ(window.minimumSize(), window.maximumSize());  // fixed size
        EXPECT_EQ(window.pos(), QPoint(c.left, 0));
        EXPECT_EQ(nameOf(window.ImageBase->Picture()),
                  QStringLiteral("JPG_BASE") + QString::number(c.layout));
        EXPECT_EQ(window.ImageBase->geometry(), QRect(0, 0, c.clientWidth, c.clientHeight));
        EXPECT_TRUE(presenter.boxes.empty());
        EXPECT_FALSE(mainWindowApp().Terminated());
        // Each row gets a newly constructed window, so no size or layout carries over from the row
        // before it.
        form.reset();
    }
}

TEST_F(MainFormTest, NoFittingLayoutShowsTheBoxAndEndsTheProgram) {
    // QSize takes the width first, unlike create(). The smallest layout needs 685 wide and 508
    // high: the first area is 8 too low, the second one too low and the third one too narrow.
    for (const QSize area : {QSize(1000, 500), QSize(685, 507), QSize(684, 508)}) {
        presenter.boxes.clear();
        loaded.clear();
        TMainForm& window = create(area.height(), area.width());
        EXPECT_EQ(LayoutIndex, -1);
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_EQ(presenter.boxes[0].caption, QStringLiteral("Error"));
        EXPECT_EQ(presenter.boxes[0].text, NoLayoutText);
        EXPECT_TRUE(mainWindowApp().Terminated());
        // The background's name ends in the layout number, so without a layout none may be asked
        // for.
        for (const QString& name : loaded)
            EXPECT_FALSE(name.startsWith(QStringLiteral("JPG_BASE")));
        // A later resize with the same work area does nothing more.
        window.FormResize();
        EXPECT_EQ(presenter.boxes.size(), 1u);
        form.reset();
        mainWindowApp().DestroyForms();
    }
}

// The list form docked into the main window's list panel, as start-up docks it; it has not been
// laid out since markUnlaid().
class DockedList {
public:
    explicit DockedList(TMainForm& window) {
        list.TimerInit->SetEnabled(false);
        list.setParent(window.PanelList);
        markUnlaid();
    }
    // A date column width that no layout gives.
    static constexpr int Unlaid = 33;
    void markUnlaid() {
        list.ListView1->setColumnWidth(kestrova::library::RecordingModel::ColumnDate, Unlaid);
    }
    [[nodiscard]] bool laidOut() const {
        return list.ListView1->columnWidth(kestrova::library::RecordingModel::ColumnDate) != Unlaid;
    }
    TListControl list;
};

TEST_F(MainFormTest, OnlyAChangeOfBothWorkAreaDimensionsLaysOutAgain) {
    TMainForm& window = create(1080, 1920);
    // Docked only now, after create() has done the first layout, so a changed column can only come
    // from a later one.
    DockedList docked(window);

    workArea = QRect(0, 0, 1920, 900);  // the taskbar grew: height only
    window.FormResize();
    // Each area is compared with the one stored at the last layout, not with the area tried just
    // before. The height is 1080 again and only the width differs, so the stored values stay as
    // they were.
    workArea = QRect(0, 0, 1280, 1080);  // width only
    window.FormResize();
    EXPECT_EQ(LayoutIndex, 0);
    EXPECT_EQ(window.WorkHeight, 1080);
    EXPECT_FALSE(docked.laidOut());

    // Now both differ from the stored 1920 x 1080. 900 is below the 1055 of layout 0 but above the
    // 883 of layout 1, and (1280 - 1200) / 2 = 40 is the new left edge.
    workArea = QRect(0, 0, 1280, 900);  // a new resolution
    window.FormResize();
    EXPECT_EQ(LayoutIndex, 1);
    EXPECT_EQ(window.size(), QSize(1200, 858));
    EXPECT_EQ(window.pos(), QPoint(40, 0));
    EXPECT_EQ(nameOf(window.ImageBase->Picture()), QStringLiteral("JPG_BASE1"));
    // The docked list fits its new panel.
    EXPECT_TRUE(docked.laidOut());
    EXPECT_EQ(docked.list.size(), window.PanelList->size());
}

TEST_F(MainFormTest, DockedFormsThatDoNotExistYetAreLeftOutOfARelayout) {
    TMainForm& window = create(1080, 1920);
    DockedList docked(window);
    workArea = QRect(0, 0, 1000, 700);
    window.FormResize();  // no player, no graph, no map: only the list
    EXPECT_EQ(LayoutIndex, 2);
    // Getting this far already shows that no missing form was touched.
    EXPECT_TRUE(docked.laidOut());
}

TEST_F(MainFormTest, ButtonsShowTheirPressedPictureOnlyWhileEnabledAndPressed) {
    TMainForm& window = create(1080, 1920);
    for (int tag = 1; tag <= TMainForm::ButtonCount; ++tag) {
        // Tags count from 1 and the array from 0, hence the minus one. The tag is also the number
        // in the picture names.
        SkinImage& button = *window.Buttons[static_cast<std::size_t>(tag - 1)];
        const QString normal = QStringLiteral("BTN_A_") + QString::number(tag);
        const QString pressed = QStringLiteral("BTN_B_") + QString::number(tag);
        EXPECT_EQ(button.Tag(), tag);
        EXPECT_EQ(nameOf(button.Picture()), normal);

        QMouseEvent press(QEvent::MouseButtonPress, QPointF(2, 2), QPointF(2, 2), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        // sendEvent returns only after the widget has handled the event, so the picture can be
        // checked at once.
        QCoreApplication::sendEvent(&button, &press);
        EXPECT_EQ(nameOf(button.Picture()), pressed);
        QMouseEvent release(QEvent::MouseButtonRelease, QPointF(2, 2), QPointF(2, 2),
                            Qt::LeftButton, Qt::NoButton, Qt::NoModifier);
        QCoreApplication::sendEvent(&button, &release);
        EXPECT_EQ(nameOf(button.Picture()), normal);

        button.setEnabled(false);
        // Emptied so that only pictures loaded by the next two calls are listed: none for the
        // press, exactly the normal one for the release.
        loaded.clear();
        // Called directly, since a disabled widget gets no mouse press from Qt; the check for the
        // enabled state lies in the handler.
        window.ImageBtnMouseDown(button);
        EXPECT_EQ(nameOf(button.Picture()), normal);
        EXPECT_TRUE(loaded.empty());
        window.ImageBtnMouseUp(button);  // decoded afresh even when disabled
        EXPECT_EQ(loaded, std::vector<QString>{normal});
    }
}

TEST_F(MainFormTest, IconCaptionsLightUpUnderTheMouse) {
    // Work area -> normal and enlarged caption height (trunc of 1.15 x the normal one).
    struct Case {
        int height, width, normal, enlarged;
    };
    const QColor cream(255, 251, 240);
    const QColor silver(192, 192, 192);
    // The four areas lead to layouts 0 to 3. The enlarged heights are 17.25, 16.1, 13.8 and 10.35
    // before truncation; rounding would turn the third into 14.
    for (const Case c : {Case{1080, 1920, 15, 17}, Case{1050, 1920, 14, 16},
                         Case{768, 1024, 12, 13}, Case{600, 800, 9, 10}}) {
        SCOPED_TRACE(c.normal);
        TMainForm& window = create(c.height, c.width);
        for (int k = 0; k < TMainForm::IconCount; ++k) {
            SkinImage& icon = *window.Icons[static_cast<std::size_t>(k)];
            const QLabel& caption = *window.LabelIcon[static_cast<std::size_t>(k)];
            // Reads size and colour afresh on each call, so every step below can check both
            // together.
            const auto state = [&caption] {
                return std::make_pair(caption.font().pixelSize(),
                                      caption.palette().color(QPalette::WindowText));
            };
            EXPECT_EQ(state(), std::make_pair(c.normal, cream));
            QEnterEvent enter(QPointF(1, 1), QPointF(1, 1), QPointF(1, 1));
            QCoreApplication::sendEvent(&icon, &enter);
            EXPECT_EQ(state(), std::make_pair(c.enlarged, cream));
            window.ImageIconMouseDown(icon);
            // Pressing changes only the colour; the size belongs to the mouse being over the icon
            // and stays until it leaves.
            EXPECT_EQ(state(), std::make_pair(c.enlarged, silver));
            window.ImageIconMouseUp(icon);
            EXPECT_EQ(state(), std::make_pair(c.enlarged, cream));
            QEvent leave(QEvent::Leave);
            QCoreApplication::sendEvent(&icon, &leave);
            EXPECT_EQ(state(), std::make_pair(c.normal, cream));

            // A disabled icon does not light up; leaving restores it all the same.
            icon.setEnabled(false);
            window.ImageIconMouseEnter(icon);
            window.ImageIconMouseDown(icon);
            EXPECT_EQ(state(), std::make_pair(c.normal, cream));
            // Enabled again so that the caption lights up, then disabled under the mouse. If
            // leaving also required an enabled icon, the caption would stay enlarged.
            icon.setEnabled(true);
            window.ImageIconMouseEnter(icon);
            icon.setEnabled(false);
            window.ImageIconMouseLeave(icon);
            EXPECT_EQ(state(), std::make_pair(c.normal, cream));
        }
        form.reset();
    }
}

TEST_F(MainFormTest, DraggingTheTitleMovesTheWindow) {
    TMainForm& window = create(1080, 1920);
    ASSERT_EQ(window.pos(), QPoint(240, 0));
    window.ImageFormTitleMouseMove(QPoint(50, 50));  // no drag yet
    EXPECT_EQ(window.pos(), QPoint(240, 0));
    // The press point is where the window is held. The move to (15, 12) is 5 to the right and 8 up
    // from it, so 240 becomes 245 and 0 becomes -8; the window may go above the top edge.
    window.ImageFormTitleMouseDown(QPoint(10, 20));
    window.ImageFormTitleMouseMove(QPoint(15, 12));
    EXPECT_EQ(window.pos(), QPoint(245, -8));
    window.ImageFormTitleMouseUp();
    // Ends the drag. Without it the next move would still carry the window along.
    window.ImageFormTitleMouseMove(QPoint(100, 100));
    EXPECT_EQ(window.pos(), QPoint(245, -8));
}

TEST_F(MainFormTest, TheWindowHasNoMaximizeBoxAndTheFixedCaptions) {
    TMainForm& window = create(1080, 1920);
    // The layout fixes the window's size, so it can be minimized but not maximized.
    EXPECT_FALSE(window.windowFlags().testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_TRUE(window.windowFlags().testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_EQ(window.windowTitle(), QStringLiteral("Kestrova  "));
    EXPECT_EQ(window.palette().color(QPalette::WindowText), QColor(255, 251, 240));
    EXPECT_EQ(window.LabelIcon[2]->text(), QStringLiteral("パスワード\n設定"));
    EXPECT_EQ(window.LabelIcon[4]->text(), QStringLiteral("印 刷"));
    EXPECT_EQ(window.ImageFormTitle->geometry(), QRect(294, 0, 299, 49));
}

// Settings file: what is read at construction and what the same start writes back.
TEST_F(MainFormTest, SettingsAreReadAndRewrittenAtEveryStart) {
    const auto hex = [](const std::string& bytes) {
        static const char digits[] = "0123456789ABCDEF";
        std::string text;
        for (const unsigned char byte : bytes) {
            text += digits[byte >> 4];
            text += digits[byte & 15];
        }
        return text;
    };
    struct Case {
        const char* what;
        std::string file;  // empty: no file
        int cameraLayout;
        std::string password;
        QString twoFourCaption;
        int writtenScreen;
    };
    const QString two = QStringLiteral("２画面表示");
    const QString four = QStringLiteral("４画面表示");
    const std::vector<Case> cases = {
        {"no file", "", 2, "", two, 4},
        {"two cameras", "[SYSTEM]\r\nscreen=2\r\n", 1, "", four, 2},
        {"screen 3 counts as four", "[SYSTEM]\r\nscreen=3\r\n", 2, "", two, 4},
        {"empty password", "[SYSTEM]\r\np_m=\r\nscreen=4\r\n", 2, "", two, 4},
        {"first marker", "[SYSTEM]\r\np_m=" + hex("RxqrMjiwMzxh") + "\r\n", 2, "4321", two, 4},
        {"second marker", "[SYSTEM]\r\np_m=" + hex("IxkcDiwpDjei") + "\r\n", 2, "4321", two, 4},
        {"stored password",
         "[SYSTEM]\r\np_m=" + hex(ScramblePassword("pass99")) + "\r\nscreen=2\r\n", 1, "pass99",
         four, 2},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        QFile::remove(settingsPath());
        if (!c.file.empty()) writeSettings(c.file + "[EVENT]\r\nG_X=5\r\n");
        TMainForm& window = create(1080, 1920);
        EXPECT_EQ(window.CameraLayout, c.cameraLayout);
        EXPECT_EQ(window.AccessPassword, c.password);
        EXPECT_EQ(window.LabelIcon[1]->text(), c.twoFourCaption);

        const platform::IniFile written(settingsPath());
        EXPECT_EQ(written.readInteger("SYSTEM", "screen", -1), c.writtenScreen);
        EXPECT_EQ(written.readString("VIEWER_VER", "version", ""), "Z1UZ01");
        const std::string stored = written.readString("SYSTEM", "p_m", "?");
        if (c.password.empty()) {
            EXPECT_EQ(stored, "");
        } else {
            EXPECT_NE(stored, hex("RxqrMjiwMzxh"));  // a marker is replaced by the password
            EXPECT_EQ(kestrova::frame::ReadStoredPassword(written), c.password);
        }
        if (!c.file.empty()) {
            EXPECT_EQ(written.readString("EVENT", "G_X", ""), "5");
        }
        form.reset();
    }
}

TEST_F(MainFormTest, NothingIsWrittenWithoutTheIconFolder) {
    // The settings file lives in this folder. Saving must neither create it again nor report an
    // error, both at the start and in the explicit call below.
    ASSERT_TRUE(QDir(AppPath + QStringLiteral("/Icon")).removeRecursively());
    TMainForm& window = create(1080, 1920);
    // Changes a value, so the save that follows really has something new to write.
    window.CameraLayout = 1;
    window.SaveSettings();
    EXPECT_FALSE(QFileInfo::exists(AppPath + QStringLiteral("/Icon")));
    EXPECT_TRUE(presenter.boxes.empty());
}

// A missing picture ends the program with the error number of the step that needed it.
TEST_F(MainFormTest, AMissingSkinPictureShowsItsNumberedErrorAndEndsTheProgram) {
    struct Case {
        const char* picture;
        QString error;
    };
    const Case cases[] = {
        {"JPG_TITLE", Error2002},  // part of the window's design
        {"JPG_TRACKKNOB", Error2002},
        {"BTN_A_7", Error2001},    // captions and button pictures at creation
        {"JPG_BASE0", Error2001},  // the background of the chosen layout
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.picture);
        // The picture named here fails to load; the assignment also drops the one from the row
        // before it.
        missing = {QString::fromLatin1(c.picture)};
        presenter.boxes.clear();
        create(1080, 1920);
        ASSERT_EQ(presenter.boxes.size(), 1u);
        EXPECT_EQ(presenter.boxes[0].caption, QStringLiteral("Error"));
        EXPECT_EQ(presenter.boxes[0].text, c.error + QStringLiteral("Resource ") +
                                               QString::fromLatin1(c.picture) +
                                               QStringLiteral(" not found"));
        EXPECT_TRUE(mainWindowApp().Terminated());
        form.reset();  // destroys cleanly
        mainWindowApp().DestroyForms();
    }
}

TEST_F(MainFormTest, AMissingBackgroundOnARelayoutEndsTheProgram) {
    TMainForm& window = create(1080, 1920);
    // Set only after the window was built without trouble, so the failure comes from the re-layout
    // alone. It has the same number as a missing background at creation.
    missing = {QStringLiteral("JPG_BASE2")};
    workArea = QRect(0, 0, 1000, 700);
    window.FormResize();
    ASSERT_EQ(presenter.boxes.size(), 1u);
    EXPECT_EQ(presenter.boxes[0].text, Error2001 + QStringLiteral("Resource JPG_BASE2 not found"));
    EXPECT_TRUE(mainWindowApp().Terminated());
}

// The close sequence.
class MainFormCloseTest : public MainFormTest {
protected:
    // Sets up a closing with everything in place: the message dialog, a progress form that is
    // still hidden, running timers and an open list.
    void SetUp() override {
        MainFormTest::SetUp();
        // At each pause: whether the list form is still open.
        TMainForm::SetPauser([this](int ms) {
            // The window is created before the docked list, so a pause during creation would find
            // no list to ask.
            const bool listOpen = docked && docked->list.isVisible();
            events.push_back("pause " + std::to_string(ms) + (listOpen ? ", list open" : ""));
        });
        // Answers each message at once and notes its number, so no dialog waits for a user.
        TSDDlg::SetAnswerer([this](int number, TSDDlg&) {
            events.push_back("message " + std::to_string(number));
            return answer;
        });
        dialog = std::make_unique<TSDDlg>();
        SDDlg = dialog.get();
        progress = std::make_unique<TProgForm>();
        ProgForm = progress.get();
        TMainForm& window = create(1080, 1920);
        docked = std::make_unique<DockedList>(window);
        // The timers are switched on here so that the tests can see whether closing stops them.
        window.TimerGps->SetEnabled(true);
        window.Timer1->SetEnabled(true);
        // Shown last, so the docked list becomes visible together with the window; "list open" in
        // the events depends on it.
        window.show();
    }
    void TearDown() override {
        // The list goes before the window, since it is a child of the window's panel but is owned
        // here.
        docked.reset();
        form.reset();
        // The global is emptied before the form behind it is destroyed, so nothing can reach it
        // through a dangling pointer. The same goes for SDDlg.
        ProgForm = nullptr;
        progress.reset();
        SDDlg = nullptr;
        dialog.reset();
        // The function captures this test object and must not remain installed after it.
        TSDDlg::SetAnswerer(nullptr);
        MainFormTest::TearDown();
    }

    std::vector<std::string> events;
    // The number the message returns: 1 agrees to stop the job, 2 cancels the closing.
    int answer = 1;
    std::unique_ptr<TSDDlg> dialog;
    std::unique_ptr<TProgForm> progress;
    std::unique_ptr<DockedList> docked;
};

TEST_F(MainFormCloseTest, WithoutAJobTheWindowStopsItsTimersAndEndsTheProgram) {
    EXPECT_TRUE(form->close());
    // The first pause comes while the list is still open, the second after it has been closed. No
    // message appears, because the progress form is not visible.
    EXPECT_EQ(events, (std::vector<std::string>{"pause 100, list open", "pause 200"}));
    EXPECT_FALSE(docked->list.TimerInit->Enabled());
    EXPECT_FALSE(form->TimerGps->Enabled());
    EXPECT_FALSE(form->TimerFocus->Enabled());
    EXPECT_FALSE(form->Timer1->Enabled());
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(mainWindowApp().Terminated());
}

TEST_F(MainFormCloseTest, WhileAJobRunsCancelKeepsTheWindowAndTheJob) {
    // A visible progress form is the sign that a job is running.
    progress->show();
    answer = 2;
    EXPECT_FALSE(form->close());
    EXPECT_EQ(events, std::vector<std::string>{"message 24"});
    EXPECT_TRUE(form->isVisible());
    EXPECT_FALSE(progress->StopRequested);
    // The question comes before anything is stopped, so after a cancel the timers still run and no
    // pause was made.
    EXPECT_TRUE(form->TimerGps->Enabled());
    EXPECT_FALSE(mainWindowApp().Terminated());
}

TEST_F(MainFormCloseTest, WhileAJobRunsYesStopsTheJobAndThenCloses) {
    progress->show();
    answer = 1;
    // The queued call runs only when events are processed. It sees true only if the flag is set
    // first and close() then lets events run before it returns.
    bool stopSeenByJob = false;
    // A job polls the flag in the message pump that follows the answer.
    QMetaObject::invokeMethod(
        progress.get(), [&] { stopSeenByJob = progress->StopRequested; }, Qt::QueuedConnection);
    EXPECT_TRUE(form->close());
    EXPECT_TRUE(stopSeenByJob);
    // The wait of 500 gives the job time to end while the list is still open; after it comes the
    // same sequence as without a job.
    EXPECT_EQ(events, (std::vector<std::string>{"message 24", "pause 500, list open",
                                                "pause 100, list open", "pause 200"}));
    EXPECT_FALSE(form->isVisible());
    EXPECT_TRUE(mainWindowApp().Terminated());
}

TEST_F(MainFormTest, PlayControlsFollowTheListAndTheCameraLayout) {
    TMainForm& window = create(1080, 1920);
    const struct {
        const char* name;
        int cameraLayout;
        bool enable;
        // Zoom controls 3 and 4 need both the four-camera layout and enabled controls.
        bool bottomZooms;
    } cases[] = {{"four cameras, on", 2, true, true},
                 {"two cameras, on", 1, true, false},
                 {"four cameras, off", 2, false, false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // All rows use one window. The second must therefore switch off the two zooms the first
        // had enabled, and the last must switch off the whole group.
        window.CameraLayout = c.cameraLayout;
        window.EnablePlayControls(c.enable);
        for (SkinImage* control :
             {window.ImageDel, window.ImageDL, window.ImageTrack, window.ImagePrint,
              window.ImageScreenShot, window.Image2Screen, window.Image4Screen, window.ImageFind,
              window.ImageComaPre, window.ImagePlay, window.ImageComaNext, window.ImageStop,
              window.ImageSpeedDown, window.ImageSpeedNone, window.ImageSpeedUp, window.ImageZoom0,
              window.ImageZoom1, window.ImageZoom2}) {
            EXPECT_EQ(control->isEnabled(), c.enable);
        }
        EXPECT_EQ(window.ImageZoom3->isEnabled(), c.bottomZooms);
        EXPECT_EQ(window.ImageZoom4->isEnabled(), c.bottomZooms);
        // The password, settings and folder icons keep their state.
        EXPECT_TRUE(window.ImagePassword->isEnabled());
        EXPECT_TRUE(window.ImageTime->isEnabled());
        EXPECT_TRUE(window.ImageFolderSel->isEnabled());
    }
}

TEST_F(MainFormTest, AClickIsAPressAndAReleaseInsideTheControl) {
    TMainForm& window = create(1080, 1920);
    int clicks = 0;
    // Replaces the window's own handler, so a click is only counted and nothing starts to play.
    window.ImagePlay->OnClick = [&clicks](SkinImage&) { ++clicks; };
    // For a release the button is named as the cause but no longer listed as held down, as in a
    // real Qt event.
    const auto send = [&window](QEvent::Type type, QPointF at) {
        QMouseEvent event(type, at, at, Qt::LeftButton,
                          type == QEvent::MouseButtonPress ? Qt::LeftButton : Qt::NoButton,
                          Qt::NoModifier);
        QCoreApplication::sendEvent(window.ImagePlay, &event);
    };
    send(QEvent::MouseButtonPress, QPointF(5, 5));
    send(QEvent::MouseButtonRelease, QPointF(6, 6));
    EXPECT_EQ(clicks, 1);
    send(QEvent::MouseButtonPress, QPointF(5, 5));
    send(QEvent::MouseButtonRelease, QPointF(-20, 6));  // let go outside: no click
    EXPECT_EQ(clicks, 1);
    // The earlier release outside had to end the press as well; otherwise this one would complete
    // it and count as a click.
    send(QEvent::MouseButtonRelease, QPointF(6, 6));  // a release without a press
    EXPECT_EQ(clicks, 1);
}

}  // namespace

}  // namespace kestrova::mainwindow
