// The driving-event report build over a day of recordings against the best plain read of the
// same files in the same (warm) page cache state: each file read whole with read() into a 1 MB
// buffer.
// Usage: bench_report_build [recordings] [rounds]   (default 1400 one-minute recordings, 5 rounds;
// page cache warm: the files were just written). Prints the medians, per recording, and the
// ratio.
#include <fcntl.h>
#include <unistd.h>
#include <QCoreApplication>
#include <QDir>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "catalogue/EventThresholds.h"
#include "frame/AppGlobals.h"
#include "recording/Getgpsfromasf.h"
#include "recording/GpsInfo.h"
#include "reports/ReportBuild.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;

namespace {

using kestrova::reports::ReportBuildRequest;
using kestrova::reports::ReportBuildResult;
using kestrova::reports::ReportProgress;
using kestrova::reports::RunReportBuild;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

double median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

std::size_t plainRead(const std::string& path, std::vector<unsigned char>& buffer) {
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return 0;
    std::size_t total = 0;
    for (ssize_t got; (got = ::read(fd, buffer.data(), buffer.size())) > 0;) {
        total += static_cast<std::size_t>(got);
    }
    ::close(fd);
    return total;
}

class NoProgress final : public ReportProgress {
public:
    void Start() override {}
    bool StepStopRequested(int, int) override { return false; }
    void Finish() override {}
};

// One minute of driving: GPS once a second, G sensor ten times a second with a gentle sway;
// some variants drive faster than the limit, some brake hard for six seconds.
std::vector<std::uint8_t> variant(int index) {
    ab::RecordingPlan plan;
    plan.creationFileTime = ab::fileTimeFromCivil({2012, 6, 29, 0, 0, 0});
    plan.durationMs = 60000;
    plan.fps = 10;
    plan.video = ab::syntheticVideo(plan.durationMs, plan.fps, 400, 10);
    ab::DriveOptions drive;
    drive.durationMs = plan.durationMs;
    drive.speedKmh = 35 + 10 * index;  // 35 .. 95 km/h
    plan.telemetry = ab::driveTelemetry(drive);
    if (index % 3 == 1) {
        for (ab::TelemetrySample& sample : plan.telemetry) {
            if (sample.text.rfind("$GX", 0) == 0 && sample.ptsMs >= 20000 && sample.ptsMs < 26000) {
                sample.text = "$GX,10,$GY,00,$GZ,10\r\n";
            }
        }
    }
    return ab::buildRecording(plan).bytes;
}

}  // namespace

int main(int argc, char** argv) {
    const int recordings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1400;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 5;
    int qtArgc = 1;
    char name[] = "bench_report_build";
    char* qtArgv[] = {name, nullptr};
    const QCoreApplication app(qtArgc, qtArgv);

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Icon"));
    AppPath = dir.path();
    {
        const std::string settings =
            "[SYSTEM]\r\nKASOKU=0.45\r\nBREAK=0.45\r\nHANDLE=0.45\r\nSPEEDBEYOND=60\r\n";
        std::FILE* file = std::fopen((dir.path() + "/Icon/view").toLocal8Bit().constData(), "wb");
        if (file == nullptr) return 1;
        std::fwrite(settings.data(), 1, settings.size(), file);
        std::fclose(file);
    }

    const auto started = std::chrono::steady_clock::now();
    std::vector<std::vector<std::uint8_t>> variants;
    for (int v = 0; v < 7; ++v) variants.push_back(variant(v));
    QStringList paths;
    QStringList dates;
    std::vector<std::string> plainPaths;
    double megabytes = 0;
    for (int i = 0; i < recordings; ++i) {
        const int second = 30 + 60 * i;  // one recording a minute from 00:00:30
        char date[32];
        std::snprintf(date, sizeof date, "2012/06/29 %02d:%02d:%02d", second / 3600 % 24,
                      second / 60 % 60, second % 60);
        char file[32];
        std::snprintf(file, sizeof file, "%05d_SAVE.asf", i);
        const std::string path = QDir(dir.path()).filePath(file).toStdString();
        const auto& bytes = variants[static_cast<std::size_t>(i) % variants.size()];
        if (!ab::writeFile(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        megabytes += static_cast<double>(bytes.size()) / 1e6;
        paths.append(QString::fromStdString(path));
        dates.append(QString::fromLatin1(date));
        plainPaths.push_back(path);
    }
    std::printf("generated %d recordings (%.0f MB) in %.1f s\n", recordings, megabytes,
                seconds(std::chrono::steady_clock::now() - started));

    ReportBuildRequest request;
    request.StartDateTime = kestrova::platform::CivilDateTime{2012, 6, 29, 0, 0, 0};
    request.EndDateTime = kestrova::platform::CivilDateTime{2012, 6, 29, 23, 59, 59};
    request.Paths = paths;
    request.Dates = dates;
    request.StripWidths = {400, 400, 400, 400};
    NoProgress progress;
    std::vector<double> plainRounds;
    std::vector<double> reportRounds;
    std::vector<unsigned char> megabyte(1 << 20);
    kestrova::catalogue::ReportEventCounts counts;
    for (int r = 0; r < rounds; ++r) {
        auto t0 = std::chrono::steady_clock::now();
        std::size_t total = 0;
        for (const std::string& path : plainPaths) total += plainRead(path, megabyte);
        plainRounds.push_back(seconds(std::chrono::steady_clock::now() - t0));
        if (total == 0) return 1;

        // The thresholds are read at every build, as the dialog does.
        t0 = std::chrono::steady_clock::now();
        request.Thresholds = kestrova::catalogue::ReadEventThresholds();
        std::unique_ptr<TAsfFileInfo> asfData;
        std::unique_ptr<TGetGPSFromASF> asfReader;
        const ReportBuildResult result = RunReportBuild(request, progress, asfData, asfReader);
        reportRounds.push_back(seconds(std::chrono::steady_clock::now() - t0));
        if (result.Failure) {
            std::fprintf(stderr, "report build failed: %s\n", result.Failure->c_str());
            return 1;
        }
        counts = result.Counts;
    }
    std::printf("counts (acceleration braking steering speeding total): %d %d %d %d %d\n",
                counts.Acceleration, counts.Braking, counts.Steering(), counts.Speeding,
                counts.Total());
    const double bestPlain = median(plainRounds);
    const double bestReport = median(reportRounds);
    std::printf("medians of %d rounds\n", rounds);
    std::printf("yardstick, read() in 1 MB blocks: %.3f s (%.2f ms per recording, %.0f MB/s)\n",
                bestPlain, 1000 * bestPlain / recordings, megabytes / bestPlain);
    std::printf("report build:                     %.3f s (%.2f ms per recording)\n", bestReport,
                1000 * bestReport / recordings);
    std::printf("ratio report_vs_large_reads %.3f\n", bestReport / bestPlain);
    return 0;
}
