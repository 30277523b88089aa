#include "platform/CivilTime.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

namespace {

using namespace kestrova::platform;

// FILETIME values from Python: (datetime(...) - datetime(1601, 1, 1)) in 100-ns units; the last
// one by hand with the 400-year cycle, as datetime stops at 9999.
TEST(CivilTime, FileTimeToDateText) {
    struct Case {
        std::uint64_t fileTime;
        const char* text;
    };
    const Case cases[] = {
        {0, "1601/01/01 00:00:00"},
        {133274223070000000ULL, "2023/05/01 13:45:07"},
        {133171022450000000ULL, "2023/01/02 03:04:05"},
        {133537247990000000ULL + 9999999, "2024/02/29 23:59:59"},  // 0.9999999 s cut off
        {125962992000000000ULL, "2000/02/29 12:00:00"},
        {94405824000000000ULL - 1, "1900/02/28 23:59:59"},  // 1900 is no leap year
        {116444736000000000ULL, "1970/01/01 00:00:00"},
        {2650467743990000000ULL, "9999/12/31 23:59:59"},
        {0x7FFFFFFFFFFFFFFFULL, "30828/09/14 02:48:05"},
    };
    for (const Case& c : cases) {
        const auto civil = civilFromFileTime(c.fileTime);
        ASSERT_TRUE(civil.has_value()) << c.text;
        EXPECT_EQ(formatDateTime(*civil), c.text) << c.fileTime;
    }
    // Sub-second part in whole milliseconds.
    EXPECT_EQ(civilFromFileTime(133274223070000000ULL + 1239999)->millisecond, 123);
    EXPECT_FALSE(civilFromFileTime(0x8000000000000000ULL).has_value());
    EXPECT_FALSE(civilFromFileTime(0xFFFFFFFFFFFFFFFFULL).has_value());
    EXPECT_EQ(zeroDateTimeText(), "0000/00/00 00:00:00");
}

TEST(CivilTime, ParseTakesOnlyTheFixedLayout) {
    const auto parsed = parseDateTime(std::string_view("2012/06/29 13:05:09"));
    ASSERT_TRUE(parsed.has_value());
    EXPECT_EQ(*parsed, (CivilDateTime{2012, 6, 29, 13, 5, 9, 0}));
    EXPECT_TRUE(parseDateTime(QStringLiteral("2024/02/29 23:59:59")).has_value());

    for (const char* bad :
         {"2012/6/29 13:05:09", "2012-06-29 13:05:09", "2012/06/29 13:05:09 ",
          " 2012/06/29 13:05:09", "2012/13/01 00:00:00", "2023/02/29 00:00:00",
          "2012/06/31 00:00:00", "2012/06/29 24:00:00", "2012/06/29 23:60:00",
          "2012/06/29 23:59:60", "0000/01/01 00:00:00", "2012/06/29 1a:00:00", "", "2012/06/29"}) {
        EXPECT_FALSE(parseDateTime(std::string_view(bad)).has_value()) << bad;
    }
    // Full-width digits are not digits of the layout.
    EXPECT_FALSE(parseDateTime(QStringLiteral(u"２０１２/06/29 13:05:09")).has_value());
}

TEST(CivilTime, MillisecondArithmeticAcrossMonthsYearsAndBeforeTheEpoch) {
    const auto ms = [](const char* text) {
        return civilToMs(*parseDateTime(std::string_view(text)));
    };
    // Day lengths by hand.
    EXPECT_EQ(ms("2024/03/01 00:00:00") - ms("2024/02/28 00:00:00"), 2 * MsPerDay);
    EXPECT_EQ(ms("2023/03/01 00:00:00") - ms("2023/02/28 00:00:00"), 1 * MsPerDay);
    EXPECT_EQ(ms("2024/01/01 00:00:00") - ms("2023/01/01 00:00:00"), 365 * MsPerDay);
    EXPECT_EQ(ms("2012/06/29 17:00:00") - ms("2012/06/29 13:00:00"), 4 * MsPerHour);
    // 1970-01-01 is 11644473600 s after 1601-01-01.
    EXPECT_EQ(ms("1970/01/01 00:00:00"), 11644473600000LL);

    // A whole day: the midpoint of 00:00:00 and 23:59:59 is 11:59:59.500.
    const std::int64_t start = ms("2012/06/29 00:00:00");
    const std::int64_t end = ms("2012/06/29 23:59:59");
    EXPECT_EQ(civilFromMs((start + end) / 2), (CivilDateTime{2012, 6, 29, 11, 59, 59, 500}));

    // Round trips, including dates before 1601 (negative counts).
    for (const CivilDateTime t :
         {CivilDateTime{1600, 12, 31, 23, 59, 59, 999}, CivilDateTime{1, 1, 1, 0, 0, 0, 0},
          CivilDateTime{2100, 2, 28, 12, 0, 0, 1}, CivilDateTime{2000, 12, 31, 23, 59, 59, 999}}) {
        EXPECT_EQ(civilFromMs(civilToMs(t)), t) << formatDateTime(t);
    }
    EXPECT_EQ(civilToMs(CivilDateTime{1600, 12, 31, 23, 59, 59, 999}), -1);
    // Any count at all, the two ends of 64 bits included (Python's calendar moved by whole
    // 400-year cycles; years counted astronomically, so year 0 is 1 BC).
    EXPECT_EQ(civilFromMs(INT64_MIN), (CivilDateTime{-292275424, 5, 16, 16, 47, 4, 192}));
    EXPECT_EQ(civilFromMs(INT64_MAX), (CivilDateTime{292278625, 8, 18, 7, 12, 55, 807}));
    EXPECT_EQ(daysInMonth(2000, 2), 29);
    EXPECT_EQ(daysInMonth(1900, 2), 28);
    EXPECT_EQ(daysInMonth(2023, 13), 0);
}

}  // namespace
