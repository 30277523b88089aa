#pragma once

// The generated card both library benchmarks scan: 10,000 recordings in 10 day folders, of
// which 300 are one-minute event recordings ("SAVE" in the name) and the rest small clips.
#include "tools/asfbuild/AsfBuilder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstdio>
#include <vector>

namespace kestrova::bench {

// A recording of durationMs in frames of bytesPerFrame (not decodable) at 30 fps, with a
// drive's telemetry and, when sound, a tone.
inline asfbuild::BuiltRecording SyntheticClip(std::uint32_t durationMs, std::size_t bytesPerFrame,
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

// The card in a temporary folder of its own, removed at the end: Root() +
// "/2023050D/NNNNN[_SAVE].asf", the small clips of one second, the event recordings of one minute
// in frames of eventBytesPerFrame, all with sound when sound.
class GeneratedCard {
public:
    static constexpr int Recordings = 10000;
    static constexpr int EventRecordings = 300;
    static constexpr int Days = 10;

    GeneratedCard(std::size_t eventBytesPerFrame, bool sound)
        : small(SyntheticClip(1000, 400, sound)),
          event(SyntheticClip(60000, eventBytesPerFrame, sound)) {}

    // Writes the recordings; false (with a word on standard error) when there is no temporary
    // folder or a file could not be written.
    bool Write() {
        if (!folder_.isValid()) {
            std::fprintf(stderr, "no temporary folder\n");
            return false;
        }
        const QString root = Root();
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
                return false;
            }
            if (isEvent) {
                eventPaths.push_back(path);
            }
        }
        return true;
    }

    // The temporary folder, for the benchmark's other files; the card's root below it.
    [[nodiscard]] QString Folder() const { return folder_.path(); }
    [[nodiscard]] QString Root() const { return folder_.path() + QStringLiteral("/DATA"); }

    const asfbuild::BuiltRecording small;
    const asfbuild::BuiltRecording event;
    std::vector<QString> eventPaths;  // once written

private:
    QTemporaryDir folder_;
};

}  // namespace kestrova::bench
