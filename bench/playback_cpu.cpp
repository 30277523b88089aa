// CPU seconds per second of playing one 1280 x 960, 30 fps recording at 1 x in the real main
// window of the real program (the demo card with this recording first, map and graph in place,
// the play button clicked), against the plainest player of the same recording: gst-launch-1.0
// with the same decode chain (filesrc ! asfdemux ! queue ! h264parse ! avdec_h264 !
// videoconvert ! ximagesink, the sound decoded into autoaudiosink). Both play into a sound
// server and draw on an X server this benchmark starts; the X server's CPU is counted for both,
// and the program's helper processes (the map page's browser) are counted with it. The two sides
// alternate; the ratio is the median of the rounds' own ratios. Run by hand.
//
//   bench_playback_cpu [ROUNDS]      (default 5; 6 s of play each)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/RealProgram.h"
#include "mainwindow/Layouts.h"

using namespace kestrova::bench;

namespace {

constexpr double kSettleSeconds = 1.0;
constexpr double kPlaySeconds = 6.0;
constexpr int kWidth = 1280;
constexpr int kHeight = 960;
constexpr int kClipMs = 45000;

struct Cost {
    double own = 0;     // CPU seconds per second of play, the player (with its helpers)
    double server = 0;  // the same for the X server
};

// CPU of the tree under pid and of the X server over kPlaySeconds.
Cost Measure(pid_t pid, const OwnXServer& x) {
    const auto tree0 = TreeTimes(pid);
    const double x0 = x.Cpu(), t0 = WallSeconds();
    SleepSeconds(kPlaySeconds);
    const auto tree1 = TreeTimes(pid);
    const double x1 = x.Cpu(), seconds = WallSeconds() - t0;
    return {TreeCpuBetween(tree0, tree1) / seconds, (x1 - x0) / seconds};
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = IntArgument(argc, argv, 1, 5);

    DemoCardRun run("kestrova-bench-playback");
    if (!run.Make(KESTROVA_SOURCE_DIR, KESTROVA_BINARY_DIR)) return 1;
    OwnXServer& x = run.X();
    const std::string card = run.Card();
    const std::string plain = run.File("plain.asf");
    // The card's first recording becomes the large one; the yardstick plays the same recording
    // with plain key frames (it knows no recording key).
    {
        const pid_t a =
            Spawn(DemoRecordingCommand(KESTROVA_BINARY_DIR, card + "/DATA/20230501_073000.asf",
                                       kClipMs, kWidth, kHeight, true),
                  {});
        const pid_t b = Spawn(
            DemoRecordingCommand(KESTROVA_BINARY_DIR, plain, kClipMs, kWidth, kHeight, false), {});
        Wait(a);
        Wait(b);
    }

    const kestrova::mainwindow::LayoutRecord& layout = LayoutTable[0];
    const pid_t viewer = run.StartViewer();
    OwnXServer::Rect window;
    if (!x.WaitWindow(layout[kestrova::mainwindow::layout::ClientWidth],
                      layout[kestrova::mainwindow::layout::ClientHeight], 60, window)) {
        std::fprintf(stderr, "the main window did not show\n");
        Stop(viewer);
        return 1;
    }
    // The list, the first recording cued, the map page loaded with the car.
    SleepSeconds(10);
    const kestrova::mainwindow::LayoutRect play =
        kestrova::mainwindow::LayoutRectAt(layout, kestrova::mainwindow::layout::ImagePlay);
    const auto clickPlay = [&] {
        x.Click(window.x + play.Left + play.Width / 2, window.y + play.Top + play.Height / 2);
    };

    const std::string pipeline =
        "filesrc location=\"" + plain +
        "\" ! asfdemux name=d d.video_0 ! queue ! h264parse ! avdec_h264 ! videoconvert ! "
        "ximagesink d.audio_0 ! queue ! audioconvert ! audioresample ! autoaudiosink";
    const std::vector<std::string> bareEnv = {"DISPLAY=" + x.Name(),
                                              "XDG_RUNTIME_DIR=" + run.Home() + "/run"};

    // Each round's two sides run one after the other, under the same load.
    Sides own;  // the players' CPU alone
    Sides all;  // with the X server's
    for (int i = 0; i < rounds; ++i) {
        const pid_t bare = Spawn({"sh", "-c", "exec gst-launch-1.0 -q " + pipeline}, bareEnv);
        SleepSeconds(kSettleSeconds + 0.5);
        const Cost b = Measure(bare, x);
        Stop(bare);

        clickPlay();
        SleepSeconds(kSettleSeconds);
        const Cost o = Measure(viewer, x);
        clickPlay();  // pause
        SleepSeconds(0.5);

        own.Add(b.own, o.own);
        all.Add(b.own + b.server, o.own + o.server);
        std::printf("round %d: bare %.3f + X %.3f, program %.3f + X %.3f\n", i + 1, b.own, b.server,
                    o.own, o.server);
        std::fflush(stdout);
    }
    Stop(viewer);

    std::printf("recording: %dx%d, 30 fps, sound; %.0f s of play at 1x, median of %d rounds\n",
                kWidth, kHeight, kPlaySeconds, rounds);
    std::printf(
        "yardstick: gst-launch-1.0 asfdemux ! h264parse ! avdec_h264 ! videoconvert ! "
        "ximagesink, sound to autoaudiosink\n");
    std::printf("X server CPU counted: yes (own Xvfb %s); sound into its own PulseAudio\n",
                x.Name().c_str());
    std::printf("                                  player   with X server  (CPU s per s)\n");
    std::printf("bare pipeline                 %10.3f   %12.3f\n", own.Yardstick(),
                all.Yardstick());
    std::printf("program, real main window     %10.3f   %12.3f\n", own.Measured(), all.Measured());
    PrintRatio("playback_cpu_vs_bare", all.MedianOfRatios());
    return 0;
}
