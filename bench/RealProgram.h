#pragma once

// The harness's part for the real program as the benchmarks that draw meet it: an X server of the
// benchmark's own (its CPU counted), the demo card and recordings shaped like its own, the viewer
// started from the card's program folder with private XDG folders, clicks on its controls, and
// the screen read back to see when something shows.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <sys/types.h>

#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "bench/Harness.h"
#include "tests/support/SoundServer.h"

namespace kestrova::bench {

// An X server of the benchmark's own, 1920 x 1200; its CPU is counted with the program's.
class OwnXServer {
public:
    OwnXServer() {
        for (int number = 140 + static_cast<int>(getpid() % 50); number < 400; ++number) {
            const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
            const std::string lock = "/tmp/.X" + std::to_string(number) + "-lock";
            if (std::filesystem::exists(socket) || std::filesystem::exists(lock)) continue;
            name_ = ":" + std::to_string(number);
            pid_ = Spawn({"Xvfb", name_, "-screen", "0", "1920x1200x24", "-nolisten", "tcp"}, {});
            for (int i = 0; i < 200 && !std::filesystem::exists(socket); ++i) SleepSeconds(0.025);
            break;
        }
        setenv("DISPLAY", name_.c_str(), 1);
        // A window may go between listing it and reading it.
        XSetErrorHandler([](Display*, XErrorEvent*) { return 0; });
        for (int i = 0; i < 100 && display_ == nullptr; ++i) {
            display_ = XOpenDisplay(name_.c_str());
            if (display_ == nullptr) SleepSeconds(0.05);
        }
    }
    ~OwnXServer() {
        if (display_ != nullptr) XCloseDisplay(display_);
        Stop(pid_);
    }
    OwnXServer(const OwnXServer&) = delete;
    OwnXServer& operator=(const OwnXServer&) = delete;

    [[nodiscard]] bool Ok() const { return display_ != nullptr; }
    [[nodiscard]] pid_t Pid() const { return pid_; }
    [[nodiscard]] const std::string& Name() const { return name_; }
    // The server's CPU seconds so far.
    [[nodiscard]] double Cpu() const { return ProcessCpuSeconds(pid_); }

    struct Rect {
        int x = 0, y = 0, width = 0, height = 0;
    };
    // The mapped top-level windows.
    std::vector<Rect> Windows() {
        std::vector<Rect> out;
        Window root = 0, parent = 0;
        Window* children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display_, DefaultRootWindow(display_), &root, &parent, &children, &count) ==
            0)
            return out;
        for (unsigned int i = 0; i < count; ++i) {
            XWindowAttributes a{};
            if (XGetWindowAttributes(display_, children[i], &a) != 0 && a.map_state == IsViewable)
                out.push_back({a.x, a.y, a.width, a.height});
        }
        if (children != nullptr) XFree(children);
        return out;
    }
    // The first mapped top-level window of that size, waiting up to timeout seconds.
    bool WaitWindow(int width, int height, double timeout, Rect& found) {
        const double end = WallSeconds() + timeout;
        while (WallSeconds() < end) {
            for (const Rect& r : Windows()) {
                if (r.width == width && r.height == height) {
                    found = r;
                    return true;
                }
            }
            SleepSeconds(0.005);
        }
        return false;
    }
    // The screen's pixels in r (0xRRGGBB each, row by row); empty when they cannot be read.
    std::vector<std::uint32_t> Pixels(const Rect& r) {
        std::vector<std::uint32_t> out;
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), r.x, r.y,
                                  static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr) return out;
        out.reserve(static_cast<std::size_t>(r.width) * static_cast<std::size_t>(r.height));
        for (int y = 0; y < r.height; ++y)
            for (int x = 0; x < r.width; ++x)
                out.push_back(static_cast<std::uint32_t>(XGetPixel(image, x, y)) & 0xFFFFFFU);
        XDestroyImage(image);
        return out;
    }
    // How many pixels of every step-th row and column of r pass the test (of R, G, B).
    int CountPixels(const Rect& r, int step, const std::function<bool(int, int, int)>& test) {
        XImage* image = XGetImage(display_, DefaultRootWindow(display_), r.x, r.y,
                                  static_cast<unsigned>(r.width), static_cast<unsigned>(r.height),
                                  AllPlanes, ZPixmap);
        if (image == nullptr) return 0;
        int count = 0;
        for (int y = 0; y < r.height; y += step) {
            for (int x = 0; x < r.width; x += step) {
                const auto p = static_cast<std::uint32_t>(XGetPixel(image, x, y));
                if (test(static_cast<int>((p >> 16) & 0xFF), static_cast<int>((p >> 8) & 0xFF),
                         static_cast<int>(p & 0xFF)))
                    ++count;
            }
        }
        XDestroyImage(image);
        return count;
    }
    // A click with the left button at x, y of the screen.
    void Click(int x, int y) {
        Run({"xdotool", "mousemove", std::to_string(x), std::to_string(y)}, {"DISPLAY=" + name_});
        SleepSeconds(0.1);
        Run({"xdotool", "click", "1"}, {"DISPLAY=" + name_});
    }

