#pragma once

// The generated card both library benchmarks scan: 10,000 recordings in 10 day folders, of
// which 300 are one-minute event recordings ("SAVE" in the name) and the rest small clips.
#include "tools/asfbuild/AsfBuilder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdio>
#include <optional>
#include <vector>

namespace kestrova::bench::card {

constexpr int Recordings = 10000;
constexpr int EventRecordings = 300;
constexpr int Days = 10;

// A recording of durationMs in frames of bytesPerFrame (not decodable) at 30 fps, with a
// drive's telemetry and, when sound, a tone.
inline asfbuild::BuiltRecording Clip(std::uint32_t durationMs, std::size_t bytesPerFrame,
                                     bool sound) {
    asfbuild::RecordingPlan plan;
    plan.durationMs = durationMs;
    plan.creationFileTime = asfbuild::fileTimeFromCivil({});
    plan.fps = 30;
    plan.video = asfbuild::syntheticVideo(durationMs, plan.fps, bytesPerFrame, 30);
    if (sound) {
        plan.audio = asfbuild::toneAudio(durationMs, 8000);
    }
    asfbuild::DriveOptions drive;
    drive.durationMs = durationMs;
    plan.telemetry = asfbuild::driveTelemetry(drive);
    return asfbuild::buildRecording(plan);
}

// Writes the card below root (root + "/2023050D/NNNNN[_SAVE].asf"); the event recordings'
// paths, or nothing when a file could not be written.
inline std::optional<std::vector<QString>> Write(const QString& root,
                                                 const asfbuild::BuiltRecording& small,
                                                 const asfbuild::BuiltRecording& event) {
    std::vector<QString> eventPaths;
    for (int day = 0; day < Days; ++day) {
        QDir().mkpath(root + QStringLiteral("/2023050%1").arg(day));
    }
    for (int i = 0; i < Recordings; ++i) {
        const bool isEvent = i % (Recordings / EventRecordings) == 0 &&
                             eventPaths.size() < static_cast<std::size_t>(EventRecordings);
        const QString path = root + QStringLiteral("/2023050%1/%2%3.asf")
                                        .arg(i % Days)
                                        .arg(i, 5, 10, QChar('0'))
                                        .arg(isEvent ? QStringLiteral("_SAVE") : QString());
        if (!asfbuild::writeFile(QFile::encodeName(path).toStdString(),
                                 isEvent ? event.bytes : small.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return std::nullopt;
        }
        if (isEvent) {
            eventPaths.push_back(path);
        }
    }
    return eventPaths;
}

}  // namespace kestrova::bench::card
