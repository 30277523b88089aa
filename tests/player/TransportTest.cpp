// The transport on real recordings: play, pause, stop, frame steps, slow and fast play, moving on
// at the end, and the telemetry hand-off of each opened recording.
#include <atomic>
#include <condition_variable>
#include <mutex>

#include <QDir>
#include <QTemporaryDir>

#include "tests/support/PlayerFixture.h"

using namespace kestrova::media;

namespace kestrova::test {
namespace {

// One row of the play-state table.
struct Row {
    std::int32_t playState;
    bool notPlaying, timer1, timerSpeed;
};

class TransportTest : public PlayerTest {
protected:
    void Open(std::vector<QString> rows) {
        if (!player) MakePlayer();
        ASSERT_FALSE(App().Terminated());
        QObject::connect(player.get(), &TPlayControl::positionUpdated,
                         [this](std::int32_t p) { positions.push_back(p); });
        list.SetRows(rows);
        list.Select(0);
        ASSERT_TRUE(player->PlayFile(rows[0]));
    }
    REFERENCE_TIME Position() const {
        REFERENCE_TIME p = -1;
        player->Media().MediaSeeking->GetCurrentPosition(&p);
        return p;
    }
    void ExpectRow(const Row& row) const {
        EXPECT_EQ(PlayState, row.playState);
        EXPECT_EQ(player->Media().NotPlaying, row.notPlaying);
        EXPECT_EQ(player->PositionTimerOn(), row.timer1);
        EXPECT_EQ(player->SpeedTimerOn(), row.timerSpeed);
    }
    std::vector<std::int32_t> positions;
};

constexpr Row kCued{0, true, false, false};
constexpr Row kPlaying{2, false, true, false};
constexpr Row kPaused{1, true, false, false};
constexpr Row kSpeedPlay{1, false, false, true};

// The playback tells each change of the play state and of the rate, in the order they happen.
TEST_F(TransportTest, ThePlaybackSignalsEachStateAndRateChange) {
    Open({Path(TestRecordings().plain)});
    std::vector<std::int32_t> states;
    std::vector<float> rates;
    QObject::connect(&player->Media(), &kestrova::player::Playback::stateChanged,
                     [&states](std::int32_t state) { states.push_back(state); });
    QObject::connect(&player->Media(), &kestrova::player::Playback::rateChanged,
                     [&rates](float rate) { rates.push_back(rate); });
    player->ImagePlayClick();  // plays
    player->ImagePlayClick();  // pauses
    player->ImageStopClick();
    player->ImagePlayClick();
    player->ChangePlaySpeed(2.0F);  // speed play: the graph pauses between steps
    player->ChangePlaySpeed(1.0F);  // normal speed again: it runs
    player->ImageStopClick();
    EXPECT_EQ(states, (std::vector<std::int32_t>{2, 1, 0, 2, 1, 2, 0}));
    EXPECT_EQ(rates, (std::vector<float>{2.0F, 1.0F}));
    EXPECT_EQ(PlayState, 0);
    EXPECT_EQ(player->Media().PlayRate, 1.0F);
}

TEST_F(TransportTest, PlayPauseStopFollowTheStateTable) {
    Open({Path(TestRecordings().plain)});
    ExpectRow(kCued);
    player->ImagePlayClick();
    ExpectRow(kPlaying);
    EXPECT_FALSE(list.folderChange);
    const std::uint64_t seen = Frames();
    ASSERT_TRUE(RunUntil([&] { return Frames() > seen + 5; }));
    player->ImagePlayClick();
    ExpectRow(kPaused);
    EXPECT_TRUE(list.folderChange);
    EXPECT_GT(Position(), 0);
    // Pausing again keeps the state.
    EXPECT_EQ(player->PauseMedia(), S_OK);
    ExpectRow(kPaused);
    player->ImageStopClick();
    ExpectRow(kCued);
    EXPECT_EQ(Position(), 0);
    EXPECT_TRUE(player->Media().StoppedOnce);
    // Speed play and back: a rate change while playing switches between the rows.
    player->ImagePlayClick();
    player->ChangePlaySpeed(2.0F);
    ExpectRow(kSpeedPlay);
    player->ChangePlaySpeed(1.0F);
    ExpectRow(kPlaying);
    player->ImageStopClick();
    ExpectRow(kCued);
}

TEST_F(TransportTest, PlayWithoutARowShowsMessage8) {
    Open({Path(TestRecordings().plain)});
    list.Select(-1);
    player->ImagePlayClick();
    EXPECT_EQ(messages, std::vector<int>{8});
    ExpectRow(kCued);
}

TEST_F(TransportTest, FrameStepsForwardAndBackAcrossTheStart) {
    Open({Path(TestRecordings().shortA), Path(TestRecordings().plain)});
    player->ImageComaNextClick();
    EXPECT_EQ(Position(), 2000000);
    ExpectRow(kCued);
    player->ImageComaNextClick();
    EXPECT_EQ(Position(), 4000000);
    player->ImageComaPreClick();
    EXPECT_EQ(Position(), 2000000);
    player->ImageComaPreClick();
    EXPECT_EQ(Position(), 0);
    // Back past the start of the first row: the last row opens cued one step before its end.
    player->ImageComaPreClick();
    EXPECT_EQ(list.Index(), 1);
    EXPECT_EQ(MediaDuration, 20000000);
    EXPECT_EQ(Position(), 18000000);
    EXPECT_FALSE(player->Media().OpenAtEnd);
    ExpectRow(kCued);
    // A step onto the end itself stays in the recording; past its end at rate 1 the first row
    // opens at its start and nothing plays.
    player->ImageComaNextClick();
    EXPECT_EQ(list.Index(), 1);
    EXPECT_EQ(Position(), 20000000);
    player->ImageComaNextClick();
    EXPECT_EQ(list.Index(), 0);
    EXPECT_EQ(Position(), 0);
    EXPECT_FALSE(player->Media().AdvancedPastEnd);
    ExpectRow(kCued);
}

TEST_F(TransportTest, SlowPlayAtOneSixteenthStrictlyAdvances) {
    Open({Path(TestRecordings().plain)});
    player->ChangePlaySpeed(0.0625F);
    ExpectRow(kCued);  // only stored
    player->ImagePlayClick();
    ExpectRow(kSpeedPlay);
    positions.clear();
    ASSERT_TRUE(RunUntil([&] { return positions.size() >= 5; }));
    for (std::size_t i = 1; i < positions.size(); ++i)
        EXPECT_GT(positions[i], positions[i - 1]) << i;
    player->ImagePlayClick();
    ExpectRow(kPaused);
}

TEST_F(TransportTest, SpeedPlayRunsIntoTheEndAndMovesOnAtTheSameRate) {
    for (const float rate : {16.0F, 0.5F}) {
        SCOPED_TRACE(rate);
        player.reset();
        App().DestroyForms();
        Open({Path(TestRecordings().shortA), Path(TestRecordings().shortB)});
        player->ChangePlaySpeed(rate);
        player->ImagePlayClick();
        ASSERT_TRUE(RunUntil([&] { return list.Index() == 1; }, 60000));
        EXPECT_EQ(player->Media().PlayRate, rate);
        ExpectRow(kSpeedPlay);
        // And on again from the last row to the first, still in speed play.
        ASSERT_TRUE(RunUntil([&] { return list.Index() == 0; }, 60000));
        ExpectRow(kSpeedPlay);
    }
}

TEST_F(TransportTest, EndOfStreamInNormalPlayOpensAndPlaysTheNextRow) {
    Open({Path(TestRecordings().shortA), Path(TestRecordings().shortB)});
    player->ImagePlayClick();
    ASSERT_TRUE(RunUntil([&] { return list.Index() == 1; }, 60000));
    ExpectRow(kPlaying);
    const std::uint64_t seen = Frames();
    ASSERT_TRUE(RunUntil([&] { return Frames() > seen + 5; }));
    // The last row wraps to the first.
    ASSERT_TRUE(RunUntil([&] { return list.Index() == 0; }, 60000));
    ExpectRow(kPlaying);
    player->ImageStopClick();
}

// Graph events as the test lays them out; what the player takes and frees, in order, with the
// list row selected at that moment.
class ScriptedEvents final : public IMediaEventEx {
public:
    explicit ScriptedEvents(const TestList& list) : list_(list) {}
    HRESULT SetNotifyWindow(GraphNotifySink, unsigned, std::intptr_t) override { return S_OK; }
    HRESULT GetEvent(long* code, std::intptr_t* param1, std::intptr_t* param2, long) override {
        if (pending.empty()) {
            log.push_back("none left");
            return E_ABORT;
        }
        *code = pending.front();
        pending.erase(pending.begin());
        *param1 = 100 + *code;
        *param2 = 200 + *code;
        log.push_back("take " + std::to_string(*code) + " row " + std::to_string(list_.Index()));
        return S_OK;
    }
    HRESULT FreeEventParams(long code, std::intptr_t param1, std::intptr_t param2) override {
        log.push_back("free " + std::to_string(code) + " " + std::to_string(param1) + " " +
                      std::to_string(param2) + " row " + std::to_string(list_.Index()));
        return S_OK;
    }
    std::vector<long> pending;
    std::vector<std::string> log;

private:
    const TestList& list_;
};

TEST_F(TransportTest, OneNotificationTakesAndFreesEveryPendingEventAndOnlyAnEndMovesOn) {
    constexpr long EC_USERABORT = 2;
    Open({Path(TestRecordings().shortA), Path(TestRecordings().shortB)});
    const std::shared_ptr<IMediaEventEx> real = player->Media().MediaEventEx;
    auto events = std::make_shared<ScriptedEvents>(list);
    player->Media().MediaEventEx = events;
    // Other events only (a user abort, a clock change): nothing happens, both are freed.
    events->pending = {EC_USERABORT, 13};
    const int opened = list.opened;
    platform::PostMessage(player.get(), WM_GRAPH_NOTIFY);
    ASSERT_TRUE(RunUntil([&] { return events->pending.empty(); }));
    RunUntil([] { return false; }, 50);
    EXPECT_EQ(events->log,
              (std::vector<std::string>{"take 2 row 0", "free 2 102 202 row 0", "take 13 row 0",
                                        "free 13 113 213 row 0", "none left"}));
    EXPECT_EQ(list.Index(), 0);
    EXPECT_EQ(list.opened, opened);
    // An end among them, while playing: the next row opens and plays before the rest are taken.
    player->ImagePlayClick();
    ASSERT_EQ(PlayState, 2);
    events->log.clear();
    events->pending = {13, EC_COMPLETE, EC_USERABORT};
    platform::PostMessage(player.get(), WM_GRAPH_NOTIFY);
    ASSERT_TRUE(RunUntil([&] { return events->pending.empty(); }));
    RunUntil([] { return false; }, 50);
    EXPECT_EQ(events->log,
              (std::vector<std::string>{"take 13 row 0", "free 13 113 213 row 0", "take 1 row 0",
                                        "free 1 101 201 row 1", "take 2 row 1",
                                        "free 2 102 202 row 1", "none left"}));
    EXPECT_EQ(list.opened, opened + 1);
    EXPECT_EQ(PlayState, 2);
    // At the last row an end goes round to the first, which plays at once.
    events->log.clear();
    events->pending = {EC_COMPLETE};
    platform::PostMessage(player.get(), WM_GRAPH_NOTIFY);
    ASSERT_TRUE(RunUntil([&] { return events->pending.empty(); }));
    RunUntil([] { return false; }, 50);
    EXPECT_EQ(list.Index(), 0);
    EXPECT_EQ(list.form->currentPath, Path(TestRecordings().shortA));
    EXPECT_EQ(PlayState, 2);
    player->Media().MediaEventEx = real;
    player->ImageStopClick();
}

TEST_F(TransportTest, FailedOpenClearsTheEndFlagsAndShowsItsMessage) {
    struct Case {
        QString path;
        int message;
    };
    // A folder standing at the listed path is no file: the same message as a missing one.
    QTemporaryDir folders;
    const QString folder = folders.filePath(QStringLiteral("20230501_073000.asf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    const Case cases[] = {{Path(TestRecordings().plain) + ".gone", 22},
                          {folder, 22},
                          {Path(TestRecordings().notAsf), 7}};
    MakePlayer();
    for (const Case& c : cases) {
        messages.clear();
        list.SetRows({c.path});
        list.Select(0);
        player->Media().OpenAtEnd = true;
        player->Media().AdvancedPastEnd = true;
        EXPECT_FALSE(player->PlayFile(c.path));
        EXPECT_EQ(messages, std::vector<int>{c.message});
        EXPECT_FALSE(player->Media().OpenAtEnd);
        EXPECT_FALSE(player->Media().AdvancedPastEnd);
        EXPECT_FALSE(player->Media().FileLoaded);
        ExpectRow(kCued);
    }
}

// The telemetry loads of a player are held until released, so that recordings open while one
// loads; what is read and what is handed on to the views is noted.
class HeldLoadsTest : public TransportTest {
protected:
    struct Gate {
        std::mutex mutex;
        std::condition_variable changed;
        bool open = false;
        std::vector<QString> reads;
    };
    static Gate& gate() {
        static Gate g;
        return g;
    }
    // Makes the player with the held reader and opens a, waiting until its load has begun.
    void OpenFirstWhileHeld() {
        gate().open = false;
        gate().reads.clear();
        TPlayControl::SetTelemetryReader([](const QString& path, TAsfFileInfo&) {
            std::unique_lock lock(gate().mutex);
            gate().reads.push_back(path);
            gate().changed.notify_all();
            gate().changed.wait(lock, [] { return gate().open; });
            return 0;
        });
        MakePlayer();
        TPlayControl::SetTelemetryReader({});
        QObject::connect(player.get(), &TPlayControl::telemetryLoaded,
                         [this](TAsfFileInfo* info) { handedOn.push_back(info->FileName); });
        list.SetRows({a, b});
        list.Select(0);
        ASSERT_TRUE(player->PlayFile(a));
        std::unique_lock lock(gate().mutex);
        ASSERT_TRUE(gate().changed.wait_for(lock, std::chrono::seconds(30),
                                            [] { return !gate().reads.empty(); }));
    }
    void Release() {
        {
            std::lock_guard lock(gate().mutex);
            gate().open = true;
        }
        gate().changed.notify_all();
    }
    std::vector<QString> Reads() {
        std::lock_guard lock(gate().mutex);
        return gate().reads;
    }

    const QString a = Path(TestRecordings().shortA);
    const QString b = Path(TestRecordings().shortB);
    std::vector<QString> handedOn;
};

// The next recording opens while the first one's telemetry loads.
TEST_F(HeldLoadsTest, TelemetryOfAnEarlierRecordingIsNotHandedOn) {
    ASSERT_NO_FATAL_FAILURE(OpenFirstWhileHeld());
    list.Select(1);
    ASSERT_TRUE(player->PlayFile(b));
    Release();
    ASSERT_TRUE(RunUntil([&] { return !handedOn.empty(); }));
    EXPECT_EQ(handedOn, std::vector<QString>{b});
    EXPECT_EQ(Reads(), (std::vector<QString>{a, b}));
    // Destroying the player while nothing is pending neither hangs nor hands anything on.
    player.reset();
    EXPECT_EQ(handedOn.size(), 1U);
}

// A, then B while A's telemetry loads, then A again: A's answer is handed on, and the holder the
// views now read is not loaded again behind their back.
TEST_F(HeldLoadsTest, TelemetryHandedOnIsNotLoadedAgain) {
    ASSERT_NO_FATAL_FAILURE(OpenFirstWhileHeld());
    list.Select(1);
    ASSERT_TRUE(player->PlayFile(b));
    list.Select(0);
    ASSERT_TRUE(player->PlayFile(a));
    Release();
    ASSERT_TRUE(RunUntil([&] { return !handedOn.empty(); }));
    // Long enough for the loader to go idle and for a wrongly repeated request to be read.
    RunUntil([] { return false; }, 1500);
    EXPECT_EQ(handedOn, std::vector<QString>{a});
    EXPECT_EQ(Reads(), std::vector<QString>{a});
}

}  // namespace
}  // namespace kestrova::test
