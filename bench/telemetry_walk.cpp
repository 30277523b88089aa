// The telemetry walk of one one-minute recording (61 MB), and the list's whole classification of
// it (a fresh reader and holder, the walk, the event detector), against the best a plain
// program does with the same bytes in the same (warm) page cache state:
//   large reads: the file read whole with read() into a 1 MB buffer;
//   mmap: the file mapped and one byte of every 4 KiB page touched.
// Usage: bench_telemetry_walk [rounds]   (default 15; every figure is the median of the rounds)
#include "catalogue/EventClassifier.h"
#include "recording/Getgpsfromasf.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <string>
#include <vector>

namespace ab = kestrova::asfbuild;
using Clock = std::chrono::steady_clock;

namespace {

double seconds(Clock::duration d) { return std::chrono::duration<double>(d).count(); }

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

volatile unsigned sink = 0;

// The whole file in 1 MB read() calls.
std::size_t largeReads(const std::string& path, std::vector<unsigned char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::size_t total = 0;
    unsigned sum = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        total += static_cast<std::size_t>(got);
        sum += buffer[0];
    }
    ::close(fd);
    sink = sink + sum;
    return total;
}

// The whole file mapped, one byte of every page read.
std::size_t mapped(const std::string& path) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || info.st_size <= 0) {
        ::close(fd);
        return 0;
    }
    const auto size = static_cast<std::size_t>(info.st_size);
    void* map = ::mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    ::close(fd);
    if (map == MAP_FAILED) {
        return 0;
    }
    const auto* bytes = static_cast<const unsigned char*>(map);
    unsigned sum = 0;
    for (std::size_t i = 0; i < size; i += 4096) {
        sum += bytes[i];
    }
    ::munmap(map, size);
    sink = sink + sum;
    return size;
}

}  // namespace

int main(int argc, char** argv) {
    const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("minute_SAVE.asf").toStdString();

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
    std::vector<unsigned char> megabyte(1 << 20);
    largeReads(path, megabyte);  // warm the page cache

    const QString qpath = QString::fromStdString(path);
    const kestrova::catalogue::EventThresholds thresholds;
    std::vector<double> reads;
    std::vector<double> maps;
    std::vector<double> walks;
    std::vector<double> classifications;
    int gps = 0;
    int g = 0;
    QString text;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = Clock::now();
        largeReads(path, megabyte);
        reads.push_back(seconds(Clock::now() - t0));

        t0 = Clock::now();
        mapped(path);
        maps.push_back(seconds(Clock::now() - t0));

        {
            TAsfFileInfo info;
            TGetGPSFromASF reader;
            t0 = Clock::now();
            const int code = reader.GetGpsInfo(qpath, info);
            walks.push_back(seconds(Clock::now() - t0));
            if (code != 0) {
                std::fprintf(stderr, "walk failed with %d\n", code);
                return 1;
            }
            gps = info.GpsInfoList->Count();
            g = info.GSensorInfoList->Count();
        }

        t0 = Clock::now();
        text = kestrova::catalogue::EventClassifier::Classify(qpath, thresholds);
        classifications.push_back(seconds(Clock::now() - t0));
    }
    const double read = median(reads);
    const double map = median(maps);
    const double walk = median(walks);
    const double classify = median(classifications);
    std::printf("file: %.1f MB, %llu packets, %d GPS and %d G-sensor samples; medians of %d\n",
                megabytes, static_cast<unsigned long long>(built.packetCount), gps, g, rounds);
    std::printf("yardstick, read() in 1 MB blocks:        %.2f ms (%.0f MB/s)\n", read * 1e3,
                megabytes / read);
    std::printf("yardstick, mmap, a byte of every page:   %.2f ms (%.0f MB/s)\n", map * 1e3,
                megabytes / map);
    std::printf("telemetry walk:                          %.2f ms (%.0f MB/s)\n", walk * 1e3,
                megabytes / walk);
    std::printf("classification (\"%s\"):  %.2f ms (%.0f MB/s)\n", text.toUtf8().constData(),
                classify * 1e3, megabytes / classify);
    std::printf("ratio telemetry_walk_vs_large_reads %.3f\n", walk / read);
    std::printf("ratio classification_vs_large_reads %.3f\n", classify / read);
    std::printf("ratio classification_vs_mmap %.3f\n", classify / map);
    return 0;
}
