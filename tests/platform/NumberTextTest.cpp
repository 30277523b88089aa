/*
 * Pins down the conversions between numbers and text with tables of inputs and exact results.
 * Reading returns an optional, empty when the text as a whole is no number, so callers can tell a
 * refused text from a real zero. Writing a double keeps at most 15 significant digits, which is
 * why one test sends texts back through the reader and allows a small relative error. Integers are
 * read into 32 bits but written from a wider type.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>
#include <string>
#include <vector>

#include "platform/NumberText.h"

namespace {

using kestrova::platform::floatToText;
using kestrova::platform::intToText;
using kestrova::platform::textToFloat;
using kestrova::platform::textToInt;

TEST(NumberText, TextToFloatAcceptsTheClassLibraryForms) {
    struct Case {
        std::string text;
        double expected;
    };
    // Blanks and tabs are allowed on both sides, and digits may be missing on one side of the
    // point, though not on both.
    const std::vector<Case> cases = {
        {"12.5", 12.5},
        {"-0.35", -0.35},
        {"+7", 7.0},
        {"  3.25  ", 3.25},
        {"\t42\t", 42.0},
        {".5", 0.5},
        {"5.", 5.0},
        {"1e3", 1000.0},
        {"1E+3", 1000.0},
        {"2.5e-3", 0.0025},
        {"-1.5E2", -150.0},
        {"0", 0.0},
        {"007.50", 7.5},
        {"1e-400", 0.0},  // below the smallest double: a zero
        {"1.7976931348623157e308", 1.7976931348623157e308},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<double> value = textToFloat(c.text);
        ASSERT_TRUE(value.has_value());
        // Compared without tolerance: the reader must arrive at the very double the compiler makes
        // of the same literal.
        EXPECT_EQ(*value, c.expected);
    }
}

TEST(NumberText, TextToFloatRefusesEverythingElse) {
    // C's strtod would take several of these, such as inf, nan and 0x10, so its success alone is
    // no sufficient test. Overflow is refused while underflow is not: 1e400 fails here, yet 1e-400
    // reads as zero. The comma is refused as a decimal sign, and so are digits outside ASCII.
    const std::vector<std::string> refused = {
        "",    "   ",   "abc",   "1.2.3",  "1,5",   "inf",  "-inf", "nan",   "INF",
        "NaN", "0x1p3", "0x10",  "1e",     "1e+",   "e5",   ".",    "-",     "+-1",
        "1 2", "12a",   "1e400", "-1e400", "2e308", "1.5f", "١٢",   "1e5.5",
    };
    for (const std::string& text : refused) {
        SCOPED_TRACE(text);
        EXPECT_FALSE(textToFloat(text).has_value());
    }
}

// Expected texts from Python's '%.15G' % x with the exponent rewritten without "+" and
// without leading zeros.
TEST(NumberText, FloatToTextGeneralForm) {
    struct Case {
        double value;
        std::string expected;
    };
    // The form depends on the exponent after rounding to 15 digits: from -4 to 14 the number is
    // written plainly, otherwise with E. So 999999999999999.4 rounds to fifteen nines and stays
    // plain, while 999999999999999.5 rounds up to 1E15. Trailing zeros are dropped, and negative
    // zero loses its sign, unlike with '%.15G'.
    const std::vector<Case> cases = {
        {0.0, "0"},
        {-0.0, "0"},
        {0.0001, "0.0001"},
        {1e-5, "1E-5"},
        {1.5e-5, "1.5E-5"},
        {9.999999999999999e-05, "0.0001"},  // rounding to 15 digits moves the exponent
        {0.00012345678901234567, "0.000123456789012346"},
        {11.516666666666666, "11.5166666666667"},
        {48.1173, "48.1173"},
        {0.1, "0.1"},
        {1.0 / 3.0, "0.333333333333333"},
        {2.0 / 3.0, "0.666666666666667"},
        {-2.5, "-2.5"},
        {-0.5, "-0.5"},
        {100.0, "100"},
        {123.0, "123"},
        {12345678.9, "12345678.9"},
        {1e14, "100000000000000"},
        {999999999999999.0, "999999999999999"},
        {999999999999999.4, "999999999999999"},
        {999999999999999.5, "1E15"},
        {123456789012345.6, "123456789012346"},
        {1e15, "1E15"},
        {1.5e20, "1.5E20"},
        {1e300, "1E300"},
        {-1.7976931348623157e308, "-1.79769313486232E308"},
        {2.2250738585072014e-308, "2.2250738585072E-308"},
        {5e-324, "4.94065645841247E-324"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.expected);
        EXPECT_EQ(floatToText(c.value), c.expected);
    }
}

TEST(NumberText, FloatToTextNonFinite) {
    // These texts are for output only: textToFloat refuses INF and -INF.
    EXPECT_EQ(floatToText(std::numeric_limits<double>::quiet_NaN()), "NAN");
    EXPECT_EQ(floatToText(std::numeric_limits<double>::infinity()), "INF");
    EXPECT_EQ(floatToText(-std::numeric_limits<double>::infinity()), "-INF");
}

// What the general form writes must read back to the same 15-digit value.
TEST(NumberText, FloatTextReadsBack) {
    for (const double value : {11.516666666666666, 1e-5, 1.5e20, -48.1173, 0.0001, 6.02e23}) {
        const std::string text = floatToText(value);
        SCOPED_TRACE(text);
        const std::optional<double> back = textToFloat(text);
        ASSERT_TRUE(back.has_value());
        // Rounding to 15 digits shifts a value by at most 5e-15 of its size, so 1e-14 leaves room.
        // For example, 11.516666666666666 comes back as 11.5166666666667, about 3.4e-14 away where
        // 1.15e-13 is allowed.
        EXPECT_NEAR(*back, value, std::abs(value) * 1e-14);
    }
}

TEST(NumberText, TextToInt) {
    struct Case {
        std::string text;
        std::optional<std::int32_t> expected;
    };
    // Blanks may lead but not trail, which is stricter than textToFloat. Decimal text must fit the
    // signed range, whereas hexadecimal gives the bit pattern: $FFFFFFFF is -1. The value counts,
    // not the number of digits, so $000000010 is 16 although it has nine, while $100000000 needs a
    // 33rd bit and is refused. A minus applies to the finished hexadecimal value.
    const std::vector<Case> cases = {
        {"0", 0},
        {"42", 42},
        {"  42", 42},
        {"+42", 42},
        {"-42", -42},
        {"2147483647", 2147483647},
        {"-2147483648", std::numeric_limits<std::int32_t>::min()},
        {"2147483648", std::nullopt},
        {"-2147483649", std::nullopt},
        {"99999999999999999999", std::nullopt},
        {"$FF", 255},
        {"0x1f", 31},
        {"0X1F", 31},
        {"-$10", -16},
        {"$7FFFFFFF", 2147483647},
        {"$FFFFFFFF", -1},  // hexadecimal spans all 32 bits
        {"$000000010", 16},
        {"$100000000", std::nullopt},
        {"$", std::nullopt},
        {"0x", std::nullopt},
        {"$G", std::nullopt},
        {"", std::nullopt},
        {" ", std::nullopt},
        {"-", std::nullopt},
        {"abc", std::nullopt},
        {"12abc", std::nullopt},
        {"1.0", std::nullopt},
        {"42 ", std::nullopt},
        {"+-1", std::nullopt},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        // Comparing the optionals covers both outcomes: an empty result equals only an expected
        // nullopt.
        EXPECT_EQ(textToInt(c.text), c.expected);
    }
}

TEST(NumberText, IntToText) {
    EXPECT_EQ(intToText(0), "0");
    EXPECT_EQ(intToText(-17), "-17");
    EXPECT_EQ(intToText(1234567), "1234567");  // no digit grouping
    // The smallest value has no positive counterpart in long long, so code that negates first and
    // then writes digits would overflow here.
    EXPECT_EQ(intToText(std::numeric_limits<long long>::min()), "-9223372036854775808");
}

}  // namespace
