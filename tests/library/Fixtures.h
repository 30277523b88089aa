#pragma once

#include "platform/Volumes.h"
#include "recording/GpsInfo.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <QDir>
#include <QFile>
#include <QString>
#include <cstdint>
#include <cstdio>
#include <initializer_list>
#include <memory>
#include <string>
#include <vector>

namespace libtest {

// One telemetry G line as the recorder writes it: signed 8-bit counts of 0.063 G.
inline std::string gLine(int x, int y, int z) {
    char text[64];
    std::snprintf(text, sizeof text, "$GX,%02X,$GY,%02X,$GZ,%02X\r\n",
                  static_cast<unsigned>(static_cast<std::uint8_t>(x)),
                  static_cast<unsigned>(static_cast<std::uint8_t>(y)),
                  static_cast<unsigned>(static_cast<std::uint8_t>(z)));
    return text;
}

// Runs of equal G lines (lateral and longitudinal counts) at 10 samples a second.
struct CountRun {
    int samples;
    int lateral;
    int longitudinal;
};

// A small recording: a little synthetic video, the given G lines, the given header fields.
inline kestrova::asfbuild::BuiltRecording recording(std::initializer_list<CountRun> runs,
                                                    std::uint64_t creation = 133274223070000000ULL,
                                                    std::uint64_t duration100ns = 645000000ULL) {
    kestrova::asfbuild::RecordingPlan plan;
    plan.creationFileTime = creation;
    plan.playDuration100ns = duration100ns;
    std::uint32_t time = 0;
    for (const CountRun& run : runs) {
        for (int i = 0; i < run.samples; ++i) {
            plan.telemetry.push_back({gLine(0, run.lateral, run.longitudinal), time});
            time += 100;
        }
    }
    plan.durationMs = time > 2000 ? time : 2000;
    plan.fps = 10;
    plan.video = kestrova::asfbuild::syntheticVideo(plan.durationMs, 10, 300, 10);
    return kestrova::asfbuild::buildRecording(plan);
}

inline bool writeBytes(const QString& path, const std::vector<std::uint8_t>& bytes) {
    return kestrova::asfbuild::writeFile(QFile::encodeName(path).toStdString(), bytes);
}

// Every path is on a present drive (or none is) for the length of a test.
class FixedVolumes final : public kestrova::platform::IVolumes {
public:
    explicit FixedVolumes(bool ready) : ready_(ready) { kestrova::platform::setVolumes(this); }
    ~FixedVolumes() override { kestrova::platform::setVolumes(nullptr); }
    FixedVolumes(const FixedVolumes&) = delete;
    FixedVolumes& operator=(const FixedVolumes&) = delete;
    [[nodiscard]] QString driveRootOf(const QString&) const override { return "/"; }
    [[nodiscard]] bool isPathDriveReady(const QString& path) const override {
        return ready_ && !path.isEmpty();
    }

private:
    bool ready_;
};

// G-sensor samples straight into a list, 100 ms apart from firstTime on.
struct GRun {
    int samples;
    float lateral;
    float longitudinal;
};
inline std::unique_ptr<TGSensorInfoList> gSamples(std::initializer_list<GRun> runs,
                                                  std::uint32_t firstTime = 0) {
    auto list = std::make_unique<TGSensorInfoList>();
    std::uint32_t time = firstTime;
    for (const GRun& run : runs) {
        for (int i = 0; i < run.samples; ++i) {
            auto g = std::make_unique<TGSensorInfo>();
            g->Time = time;
            g->GY = run.lateral;
            g->GZ = run.longitudinal;
            list->Add(std::move(g));
            time += 100;
        }
    }
    return list;
}

}  // namespace libtest
