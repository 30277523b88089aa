// The folder scan of a generated card: 10,000 recordings, of which 300 are event recordings
// ("SAVE" in the name) of one minute each, the rest small clips, in 10 day folders.
// Prints the first scan's time per recording name, the cost of classifying the event
// recordings against a plain read of the same bytes (goal: at most 1.25 times), and the rescan
// of the unchanged card, whose event texts come from the cache (goal: under a tenth of the
// first scan). The card lies in a temporary folder that is removed afterwards.
// Usage: bench_scan_card [bytes per video frame of an event recording]
//   default 12000 (about 22 MB per event recording, 6.6 GB in all, so the card stays in the
//   page cache); 33000 gives the recorder's full 60 MB.
#include "bench/GeneratedCard.h"
#include "library/EventClassifier.h"
#include "library/FileList.h"

#include <fcntl.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

using benchcard::Recordings;

namespace {

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

// Reads the whole file in packet-sized steps, the reader's own step.
std::size_t plainRead(const QString& path, std::size_t step) {
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        return 0;
    }
    std::vector<unsigned char> buffer(step);
    std::size_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return total;
}

}  // namespace

int main(int argc, char** argv) {
    const std::size_t bytesPerFrame =
        argc > 1 ? static_cast<std::size_t>(std::max(1000, std::atoi(argv[1]))) : 12000;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString root = dir.path() + "/DATA";

    const auto small = benchcard::clip(1000, 400, true);
    const auto event = benchcard::clip(60000, bytesPerFrame, true);
    const auto genStart = std::chrono::steady_clock::now();
    const auto written = benchcard::writeCard(root, small, event);
    if (!written) {
        return 1;
    }
    const std::vector<QString>& eventPaths = *written;
    const double eventMb = static_cast<double>(event.bytes.size()) / 1e6;
    std::printf("card: %d recordings (%d events of %.1f MB, the rest %.1f KB), written in %.1f s\n",
                Recordings, static_cast<int>(eventPaths.size()), eventMb,
                static_cast<double>(small.bytes.size()) / 1e3,
                seconds(std::chrono::steady_clock::now() - genStart));

    // Warm the page cache, so that every figure below measures the same state.
    for (const QString& p : eventPaths) {
        plainRead(p, 1 << 20);
    }

    const EventThresholds thresholds;  // the defaults, as with no settings file
    TFileList list;
    list.Classifier = EventClassifier([&] { return thresholds; });

    ScanFileCount = 0;
    auto t0 = std::chrono::steady_clock::now();
    list.CreateList(root, 2);
    list.Sort();
    const double firstScan = seconds(std::chrono::steady_clock::now() - t0);
    std::vector<QString> firstTexts;
    for (const auto& item : list) {
        firstTexts.push_back(item->EventText);
    }

    // The classification alone and the plain read of the same files, file by file so that both
    // meet the same cache state; best of three rounds.
    double classify = 1e9;
    double plain = 1e9;
    double plainMb = 1e9;
    for (int round = 0; round < 3; ++round) {
        std::chrono::steady_clock::duration c{};
        std::chrono::steady_clock::duration p3200{};
        std::chrono::steady_clock::duration p1m{};
        for (const QString& p : eventPaths) {
            auto s0 = std::chrono::steady_clock::now();
            plainRead(p, 3200);
            auto s1 = std::chrono::steady_clock::now();
            (void)EventClassifier::Classify(p, thresholds);
            auto s2 = std::chrono::steady_clock::now();
            plainRead(p, 1 << 20);
            auto s3 = std::chrono::steady_clock::now();
            p3200 += s1 - s0;
            c += s2 - s1;
            p1m += s3 - s2;
        }
        classify = std::min(classify, seconds(c));
        plain = std::min(plain, seconds(p3200));
        plainMb = std::min(plainMb, seconds(p1m));
    }

    // The rescan of the unchanged card.
    list.ClearItems();
    ScanFileCount = 0;
    t0 = std::chrono::steady_clock::now();
    list.CreateList(root, 2);
    list.Sort();
    const double rescan = seconds(std::chrono::steady_clock::now() - t0);
    bool identical = list.Count() == static_cast<int>(firstTexts.size());
    for (int i = 0; identical && i < list.Count(); ++i) {
        identical = list.Get(i)->EventText == firstTexts[static_cast<std::size_t>(i)];
    }
    // A fresh classification of every event recording gives the same texts as the cache.
    for (const auto& item : list) {
        if (IsEventRecordingName(item->FullPath.section('/', -1)) &&
            EventClassifier::Classify(item->FullPath, thresholds) != item->EventText) {
            identical = false;
        }
    }

    const double names = Recordings;
    std::printf("first scan:  %.3f s, %.1f us per recording name (%d listed)\n", firstScan,
                firstScan / names * 1e6, list.Count());
    std::printf(
        "event recordings: classification %.3f s, plain read %.3f s (3200-byte steps), "
        "%.3f s (1 MB steps)\n",
        classify, plain, plainMb);
    std::printf("classification / plain read: %.2f (goal: at most 1.25); against 1 MB steps %.2f\n",
                classify / plain, classify / plainMb);
    std::printf("classification share of the first scan: %.0f %%\n",
                100.0 * std::min(1.0, classify / firstScan));
    std::printf(
        "rescan:      %.3f s, %.1f us per recording name; rescan / first scan %.3f "
        "(goal: under 0.1)\n",
        rescan, rescan / names * 1e6, rescan / firstScan);
    std::printf(
        "cache: %llu hits, %llu misses; rescan results identical to a fresh "
        "classification: %s\n",
        static_cast<unsigned long long>(list.Classifier.CacheHits()),
        static_cast<unsigned long long>(list.Classifier.CacheMisses()), identical ? "yes" : "NO");
    return identical ? 0 : 1;
}
