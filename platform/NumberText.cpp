/*
 * Turns text into doubles and 32-bit integers and back, built on std::from_chars and
 * std::to_chars. The two parsers strip blanks and the sign themselves, check the remaining
 * characters, and answer std::nullopt for text they refuse. The two formatters accept any value,
 * and floatToText uses intToText for its exponent. No state is kept between calls, so they can run
 * in any order.
 */
#include "platform/NumberText.h"

#include <charconv>
#include <cmath>

namespace kestrova::platform {
namespace {

// Control characters, tab and NUL count as blanks too. The cast matters where char is signed:
// bytes from 0x80 up would otherwise be negative and be trimmed as blanks.
bool isBlank(char c) { return static_cast<unsigned char>(c) <= ' '; }
bool isDigit(char c) { return c >= '0' && c <= '9'; }

// The result is a view into the caller's text, not a copy.
std::string_view trimBlanks(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

}  // namespace

std::optional<double> textToFloat(std::string_view text) {
    text = trimBlanks(text);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }

    // Validate the shape ourselves: from_chars would also take "inf", "nan" and more.
    std::size_t pos = 0;
    // Digits are counted on each side of the point so that "5." and ".5" pass while "." alone is
    // refused below.
    std::size_t intDigits = 0;
    while (pos < text.size() && isDigit(text[pos])) ++pos, ++intDigits;
    const std::size_t intEnd = pos;
    std::size_t fracDigits = 0;
    if (pos < text.size() && text[pos] == '.') {
        ++pos;
        while (pos < text.size() && isDigit(text[pos])) ++pos, ++fracDigits;
    }
    const std::size_t mantissaEnd = pos;
    if (intDigits + fracDigits == 0) return std::nullopt;

