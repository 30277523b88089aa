// The second video window: its answers to the main window's two messages on a stand-in graph,
// and, on real recordings, its opening from the picture, its own graph, the fit and the close.
#include <QFile>
#include <QImage>
#include <QMouseEvent>
#include <filesystem>
#include <string>
#include <vector>

#include "player/DoubleClick.h"
#include "player/SecondWindowSizing.h"
#include "tests/support/ImageTools.h"
#include "tests/support/PlayerFixture.h"

using namespace kestrova::media;
using namespace kestrova::player;

namespace kestrova::test {
namespace {

// Records the graph calls this window makes.
class FakeGraph final : public IMediaControl, public IMediaSeeking {
public:
    HRESULT Run() override { return Note("Run"); }
    HRESULT Pause() override { return Note("Pause"); }
    HRESULT Stop() override { return Note("Stop"); }
    HRESULT StopWhenReady() override { return Note("StopWhenReady"); }
    // The queries answer without being noted, so a state or position the window asks for does not
    // disturb the expected list of calls.
    HRESULT GetState(long, FILTER_STATE* state) override {
        *state = State_Paused;
        return S_OK;
    }
    HRESULT GetDuration(REFERENCE_TIME* d) override {
        *d = 0;
        return S_OK;
    }
    HRESULT GetCurrentPosition(REFERENCE_TIME* p) override {
        *p = 0;
        return S_OK;
    }
    // Only the current position may move, and by an absolute value; the stop position has to be
    // left alone. The time goes into the note, so a case can expect "Seek 123456789".
    HRESULT SetPositions(REFERENCE_TIME* current, std::uint32_t currentFlags, REFERENCE_TIME*,
                         std::uint32_t stopFlags) override {
        EXPECT_EQ(currentFlags, static_cast<std::uint32_t>(AM_SEEKING_AbsolutePositioning));
        EXPECT_EQ(stopFlags, static_cast<std::uint32_t>(AM_SEEKING_NoPositioning));
        return Note("Seek " + std::to_string(*current));
    }
    std::vector<std::string> calls;

private:
    // Notes the call and reports success, so a sequence is not cut short by a failed step.
    HRESULT Note(std::string call) {
        calls.push_back(std::move(call));
        return S_OK;
    }
};

// The window's answers with the player made as start-up makes it, its play position well past
// the start.
class SecondWindowMessages : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        MakePlayer(false);
        PlayControl = player.get();
        player->Media().RunPosition = 123'456'789;  // 12.3456789 s
    }
};

