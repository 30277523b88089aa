// The arithmetic of the main window's position bar and volume knob: knob Left coordinates, play
// positions in signed 32-bit counts of 100 ns and volume steps 0..30.
#pragma once

#include <cstdint>

namespace kestrova::mainwindow {

// trunc(minX + (maxX - minX) x fraction), no further right than maxX.
[[nodiscard]] std::int32_t KnobLeftOfFraction(std::int32_t minX, std::int32_t maxX,
                                              double fraction);
// trunc((left - minX) / pxPerUnit); the smallest 32-bit value when that has no 32-bit value.
[[nodiscard]] std::int32_t PositionOfKnob(std::int32_t minX, double pxPerUnit, std::int32_t left);
// The pointer's x on the bar held between minX and maxX.
[[nodiscard]] std::int32_t ClampKnob(std::int32_t minX, std::int32_t maxX, std::int32_t x);

// The volume knob's usable span: maxX - minX - knob width / 2.
[[nodiscard]] std::int32_t VolumeSpan(std::int32_t minX, std::int32_t maxX, std::int32_t knobWidth);
// minX + (span x step) / 30, rounded up so that VolumeOfKnob gives step back.
[[nodiscard]] std::int32_t VolumeKnobLeft(std::int32_t minX, std::int32_t maxX,
                                          std::int32_t knobWidth, std::int32_t step);
// The pointer's x held between minX and minX + span.
[[nodiscard]] std::int32_t ClampVolumeKnob(std::int32_t minX, std::int32_t maxX,
                                           std::int32_t knobWidth, std::int32_t x);
// ((left - minX) x 30) / span.
[[nodiscard]] std::int32_t VolumeOfKnob(std::int32_t minX, std::int32_t maxX,
                                        std::int32_t knobWidth, std::int32_t left);

}  // namespace kestrova::mainwindow
