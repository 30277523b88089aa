// The volume knob's steps 0..30 on a mixer's volume range and back. Ranges are the mixer's own
// (ALSA's long values: any bounds, odd spans), so the arithmetic is 64-bit.
#pragma once

#include <cstdint>
#include <optional>

#include "platform/VolumeMixer.h"

namespace kestrova::player {

inline constexpr std::int32_t VolumeSteps = 30;

[[nodiscard]] constexpr std::int32_t ClampVolumeStep(std::int32_t step) {
    return step < 0 ? 0 : (step > VolumeSteps ? VolumeSteps : step);
}

// min + (span x step) / 30, the quotient truncated; step clamped to 0..30.
[[nodiscard]] constexpr std::int64_t MixerValueOfStep(const platform::VolumeRange& range,
                                                      std::int32_t step) {
    return range.Min + ((range.Max - range.Min) * ClampVolumeStep(step)) / VolumeSteps;
}

// The nearest step of a mixer value, a half rounding up: trunc(((value - min) x 30 + span x 0.5)
// / span). Nothing for a range whose bounds are equal (or reversed): it has no steps. A value
// outside the range reads as the nearer end.
[[nodiscard]] inline std::optional<std::int32_t> StepOfMixerValue(
    const platform::VolumeRange& range, std::int64_t value) {
    if (range.Max <= range.Min) return std::nullopt;
    const double span = static_cast<double>(range.Max - range.Min);
    const double step = (static_cast<double>(value - range.Min) * VolumeSteps + span * 0.5) / span;
    if (!(step > 0.0)) return 0;
    if (step >= VolumeSteps) return VolumeSteps;
    return static_cast<std::int32_t>(step);
}

}  // namespace kestrova::player