// The play message does not mean "run" by itself: the window looks at PlayState when the message
// arrives. With 2 it seeks to the player's position and runs; with 0 or 1 it only pauses. Stop
// also rewinds to 0 and then cues the first picture with StopWhenReady.
TEST_F(SecondWindowMessages, PlayAndStopFollowThePlayer) {
    // PlayState is a global shared with other tests, so it is put back at the end.
    const std::int32_t savedState = PlayState;
    struct Case {
        const char* what;
        unsigned message;
        std::int32_t playState;
        std::vector<std::string> calls;
    };
    const std::vector<Case> cases = {
        {"play while the player now pauses", WM_ENLARGED_PLAY, 1, {"Pause"}},
        {"play while stopped", WM_ENLARGED_PLAY, 0, {"Pause"}},
        {"play while the player now plays", WM_ENLARGED_PLAY, 2, {"Seek 123456789", "Run"}},
        {"stop", WM_ENLARGED_STOP, 2, {"Stop", "Seek 0", "StopWhenReady"}},
        {"another message", 0x800C, 2, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TForm1 window;
        auto graph = std::make_shared<FakeGraph>();
        // Both pointers share ownership of the one fake, each through its own interface, so
        // control and seek calls land in the same list in their true order.
        window.MediaControl = std::shared_ptr<IMediaControl>(graph, graph.get());
        window.MediaSeeking = std::shared_ptr<IMediaSeeking>(graph, graph.get());
        PlayState = c.playState;
        platform::PostMessage(&window, c.message, 1, 0);
        // Delivers the queued message at once and to this window only; without it the list of
        // calls would still be empty at the comparison.
        QCoreApplication::sendPostedEvents(&window);
        EXPECT_EQ(graph->calls, c.calls);
        // The calls are compared already; the window lets go of the fake here, so its destructor
        // meets no graph.
        window.MediaControl.reset();
        window.MediaSeeking.reset();
    }
    // Without a graph the messages do nothing.
    TForm1 empty;
    // There is nothing to compare here: the test passes when both messages are handled with the
    // graph pointers null.
    platform::PostMessage(&empty, WM_ENLARGED_PLAY, 1, 0);
    platform::PostMessage(&empty, WM_ENLARGED_STOP, 1, 0);
    QCoreApplication::sendPostedEvents(&empty);
    PlayState = savedState;
}

class SecondWindowTest : public PlayerTest {
protected:
    // The order matters: the player has to exist and be in PlayControl, and the screen has to be
    // set, before the window is made. The last assertion holds that the player then knows the
    // window as its SecondView.
    void SetUp() override {
        PlayerTest::SetUp();
        MakePlayer();
        QObject::connect(player.get(), &TPlayControl::viewButtonsEnabledChanged,
                         [this](bool enabled) { viewButtons.push_back(enabled); });
        player->show();
        PlayControl = player.get();
        // A fixed screen of 1920 × 1080 with a work area 40 lower, so the expected bounds do not
        // depend on the machine's display.
        TForm1::SetScreenSource([] { return QRect(0, 0, 1920, 1080); },
                                [] { return QRect(0, 0, 1920, 1040); });
        window = std::make_unique<TForm1>();
        Form1 = window.get();
        ASSERT_EQ(player->Media().SecondView, window.get());
    }
    // The window goes first, while the player and the screen source it was made with are still
    // there. ScreenMode and Fitted are globals that a test may change, or leave changed when an
    // assertion ends it early, so they return to their defaults here.
    void TearDown() override {
        window.reset();
        TForm1::SetScreenSource({}, {});
        ScreenMode = 4;
        Fitted = false;
        PlayerTest::TearDown();
    }
    void Open(const QString& path) {
        list.SetRows({path});
        list.Select(0);
        ASSERT_TRUE(player->PlayFile(path));
    }
    // Sends the double-click event straight to the panel, with no single click before it.
    // sendEvent returns after the handler has run, so callers can check the window on the next
    // line.
    void DoubleClickPicture() {
        const QPoint at = player->PicturePanel()->rect().center();
        QMouseEvent press(QEvent::MouseButtonDblClick, QPointF(at),
                          player->PicturePanel()->mapToGlobal(QPointF(at)), Qt::LeftButton,
                          Qt::LeftButton, Qt::NoModifier);
        QCoreApplication::sendEvent(player->PicturePanel(), &press);
    }
    // Gives 0 while there is no video window, so a wait can poll it even when the graph is being
    // replaced.
    std::uint64_t SecondFrames() const {
        return window->VideoWindow ? window->VideoWindow->Frames()->Count() : 0;
    }
    // Starts from −1 so that a call that fills nothing in is not mistaken for position 0. It needs
    // an open graph: MediaSeeking is used unchecked.
    REFERENCE_TIME SecondPosition() const {
        REFERENCE_TIME p = -1;
        window->MediaSeeking->GetCurrentPosition(&p);
        return p;
    }
    // The window's picture against the player's, which it should show (colour conversion of a
    // lossy encoding leaves a mean difference under 2).
    void ExpectSamePicture(const char* what) const {
        QImage mine;
        QImage theirs;
        ASSERT_EQ(window->VideoWindow->GetCurrentImage(mine), S_OK);
        ASSERT_EQ(player->Media().WindowlessControl->GetCurrentImage(theirs), S_OK);
        // The mean is taken between two pictures, so their sizes have to agree first.
        ASSERT_EQ(mine.size(), theirs.size());
        EXPECT_LT(kestrova::tests::MeanAbsDifference(mine, theirs), 2.0) << what;
    }
    std::unique_ptr<TForm1> window;
    // The values of viewButtonsEnabledChanged in the order they came: false when the window opens,
    // true when it closes.
    std::vector<bool> viewButtons;
};

TEST_F(SecondWindowTest, NothingOpensAfterAnEmptyScan) {
    Open(Path(TestRecordings().plain));
    ASSERT_EQ(PlayState, 0);
    // With PlayState 0 and this flag false a double-click opens nothing; the tests that open the
    // window on a stopped player set it to true first.
    player->Media().StoppedOnce = false;
    DoubleClickPicture();
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(player->PicturePanel()->isVisible());
    EXPECT_TRUE(viewButtons.empty());
    EXPECT_FALSE(window->MediaControl);
}

TEST_F(SecondWindowTest, OpensOnThePausedPictureShowsTheSameFrameAndClosesCleanly) {
    Open(Path(TestRecordings().plain));
    player->ImagePlayClick();
    // Some frames have to pass so that the paused position lies beyond the start; at 0 the
    // comparison below could not tell a followed position from a fresh graph.
    ASSERT_TRUE(RunUntil([&] { return Frames() > 10; }));
    player->ImagePlayClick();
    ASSERT_EQ(PlayState, 1);
    REFERENCE_TIME paused = 0;
    player->Media().MediaSeeking->GetCurrentPosition(&paused);

    DoubleClickPicture();
    ASSERT_TRUE(window->isVisible());
    EXPECT_FALSE(player->PicturePanel()->isVisible());
    EXPECT_EQ(viewButtons, std::vector<bool>{false});
    EXPECT_EQ(player->Media().DblClickPosition, paused);
    EXPECT_EQ(window->size(), QSize(640, 480));
    // The outer bounds are the client plus the frame, 640 + 16 by 480 + 38, centred on the whole
    // screen and not the work area: left 632, top 281.
    EXPECT_EQ(window->VirtualBounds(), QRect((1920 - 656) / 2, (1080 - 518) / 2, 656, 518));
    EXPECT_EQ(window->VideoHost->geometry(), QRect(0, 0, 640, 480));
    // Its own graph, stretched to its client, on the same paused frame as the player's.
    EXPECT_EQ(window->LastResult, S_OK);
    ASSERT_TRUE(RunUntil([&] { return SecondFrames() > 0; }));
    EXPECT_EQ(SecondPosition(), paused);
    // Begins with a value other than the expected one, so a GetState that writes nothing fails the
    // test. The 2000 is the longest wait in milliseconds for a state change to finish.
    FILTER_STATE state = State_Running;
    window->MediaControl->GetState(2000, &state);
    EXPECT_EQ(state, State_Paused);
    ExpectSamePicture("the second window does not show the player's frame");
    // Separate frame sources show that the window has a graph of its own and does not borrow the
    // player's.
    EXPECT_NE(player->Media().WindowlessControl->Frames(), window->VideoWindow->Frames());
    int aspect = -1;
    window->VideoWindow->GetAspectRatioMode(&aspect);
    EXPECT_EQ(aspect, VMR9ARMode_None);

    // Play and stop through the player and the main window's messages.
    player->ImagePlayClick();
    platform::PostMessage(window.get(), WM_ENLARGED_PLAY, 1, 0);
    QCoreApplication::sendPostedEvents(window.get());
    window->MediaControl->GetState(2000, &state);
    EXPECT_EQ(state, State_Running);
    const std::uint64_t seen = SecondFrames();
    EXPECT_TRUE(RunUntil([&] { return SecondFrames() > seen + 5; }));
    player->ImageStopClick();
    platform::PostMessage(window.get(), WM_ENLARGED_STOP, 1, 0);
    QCoreApplication::sendPostedEvents(window.get());
    window->MediaControl->GetState(2000, &state);
    EXPECT_EQ(state, State_Stopped);
    EXPECT_EQ(SecondPosition(), 0);

    // Closing undoes the opening: the player's picture comes back, the view buttons are enabled
    // again and the window drops its whole graph.
    ASSERT_TRUE(window->close());
    EXPECT_FALSE(window->isVisible());
    EXPECT_TRUE(player->PicturePanel()->isVisible());
    EXPECT_EQ(viewButtons, (std::vector<bool>{false, true}));
    EXPECT_TRUE(player->Media().StoppedOnce);
    EXPECT_FALSE(window->MediaControl);
    EXPECT_FALSE(window->MediaSeeking);
    EXPECT_FALSE(window->VideoWindow);
}

TEST_F(SecondWindowTest, OpensWhilePlayingAndARecordingOpenedRebuildsItsGraph) {
    Open(Path(TestRecordings().shortA));
    player->ImagePlayClick();
    ASSERT_EQ(PlayState, 2);
    DoubleClickPicture();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(PlayState, 2);
    FILTER_STATE state = State_Stopped;
    window->MediaControl->GetState(2000, &state);
    EXPECT_EQ(state, State_Running);
    // Holding the first graph keeps its address in use, so the new graph cannot get the same one
    // and the comparison of pointers below is reliable.
    const std::shared_ptr<IMediaControl> first = window->MediaControl;

    list.SetRows({Path(TestRecordings().shortB)});
    list.Select(0);
    ASSERT_TRUE(player->PlayFile(Path(TestRecordings().shortB)));
    EXPECT_NE(window->MediaControl, first);
    ASSERT_TRUE(window->MediaControl);
    ASSERT_TRUE(RunUntil([&] { return SecondFrames() > 3; }));
    window->close();
    EXPECT_FALSE(player->Media().StoppedOnce);  // the player still plays
}

// A recording whose name is no valid text (bytes 0xFF 0xFE) opens by its name's bytes in the
// player; the second window opens the same file by the same bytes, also when the player opens it
// again while the window shows.
TEST_F(SecondWindowTest, OpensARecordingWhoseNameIsNoTextByItsNamesBytes) {
    const std::string native = QFile::encodeName(dir.path()).toStdString() + "/a\xff\xfe.asf";
    ASSERT_TRUE(std::filesystem::copy_file(TestRecordings().plain, native));
    const QString text = QFile::decodeName(native.c_str());
    // Guards the premise: if the decoded text turned back into the same bytes, opening by text
    // alone would work and the test would prove nothing.
    ASSERT_NE(QFile::encodeName(text).toStdString(), native) << "the name must not be text";
    list.SetRows({text});
    list.Select(0);
    ASSERT_TRUE(player->PlayFile(text, native));
    player->ImagePlayClick();
    ASSERT_TRUE(RunUntil([&] { return Frames() > 3; }));
    player->ImagePlayClick();
    ASSERT_EQ(PlayState, 1);

    DoubleClickPicture();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->LastResult, S_OK);
    ASSERT_TRUE(RunUntil([&] { return SecondFrames() > 0; }));

    // Opens the same file again while the window shows, which makes the window build its graph
    // anew; it needs the native bytes a second time for that.
    ASSERT_TRUE(player->PlayFile(text, native));
    EXPECT_TRUE(window->MediaControl);
    const std::uint64_t seen = SecondFrames();
    EXPECT_TRUE(RunUntil([&] { return SecondFrames() > 0 && window->LastResult == S_OK; })) << seen;
    window->close();
}

