// The folder scan of a generated card: 10,000 recordings, of which 300 are event recordings
// ("SAVE" in the name) of one minute each, the rest small clips, in 10 day folders. The scan
// runs as at a start of the program: a new file list, the progress box shown (offscreen unless
// QT_QPA_PLATFORM says otherwise), the event classifications kept in a cache file.
//
// Yardsticks, all plain C++ on the same files in the same (warm) page cache state:
//   header bound: walk the folder and its sub-folders with readdir and read the first 102 bytes
//     of every ".asf" file (open, read, close) - what listing the card needs at the least;
//   first-scan bound: the header bound plus reading every event recording whole in 1 MB
//     read() calls - what a first scan needs at the least, as it classifies every event
//     recording from its whole telemetry;
//   large reads: the event recordings read whole in 1 MB read() calls, for the classification
//     alone.
// Measured: the first scan (no cache file), the second start (a new list, the cache file the
// first one left), the rescan of the same list, and the classification of the event recordings.
// first_scan_vs_bound compares the first scan with the first-scan bound (the same work); the
// second start, which reads no event recording, is compared with the header bound.
// Every figure is the median of several rounds.
// Usage: bench_scan_card [bytes per video frame of an event recording] [rounds]
//   default 12000 (about 22 MB per event recording, 6.6 GB in all, so the card stays in the
//   page cache), 5 rounds; 33000 gives the recorder's full 60 MB.
#include "bench/GeneratedCard.h"
#include "bench/Harness.h"
#include "catalogue/EventClassifier.h"
#include "catalogue/FileList.h"
#include "frame/ProgBar.h"
#include "library/ScanProgress.h"

#include <dirent.h>
#include <fcntl.h>
#include <strings.h>
#include <unistd.h>

#include <QApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

using namespace kestrova::bench;

using namespace kestrova::catalogue;
using namespace kestrova::library;

namespace {

constexpr int Recordings = GeneratedCard::Recordings;

bool endsWithAsf(const char* name) {
    const std::size_t n = std::strlen(name);
    return n >= 4 && ::strcasecmp(name + n - 4, ".asf") == 0;
}

// The yardstick walk: the folder and its direct sub-folders, the first 102 bytes of every
// ".asf" file and, when wholeEvents, every "SAVE" file read whole in 1 MB steps.
struct BoundResult {
    int files = 0;
    std::uint64_t checksum = 0;
};
void boundWalk(const std::string& folder, int depth, bool wholeEvents,
               std::vector<unsigned char>& buffer, BoundResult& result) {
    DIR* dir = ::opendir(folder.c_str());
    if (dir == nullptr) {
        return;
    }
    while (const dirent* entry = ::readdir(dir)) {
        if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) {
            continue;
        }
        const std::string path = folder + '/' + entry->d_name;
        if (entry->d_type == DT_DIR) {
            if (depth > 1) {
                boundWalk(path, depth - 1, wholeEvents, buffer, result);
            }
            continue;
        }
        if (!endsWithAsf(entry->d_name)) {
            continue;
        }
        if (wholeEvents && std::strstr(entry->d_name, "SAVE") != nullptr) {
            result.checksum += ReadWhole(path, buffer);
        }
        const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
        if (fd < 0) {
            continue;
        }
        unsigned char header[102];
        if (::read(fd, header, sizeof header) == static_cast<ssize_t>(sizeof header)) {
            result.checksum += header[78] + header[94];
            ++result.files;
        }
        ::close(fd);
    }
    ::closedir(dir);
}

struct Start {
    double seconds = 0;
    std::uint64_t eventReads = 0;
    std::vector<QString> texts;
    int listed = 0;
};

// One start of the program on the card: a new list, the progress box, the cache file.
Start startOnCard(const QString& root, const QString& cacheFile, const EventThresholds& thresholds,
                  IScanProgress& progress) {
    TFileList list;
    list.Classifier = EventClassifier([&] { return thresholds; });
    list.Classifier.KeepAcrossStarts(cacheFile);
    list.Progress = &progress;
    Start start;
    ProgForm->StartProgress(true);
    ScanFileCount = 0;
    start.seconds = SecondsOf([&] {
        list.CreateList(root, 2);
        list.Sort();
    });
    ProgForm->hide();
    start.eventReads = list.Classifier.CacheMisses();
    start.listed = list.Count();
    for (const auto& item : list) {
        start.texts.push_back(item->EventText);
    }
    return start;
}

}  // namespace

