// Feeds arbitrary bytes to the calendar conversions: the date text reader, FILETIME and
// millisecond counts, each checked against Qt's calendar.
#include "FuzzSupport.h"
#include "platform/CivilTime.h"

#include <QDate>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

using kestrova::fuzz::check;
namespace platform = kestrova::platform;

namespace {

// Walks from the last byte to the first, so p[0] ends up lowest: the bytes 01 02 give 0x0201. The
// result holds eight bytes, which is what both callers ask for.
std::uint64_t littleEndian(const std::uint8_t* p, std::size_t size) {
    std::uint64_t value = 0;
    for (std::size_t i = size; i-- > 0;) {
        value = (value << 8) | p[i];
    }
    return value;
}

// The calendar fields of a millisecond count from 1601-01-01 00:00:00, from Qt's calendar
// (which has no year 0: the year before 1 is -1).
platform::CivilDateTime expectedCivil(std::int64_t ms) {
    // Division truncates towards zero, so a negative remainder means the quotient is one day too
    // late. For ms = -1 the remainder is -1 and below is 1, so days becomes -1 and inDay the last
    // millisecond of that day: 1600-12-31 23:59:59.999.
    const std::int64_t below = ms % platform::MsPerDay < 0 ? 1 : 0;
    const std::int64_t days = ms / platform::MsPerDay - below;
    const std::int64_t inDay = ms % platform::MsPerDay + below * platform::MsPerDay;
    const QDate date = QDate(1601, 1, 1).addDays(days);
    platform::CivilDateTime time;
    time.year = date.year() < 0 ? date.year() + 1 : date.year();
    time.month = date.month();
    time.day = date.day();
    time.hour = static_cast<int>(inDay / platform::MsPerHour);
    time.minute = static_cast<int>(inDay / platform::MsPerMinute % 60);
    time.second = static_cast<int>(inDay / platform::MsPerSecond % 60);
    time.millisecond = static_cast<int>(inDay % platform::MsPerSecond);
    return time;
}

// Does not check the length itself: pos + count must lie within the text. Signs and spaces are
// refused like any other non-digit, and value then holds only the digits read before it.
bool digitsAt(std::string_view text, std::size_t pos, std::size_t count, int& value) {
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

// Judges the date reader against a second reading of the layout done here, so both wrongly
// accepted and wrongly refused texts stop the run.
void checkText(std::string_view text) {
    const auto parsed = platform::parseDateTime(text);
    // Latin-1 turns each byte into one UTF-16 unit, so both readers see the same length and
    // positions, even for bytes above 127.
    const auto parsedWide = platform::parseDateTime(
        QString::fromLatin1(text.data(), static_cast<qsizetype>(text.size())));
    check(parsed == parsedWide, "8-bit and UTF-16 texts read alike");
    // The layout "YYYY/MM/DD hh:mm:ss" with a real calendar date and time.
    int y = 0, mo = 0, d = 0, h = 0, mi = 0, s = 0;
    // The size test must stay first: the fixed indexes and digitsAt rely on the 19 characters it
    // guarantees.
    const bool layout = text.size() == 19 && text[4] == '/' && text[7] == '/' && text[10] == ' ' &&
                        text[13] == ':' && text[16] == ':' && digitsAt(text, 0, 4, y) &&
                        digitsAt(text, 5, 2, mo) && digitsAt(text, 8, 2, d) &&
                        digitsAt(text, 11, 2, h) && digitsAt(text, 14, 2, mi) &&
                        digitsAt(text, 17, 2, s);
    // QDate knows the month lengths and leap years, so 2023/02/29 is refused and 2024/02/29
    // accepted. Hour 24 and second 60 are refused too.
    const bool real =
        layout && y >= 1 && QDate::isValid(y, mo, d) && h <= 23 && mi <= 59 && s <= 59;
    check(parsed.has_value() == real, "a text reads exactly when it is a real date and time");
    if (parsed) {
        // Every field has a fixed width with leading zeros, so a date and time has just one
        // spelling and the texts can be compared whole.
        check(platform::formatDateTime(*parsed) == text, "a read text is written back the same");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view text = kestrova::fuzz::asText(data, size);
    checkText(text);

    // Bytes 0 to 7 serve as the FILETIME and bytes 8 to 15 as the millisecond count. Shorter input
    // leaves the rest zero, so even an empty one tests both.
    std::uint8_t raw[16] = {};
    std::memcpy(raw, data, size < sizeof raw ? size : sizeof raw);

    const std::uint64_t fileTime = littleEndian(raw, 8);
    const auto civil = platform::civilFromFileTime(fileTime);
    check(civil.has_value() == ((fileTime >> 63) == 0), "only FILETIMEs with the top bit set fail");
    if (civil) {
        // A FILETIME counts steps of 100 ns, 10'000 to the millisecond; the remainder is dropped.
        const auto ms = static_cast<std::int64_t>(fileTime / 10'000);
        check(*civil == expectedCivil(ms), "a FILETIME gives Qt's calendar date and time");
        check(platform::isValidCivil(*civil), "a FILETIME gives a valid date and time");
        check(platform::civilToMs(*civil) == ms, "a FILETIME's fields give back its milliseconds");
        const std::string written = platform::formatDateTime(*civil);
        // The text has room for four year digits, but FILETIMEs reach further. It also carries no
        // milliseconds, hence the 0 in the expected value.
        if (civil->year <= 9999) {
            check(platform::parseDateTime(written) ==
                      platform::CivilDateTime{civil->year, civil->month, civil->day, civil->hour,
                                              civil->minute, civil->second, 0},
                  "a written date and time reads back");
        }
    }

    // Any millisecond count, dates before 1601 and far beyond the FILETIME range included.
    const auto ms = static_cast<std::int64_t>(littleEndian(raw + 8, 8));
    const platform::CivilDateTime fields = platform::civilFromMs(ms);
    if (fields.year >= -200'000'000) {  // the fields' count of a date far before stays in 64 bits
        check(platform::civilToMs(fields) == ms,
              "milliseconds survive the trip through the fields");
    }
    // The FILETIMEs with a clear top bit end in the year 30'828. Years 1 to 1600 have negative
    // counts, which reach expectedCivil only from here.
    if (fields.year >= 1 && fields.year <= 30'828) {
        check(platform::isValidCivil(fields), "a count in range gives a valid date and time");
        check(fields == expectedCivil(ms), "a count gives Qt's calendar date and time");
    }
    return 0;
}
