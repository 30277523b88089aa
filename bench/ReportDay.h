#pragma once

// The day both report benchmarks build a report of: one-minute event recordings, one a minute
// from 00:30 of 2012/06/29, in seven variants of driving, and the viewer's settings with the
// event thresholds; a progress that never asks to stop.
#include <QDir>
#include <QFile>
#include <QString>
#include <QStringList>
#include <cstdint>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

#include "reports/ReportBuild.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace kestrova::bench {

class NoProgress final : public reports::ReportProgress {
public:
    void Start() override {}
    bool StepStopRequested(int, int) override { return false; }
    void Finish() override {}
};

// One minute of driving: GPS once a second, G sensor ten times a second with a gentle sway;
// variant index drives at 35 + 10 * index km/h, and every third (1, 4) brakes hard for six
// seconds.
inline std::vector<std::uint8_t> DriveMinute(int index) {
    asfbuild::RecordingPlan plan;
    plan.creationFileTime = asfbuild::fileTimeFromCivil({2012, 6, 29, 0, 0, 0});
    plan.durationMs = 60000;
    plan.fps = 10;
    plan.video = asfbuild::syntheticVideo(plan.durationMs, plan.fps, 400, 10);
    asfbuild::DriveOptions drive;
    drive.durationMs = plan.durationMs;
    drive.speedKmh = 35 + 10 * index;  // 35 .. 95 km/h
    plan.telemetry = asfbuild::driveTelemetry(drive);
    if (index % 3 == 1) {
        for (asfbuild::TelemetrySample& sample : plan.telemetry) {
            if (sample.text.rfind("$GX", 0) == 0 && sample.ptsMs >= 20000 && sample.ptsMs < 26000) {
                sample.text = "$GX,10,$GY,00,$GZ,10\r\n";
            }
        }
    }
    return asfbuild::buildRecording(plan).bytes;
}

struct ReportDay {
    QStringList paths;  // folder/NNNNN_SAVE.asf
    QStringList dates;  // "2012/06/29 hh:mm:ss" of each
    double megabytes = 0;
};

// Writes the day's recordings into folder and the viewer's settings (folder/Icon/view: the
// default thresholds, speeding above 60 km/h); nothing when a file could not be written.
inline std::optional<ReportDay> WriteReportDay(const QString& folder, int recordings) {
    QDir(folder).mkpath(QStringLiteral("Icon"));
    {
        QFile settings(folder + QStringLiteral("/Icon/view"));
        if (!settings.open(QIODevice::WriteOnly)) return std::nullopt;
        settings.write(
            "[SYSTEM]\r\nKASOKU=0.45\r\nBREAK=0.45\r\nHANDLE=0.45\r\nSPEEDBEYOND=60\r\n");
    }
    std::vector<std::vector<std::uint8_t>> variants;
    for (int v = 0; v < 7; ++v) variants.push_back(DriveMinute(v));
    ReportDay day;
    for (int i = 0; i < recordings; ++i) {
        const int second = 30 + 60 * i;  // one recording a minute from 00:00:30
        char date[32];
        std::snprintf(date, sizeof date, "2012/06/29 %02d:%02d:%02d", second / 3600 % 24,
                      second / 60 % 60, second % 60);
        char file[32];
        std::snprintf(file, sizeof file, "%05d_SAVE.asf", i);
        const std::string path = QDir(folder).filePath(file).toStdString();
        const auto& bytes = variants[static_cast<std::size_t>(i) % variants.size()];
        if (!asfbuild::writeFile(path, bytes)) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return std::nullopt;
        }
        day.megabytes += static_cast<double>(bytes.size()) / 1e6;
        day.paths.append(QString::fromStdString(path));
        day.dates.append(QString::fromLatin1(date));
    }
    return day;
}

}  // namespace kestrova::bench
