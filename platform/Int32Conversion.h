// The conversion of a floating-point quotient to a signed 32-bit position: truncated toward zero,
// and the smallest 32-bit value for a quotient that has no 32-bit value (outside the range, or not
// a number). A direct conversion of such a double is undefined in C++.
#pragma once

#include <cstdint>
#include <limits>

namespace kestrova::platform {

[[nodiscard]] constexpr std::int32_t TruncToInt32(double value) noexcept {
    constexpr double lowest = static_cast<double>(std::numeric_limits<std::int32_t>::min());
    // 2^31 itself is the first value past the range; everything above -2^31 - 1 truncates in.
    constexpr double pastHighest = 2147483648.0;
    if (!(value > lowest - 1.0 && value < pastHighest))
        return std::numeric_limits<std::int32_t>::min();
    return static_cast<std::int32_t>(value);
}

}  // namespace kestrova::platform
