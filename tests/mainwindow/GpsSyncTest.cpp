// The position timer's tick: which GPS sample covers the play time, what the graph view and the
// map page are told, and what the tick carries on to the next one.
#include <gtest/gtest.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/Mylog.h"
#include "mainwindow/GpsSync.h"
#include "platform/Exception.h"
#include "platform/Timer.h"
#include "recording/GpsInfo.h"
#include "tests/mainwindow/MainWindowFixture.h"

using kestrova::mainwindow::FindCoveringSample;
using kestrova::mainwindow::GpsTick;
using kestrova::mainwindow::GpsTickState;
using kestrova::mainwindow::GpsTickViews;

namespace {

// Position and speed stay text because the tick converts them itself; the cases can thus feed it
// an empty speed or a latitude that is no number.
struct Sample {
    std::uint32_t time;
    std::string latitude;
    std::string longitude;
    std::string speed;
    float direction = 0.0F;
};

struct MapCall {
    std::string latitude;
    std::string longitude;
    float direction;
};

// Records what the tick asks of the views; the map call's answer is set by the case.
class RecordingViews final : public GpsTickViews {
public:
    void SetPos(std::int32_t ms) override { positions.push_back(ms); }
    void SetSpeed(const std::string& text) override { speeds.push_back(text); }
    bool SetCarPos(const std::string& latitude, const std::string& longitude,
                   float direction) override {
        mapCalls.push_back({latitude, longitude, direction});
        return mapAnswer;
    }
    std::vector<std::int32_t> positions;
    // An empty text in here is a call that blanks the read-out; no entry at all means the read-out
    // was not touched.
    std::vector<std::string> speeds;
    std::vector<MapCall> mapCalls;
    bool mapAnswer = true;
};

// Hands each sample over to the list in the given order. Loaded is set even when there are no
// samples, so the empty-list case still gets past the tick's check of that flag.
void Fill(TAsfFileInfo& info, const std::vector<Sample>& samples) {
    for (const Sample& s : samples) {
        auto gps = std::make_unique<TGpsInfo>();
        gps->Time = s.time;
        gps->Latitude = s.latitude;
        gps->Longitude = s.longitude;
        gps->Speed = s.speed;
        gps->Direction = s.direction;
        info.AddGpsInfo(std::move(gps));
    }
    info.Loaded = true;
}

// Samples a second apart from 0 ms, moving north at 40 km/h.
std::vector<Sample> Drive(int count) {
    std::vector<Sample> samples;
    for (int k = 0; k < count; ++k) {
        // Counting the suffix from 10 keeps three decimals for up to 90 samples: k = 2 gives 2000
        // ms and latitude 35.612.
        samples.push_back({static_cast<std::uint32_t>(k * 1000), "35.6" + std::to_string(10 + k),
                           "139.7", "40", 0.0F});
    }
    return samples;
}

// What the tick carries from one call to the next. -1 in the two times means that nothing has been
// shown yet.
struct State {
    std::int32_t lastGpsTime = -1;
    std::int32_t lastPosMs = -1;
    float lastLat = 0.0F;
    float lastLon = 0.0F;
    // The tick writes its results back into the members through the returned value, so the State
    // must outlive the call.
    GpsTickState refs() { return {lastGpsTime, lastPosMs, lastLat, lastLon}; }
};

struct TickCase {
    const char* name;
    std::vector<Sample> samples;
    std::int32_t gpsIndex;
    State before;
    std::int32_t ms;
    // Expected: the speed texts shown (none: not called), the map call's sample (by latitude),
    // GpsIndex and LastGpsTime after the tick.
    std::vector<std::string> speeds;
    std::optional<std::string> mapLatitude;
    std::int32_t gpsIndexAfter;
    std::int32_t lastGpsTimeAfter;
};

const std::vector<Sample> Three = {
    {4000, "35.1", "139.1", "30"}, {5000, "35.2", "139.2", "31"}, {6000, "35.3", "139.3", "32"}};
const std::vector<Sample> One = {{5000, "35.2", "139.2", "31"}};

}  // namespace

