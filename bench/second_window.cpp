// The CPU cost of the second video window in the real program, as a user meets it: the viewer on
// the demo card (its first recording 1280 x 960, 30 fps, with sound), map and graph in place, on an
// X server and a sound server this benchmark starts. Each round plays the recording from the start
// for the same stretch with the main window alone (the yardstick) and with the second window open
// (a double-click on the picture, the window then moved aside and, after the play, closed as a
// window manager's close box does); the CPU of the program's process tree and of the X server.
// Then, while the recording plays with the second window open, moving that window against moving
// a plain X window of the same size the same number of times at the same pace (the program
// and the X server counted on both sides). The two sides alternate; each ratio is the median of
// the rounds' own ratios. Run by hand.
//
//   bench_second_window [ROUNDS]     (default 5; 6 s of play and 300 moves a side each)
#include <cstdio>
#include <string>
#include <vector>

#include "bench/RealProgram.h"
#include "mainwindow/Layouts.h"

using namespace kestrova::bench;
namespace layout = kestrova::mainwindow::layout;

namespace {

constexpr double kSettleSeconds = 1.0;
constexpr double kPlaySeconds = 6.0;
constexpr int kMoves = 300;
constexpr double kMovePause = 0.01;  // a drag's pace: about 100 moves a second
constexpr int kWidth = 1280;
constexpr int kHeight = 960;
constexpr int kClipMs = 60000;
// Where the open window is moved to, out of the way of the main window's buttons.
constexpr int kAsideX = 1270;
constexpr int kAsideY = 0;

// CPU seconds of the tree under pid and of the X server so far.
struct Reading {
    std::map<pid_t, double> tree;
    double server = 0;
    double wall = 0;
};
Reading Read(pid_t pid, const OwnXServer& x) { return {TreeTimes(pid), x.Cpu(), WallSeconds()}; }
// CPU seconds per second, program and X server together, between two readings.
double PerSecond(const Reading& a, const Reading& b) {
    return (TreeCpuBetween(a.tree, b.tree) + (b.server - a.server)) / (b.wall - a.wall);
}

// The bench's own connection to the X server: finds, moves and closes top-level windows, and
// makes the plain window of the yardstick.
class Windows {
public:
    explicit Windows(const std::string& name) : display_(XOpenDisplay(name.c_str())) {}
    ~Windows() {
        if (display_ != nullptr) XCloseDisplay(display_);
    }
    Windows(const Windows&) = delete;
    Windows& operator=(const Windows&) = delete;
    [[nodiscard]] bool Ok() const { return display_ != nullptr; }

    // The first mapped top-level window of one of the sizes, waiting up to timeout seconds; 0
    // when none showed.
    Window Wait(const std::vector<std::pair<int, int>>& sizes, double timeout) {
        const double end = WallSeconds() + timeout;
        while (WallSeconds() < end) {
            if (const Window found = Find(sizes); found != 0) return found;
            SleepSeconds(0.01);
        }
        return 0;
    }
    [[nodiscard]] bool Viewable(Window w) {
        XWindowAttributes a{};
        return XGetWindowAttributes(display_, w, &a) != 0 && a.map_state == IsViewable;
    }
    void Move(Window w, int x, int y) {
        XMoveWindow(display_, w, x, y);
        XSync(display_, False);
    }
    // A close request as a window manager's close box sends it.
    void Close(Window w) {
        XEvent event{};
        event.xclient.type = ClientMessage;
        event.xclient.window = w;
        event.xclient.message_type = XInternAtom(display_, "WM_PROTOCOLS", False);
        event.xclient.format = 32;
        event.xclient.data.l[0] =
            static_cast<long>(XInternAtom(display_, "WM_DELETE_WINDOW", False));
        event.xclient.data.l[1] = 0;  // the current time
        XSendEvent(display_, w, False, NoEventMask, &event);
        XSync(display_, False);
    }
    // A plain mapped window of width x height at x, y with a background the server paints.
    Window Plain(int x, int y, int width, int height) {
        const int screen = DefaultScreen(display_);
        const Window w = XCreateSimpleWindow(
            display_, DefaultRootWindow(display_), x, y, static_cast<unsigned>(width),
            static_cast<unsigned>(height), 0, 0, BlackPixel(display_, screen));
        XMapWindow(display_, w);
        XSync(display_, False);
        return w;
    }
    void Unmap(Window w) {
        XUnmapWindow(display_, w);
        XSync(display_, False);
    }

private:
    Window Find(const std::vector<std::pair<int, int>>& sizes) {
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        Window found = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) ==
            0)
            return 0;
        for (unsigned int i = 0; i < count && found == 0; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display_, children[i], &a) == 0 || a.map_state != IsViewable)
                continue;
            for (const auto& [width, height] : sizes)
                if (a.width == width && a.height == height) found = children[i];
        }
        if (children != nullptr) XFree(children);
        return found;
    }

    Display* display_ = nullptr;
};

// The second window's sizes: four cameras, two.
const std::vector<std::pair<int, int>> kSecondSizes = {{640, 480}, {640, 240}};

}  // namespace

