#pragma once

// The real program as the benchmarks that draw meet it: an X server of the benchmark's own (its
// CPU counted), the demo card, the viewer started from the card's program folder with private
// XDG folders, clicks on its controls, and the screen read back to see when something shows.
#include <X11/Xlib.h>
#include <X11/Xutil.h>
#include <dirent.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace kestrova::bench {

inline double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline void SleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// User and system time of one process, and its parent (0 when it cannot be read).
struct ProcessTimes {
    double cpu = 0;
    pid_t parent = 0;
};

inline ProcessTimes ReadProcess(pid_t pid) {
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos || close + 2 >= text.size()) return {};
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    ProcessTimes out;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 4) out.parent = static_cast<pid_t>(std::stol(field));
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    out.cpu = static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
    return out;
}

// The CPU seconds of each process of the tree under root (root included): the browser's
// helper processes are the program's too.
inline std::map<pid_t, double> TreeTimes(pid_t root) {
    std::map<pid_t, ProcessTimes> all;
    if (DIR* dir = opendir("/proc")) {
        while (dirent* entry = readdir(dir)) {
            char* end = nullptr;
            const long pid = std::strtol(entry->d_name, &end, 10);
            if (end == entry->d_name || *end != '\0') continue;
            all[static_cast<pid_t>(pid)] = ReadProcess(static_cast<pid_t>(pid));
        }
        closedir(dir);
    }
    std::map<pid_t, double> tree;
    tree[root] = all.count(root) != 0 ? all[root].cpu : 0;
    for (bool grown = true; grown;) {
        grown = false;
        for (const auto& [pid, times] : all) {
            if (tree.count(pid) == 0 && tree.count(times.parent) != 0) {
                tree[pid] = times.cpu;
                grown = true;
            }
        }
    }
    return tree;
}

// CPU seconds the tree spent between two readings (processes that ended in between count
// nothing of their last stretch).
inline double TreeCpuBetween(const std::map<pid_t, double>& before,
                             const std::map<pid_t, double>& after) {
    double sum = 0;
    for (const auto& [pid, cpu] : after) {
        const auto it = before.find(pid);
        sum += cpu - (it != before.end() ? it->second : 0.0);
    }
    return sum;
}

// Starts a program with extra environment entries ("NAME=value") in folder (empty: here);
// its output goes to /dev/null unless keepOutput.
inline pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env,
                   const std::string& folder = {}, bool keepOutput = false) {
    const pid_t pid = fork();
    if (pid != 0) return pid;
    setpgid(0, 0);
    for (const std::string& e : env) putenv(strdup(e.c_str()));
    if (!folder.empty() && chdir(folder.c_str()) != 0) _exit(126);
    if (!keepOutput) {
        if (FILE* null = std::fopen("/dev/null", "w")) {
            dup2(fileno(null), 1);
            dup2(fileno(null), 2);
        }
    }
    std::vector<char*> args;
    for (const std::string& a : argv) args.push_back(strdup(a.c_str()));
    args.push_back(nullptr);
    execvp(args[0], args.data());
    _exit(127);
}

// Ends the process group that Spawn made, first asking, then after 5 s forcing.
inline void Stop(pid_t pid) {
    if (pid <= 0) return;
    kill(-pid, SIGTERM);
    for (int i = 0; i < 100; ++i) {
        if (waitpid(pid, nullptr, WNOHANG) == pid) {
            kill(-pid, SIGKILL);  // helpers left behind
            return;
        }
        SleepSeconds(0.05);
    }
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
}

inline int Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    const pid_t pid = Spawn(argv, env, {}, true);
    int status = 0;
    waitpid(pid, &status, 0);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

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
    [[nodiscard]] double Cpu() const { return ReadProcess(pid_).cpu; }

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

// A private folder, removed with everything in it at the end.
class ScratchFolder {
public:
    explicit ScratchFolder(const std::string& stem) {
        std::string pattern =
            (std::filesystem::temp_directory_path() / (stem + ".XXXXXX")).string();
        if (mkdtemp(pattern.data()) != nullptr) path_ = pattern;
    }
    ~ScratchFolder() {
        std::error_code ignored;
        if (!path_.empty()) std::filesystem::remove_all(path_, ignored);
    }
    ScratchFolder(const ScratchFolder&) = delete;
    ScratchFolder& operator=(const ScratchFolder&) = delete;
    [[nodiscard]] const std::string& Path() const { return path_; }

private:
    std::string path_;
};

// The demo card's recording key (its installation's base XOR mask) as the builder takes it.
inline const char* DemoCardKey() { return "4512ABAD"; }

// Makes the demo card at card with the built program of buildDir; true on success.
inline bool MakeDemoCard(const std::string& sourceDir, const std::string& buildDir,
                         const std::string& card) {
    return Run({"bash", sourceDir + "/tools/democard.sh", card, buildDir}) == 0;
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
