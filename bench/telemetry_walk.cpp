// The telemetry walk of one one-minute recording (61 MB), and the list's whole classification of
// it (a fresh reader and holder, the walk, the event detector), against the best a plain
// program does with the same bytes in the same (warm) page cache state:
//   large reads: the file read whole with read() into a 1 MB buffer;
//   mmap: the file mapped and one byte of every 4 KiB page touched.
// Usage: bench_telemetry_walk [rounds]   (default 15; every figure is the median of the rounds)
#include "bench/GeneratedCard.h"
#include "bench/Harness.h"
#include "catalogue/EventClassifier.h"
#include "recording/Getgpsfromasf.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

using namespace kestrova::bench;

using namespace kestrova::catalogue;
using namespace kestrova::recording;

namespace {

volatile unsigned sink = 0;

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
    const int rounds = IntArgument(argc, argv, 1, 15);
    QTemporaryDir dir;
    const std::string path = QDir(dir.path()).filePath("minute_SAVE.asf").toStdString();

    const auto built = SyntheticClip(60000, 33000, true);
    if (!kestrova::asfbuild::writeFile(path, built.bytes)) {
        std::fprintf(stderr, "cannot write %s\n", path.c_str());
        return 1;
    }
    const double megabytes = static_cast<double>(built.bytes.size()) / 1e6;
    std::vector<unsigned char> megabyte(1 << 20);
    ReadWhole(path, megabyte);  // warm the page cache

    const QString qpath = QString::fromStdString(path);
    const EventThresholds thresholds;
    std::vector<double> reads;
    std::vector<double> maps;
    std::vector<double> walks;
    std::vector<double> classifications;
    int gps = 0;
    int g = 0;
    QString text;
    for (int r = 0; r < rounds; ++r) {
        reads.push_back(SecondsOf([&] { ReadWhole(path, megabyte); }));
        maps.push_back(SecondsOf([&] { mapped(path); }));

        {
            TAsfFileInfo info;
            TGetGPSFromASF reader;
            int code = 0;
            walks.push_back(SecondsOf([&] { code = reader.GetGpsInfo(qpath, info); }));
            if (code != 0) {
                std::fprintf(stderr, "walk failed with %d\n", code);
                return 1;
            }
            gps = info.GpsInfoList->Count();
            g = info.GSensorInfoList->Count();
        }

        classifications.push_back(
            SecondsOf([&] { text = EventClassifier::Classify(qpath, thresholds); }));
    }
    const double read = Median(reads);
    const double map = Median(maps);
    const double walk = Median(walks);
    const double classify = Median(classifications);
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
    PrintRatio("telemetry_walk_vs_large_reads", walk / read);
    PrintRatio("classification_vs_large_reads", classify / read);
    PrintRatio("classification_vs_mmap", classify / map);
    return 0;
}