TEST_F(SecondWindowTest, TheFitIsUndoneExactlyAndClosingWhileFittedUndoesIt) {
    // Set before the window opens, since the opening size depends on it: mode 2 gives a client of
    // 640 × 240 instead of 640 × 480.
    ScreenMode = 2;
    Open(Path(TestRecordings().plain));
    player->Media().StoppedOnce = true;  // as every fill of the list leaves it
    DoubleClickPicture();
    ASSERT_TRUE(window->isVisible());
    EXPECT_EQ(window->size(), QSize(640, 240));
    // Qt's limits apply to the client, so the tracking sizes appear here with the frame of 16 × 38
    // taken off.
    EXPECT_EQ(window->minimumSize(), QSize(86 - 16, 80 - 38));
    EXPECT_EQ(window->maximumSize(), QSize(1920 - 16, 752 - 38));
    EXPECT_EQ(window->VideoHost->geometry(), QRect(0, 0, 640, 480));  // the top half shows

    // The client of 500 × 160 is not 8 : 3, so a size recomputed from the ratio would not match;
    // only remembered bounds can bring it back.
    window->SetVirtualBounds(QRect(100, 120, 516, 198));
    const QRect before = window->VirtualBounds();
    window->TitleDoubleClick();
    EXPECT_TRUE(Fitted);
    EXPECT_EQ(window->VirtualBounds(), QRect(0, 164, 1920, 752));
    // Equal limits are what stops the user from resizing a fitted window; undoing the fit has to
    // spread them again.
    EXPECT_EQ(window->minimumSize(), window->maximumSize()) << "resizable while fitted";
    window->TitleDoubleClick();
    EXPECT_FALSE(Fitted);
    EXPECT_EQ(window->VirtualBounds(), before);
    EXPECT_NE(window->minimumSize(), window->maximumSize());

    // Fits once more and closes in that state: the flag and the limits must not carry over to the
    // next opening.
    window->TitleDoubleClick();
    ASSERT_TRUE(Fitted);
    window->close();
    EXPECT_FALSE(Fitted);
    EXPECT_EQ(window->minimumSize(), QSize(70, 42));
}

