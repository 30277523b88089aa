// Three costs of the start and of the map view, and one of the position timer:
//  - exec to the first picture on screen: the real program on the demo card (its first
//    recording cued in the main window) against ffplay of the same first recording (with plain
//    key frames, which ffplay can read), each start in a fresh process on an X server and with a
//    sound server of this benchmark's own ("ratio start_vs_ffplay V");
//  - exec to the map page loaded with the car drawn on it, against the same start without the
//    map, that is to the first picture ("ratio map_start_vs_without V");
//  - one tick of the position timer (the GPS search and the CarMarker text, as the tick builds it
//    for the map page) on a 60-sample clip, in forward play and after a seek backward, against
//    the timer's 100 ms interval ("ratio sync_tick_vs_interval V").
// The picture is seen on the screen by the colour bars of the card's recordings, the car by its
// red. Run by hand.
//
// Each ratio is the median of the rounds' own ratios (the two sides of a round run one after the
// other), the times the medians of each side.
//
//   bench_map_sync [ROUNDS]      (default 7)
#include <QCoreApplication>
#include <algorithm>
#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "bench/RealProgram.h"
#include "mainwindow/GpsSync.h"
#include "mainwindow/MapView.h"
#include "platform/Codepage.h"
#include "recording/GpsInfo.h"

#include "mainwindow/Layouts.h"

using namespace kestrova::bench;

namespace {

// The tick's views: the graph calls cost nothing here; the map call builds the page's script
// text and its UTF-16 form as the map view does.
class ScriptViews final : public kestrova::mainwindow::GpsTickViews {
public:
    void SetPos(std::int32_t) override {}
    void SetSpeed(const std::string&) override {}
    bool SetCarPos(const std::string& latitude, const std::string& longitude,
                   float direction) override {
        const QString script = kestrova::platform::fromAnsi(
            TMapControl::CarMarkerScript(latitude, longitude, direction));
        sent += script.size();
        return true;
    }
    long long sent = 0;
};

void FillClip(TAsfFileInfo& info) {
    for (int k = 0; k < 60; ++k) {
        auto gps = std::make_unique<TGpsInfo>();
        gps->Time = static_cast<std::uint32_t>(k * 1000);
        gps->Latitude = kestrova::platform::toAnsi(QString::number(35.658581 + k * 0.0001, 'f', 6));
        gps->Longitude =
            kestrova::platform::toAnsi(QString::number(139.745433 + k * 0.0001, 'f', 6));
        gps->Speed = "34";
        gps->Direction = 20.0F + static_cast<float>(k);
        info.AddGpsInfo(std::move(gps));
    }
    info.Loaded = true;
}

// Microseconds per tick: forward play over the clip (ticks every 100 ms of play), and one tick
// after a seek from the clip's end back to its start.
void TickCosts(double& forward, double& backward) {
    TAsfFileInfo info;
    FillClip(info);
    ScriptViews views;
    std::vector<double> forwardRuns;
    std::vector<double> backwardRuns;
    for (int run = 0; run < 200; ++run) {
        std::int32_t lastGpsTime = -1;
        std::int32_t lastPosMs = -1;
        float lastLat = 0.0F;
        float lastLon = 0.0F;
        const kestrova::mainwindow::GpsTickState state{lastGpsTime, lastPosMs, lastLat, lastLon};
        info.GpsIndex = 0;
        const Timer play;
        for (std::int32_t ms = 0; ms < 60000; ms += 100)
            kestrova::mainwindow::GpsTick(ms, info, state, views);
        forwardRuns.push_back(play.Microseconds() / 600.0);
        constexpr int kSeeks = 1000;
        const Timer seeks;
        for (int i = 0; i < kSeeks; ++i) {
            info.GpsIndex = 60;
            lastGpsTime = 59000;
            lastPosMs = 59900;
            kestrova::mainwindow::GpsTick(500, info, state, views);
        }
        backwardRuns.push_back(seeks.Microseconds() / kSeeks);
    }
    forward = Median(forwardRuns);
    backward = Median(backwardRuns);
    std::printf("(script characters sent: %lld)\n", views.sent);
}

}  // namespace

