// The driving-event report build over a day of recordings against the best plain read of the
// same files in the same (warm) page cache state: each file read whole with read() into a 1 MB
// buffer.
// Usage: bench_report_build [recordings] [rounds]   (default 1400 one-minute recordings, 5 rounds;
// page cache warm: the files were just written). Prints the medians, per recording, and the
// ratio.
#include <QCoreApplication>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

#include "bench/Harness.h"
#include "bench/ReportDay.h"
#include "catalogue/EventThresholds.h"
#include "frame/AppGlobals.h"
#include "recording/Getgpsfromasf.h"
#include "recording/GpsInfo.h"
#include "reports/ReportBuild.h"

using namespace kestrova::reports;
using namespace kestrova::catalogue;

using namespace kestrova::bench;

int main(int argc, char** argv) {
    const int recordings = IntArgument(argc, argv, 1, 1400);
    const int rounds = IntArgument(argc, argv, 2, 5);
    const QCoreApplication app(argc, argv);

    QTemporaryDir dir;
    AppPath = dir.path();
    const Timer generating;
    const auto day = WriteReportDay(dir.path(), recordings);
    if (!day) return 1;
    const QStringList& paths = day->paths;
    const QStringList& dates = day->dates;
    const double megabytes = day->megabytes;
    std::printf("generated %d recordings (%.0f MB) in %.1f s\n", recordings, megabytes,
                generating.Seconds());

    ReportBuildRequest request;
    request.StartDateTime = kestrova::platform::CivilDateTime{2012, 6, 29, 0, 0, 0};
    request.EndDateTime = kestrova::platform::CivilDateTime{2012, 6, 29, 23, 59, 59};
    request.Paths = paths;
    request.Dates = dates;
    request.StripWidths = {400, 400, 400, 400};
    NoProgress progress;
    std::vector<unsigned char> megabyte(1 << 20);
    ReportEventCounts counts;
    bool failed = false;
    std::vector<std::string> plainPaths;
    for (const QString& path : paths) plainPaths.push_back(path.toStdString());
    const auto plainReads = [&](int) {
        std::size_t total = 0;
        const double seconds = SecondsOf([&] {
            for (const std::string& path : plainPaths) total += ReadWhole(path, megabyte);
        });
        failed = failed || total == 0;
        return seconds;
    };
    const auto report = [&](int) {
        const Timer timer;
        // The thresholds are read at every build, as the dialog does.
        request.Thresholds = ReadEventThresholds();
        std::unique_ptr<TAsfFileInfo> asfData;
        std::unique_ptr<TGetGPSFromASF> asfReader;
        const ReportBuildResult result = RunReportBuild(request, progress, asfData, asfReader);
        const double seconds = timer.Seconds();
        if (result.Failure) {
            std::fprintf(stderr, "report build failed: %s\n", result.Failure->c_str());
            failed = true;
        }
        counts = result.Counts;
        return seconds;
    };
    const Sides sides = Alternate(rounds, plainReads, report);
    if (failed) return 1;
    std::printf("counts (acceleration braking steering speeding total): %d %d %d %d %d\n",
                counts.Acceleration, counts.Braking, counts.Steering(), counts.Speeding,
                counts.Total());
    const double bestPlain = sides.Yardstick();
    const double bestReport = sides.Measured();
    std::printf("medians of %d rounds\n", rounds);
    std::printf("yardstick, read() in 1 MB blocks: %.3f s (%.2f ms per recording, %.0f MB/s)\n",
                bestPlain, 1000 * bestPlain / recordings, megabytes / bestPlain);
    std::printf("report build:                     %.3f s (%.2f ms per recording)\n", bestReport,
                1000 * bestReport / recordings);
    PrintRatio("report_vs_large_reads", sides.RatioOfMedians());
    return 0;
}
