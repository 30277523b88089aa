#pragma once

// What every benchmark is made of: a timer, the median and the best of rounds, the CPU seconds
// of this process, of another process and of a process tree, the two sides of a comparison run
// in turn over rounds, and the `ratio NAME VALUE` lines that end every benchmark's output.
// The real program's part (its own X server, the demo card, the viewer started and clicked) is
// in bench/RealProgram.h.
#include <dirent.h>
#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <string_view>
#include <system_error>
#include <thread>
#include <utility>
#include <vector>

namespace kestrova::bench {

using Clock = std::chrono::steady_clock;

// Time since it was made (or last restarted).
class Timer {
public:
    void Restart() { start_ = Clock::now(); }
    [[nodiscard]] double Seconds() const {
        return std::chrono::duration<double>(Clock::now() - start_).count();
    }
    [[nodiscard]] double Milliseconds() const { return Seconds() * 1e3; }
    [[nodiscard]] double Microseconds() const { return Seconds() * 1e6; }

private:
    Clock::time_point start_ = Clock::now();
};

// Seconds that one call of work takes.
template <typename Work>
double SecondsOf(Work&& work) {
    const Timer timer;
    work();
    return timer.Seconds();
}

// Seconds of each of rounds calls of work(round).
template <typename Work>
std::vector<double> SecondsOfRounds(int rounds, Work&& work) {
    std::vector<double> out;
    out.reserve(static_cast<std::size_t>(std::max(0, rounds)));
    for (int round = 0; round < rounds; ++round) out.push_back(SecondsOf([&] { work(round); }));
    return out;
}

// The middle value (of an even count, the upper of the two middle ones); 0 for none.
inline double Median(std::vector<double> values) {
    if (values.empty()) return 0;
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

// The smallest value; 0 for none.
inline double Best(const std::vector<double>& values) {
    return values.empty() ? 0 : *std::min_element(values.begin(), values.end());
}

// The median of rounds calls of work(round), in seconds.
template <typename Work>
double MedianSeconds(int rounds, Work&& work) {
    return Median(SecondsOfRounds(rounds, std::forward<Work>(work)));
}

// a / b, or 0 when b is not above 0.
inline double Ratio(double a, double b) { return b > 0 ? a / b : 0.0; }

// The two sides of a comparison, one figure of each a round: the yardstick (the plainest program
// doing the same work) and the measured side.
struct Sides {
    std::vector<double> yardstick;
    std::vector<double> measured;

    void Add(double yardstickFigure, double measuredFigure) {
        yardstick.push_back(yardstickFigure);
        measured.push_back(measuredFigure);
    }
    [[nodiscard]] double Yardstick() const { return Median(yardstick); }
    [[nodiscard]] double Measured() const { return Median(measured); }
    [[nodiscard]] double BestYardstick() const { return Best(yardstick); }
    [[nodiscard]] double BestMeasured() const { return Best(measured); }
    // The median of the rounds' own ratios: the two sides of a round met the same load.
    [[nodiscard]] double MedianOfRatios() const {
        std::vector<double> ratios;
        for (std::size_t i = 0; i < measured.size() && i < yardstick.size(); ++i)
            ratios.push_back(Ratio(measured[i], yardstick[i]));
        return Median(ratios);
    }
    [[nodiscard]] double RatioOfMedians() const { return Ratio(Measured(), Yardstick()); }
    [[nodiscard]] double RatioOfBests() const { return Ratio(BestMeasured(), BestYardstick()); }
};

// Which side runs first in a round: the same one in every round, or each side in turn (the
// yardstick first in even rounds), so that neither always meets what the other leaves behind.
enum class Turns { YardstickFirst, MeasuredFirst, EachInTurn };

// One round of both sides, one right after the other; each returns its figure for the round.
template <typename Yardstick, typename Measured>
void RoundOfBoth(int round, Sides& sides, Yardstick&& yardstick, Measured&& measured,
                 Turns turns = Turns::YardstickFirst) {
    double y = 0;
    double m = 0;
    if (turns == Turns::MeasuredFirst || (turns == Turns::EachInTurn && round % 2 == 1)) {
        m = measured(round);
        y = yardstick(round);
    } else {
        y = yardstick(round);
        m = measured(round);
    }
    sides.Add(y, m);
}

// rounds rounds of both sides.
template <typename Yardstick, typename Measured>
Sides Alternate(int rounds, Yardstick&& yardstick, Measured&& measured,
                Turns turns = Turns::YardstickFirst) {
    Sides sides;
    for (int round = 0; round < rounds; ++round)
        RoundOfBoth(round, sides, yardstick, measured, turns);
    return sides;
}

// Prints the line `ratio NAME VALUE` (with decimals digits after the point); the last lines of
// every benchmark's output are these, one a ratio.
inline void PrintRatio(std::string_view name, double value, int decimals = 3) {
    std::printf("ratio %.*s %.*f\n", static_cast<int>(name.size()), name.data(), decimals, value);
    std::fflush(stdout);
}

// The whole-number command-line argument at index (argv[index]), at least minimum; fallback when
// it is not given or not a number.
inline int IntArgument(int argc, char** argv, int index, int fallback, int minimum = 1) {
    int value = fallback;
    if (index < argc) {
        const char* text = argv[index];
        const auto [end, error] = std::from_chars(text, text + std::strlen(text), value);
        if (error != std::errc{} || end == text) value = fallback;
    }
    return std::max(minimum, value);
}

// Runs Qt on the offscreen platform unless QT_QPA_PLATFORM names another.
inline void OffscreenUnlessSet() {
    const char* platform = std::getenv("QT_QPA_PLATFORM");
    if (platform == nullptr || *platform == '\0') setenv("QT_QPA_PLATFORM", "offscreen", 1);
}

// The file read whole with read() into buffer (1 MB for the usual yardstick); the bytes read.
inline std::size_t ReadWhole(const char* path, std::vector<unsigned char>& buffer) {
    const int fd = ::open(path, O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;)
        total += static_cast<std::size_t>(got);
    ::close(fd);
    return total;
}
inline std::size_t ReadWhole(const std::string& path, std::vector<unsigned char>& buffer) {
    return ReadWhole(path.c_str(), buffer);
}

// Wall time on the monotonic clock, in seconds.
inline double WallSeconds() {
    timespec t{};
    clock_gettime(CLOCK_MONOTONIC, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
}

inline void SleepSeconds(double s) {
    std::this_thread::sleep_for(std::chrono::duration<double>(s));
}

// User and system time of this process, all its threads, in seconds.
inline double OwnCpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9;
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

// CPU seconds of the process pid so far (an X server's, a player's).
inline double ProcessCpuSeconds(pid_t pid) { return ReadProcess(pid).cpu; }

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

// Starts a program with extra environment entries ("NAME=value") in folder (empty: here), in a
// process group of its own; its output goes to /dev/null unless keepOutput.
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

// Waits for a process that Spawn started; its exit code, -1 when it did not exit.
inline int Wait(pid_t pid) {
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Runs a program to its end, its output kept; its exit code, -1 when it did not exit.
inline int Run(const std::vector<std::string>& argv, const std::vector<std::string>& env = {}) {
    return Wait(Spawn(argv, env, {}, true));
}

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

}  // namespace kestrova::bench