namespace {

using Rect = OwnXServer::Rect;

bool Bars(const std::function<int(const std::function<bool(int, int, int)>&)>& count) {
    const int magenta = count([](int r, int g, int b) { return r > 200 && g < 70 && b > 200; });
    const int yellow = count([](int r, int g, int b) { return r > 200 && g > 200 && b < 70; });
    const int cyan = count([](int r, int g, int b) { return r < 70 && g > 200 && b > 200; });
    return magenta >= 4 && yellow >= 4 && cyan >= 4;
}

// Whether the recording's colour bars show in r.
bool PictureIn(OwnXServer& x, const Rect& r) {
    return Bars(
        [&](const std::function<bool(int, int, int)>& test) { return x.CountPixels(r, 4, test); });
}

// Whether the car (red, #e00000) shows in r.
bool CarIn(OwnXServer& x, const Rect& r) {
    return x.CountPixels(r, 2, [](int red, int g, int b) {
        return red > 190 && red < 250 && g < 50 && b < 50;
    }) >= 6;
}

Rect Within(const Rect& window, const kestrova::mainwindow::LayoutRect& panel) {
    return {window.x + panel.Left, window.y + panel.Top, panel.Width, panel.Height};
}

struct Start {
    double picture = -1;  // ms from exec to the first picture on screen
    double car = -1;      // ms from exec to the car on the map (when asked)
};

// One start of the viewer on the card: the first picture in the video panel, then, when asked,
// the car in the map panel.
Start ViewerStart(OwnXServer& x, const std::string& card, const std::string& home, bool car) {
    const kestrova::mainwindow::LayoutRecord& layout = LayoutTable[0];
    Start out;
    const double t0 = WallSeconds();
    const pid_t viewer = StartViewer(card, home, x.Name());
    Rect window;
    if (x.WaitWindow(layout[kestrova::mainwindow::layout::ClientWidth],
                     layout[kestrova::mainwindow::layout::ClientHeight], 30, window)) {
        const Rect video = Within(window, kestrova::mainwindow::LayoutRectAt(
                                              layout, kestrova::mainwindow::layout::PanelVideo));
        const Rect map = Within(window, kestrova::mainwindow::LayoutRectAt(
                                            layout, kestrova::mainwindow::layout::PanelMap));
        for (const double end = t0 + 30; WallSeconds() < end; SleepSeconds(0.002)) {
            if (PictureIn(x, video)) {
                out.picture = (WallSeconds() - t0) * 1000;
                break;
            }
        }
        for (const double end = t0 + 60; car && out.picture > 0 && WallSeconds() < end;
             SleepSeconds(0.005)) {
            if (CarIn(x, map)) {
                out.car = (WallSeconds() - t0) * 1000;
                break;
            }
        }
    }
    Stop(viewer);
    return out;
}

// One start of ffplay on the file: ms from exec to the first picture in any window.
double FfplayStart(OwnXServer& x, const std::string& file, const std::string& home) {
    const double t0 = WallSeconds();
    const pid_t player = Spawn({"ffplay", "-loglevel", "quiet", "-autoexit", file},
                               {"DISPLAY=" + x.Name(), "XDG_RUNTIME_DIR=" + home + "/run"});
    double ms = -1;
    for (const double end = t0 + 30; WallSeconds() < end && ms < 0; SleepSeconds(0.002)) {
        for (const Rect& w : x.Windows()) {
            if (w.width > 1 && w.height > 1 && PictureIn(x, w)) {
                ms = (WallSeconds() - t0) * 1000;
                break;
            }
        }
    }
    Stop(player);
    return ms;
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication application(argc, argv);
    const int rounds = IntArgument(argc, argv, 1, 7);

    double forward = 0;
    double backward = 0;
    TickCosts(forward, backward);
    constexpr double interval = 100000.0;  // microseconds
    std::printf(
        "position timer tick, 60-sample clip: forward play %.3f us, after a seek back "
        "%.3f us (median of 200 runs); interval %.0f us\n",
        forward, backward, interval);
    std::fflush(stdout);

    DemoCardRun run("kestrova-bench-start");
    if (!run.Make(KESTROVA_SOURCE_DIR, KESTROVA_BINARY_DIR)) return 1;
    OwnXServer& x = run.X();
    const std::string card = run.Card();
    const std::string home = run.Home();
    const std::string first = run.File("first.asf");
    // The card's first recording as the demo card builds it, with plain key frames.
    Run(DemoRecordingCommand(KESTROVA_BINARY_DIR, first, 60000, 320, 240, false,
                             {"--winding-from-ms", "0"}));

    // A first start of each, not counted: the files in the cache, the browser's profile made.
    ViewerStart(x, card, home, true);
    FfplayStart(x, first, home);
    // Each round's two sides run one after the other, under the same load.
    Sides start;  // ffplay's first picture, the program's
    Sides map;    // the program's first picture, its car on the map
    for (int round = 0; round < rounds; ++round) {
        const double f = FfplayStart(x, first, home);
        const Start s = ViewerStart(x, card, home, true);
        std::printf("round %d: ffplay %.1f ms, program picture %.1f ms, car %.1f ms\n", round + 1,
                    f, s.picture, s.car);
        std::fflush(stdout);
        if (f < 0 || s.picture < 0 || s.car < 0) return 1;
        start.Add(f, s.picture);
        map.Add(s.picture, s.car);
    }
    std::printf(
        "exec to the first picture on screen (median of %d): program %.1f ms, ffplay %.1f ms\n",
        rounds, start.Measured(), start.Yardstick());
    std::printf(
        "exec to the car on the map: %.1f ms; without the map (the first picture) %.1f ms\n",
        map.Measured(), map.Yardstick());
    PrintRatio("start_vs_ffplay", start.MedianOfRatios());
    PrintRatio("map_start_vs_without", map.MedianOfRatios());
    PrintRatio("sync_tick_vs_interval", std::max(forward, backward) / interval, 8);
    return 0;
}
