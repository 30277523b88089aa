// The line chart's model: time labels, label steps, axis ranges, visible ranges by binary
// search and the two revisions that decide when the cached curves are drawn again.
#include <gtest/gtest.h>

#include <functional>
#include <limits>
#include <string>
#include <vector>

#include "platform/Exception.h"
#include "platform/LineChart.h"

namespace {

using namespace kestrova::platform;

// Expected texts worked out by hand from the format letters: h hours and m (after h) minutes
// without leading zeros, ss seconds with two digits, zzz milliseconds with three.
TEST(LineChartLabels, TimeOfDayTextsFollowTheFormatLetters) {
    struct Case {
        std::int64_t ms;
        const char* format;
        const char* expected;
    };
    const Case cases[] = {
        {0, "   hm:ss", "   00:00"},
        {65'000, "   hm:ss", "   01:05"},
        {59'999, "   hm:ss", "   00:59"},  // whole seconds: 59.999 s shows 59
        {605'000, "   hm:ss", "   010:05"},
        {3'723'000, "   hm:ss", "   12:03"},
        {3'723'004, "hh:nn:ss.zzz", "01:02:03.004"},
        {45'296'789, "h:mm:ss", "12:34:56"},
        {7'000, "\"t=\"s", "t=7"},
        {86'399'999, "hh:nn:ss", "23:59:59"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        EXPECT_EQ(FormatDayTime(c.ms, QString::fromUtf8(c.format)).toStdString(), c.expected);
    }
    // Fractions of a day back to whole milliseconds.
    EXPECT_EQ(DayFractionToMs(1.0 / 86400.0), 1000);
    EXPECT_EQ(DayFractionToMs(59'999.0 / 86'400'000.0), 59'999);
    EXPECT_EQ(DayFractionToMs(0.5), 43'200'000);
}

TEST(LineChartLabels, TimeLabelsAreSkippedInStepsThatLeaveRoomForALabel) {
    struct Case {
        double pixels;
        double windowMs;
        int labelWidth;
        std::int64_t step;
    };
    const Case cases[] = {
        {790, 3'000, 50, 1'000},    // 263 px a second
        {790, 10'000, 50, 1'000},   // 79 px a second
        {790, 30'000, 50, 2'000},   // 26 px a second: 52 px for two
        {790, 60'000, 50, 5'000},   // 13 px a second: 26 for two, 66 for five
        {300, 60'000, 50, 10'000},  // 5 px a second
        {120, 60'000, 50, 30'000},  // 2 px a second: 30 for 15 s, 60 for 30 s
        {790, 60'000, 52, 5'000},
        {790, 60'000, 66, 10'000},  // 65.8 px for five seconds is not enough
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.pixels) + " px for " + std::to_string(c.windowMs) + " ms");
        EXPECT_EQ(TimeLabelStepMs(1000, c.pixels / c.windowMs, c.labelWidth), c.step);
    }
}

TEST(LineChartLabels, NumberLabelsTakeTheSmallestRoundStepThatFits) {
    struct Case {
        double pixelsPerUnit;
        int extent;
        double step;
    };
    const Case cases[] = {
        {155.0 / 127, 14, 20},  // speed axis 125/-2 on 155 px
        {155.0 / 3, 14, 0.5},   // G axis +-1.5
        {155.0 / 16, 14, 2},    // G axis +-8
        {100, 14, 0.2},        {1, 14, 20}, {0.6, 14, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.pixelsPerUnit);
        EXPECT_DOUBLE_EQ(NumberLabelStep(c.pixelsPerUnit, c.extent), c.step);
    }
    struct Text {
        double value;
        const char* text;
    };
    const Text texts[] = {{125, "125"},   {-1.5, "-1.5"}, {0.5, "0.5"}, {-0.0001, "0"},
                          {2.25, "2.25"}, {-2, "-2"},     {1e-9, "0"},  {1234.5, "1234.5"}};
    for (const Text& t : texts) EXPECT_EQ(FormatAxisNumber(t.value).toStdString(), t.text);
}

TEST(LineChartAxis, TheRangeNeverInverts) {
    LineChart chart;
    ChartAxis& axis = chart.BottomAxis();
    axis.SetMinimum(0);
    axis.SetMaximum(1);
    // A window moved forward: the maximum first would be refused after a minimum above it.
    EXPECT_THROW(axis.SetMinimum(2), kestrova::platform::Exception);
    EXPECT_EQ(axis.Minimum(), 0);
    EXPECT_THROW(axis.SetMaximum(-1), kestrova::platform::Exception);
    EXPECT_EQ(axis.Maximum(), 1);
    axis.SetMaximum(3);
    axis.SetMinimum(2);
    EXPECT_EQ(axis.Minimum(), 2);
    EXPECT_EQ(axis.Maximum(), 3);
    // Back: the minimum to 0 first keeps both steps valid.
    axis.SetMinimum(0);
    axis.SetMaximum(1);
    EXPECT_EQ(axis.Maximum(), 1);
    EXPECT_THROW(axis.SetMaximum(std::numeric_limits<double>::quiet_NaN()),
                 kestrova::platform::Exception);
    EXPECT_EQ(axis.Maximum(), 1);
}

TEST(LineChartSeries, TheVisibleRangeHoldsThePointsInsideAndOneNeighbourEachSide) {
    LineChart chart;
    ChartSeries& series = chart.AddSeries(0xFF00FF00, 1, ChartAxisSide::Left);
    for (int x = 0; x < 10; ++x) series.Add(x, x * x);
    struct Case {
        double minimum, maximum;
        std::size_t first, last;
    };
    const Case cases[] = {
        {3, 5, 2, 7},      // 3, 4, 5 and the neighbours 2 and 6
        {3.5, 4.5, 3, 6},  // 4 and its neighbours
        {-5, -1, 0, 1},    // nothing inside: the first point, which draws nothing alone
        {0, 9, 0, 10},    {8.5, 20, 8, 10},
        {4.2, 4.8, 4, 6},  // between two points: the segment 4..5
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.minimum) + ".." + std::to_string(c.maximum));
        const auto [first, last] = series.VisibleRange(c.minimum, c.maximum);
        EXPECT_EQ(first, c.first);
        EXPECT_EQ(last, c.last);
    }
    // A step backwards: no order to search in, every point is drawn.
    series.Add(2, 0);
    const auto [first, last] = series.VisibleRange(3, 5);
    EXPECT_EQ(first, 0u);
    EXPECT_EQ(last, 11u);
    series.Clear();
    series.Add(1, 1);
    series.Add(2, 2);
    EXPECT_EQ(series.VisibleRange(1.5, 1.6), (std::pair<std::size_t, std::size_t>{0, 2}));
}

TEST(LineChartModel, OverlayChangesLeaveTheCurvesRevisionAlone) {
    LineChart chart;
    int notified = 0;
    chart.SetChangeHandler([&notified] { ++notified; });
    ChartSeries& curve = chart.AddSeries(0xFF00FF00, 1, ChartAxisSide::Left);
    ChartSeries& cursor = chart.AddSeries(0xFFFFFFFF, 2, ChartAxisSide::Left);
    cursor.SetOverlay(true);
    chart.Painted();
    notified = 0;

    const std::uint64_t curves = chart.CurvesRevision();
    const std::uint64_t overlay = chart.OverlayRevision();
    cursor.Clear();
    cursor.Add(0.5, 200);
    cursor.Add(0.5, -100);
    EXPECT_EQ(chart.CurvesRevision(), curves);
    EXPECT_GT(chart.OverlayRevision(), overlay);
    // Told once until the view has painted.
    EXPECT_EQ(notified, 1);

    struct Change {
        const char* name;
        std::function<void()> apply;
    };
    const Change changes[] = {
        {"a point", [&] { curve.Add(1, 1); }},
        {"cleared", [&] { curve.Clear(); }},
        {"switched off", [&] { curve.SetActive(false); }},
        {"an axis", [&] { chart.LeftAxis().SetMaximum(125); }},
        {"a label size", [&] { chart.BottomAxis().SetLabelFontSize(9); }},
    };
    curve.Add(0, 0);
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        chart.Painted();
        notified = 0;
        const std::uint64_t before = chart.CurvesRevision();
        change.apply();
        EXPECT_GT(chart.CurvesRevision(), before);
        EXPECT_EQ(notified, 1);
    }
    EXPECT_THROW((void)chart.Series(2), kestrova::platform::Exception);
    EXPECT_THROW((void)chart.Series(-1), kestrova::platform::Exception);
}

}  // namespace