// The search runs from GpsIndex to the end and then through the samples before it. With ten
// samples, the cursor at 8 and 2500 ms, it passes 8 and 9 and goes back to 2, which covers 2000 to
// 2999; the cursor ends at 3. Starting at the cursor is also why the sample at 1500 wins at 1800
// ms, although the one at 1000 covers that time as well.
TEST(GpsTick, CasesOfTheSearchTheReadOutAndTheMap) {
    // LastLat/LastLon at 35.0 and 139.0 for the standstill cases (both exact in float).
    const State atRest{-1, -1, 35.0F, 139.0F};
    // At speed 2 or more a marker is sent even for a tiny move. At speed 1 or 0 the distance
    // counts: 0.0005 of latitude is enough, while 0.0004 of latitude with 0.0009 of longitude is
    // not. When no marker is sent, GpsIndex keeps its old value although LastGpsTime moves on to
    // the sample shown.
    const std::vector<TickCase> cases = {
        {"the sample of the second is shown and the search moves past it",
         Three,
         0,
         {},
         5300,
         {"31"},
         "35.2",
         2,
         5000},
        {"a sample does not cover the millisecond before it",
         One,
         0,
         {},
         4999,
         {""},
         std::nullopt,
         0,
         -1},
        {"a sample covers the 999 ms after it", One, 0, {}, 5999, {"31"}, "35.2", 1, 5000},
        {"but not the 1000th", One, 0, {}, 6000, {""}, std::nullopt, 0, -1},
        {"before 1800 ms without a sample the read-out is left alone",
         One,
         0,
         {},
         1799,
         {},
         std::nullopt,
         0,
         -1},
        {"after a seek backward the search runs on to the end, then back",
         Drive(10),
         8,
         {7000, 7400, 35.617F, 139.7F},
         2500,
         {"40"},
         "35.612",
         3,
         2000},
        {"the earliest sample of a second at or after the cursor wins",
         {{1000, "35.1", "139.1", "10"},
          {1500, "35.2", "139.2", "11"},
          {1700, "35.3", "139.3", "12"}},
         1,
         {},
         1800,
         {"11"},
         "35.2",
         2,
         1500},
        {"speed 1 moving 0.0004 / 0.0009 shows the speed but keeps the map",
         {{5000, "35.0004", "139.0009", "1"}},
         0,
         atRest,
         5000,
         {"1"},
         std::nullopt,
         0,
         5000},
        {"speed exactly 2.0 sends the position",
         {{5000, "35.0004", "139.0009", "2.0"}},
         0,
         atRest,
         5000,
         {"2"},
         "35.0004",
         1,
         5000},
        {"0.0005 of latitude away sends it at standstill",
         {{5000, "35.0005", "139", "0"}},
         0,
         atRest,
         5000,
         {"0"},
         "35.0005",
         1,
         5000},
        {"an empty speed empties the read-out and counts as standing",
         {{5000, "35", "139", ""}},
         0,
         atRest,
         5000,
         {""},
         std::nullopt,
         0,
         5000},
        {"the speed is rounded half to even",
         {{5000, "35.5", "139", "42.5"}},
         0,
         {},
         5000,
         {"42"},
         "35.5",
         1,
         5000},
        {"1800 ms after the last shown sample the speed stays",
         One,
         1,
         {5000, 6500, 35.2F, 139.2F},
         6800,
         {},
         std::nullopt,
         1,
         5000},
        {"1801 ms after it the read-out is emptied",
         One,
         1,
         {5000, 6500, 35.2F, 139.2F},
         6801,
         {""},
         std::nullopt,
         1,
         5000},
        {"a seek before the last shown sample empties the read-out",
         Three,
         3,
         {4000, 4500, 35.1F, 139.1F},
         100,
         {""},
         std::nullopt,
         3,
         4000},
        {"an empty list empties the read-out from 1800 ms",
         {},
         0,
         {},
         1800,
         {""},
         std::nullopt,
         0,
         -1},
    };
    // With no covering sample, the read-out is blanked once more than 1800 ms have passed since
    // the last one shown: 6800 - 5000 is 1800 and keeps the speed, 6801 blanks it. The starting
    // value -1 fits the same limit, as 1799 lies 1800 past it and 1800 lies 1801 past it. A time
    // before the last shown sample, such as 100 after 4000, blanks it too.
    for (const TickCase& c : cases) {
        SCOPED_TRACE(c.name);
        TAsfFileInfo info;
        Fill(info, c.samples);
        info.GpsIndex = c.gpsIndex;
        // A copy, because the values before the tick are needed again for the comparison below.
        State state = c.before;
        RecordingViews views;
        GpsTick(c.ms, info, state.refs(), views);
        EXPECT_EQ(views.positions, std::vector<std::int32_t>{c.ms});
        EXPECT_EQ(state.lastPosMs, c.ms);
        EXPECT_EQ(views.speeds, c.speeds);
        if (c.mapLatitude) {
            ASSERT_EQ(views.mapCalls.size(), 1U);
            EXPECT_EQ(views.mapCalls[0].latitude, *c.mapLatitude);
            // The stored value comes from converted text and is compared with float tolerance; in
            // the other branch it must be untouched, so plain equality holds.
            EXPECT_FLOAT_EQ(state.lastLat, std::stof(*c.mapLatitude));
        } else {
            EXPECT_TRUE(views.mapCalls.empty());
            EXPECT_EQ(state.lastLat, c.before.lastLat);
        }
        EXPECT_EQ(info.GpsIndex, c.gpsIndexAfter);
        EXPECT_EQ(state.lastGpsTime, c.lastGpsTimeAfter);
    }
}