int main(int argc, char** argv) {
    OffscreenUnlessSet();
    QApplication app(argc, argv);
    const auto bytesPerFrame = static_cast<std::size_t>(IntArgument(argc, argv, 1, 12000, 1000));
    const int rounds = IntArgument(argc, argv, 2, 5);
    GeneratedCard card(bytesPerFrame, true);
    const Timer writing;
    if (!card.Write()) {
        return 1;
    }
    const QString root = card.Root();
    const QString cacheFile = card.Folder() + "/cache/Kestrova/events.cache";
    const std::string nativeRoot = QFile::encodeName(root).toStdString();
    const std::vector<QString>& eventPaths = card.eventPaths;
    const double eventMb = static_cast<double>(card.event.bytes.size()) / 1e6;
    std::printf("card: %d recordings (%d events of %.1f MB, the rest %.1f KB), written in %.1f s\n",
                Recordings, static_cast<int>(eventPaths.size()), eventMb,
                static_cast<double>(card.small.bytes.size()) / 1e3, writing.Seconds());

    std::vector<unsigned char> megabyte(1 << 20);
    // Warm the page cache, so that every figure below measures the same state.
    {
        BoundResult warm;
        boundWalk(nativeRoot, 2, true, megabyte, warm);
    }

    TProgForm box;
    ProgForm = &box;
    ProgFormScanProgress progress;
    const EventThresholds thresholds;  // the defaults, as with no settings file

    std::vector<double> headerBound;
    std::vector<double> fullBound;
    std::vector<double> firstScan;
    std::vector<double> secondStart;
    std::vector<double> rescan;
    std::uint64_t secondStartReads = 0;
    bool identical = true;
    Start first;
    int boundFiles = 0;
    for (int round = 0; round < rounds; ++round) {
        BoundResult header;
        headerBound.push_back(
            SecondsOf([&] { boundWalk(nativeRoot, 2, false, megabyte, header); }));
        BoundResult full;
        fullBound.push_back(SecondsOf([&] { boundWalk(nativeRoot, 2, true, megabyte, full); }));
        boundFiles = header.files;

        QFile::remove(cacheFile);
        first = startOnCard(root, cacheFile, thresholds, progress);
        firstScan.push_back(first.seconds);
        const Start second = startOnCard(root, cacheFile, thresholds, progress);
        secondStart.push_back(second.seconds);
        secondStartReads = std::max(secondStartReads, second.eventReads);
        identical = identical && second.texts == first.texts;

        // The rescan of the same list (the header and event caches in memory).
        TFileList list;
        list.Classifier = EventClassifier([&] { return thresholds; });
        ScanFileCount = 0;
        list.CreateList(root, 2);
        list.ClearItems();
        ScanFileCount = 0;
        rescan.push_back(SecondsOf([&] {
            list.CreateList(root, 2);
            list.Sort();
        }));
    }
    ProgForm = nullptr;

    // The classification alone against large reads of the same files, file by file so that both
    // meet the same cache state.
    std::vector<double> classifyRounds;
    std::vector<double> largeReadRounds;
    for (int round = 0; round < rounds; ++round) {
        double c = 0;
        double p = 0;
        for (const QString& path : eventPaths) {
            const QByteArray native = QFile::encodeName(path);
            p += SecondsOf([&] { ReadWhole(native.constData(), megabyte); });
            c += SecondsOf([&] { (void)EventClassifier::Classify(path, thresholds); });
        }
        classifyRounds.push_back(c);
        largeReadRounds.push_back(p);
    }

    // A fresh classification of every event recording gives the texts the scans stored.
    {
        TFileList list;
        ScanFileCount = 0;
        list.CreateList(root, 2);
        list.Sort();
        for (int i = 0; i < list.Count(); ++i) {
            const TFindData& item = *list.Get(i);
            const QString expected = IsEventRecordingName(item.FullPath.section('/', -1))
                                         ? EventClassifier::Classify(item.FullPath, thresholds)
                                         : QString();
            if (i >= static_cast<int>(first.texts.size()) ||
                first.texts[static_cast<std::size_t>(i)] != expected) {
                identical = false;
            }
        }
    }

    const double names = Recordings;
    const double header = Median(headerBound);
    const double bound = Median(fullBound);
    const double scan = Median(firstScan);
    const double second = Median(secondStart);
    const double again = Median(rescan);
    const double classify = Median(classifyRounds);
    const double large = Median(largeReadRounds);
    std::printf("medians of %d rounds\n", rounds);
    std::printf("header bound (readdir, 102 header bytes of %d files):  %.4f s, %.1f us a name\n",
                boundFiles, header, header / names * 1e6);
    std::printf("first-scan bound (+ %d event recordings, 1 MB reads):  %.4f s\n",
                static_cast<int>(eventPaths.size()), bound);
    std::printf(
        "first scan, progress box shown, no cache file:         %.4f s, %.1f us a name "
        "(%d listed, %llu event recordings read)\n",
        scan, scan / names * 1e6, first.listed, static_cast<unsigned long long>(first.eventReads));
    std::printf(
        "second start, cache file of the first:                 %.4f s, %.1f us a name "
        "(%llu event recordings read)\n",
        second, second / names * 1e6, static_cast<unsigned long long>(secondStartReads));
    std::printf("rescan of the same list:                               %.4f s\n", again);
    std::printf("classification of the event recordings: %.4f s; 1 MB reads of them %.4f s\n",
                classify, large);
    std::printf("results of both starts identical to a fresh classification: %s\n",
                identical ? "yes" : "NO");
    PrintRatio("first_scan_vs_bound", scan / bound);
    PrintRatio("second_start_vs_header_bound", second / header);
    PrintRatio("second_start_vs_first_scan", second / scan, 4);
    PrintRatio("rescan_vs_first_scan", again / scan, 4);
    PrintRatio("card_classification_vs_large_reads", classify / large);
    PrintRatio("cached_start_event_reads", static_cast<double>(secondStartReads), 0);
    return identical ? 0 : 1;
}
