// Throughput of the telemetry walk against a plain read of the same file in 3200-byte steps.
// Usage: bench_telemetry_walk [rounds]   (page cache warm; prints MB/s of both and their ratio)
#include "recording/Getgpsfromasf.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <fcntl.h>
#include <string>
#include <unistd.h>
#include <vector>

namespace ab = kestrova::asfbuild;

namespace {

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Reads the whole file in packet-sized steps, as a baseline for the walk.
std::size_t plainRead(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::vector<unsigned char> buffer(3200);
    std::size_t total = 0;
    unsigned sum = 0;
    // read() gives 0 at the end of the file and -1 on an error; both end the loop, so a failed
    // read shows only as a smaller total.
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        total += static_cast<std::size_t>(got);
        sum += buffer[0];
    }
    ::close(fd);
    // The mask makes the second term 0, so the result is the plain byte count; the sum only gives
    // the bytes read a use.
    return total + (sum & 0U);
}

} // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 7;
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("minute.asf").toStdString();

    ab::RecordingPlan plan;
    plan.durationMs = 60000;
    plan.creationFileTime = ab::fileTimeFromCivil({});
    plan.fps = 30;
    plan.video = ab::syntheticVideo(plan.durationMs, plan.fps, 33000, 30);
    plan.audio = ab::toneAudio(plan.durationMs, 8000);
    ab::DriveOptions drive;
    drive.durationMs = plan.durationMs;
    plan.telemetry = ab::driveTelemetry(drive);
    const auto built = ab::buildRecording(plan);
    if (!ab::writeFile(path, built.bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    const double megabytes = static_cast<double>(built.bytes.size()) / 1e6;
    plainRead(path);  // warm the page cache

    // Starts far above a real time, so the first round replaces it. Plain read and walk alternate
    // within a round, so both meet a similar machine state.
    double bestPlain = 1e9;
    double bestWalk = 1e9;
    int gps = 0;
    int g = 0;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        plainRead(path);
        bestPlain = std::min(bestPlain, seconds(std::chrono::steady_clock::now() - t0));

        // New objects per round keep the sample counts to those of one walk. They are made before
        // the clock starts and destroyed after it is read, so neither step is timed.
        TAsfFileInfo info;
        TGetGPSFromASF reader;
        t0 = std::chrono::steady_clock::now();
        const int code = reader.GetGpsInfo(QString::fromStdString(path), info);
        bestWalk = std::min(bestWalk, seconds(std::chrono::steady_clock::now() - t0));
        // A walk that broke off would give a time too short to compare, so the benchmark ends
        // without printing figures.
        if (code != 0) {
            std::fprintf(stderr, "walk failed with %d\n", code);
            return 1;
        }
        gps = info.GpsInfoList->Count();
        g = info.GSensorInfoList->Count();
    }
    std::printf("file: %.1f MB, %llu packets, %d GPS and %d G-sensor samples\n", megabytes,
                static_cast<unsigned long long>(built.packetCount), gps, g);
    std::printf("plain read (3200-byte steps): %.0f MB/s\n", megabytes / bestPlain);
    std::printf("telemetry walk:               %.0f MB/s\n", megabytes / bestWalk);
    // Both handle the same bytes, so the ratio of speeds is the inverse ratio of times: 0.08 s
    // plain and 0.10 s for the walk give 0.80.
    std::printf("walk / plain read:            %.2f (goal: at least 0.80)\n", bestPlain / bestWalk);
    return 0;
}