int main(int argc, char** argv) {
    const int rounds = IntArgument(argc, argv, 1, 5);

    DemoCardRun run("kestrova-bench-second");
    if (!run.Make(KESTROVA_SOURCE_DIR, KESTROVA_BINARY_DIR)) return 1;
    OwnXServer& x = run.X();
    const std::string card = run.Card();
    // The card's first recording becomes a large one, long enough for every round.
    if (Wait(Spawn(DemoRecordingCommand(KESTROVA_BINARY_DIR, card + "/DATA/20230501_073000.asf",
                                        kClipMs, kWidth, kHeight, true),
                   {})) != 0) {
        std::fprintf(stderr, "the recording was not made\n");
        return 1;
    }
    Windows windows(x.Name());
    if (!windows.Ok()) return 1;

    const kestrova::mainwindow::LayoutRecord& record = LayoutTable[0];
    const pid_t viewer = run.StartViewer();
    OwnXServer::Rect main;
    if (!x.WaitWindow(record[layout::ClientWidth], record[layout::ClientHeight], 60, main)) {
        std::fprintf(stderr, "the main window did not show\n");
        Stop(viewer);
        return 1;
    }
    // The list, the first recording cued, the map page loaded with the car.
    SleepSeconds(10);
    const auto middle = [&](int entry) {
        const kestrova::mainwindow::LayoutRect r =
            kestrova::mainwindow::LayoutRectAt(record, entry);
        return std::pair{main.x + r.Left + r.Width / 2, main.y + r.Top + r.Height / 2};
    };
    const auto [playX, playY] = middle(layout::ButtonEntries[1]);
    const auto [stopX, stopY] = middle(layout::ButtonEntries[3]);
    const auto [panelX, panelY] = middle(layout::PanelVideo);
    const auto xdotool = [&](const std::vector<std::string>& args) {
        std::vector<std::string> argv = {"xdotool"};
        argv.insert(argv.end(), args.begin(), args.end());
        Run(argv, {"DISPLAY=" + x.Name()});
    };
    // Opens the second window as a user does, a double-click on the picture, and drags it aside;
    // 0 when it did not show.
    const auto open = [&]() -> Window {
        xdotool({"mousemove", std::to_string(panelX), std::to_string(panelY)});
        SleepSeconds(0.3);
        xdotool({"click", "--repeat", "2", "--delay", "60", "1"});
        const Window second = windows.Wait(kSecondSizes, 20);
        if (second != 0) windows.Move(second, kAsideX, kAsideY);
        SleepSeconds(1.0);
        return second;
    };
    const auto close = [&](Window second) {
        windows.Close(second);
        for (int i = 0; i < 200 && windows.Viewable(second); ++i) SleepSeconds(0.01);
        SleepSeconds(0.5);
    };
    // One play from the start: its CPU per second, with the X server's.
    const auto play = [&] {
        x.Click(playX, playY);
        SleepSeconds(kSettleSeconds);
        const Reading a = Read(viewer, x);
        SleepSeconds(kPlaySeconds);
        const Reading b = Read(viewer, x);
        x.Click(stopX, stopY);
        SleepSeconds(0.5);
        return PerSecond(a, b);
    };

    bool failed = false;
    const Sides cpu = Alternate(
        rounds,
        [&](int round) {
            const double used = play();
            std::printf("round %d: main window alone %.3f CPU s/s\n", round + 1, used);
            std::fflush(stdout);
            return used;
        },
        [&](int round) {
            const Window second = open();
            if (second == 0) {
                failed = true;
                return 0.0;
            }
            const double used = play();
            close(second);
            std::printf("round %d: with the second window %.3f CPU s/s\n", round + 1, used);
            std::fflush(stdout);
            return used;
        },
        Turns::EachInTurn);
    if (failed) {
        std::fprintf(stderr, "the second window did not show\n");
        Stop(viewer);
        return 1;
    }

    // Moves while the recording plays in both windows: the open window's against a plain one's
    // (shown only for its own moves), each at a drag's pace.
    const Window second = open();
    if (second == 0) {
        std::fprintf(stderr, "the second window did not show\n");
        Stop(viewer);
        return 1;
    }
    x.Click(playX, playY);
    SleepSeconds(kSettleSeconds);
    const auto moves = [&](Window w) {
        const Reading a = Read(viewer, x);
        for (int i = 0; i < kMoves; ++i) {
            windows.Move(w, kAsideX - 300 + (i * 7) % 300, kAsideY + (i * 13) % 300);
            SleepSeconds(kMovePause);
        }
        const Reading b = Read(viewer, x);
        windows.Move(w, kAsideX, kAsideY);
        return PerSecond(a, b);
    };
    const Sides moved = Alternate(
        rounds,
        [&](int) {
            const Window plain = windows.Plain(kAsideX - 300, kAsideY + 300, 640, 480);
            SleepSeconds(0.2);
            const double used = moves(plain);
            windows.Unmap(plain);
            SleepSeconds(0.2);
            return used;
        },
        [&](int) { return moves(second); }, Turns::EachInTurn);
    x.Click(stopX, stopY);
    SleepSeconds(0.5);
    close(second);
    Stop(viewer);

    std::printf(
        "recording %dx%d, 30 fps, sound; %.0f s of play at 1x from the start, %d rounds in turn\n",
        kWidth, kHeight, kPlaySeconds, rounds);
    std::printf("X server CPU counted: yes (own Xvfb %s); sound into its own PulseAudio\n",
                x.Name().c_str());
    std::printf("main window alone (yardstick):      %.3f CPU s/s (median)\n", cpu.Yardstick());
    std::printf("with the second window open:        %.3f CPU s/s (median)\n", cpu.Measured());
    std::printf(
        "%d moves at %.0f ms while playing with both windows: the second window %.3f CPU s/s, a "
        "plain X window %.3f CPU s/s (medians)\n",
        kMoves, kMovePause * 1e3, moved.Measured(), moved.Yardstick());
    PrintRatio("second_window_cpu_vs_without", cpu.MedianOfRatios());
    PrintRatio("second_window_move_vs_plain_window_move", moved.MedianOfRatios());
    return 0;
}