// The window manager resized the window: the ratio is put right afterwards, once.
TEST_F(SecondWindowTest, AResizeByTheWindowManagerKeepsThePicturesRatio) {
    Open(Path(TestRecordings().plain));
    player->Media().StoppedOnce = true;
    DoubleClickPicture();
    ASSERT_TRUE(window->isVisible());
    // The height leads, so the width becomes 300 × 4 / 3 = 400 and the requested 640 is dropped.
    window->resize(640, 300);  // the bottom edge (and the right one) dragged
    EXPECT_EQ(window->size(), QSize(400, 300));
    EXPECT_EQ(window->VideoHost->geometry(), QRect(0, 0, 400, 300));
    ViewRect proposed{0, 0, 10, 338};
    // Sizing corrects the outer rectangle in place: 338 − 38 = 300 high makes 400 wide, plus 16 is
    // 416. Edge 0 leaves it untouched.
    window->Sizing(EdgeBottom, proposed);
    EXPECT_EQ(proposed, (ViewRect{0, 0, 416, 338}));
    window->Sizing(0, proposed);
    EXPECT_EQ(proposed, (ViewRect{0, 0, 416, 338}));
}

TEST_F(SecondWindowTest, MaximiseAndMinimiseAreSizedNotDoneByTheSystem) {
    Open(Path(TestRecordings().plain));
    player->Media().StoppedOnce = true;  // as every fill of the list leaves it
    DoubleClickPicture();
    ASSERT_TRUE(window->isVisible());
    window->MaximizeRequest();
    // The height is the work area's 1040 plus 8. This is a plain change of bounds, separate from
    // the fit, so Fitted stays false.
    EXPECT_EQ(window->VirtualBounds(), QRect(284, 0, 1351, 1048));
    EXPECT_FALSE(Fitted);
    // Starts largely off the screen, so minimising has to both shrink the window to its minimum
    // and pull its corner back to 1920 − 86 and 1080 − 126.
    window->SetVirtualBounds(QRect(1900, 1000, 300, 238));
    window->MinimizeRequest();
    EXPECT_EQ(window->VirtualBounds(), QRect(1834, 954, 86, 126));
    EXPECT_EQ(window->VideoHost->geometry(), QRect(0, 0, 70, 88));
}

