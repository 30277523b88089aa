#pragma once

// Decodable recordings the benchmarks build: the 2x2 composite picture encoded with its sound,
// and the player's dummy recording.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tools/asfbuild/AsfBuilder.h"

namespace kestrova::bench {

enum class Sound { Tone, Silence, None };

struct CompositeRecording {
    std::uint32_t durationMs = 2000;
    std::uint32_t width = 640;
    std::uint32_t height = 480;
    int keyInterval = 30;  // frames from one key frame to the next, at 30 fps
    asfbuild::CompositePicture picture = asfbuild::CompositePicture::SolidColours;
    std::array<asfbuild::Rgb, 4> colours = asfbuild::CompositeOptions{}.colours;
    Sound sound = Sound::Tone;
};

// The plan of such a recording, its picture encoded; telemetry, creation time and key are the
// caller's to add.
inline asfbuild::RecordingPlan CompositePlan(const CompositeRecording& recording) {
    asfbuild::CompositeOptions options;
    options.durationMs = recording.durationMs;
    options.width = recording.width;
    options.height = recording.height;
    options.keyInterval = recording.keyInterval;
    options.picture = recording.picture;
    options.colours = recording.colours;
    asfbuild::RecordingPlan plan;
    plan.durationMs = recording.durationMs;
    plan.width = recording.width;
    plan.height = recording.height;
    plan.video = asfbuild::encodeCompositeH264(options);
    if (recording.sound == Sound::Tone) {
        plan.audio = asfbuild::toneAudio(recording.durationMs, plan.audioRate);
    } else if (recording.sound == Sound::Silence) {
        plan.audio.assign(static_cast<std::size_t>(plan.audioRate) * recording.durationMs / 1000,
                          0);
    }
    return plan;
}

// Builds the plan's recording into path; false when it could not be written.
inline bool WritePlan(const std::string& path, const asfbuild::RecordingPlan& plan) {
    return asfbuild::writeFile(path, asfbuild::buildRecording(plan).bytes);
}

// The player's dummy recording at path: one second of black, 320 x 240, plain key frames,
// silence.
inline bool WriteDummyRecording(const std::string& path) {
    return WritePlan(path, CompositePlan({.durationMs = 1000,
                                          .width = 320,
                                          .height = 240,
                                          .colours = {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}},
                                          .sound = Sound::Silence}));
}

}  // namespace kestrova::bench
