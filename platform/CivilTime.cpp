/*
 * Converts between calendar fields, millisecond counts from 1601-01-01 and a fixed 19-character
 * text, in plain integer arithmetic without shared state. Dates pass through day numbers: two
 * helpers do the calendar arithmetic relative to 1970, and the public functions shift the result
 * by DaysFrom1601To1970 and add or split off the time of day. Formatting and the conversions to
 * counts take their fields unchecked, so doubtful values need isValidCivil first; the parsers call
 * it themselves.
 */
#include "platform/CivilTime.h"

#include <array>
#include <charconv>

namespace kestrova::platform {

namespace {

// Days from 1601-01-01 to 1970-01-01.
constexpr std::int64_t DaysFrom1601To1970 = 134'774;
constexpr int MaxYear = 30'828;

// C++ division rounds toward zero, which would put negative years and day counts into the wrong
// era. Rounding down keeps the remainder in 0..b-1 for a positive b: floorDiv(-1, 400) is -1,
// leaving year 399 of era -1.
std::int64_t floorDiv(std::int64_t a, std::int64_t b) {
    const std::int64_t q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Days since 1970-01-01 of a proleptic Gregorian date (eras of 400 years, March-based years).
std::int64_t daysFromEpoch1970(std::int64_t y, int m, int d) {
    // January and February count as the end of the previous year, so a leap day is the last day of
    // its March-based year and shifts no later month.
    y -= m <= 2 ? 1 : 0;
    const std::int64_t era = floorDiv(y, 400);
    const std::int64_t yoe = y - era * 400;                          // 0..399
    const std::int64_t mp = (m + 9) % 12;                            // March = 0
    // March to July and August to December have 153 days each, so this division yields the days
    // before the month: April (mp = 1) gives 155 / 5 = 31.
    const std::int64_t doy = (153 * mp + 2) / 5 + d - 1;             // 0..365
    const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;  // 0..146096
    // The offset is the day number of 1970-01-01 counted from 0000-03-01: era 4 gives 584'388 and
    // doe is 135'080, so that date returns 0.
    return era * 146'097 + doe - 719'468;
}

void civilFromEpoch1970(std::int64_t z, int& year, int& month, int& day) {
    z += 719'468;
    const std::int64_t era = floorDiv(z, 146'097);
    const std::int64_t doe = z - era * 146'097;                                        // 0..146096
    // Leap days are taken out before dividing by 365, or the last day of a leap year would fall
    // into the next one: doe 1460 gives 1459 / 365 = 3, not 4.
    const std::int64_t yoe = (doe - doe / 1460 + doe / 36'524 - doe / 146'096) / 365;  // 0..399
    const std::int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);                  // 0..365
    // Inverts the month formula above: doy 31 gives 157 / 153 = 1, which is April, and the next
    // line makes it day 1.
    const std::int64_t mp = (5 * doy + 2) / 153;                                       // 0..11
    day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
    month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
    year = static_cast<int>(yoe + era * 400 + (month <= 2 ? 1 : 0));
}

// Appends value in decimal, padded with zeros to width digits (a minus sign counts as a digit,
// as with printf's "%0Nd").
void appendPadded(std::string& out, int value, int width) {
    std::array<char, 16> digits{};
    const auto [end, ec] = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    (void)ec;  // an int always fits
    const auto length = static_cast<int>(end - digits.data());
    const bool negative = value < 0;
    if (negative) {
        out.push_back('-');
    }
    // The length includes the minus sign, so -5 at width 4 becomes "-005". A value longer than
    // width is written in full.
    for (int i = length; i < width; ++i) {
        out.push_back('0');
    }
    out.append(digits.data() + (negative ? 1 : 0), end);
}

// Reads exactly count ASCII digits at text[pos].
bool readDigits(std::string_view text, std::size_t pos, std::size_t count, int& value) {
    // The caller must make sure that pos + count lies within text. After a false return value may
    // hold the digits read so far.
    value = 0;
    for (std::size_t i = 0; i < count; ++i) {
        const char c = text[pos + i];
        if (c < '0' || c > '9') {
            return false;
        }
        value = value * 10 + (c - '0');
    }
    return true;
}

}  // namespace

bool isLeapYear(int year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr std::array<int, 12> days{31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    if (month < 1 || month > 12) {
        return 0;
    }
    return month == 2 && isLeapYear(year) ? 29 : days[static_cast<std::size_t>(month - 1)];
}

bool isValidCivil(const CivilDateTime& time) {
    return time.year >= 1 && time.year <= MaxYear && time.month >= 1 && time.month <= 12 &&
           time.day >= 1 && time.day <= daysInMonth(time.year, time.month) && time.hour >= 0 &&
           time.hour <= 23 && time.minute >= 0 && time.minute <= 59 && time.second >= 0 &&
           time.second <= 59 && time.millisecond >= 0 && time.millisecond <= 999;
}

std::int64_t daysFromCivil(int year, int month, int day) {
    return daysFromEpoch1970(year, month, day) + DaysFrom1601To1970;
}

std::int64_t civilToMs(const CivilDateTime& time) {
    return daysFromCivil(time.year, time.month, time.day) * MsPerDay + time.hour * MsPerHour +
           time.minute * MsPerMinute + time.second * MsPerSecond + time.millisecond;
}

CivilDateTime civilFromMs(std::int64_t ms) {
    // The remainder is taken first: days * MsPerDay itself lies below the 64-bit range for the
    // counts of the last day before it.
    const std::int64_t below = ms % MsPerDay < 0 ? 1 : 0;
    // For ms = -1, below is 1, days is -1 and rest is 86'399'999, which gives 1600-12-31
    // 23:59:59.999.
    const std::int64_t days = ms / MsPerDay - below;
    std::int64_t rest = ms % MsPerDay + below * MsPerDay;  // 0 .. MsPerDay - 1
    CivilDateTime time;
    civilFromEpoch1970(days - DaysFrom1601To1970, time.year, time.month, time.day);
    time.hour = static_cast<int>(rest / MsPerHour);
    rest %= MsPerHour;
    time.minute = static_cast<int>(rest / MsPerMinute);
    rest %= MsPerMinute;
    time.second = static_cast<int>(rest / MsPerSecond);
    time.millisecond = static_cast<int>(rest % MsPerSecond);
    return time;
}

std::optional<CivilDateTime> civilFromFileTime(std::uint64_t fileTime) {
    if ((fileTime >> 63) != 0) {
        return std::nullopt;
    }
    constexpr std::uint64_t ticksPerMs = 10'000;
    // With the top bit clear the quotient is at most 922'337'203'685'477, so the cast to a signed
    // count keeps its value.
    return civilFromMs(static_cast<std::int64_t>(fileTime / ticksPerMs));
}

std::string formatDateTime(const CivilDateTime& time) {
    std::string text;
    text.reserve(19);
    appendPadded(text, time.year, 4);
    text.push_back('/');
    appendPadded(text, time.month, 2);
    text.push_back('/');
    appendPadded(text, time.day, 2);
    text.push_back(' ');
    appendPadded(text, time.hour, 2);
    text.push_back(':');
    appendPadded(text, time.minute, 2);
    text.push_back(':');
    appendPadded(text, time.second, 2);
    return text;
}

QString formatDateTimeText(const CivilDateTime& time) {
    return QString::fromLatin1(formatDateTime(time));
}

std::string zeroDateTimeText() { return "0000/00/00 00:00:00"; }

std::optional<CivilDateTime> parseDateTime(std::string_view text) {
    // The length is tested first because the separator tests and readDigits index the text without
    // bounds checks.
    if (text.size() != 19 || text[4] != '/' || text[7] != '/' || text[10] != ' ' ||
        text[13] != ':' || text[16] != ':') {
        return std::nullopt;
    }
    CivilDateTime time;
    if (!readDigits(text, 0, 4, time.year) || !readDigits(text, 5, 2, time.month) ||
        !readDigits(text, 8, 2, time.day) || !readDigits(text, 11, 2, time.hour) ||
        !readDigits(text, 14, 2, time.minute) || !readDigits(text, 17, 2, time.second)) {
        return std::nullopt;
    }
    // The text of zeroDateTimeText() has the right form but fails here on its year 0; 2023/02/29
    // fails because daysInMonth gives 28.
    if (time.year < 1 || !isValidCivil(time)) {
        return std::nullopt;
    }
    return time;
}

std::optional<CivilDateTime> parseDateTime(const QString& text) {
    // Anything beyond ASCII cannot be part of the layout; such characters make the parse fail.
    if (text.size() != 19) {
        return std::nullopt;
    }
    std::string ascii(19, '\0');
    for (qsizetype i = 0; i < text.size(); ++i) {
        const char16_t c = text[i].unicode();
        // Tested before the narrowing cast, which would otherwise turn U+0130 into 0x30, the digit
        // '0'.
        if (c > 0x7F) {
            return std::nullopt;
        }
        ascii[static_cast<std::size_t>(i)] = static_cast<char>(c);
    }
    return parseDateTime(std::string_view(ascii));
}

}  // namespace kestrova::platform
