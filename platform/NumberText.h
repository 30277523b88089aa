#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

// Number text without the process locale: "." is always the decimal separator.

// The class library's text-to-float rule: optional leading and trailing blanks, an optional
// sign, digits with an optional ".", an optional exponent ("e"/"E", optional sign, digits).
// Refuses everything else, in particular "inf", "nan", hexadecimal floats and values out of range.
std::optional<double> textToFloat(std::string_view text);

// The class library's general float-to-text form: at most 15 significant digits, no trailing
// zeros, "." as separator; scientific form ("1.5E-5", "1E15") when the decimal exponent is
// below -4 or 15 and above. Negative zero gives "0". Non-finite values give "NAN", "INF", "-INF".
std::string floatToText(double value);

// The class library's text-to-integer rule for 32-bit integers: optional blanks, an optional sign,
// decimal digits, or hexadecimal digits after "$", "0x" or "0X". Out of range is refused.
std::optional<std::int32_t> textToInt(std::string_view text);

// Locale-free decimal text of an integer.
std::string intToText(long long value);

} // namespace kestrova::platform
