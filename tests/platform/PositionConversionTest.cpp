// The 32-bit conversion of the position bar's quotients and the decision whether an activation
// came from a click.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "platform/ClickActivation.h"
#include "platform/Int32Conversion.h"

namespace kestrova::test {
namespace {

// The smallest value has two meanings: it is the true result for -2147483648.0 and also the answer
// for whatever has no 32-bit result, so a caller cannot tell the two apart.
TEST(Int32ConversionTest, TruncatesTowardZeroAndGivesTheSmallestValueOutsideTheRange) {
    constexpr std::int32_t lowest = std::numeric_limits<std::int32_t>::min();
    struct Case {
        double value;
        std::int32_t expected;
    };
    // Truncation comes before the range check: 2147483647.9 drops to 2147483647 and still fits,
    // while 2147483648.0 is one too many. 299999999.99999994 is the last double below 300000000
    // and must not be rounded up to it. The bar's 1.0 / 1e-13 is about 1e13, far outside the
    // range.
    const Case cases[] = {
        {0.0, 0},
        {299999999.99999994, 299999999},
        {-0.9, 0},
        {-1.5, -1},
        {2147483647.0, 2147483647},
        {2147483647.9, 2147483647},
        {2147483648.0, lowest},
        {-2147483648.0, lowest},
        {-2147483648.9, lowest},
        {-2147483649.0, lowest},
        {1e300, lowest},
        {-1e300, lowest},
        {std::numeric_limits<double>::infinity(), lowest},
        {std::nan(""), lowest},
        // The bar's placeholder scale: a knob one pixel off its minimum.
        {1.0 / 1e-13, lowest},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value);
        EXPECT_EQ(platform::TruncToInt32(c.value), c.expected);
    }
}

TEST(ClickActivationTest, AButtonHeldOrARecentPressIsAClick) {
    using std::chrono::milliseconds;
    struct Case {
        bool buttonDown;
        std::optional<milliseconds> since;
        bool click;
    };
    // The 250 ms limit is inclusive. A held button decides alone, however old the press; a
    // negative age is no click.
    const Case cases[] = {
        {true, std::nullopt, true},        {false, std::nullopt, false},
        {false, milliseconds(0), true},    {false, milliseconds(250), true},
        {false, milliseconds(251), false}, {false, milliseconds(5000), false},
        {true, milliseconds(5000), true},  {false, milliseconds(-1), false},
    };
    for (const Case& c : cases) {
        // -999 stands for "no press known" in the trace, distinct from the real case of -1.
        SCOPED_TRACE(c.since ? c.since->count() : -999);
        EXPECT_EQ(platform::IsClickActivation(c.buttonDown, c.since), c.click);
    }
}

}  // namespace
}  // namespace kestrova::test