private:
    std::string name_;
    pid_t pid_ = 0;
    Display* display_ = nullptr;
};

// The demo card's recording key (its installation's base XOR mask) as the builder takes it.
inline const char* DemoCardKey() { return "4512ABAD"; }

// Makes the demo card at card with the built program of buildDir; true on success.
inline bool MakeDemoCard(const std::string& sourceDir, const std::string& buildDir,
                         const std::string& card) {
    return Run({"bash", sourceDir + "/tools/democard.sh", card, buildDir}) == 0;
}

// The recording builder's command for a recording at out shaped like the demo card's first one
// (its start, place, speed and course), durationMs long with patterns of width x height,
// scrambled with the demo card's key when scrambled; more arguments after.
inline std::vector<std::string> DemoRecordingCommand(const std::string& buildDir,
                                                     const std::string& out, int durationMs,
                                                     int width, int height, bool scrambled,
                                                     const std::vector<std::string>& more = {}) {
    std::vector<std::string> args = {buildDir + "/tools/asfbuild/kestrova-asfbuild",
                                     "--out",
                                     out,
                                     "--duration-ms",
                                     std::to_string(durationMs),
                                     "--video",
                                     "patterns",
                                     "--width",
                                     std::to_string(width),
                                     "--height",
                                     std::to_string(height),
                                     "--creation",
                                     "2023-05-01 07:30:00",
                                     "--gps-start",
                                     "2023-04-30 22:30:00",
                                     "--position",
                                     "35.658581,139.745433",
                                     "--speed-kmh",
                                     "34",
                                     "--course",
                                     "20"};
    if (scrambled) {
        args.emplace_back("--scramble-key");
        args.emplace_back(DemoCardKey());
    }
    args.insert(args.end(), more.begin(), more.end());
    return args;
}

// Starts the viewer from the card's program folder, with its own runtime, configuration,
// cache and data folders under home, on display.
inline pid_t StartViewer(const std::string& card, const std::string& home,
                         const std::string& display, const std::vector<std::string>& more = {}) {
    for (const char* sub : {"run", "config", "cache", "data"})
        std::filesystem::create_directories(home + "/" + sub);
    std::filesystem::permissions(home + "/run", std::filesystem::perms::owner_all);
    std::vector<std::string> env = {"DISPLAY=" + display,
                                    "HOME=" + home,
                                    "XDG_RUNTIME_DIR=" + home + "/run",
                                    "XDG_CONFIG_HOME=" + home + "/config",
                                    "XDG_CACHE_HOME=" + home + "/cache",
                                    "XDG_DATA_HOME=" + home + "/data",
                                    "QT_QPA_PLATFORM=xcb",
                                    "KESTROVA_DRIVE_ROOT=" + card,
                                    "KESTROVA_BOXES_TO_STDERR=1"};
    env.insert(env.end(), more.begin(), more.end());
    return Spawn({"./Kestrova"}, env, card + "/Kestrova");
}

// Where a benchmark of the real program runs: a sound server and an X server of its own (every
// process it starts plays into the one and draws on the other), a scratch folder with the demo
// card made from the built program and the viewer's private home.
class DemoCardRun {
public:
    explicit DemoCardRun(const std::string& stem) : scratch_(stem) {}

    // Makes the card; false, with a word on standard error, when a server or the card is not
    // there.
    bool Make(const std::string& sourceDir, const std::string& buildDir) {
        if (!sound_.Running()) {
            std::fprintf(stderr, "no sound server (pulseaudio)\n");
            return false;
        }
        if (!x_.Ok()) {
            std::fprintf(stderr, "no X server\n");
            return false;
        }
        if (!MakeDemoCard(sourceDir, buildDir, Card())) {
            std::fprintf(stderr, "the demo card was not made\n");
            return false;
        }
        return true;
    }
    [[nodiscard]] OwnXServer& X() { return x_; }
    // A path in the scratch folder; the card's root and the viewer's home there.
    [[nodiscard]] std::string File(const std::string& name) const {
        return scratch_.Path() + "/" + name;
    }
    [[nodiscard]] std::string Card() const { return File("card"); }
    [[nodiscard]] std::string Home() const { return File("home"); }
    // Starts the viewer on the card (see StartViewer).
    pid_t StartViewer(const std::vector<std::string>& more = {}) {
        return kestrova::bench::StartViewer(Card(), Home(), x_.Name(), more);
    }

private:
    kestrova::test::SoundServer sound_;  // first: what the X server and the programs inherit
    OwnXServer x_;
    ScratchFolder scratch_;
};

}  // namespace kestrova::bench

// Xlib's short macro names clash with Qt's and the standard library's.
#undef Bool
#undef None
#undef Status
#undef Unsorted
#undef Always
#undef Success
#undef KeyPress
#undef KeyRelease
#undef FocusIn
#undef FocusOut
#undef FontChange
#undef Expose
#undef CursorShape