TEST(GpsTick, TheSampleShownCoversItsSecondWithoutASearch) {
    TAsfFileInfo info;
    Fill(info, Three);
    State state{5000, 5200, 35.2F, 139.2F};
    RecordingViews views;
    // The first 5300 differs from the stored 5200 and moves the graph; the second equals the
    // position just stored and ends there. 5999 is the last millisecond that the sample at 5000
    // covers.
    for (const std::int32_t ms : {5300, 5300, 5999}) GpsTick(ms, info, state.refs(), views);
    // The repeated position does nothing; neither tick reaches the read-out or the map.
    EXPECT_EQ(views.positions, (std::vector<std::int32_t>{5300, 5999}));
    EXPECT_TRUE(views.speeds.empty());
    EXPECT_TRUE(views.mapCalls.empty());
}

TEST(GpsTick, NothingHappensWhileTheTelemetryIsNotLoaded) {
    TAsfFileInfo info;
    Fill(info, Three);
    // Fill sets the flag, so it has to be cleared afterwards.
    info.Loaded = false;
    State state;
    RecordingViews views;
    GpsTick(5300, info, state.refs(), views);
    EXPECT_TRUE(views.positions.empty());
    // Since the position is not stored, the same time is not mistaken for a repeat once the
    // telemetry is loaded.
    EXPECT_EQ(state.lastPosMs, -1);
}

TEST(GpsTick, AMarkerNotSentKeepsTheSearchButNotThePosition) {
    TAsfFileInfo info;
    Fill(info, Three);
    State state;
    RecordingViews views;
    views.mapAnswer = false;
    GpsTick(5300, info, state.refs(), views);
    ASSERT_EQ(views.mapCalls.size(), 1U);
    // The sample at 5000 has index 1, so a marker that was sent would have moved the cursor to 2.
    // It stays at 0, yet the two values below already hold the refused position, and the next
    // distance is measured from there.
    EXPECT_EQ(info.GpsIndex, 0);
    EXPECT_FLOAT_EQ(state.lastLat, 35.2F);
    EXPECT_FLOAT_EQ(state.lastLon, 139.2F);
}

TEST(GpsTick, ANextRecordingStartingWhereTheLastEndedSendsNoMarker) {
    // The last position sent survives the load of the next recording.
    TAsfFileInfo first;
    Fill(first, {{0, "35.658581", "139.745433", "30"}});
    State state;
    RecordingViews views;
    GpsTick(0, first, state.refs(), views);
    ASSERT_EQ(views.mapCalls.size(), 1U);
    TAsfFileInfo next;
    Fill(next, {{0, "35.658581", "139.745433", "0"}});
    // The same reset as StartGpsTrace makes. Without it the tick at 0 ms would equal the stored
    // position and be dropped. The coordinates are kept, so at speed 0 the distance is nil and no
    // marker goes out.
    state.lastGpsTime = state.lastPosMs = -1;
    GpsTick(0, next, state.refs(), views);
    EXPECT_EQ(views.mapCalls.size(), 1U);
    // The new speed shows that the second tick did run and only the marker was left out.
    EXPECT_EQ(views.speeds.back(), "0");
}