// The list left without rows (every row deleted, or an event-only view with none) while the
// window shows: the window shows the idle picture as the player does, no longer the recording
// that went, and lets go of that recording's file.
TEST_F(SecondWindowTest, TheIdleClipTakesTheRecordingsPlaceInTheWindowToo) {
    Open(Path(TestRecordings().plain));
    player->Media().StoppedOnce = true;  // as every fill of the list leaves it
    DoubleClickPicture();
    ASSERT_TRUE(window->isVisible());
    ASSERT_TRUE(RunUntil([&] { return SecondFrames() > 0; }));
    // A weak pointer watches the graph without keeping it alive, so it expires only when the last
    // real owner has let go.
    const std::weak_ptr<IMediaControl> recording = window->MediaControl;

    list.SetRows({});
    const std::uint64_t before = Frames();
    ASSERT_GE(player->PrepareDummyMedia(), 0);
    EXPECT_TRUE(recording.expired()) << "the window still holds the recording's graph";
    ASSERT_TRUE(window->MediaControl);
    // Waits for a new frame on both sides, so that the pictures compared are both of the idle clip
    // and not a leftover of the recording.
    ASSERT_TRUE(RunUntil([&] { return SecondFrames() > 0 && Frames() > before; }));
    EXPECT_EQ(SecondPosition(), 0);
    ExpectSamePicture("the second window does not show the idle picture");
    window->close();
}

// Destroys the window without closing it, while its graph runs. The destructor has to release the
// graph and clear the player's SecondView, or the stop at the end would reach a window that is
// gone.
TEST_F(SecondWindowTest, AnOpenWindowReleasesItsGraphWhenItGoes) {
    Open(Path(TestRecordings().plain));
    player->ImagePlayClick();
    DoubleClickPicture();
    ASSERT_TRUE(RunUntil([&] { return SecondFrames() > 3; }));
    const std::weak_ptr<IMediaControl> graph = window->MediaControl;
    window.reset();
    EXPECT_TRUE(graph.expired());
    EXPECT_EQ(player->Media().SecondView, nullptr);
    player->ImageStopClick();  // the player no longer reaches the window
}

}  // namespace
}  // namespace kestrova::test