    long long exponent = 0;
    if (pos < text.size() && (text[pos] == 'e' || text[pos] == 'E')) {
        ++pos;
        bool expNegative = false;
        if (pos < text.size() && (text[pos] == '+' || text[pos] == '-')) {
            expNegative = text[pos] == '-';
            ++pos;
        }
        const std::size_t expStart = pos;
        while (pos < text.size() && isDigit(text[pos])) {
            // Stops growing once it reaches 1e9, so a very long exponent cannot overflow; the
            // remaining digits are still consumed and checked.
            if (exponent < 1'000'000'000) exponent = exponent * 10 + (text[pos] - '0');
            ++pos;
        }
        // An exponent letter needs at least one digit: "1e" and "1e+" are refused.
        if (pos == expStart) return std::nullopt;
        if (expNegative) exponent = -exponent;
    }
    if (pos != text.size()) return std::nullopt;

    // from_chars does not take a leading '+', and the sign was already removed.
    double value = 0;
    const auto [ptr, ec] =
        std::from_chars(text.data(), text.data() + text.size(), value, std::chars_format::general);
    if (ec == std::errc::result_out_of_range) {
        // Decide between overflow (refused) and underflow (a zero): the decimal magnitude of
        // the first significant digit plus the exponent.
        long long magnitude = 0;
        bool found = false;
        for (std::size_t i = 0; i < intEnd && !found; ++i) {
            if (text[i] != '0') {
                // In "123e400" the first significant digit has magnitude 2; 2 + 400 is above 0, so
                // the text is refused as an overflow.
                magnitude = static_cast<long long>(intEnd - i) - 1;
                found = true;
            }
        }
        for (std::size_t i = intEnd + 1; i < mantissaEnd && !found; ++i) {
            if (text[i] != '0') {
                // intEnd is the index of the point here. "0.001e-400" gives -(4 - 1) = -3, and -3
                // - 400 is below 0, so the result is zero.
                magnitude = -static_cast<long long>(i - intEnd);
                found = true;
            }
        }
        if (found && magnitude + exponent > 0) return std::nullopt;
        value = 0;
    } else if (ec != std::errc() || ptr != text.data() + text.size()) {
        return std::nullopt;
    }
    if (!std::isfinite(value)) return std::nullopt;
    return negative ? -value : value;
}

std::string floatToText(double value) {
    if (std::isnan(value)) return "NAN";
    if (std::isinf(value)) return value < 0 ? "-INF" : "INF";
    if (value == 0) return "0";

    // 15 significant digits, rounded once; the exponent is the one after rounding.
    char buf[64];
    // One digit before the point and 14 after it. Rounding can carry into the exponent:
    // 999999999999999.9 becomes 1.00000000000000e+15 and is then written "1E15".
    const auto result =
        std::to_chars(buf, buf + sizeof buf, value, std::chars_format::scientific, 14);
    const std::string_view sci(buf, static_cast<std::size_t>(result.ptr - buf));
    const std::size_t ePos = sci.find('e');
    std::string_view mantissa = sci.substr(0, ePos);
    int exponent = 0;
    {
        std::string_view expText = sci.substr(ePos + 1);
        // from_chars reads a minus sign but not a plus, so the "+" of "e+02" has to go first.
        if (!expText.empty() && expText.front() == '+') expText.remove_prefix(1);
        std::from_chars(expText.data(), expText.data() + expText.size(), exponent);
    }

    const bool negative = mantissa.front() == '-';
    if (negative) mantissa.remove_prefix(1);
    std::string digits;
    for (const char c : mantissa) {
        if (c != '.') digits.push_back(c);
    }
    while (digits.size() > 1 && digits.back() == '0') digits.pop_back();

    std::string out = negative ? "-" : "";
    if (exponent < -4 || exponent >= 15) {
        out += digits.front();
        if (digits.size() > 1) {
            out += '.';
            out.append(digits, 1);
        }
        out += 'E';
        out += intToText(exponent);
    } else if (exponent < 0) {
        out += "0.";
        // 0.00015 has digits "15" and exponent -4, so three zeros follow the point.
        out.append(static_cast<std::size_t>(-exponent - 1), '0');
        out += digits;
    } else {
        // Number of digits before the point. 1500 has digits "15" and exponent 3, so two zeros are
        // appended; 123.45 has exponent 2 and is split after "123".
        const auto intCount = static_cast<std::size_t>(exponent) + 1;
        if (digits.size() <= intCount) {
            out += digits;
            out.append(intCount - digits.size(), '0');
        } else {
            out.append(digits, 0, intCount);
            out += '.';
            out.append(digits, intCount);
        }
    }
    return out;
}

// Only leading blanks are skipped: " 12" gives 12, but "12 " fails the digit check.
std::optional<std::int32_t> textToInt(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    bool negative = false;
    if (!text.empty() && (text.front() == '+' || text.front() == '-')) {
        negative = text.front() == '-';
        text.remove_prefix(1);
    }
    if (text.empty()) return std::nullopt;

    if (text.front() == '$' || text.starts_with("0x") || text.starts_with("0X")) {
        // Hexadecimal: up to 32 bits, read as a two's complement value.
        text.remove_prefix(text.front() == '$' ? 1 : 2);
        // More than 8 digits is out of range unless the extra digits are leading zeros.
        while (text.size() > 8 && text.front() == '0') text.remove_prefix(1);
        if (text.empty() || text.size() > 8) return std::nullopt;
        std::uint32_t value = 0;
        const auto [ptr, ec] = std::from_chars(text.data(), text.data() + text.size(), value, 16);
        if (ec != std::errc() || ptr != text.data() + text.size()) return std::nullopt;
        // Unsigned negation wraps, so "-$1" gives 0xFFFFFFFF, which is -1, the same as
        // "$FFFFFFFF".
        if (negative) value = 0u - value;
        return static_cast<std::int32_t>(value);
    }

    for (const char c : text) {
        if (!isDigit(c)) return std::nullopt;
    }
    std::uint64_t magnitude = 0;
    for (const char c : text) {
        magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
        // Checked after each digit, which keeps the 64-bit product from overflowing. The limit is
        // 2^31 so that "-2147483648" gets through; the positive form is refused after the loop.
        if (magnitude > 0x80000000ull) return std::nullopt;
    }
    if (!negative && magnitude > 0x7FFFFFFFull) return std::nullopt;
    // Negated in 64 bits, because 2^31 has no positive 32-bit signed value.
    const auto signedValue =
        negative ? -static_cast<std::int64_t>(magnitude) : static_cast<std::int64_t>(magnitude);
    return static_cast<std::int32_t>(signedValue);
}

std::string intToText(long long value) {
    char buf[32];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    // to_chars writes no terminating NUL, so the end comes from result.ptr. The longest long long
    // takes 20 characters, well within the buffer.
    return std::string(buf, result.ptr);
}

}  // namespace kestrova::platform