TEST(GpsTick, ALatitudeThatIsNoNumberRaisesAfterTheViewsMoved) {
    TAsfFileInfo info;
    // The text begins with a valid number, but the conversion has to take it whole and not stop at
    // the N.
    Fill(info, {{5000, "35.2N", "139.2", "30"}});
    State state{-1, -1, 1.0F, 2.0F};
    RecordingViews views;
    EXPECT_THROW(GpsTick(5300, info, state.refs(), views), kestrova::platform::EConvertError);
    // These three are set before the conversion fails and are not rolled back: the cursor is
    // already past sample 0, while the coordinates below keep their old values.
    EXPECT_EQ(state.lastPosMs, 5300);
    EXPECT_EQ(state.lastGpsTime, 5000);
    EXPECT_EQ(info.GpsIndex, 1);
    EXPECT_EQ(state.lastLat, 1.0F);
    EXPECT_EQ(state.lastLon, 2.0F);
}

TEST(GpsTick, SearchOrderForwardThenBackward) {
    TAsfFileInfo info;
    Fill(info, Drive(6));
    const TGpsInfoList& list = *info.GpsInfoList;
    EXPECT_EQ(FindCoveringSample(list, 0, 5300), 5);
    // A cursor equal to the number of samples is allowed: nothing lies ahead, so the search goes
    // straight to the part before it.
    EXPECT_EQ(FindCoveringSample(list, 6, 300), 0);
    EXPECT_EQ(FindCoveringSample(list, 3, 2000), 2);
    // The last sample, at 5000, covers up to 5999, so neither direction finds a match.
    EXPECT_EQ(FindCoveringSample(list, 0, 6000), -1);
    EXPECT_EQ(FindCoveringSample(list, 0, -1), -1);
}

// The tick on the main window: a failed conversion is logged with its message alone, the timer
// goes on and what was set before the failure stays.
class GpsTimerOnMainWindow : public kestrova::tests::MainWindowFixture {};

TEST_F(GpsTimerOnMainWindow, AConversionErrorIsLoggedAndTheTimerRuns) {
    TMyLogModule log;
    // The global points at a local object and is reset below, before the ASSERT that could leave
    // the test early and before the log is destroyed.
    MyLogModule = &log;
    TMainForm& window = create(1080, 1920);
    window.TimerGps->SetEnabled(true);
    TAsfFileInfo info;
    Fill(info, {{0, "north", "139.2", "30"}});
    RecordingViews views;
    // The conversion error does not leave this call; it ends as a line in the log.
    window.GpsTimerTick(&info, views);
    MyLogModule = nullptr;
    EXPECT_TRUE(window.TimerGps->Enabled());
    EXPECT_EQ(window.LastPosMs, 0);
    // 0 and not -1: the sample counted as shown before its latitude was converted.
    EXPECT_EQ(window.LastGpsTime, 0);
    EXPECT_EQ(window.LastLat, 0.0F);
    const std::vector<std::string> lines = log.lines();
    ASSERT_FALSE(lines.empty());
    EXPECT_NE(lines.back().find("'north' is not a valid floating point value"), std::string::npos)
        << lines.back();
    window.TimerGps->SetEnabled(false);
}

TEST_F(GpsTimerOnMainWindow, ALoadedRecordingStartsAfreshAndTheStopClearsTheTimer) {
    TMainForm& window = create(1080, 1920);
    window.LastGpsTime = 7000;
    window.LastPosMs = 7300;
    window.LastLat = 35.5F;
    window.StartGpsTrace();
    EXPECT_TRUE(window.TimerGps->Enabled());
    EXPECT_EQ(window.LastGpsTime, -1);
    EXPECT_EQ(window.LastPosMs, -1);
    // The last position outlives the reset, so a recording that starts where the previous one
    // ended is measured against it.
    EXPECT_EQ(window.LastLat, 35.5F);
    window.StopGpsTrace();  // no map view: only the timer
    EXPECT_FALSE(window.TimerGps->Enabled());
}

TEST_F(GpsTimerOnMainWindow, TheKnobsTimeIsTakenFromWhereThePicturesTimesStart) {
    // The picture starts 700 ms into the file: the knob at its start is the telemetry's 700 ms.
    TMainForm& window = create(1080, 1920);
    ASSERT_EQ(window.GetTrackPos(), 0);
    TAsfFileInfo info;
    Fill(info, {{0, "35.1", "139.1", "10"}, {1000, "35.2", "139.2", "20"}});
    // The knob's 0 plus 700 gives 700 ms, which the sample at 0 covers, hence speed 10. Without
    // the offset the speed would be the same, so it is the position check that would notice.
    info.MediaStartMs = 700;
    RecordingViews views;
    window.GpsTimerTick(&info, views);
    EXPECT_EQ(views.positions, std::vector<std::int32_t>{700});
    EXPECT_EQ(views.speeds, std::vector<std::string>{"10"});
}
