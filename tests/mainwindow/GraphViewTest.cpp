// The speed and G graph: what its operations do to the chart's model (no pixels), its layout
// per layout row, its buttons, and one rendering on the offscreen platform.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "frame/Utils.h"
#include "mainwindow/GraphView.h"
#include "mainwindow/SkinImage.h"
#include "platform/LineChartView.h"
#include "recording/GpsInfo.h"
#include "tests/mainwindow/MainWindowFixture.h"
#include "tests/recording/LogCapture.h"

namespace kestrova::mainwindow {

namespace {

using kestrova::tests::MainWindowFixture;

// The chart's x values are fractions of a day. Tests divide by this constant and compare the
// doubles exactly, so 1000 ms is expected as 1000 / 86400000 with no tolerance.
constexpr double MsPerDay = 86'400'000.0;

// A GPS sample with a speed text (empty: no speed) and a G sample.
struct Gps {
    // In milliseconds, as the expected x values show: a time of 1000 has to land at 1000 /
    // MsPerDay.
    std::uint32_t time;
    const char* speed;
};
struct G {
    std::uint32_t time;
    float gx, gy, gz;
};

// Builds the sample holder that SetGraphData takes. Samples go in exactly in the order given and
// are not sorted, which is what lets a test feed a step backwards in time. The caller owns the
// result and has to keep it in a variable while it passes the raw pointer. The G list may be left
// out, which gives a holder with speed samples only.
std::unique_ptr<TAsfFileInfo> Holder(const std::vector<Gps>& gps, const std::vector<G>& g = {}) {
    auto info = std::make_unique<TAsfFileInfo>();
    for (const Gps& s : gps) {
        auto sample = std::make_unique<TGpsInfo>();
        sample->Time = s.time;
        sample->Speed = s.speed;
        info->AddGpsInfo(std::move(sample));
    }
    for (const G& s : g) {
        auto sample = std::make_unique<TGSensorInfo>();
        sample->Time = s.time;
        sample->GX = s.gx;
        sample->GY = s.gy;
        sample->GZ = s.gz;
        info->AddGSensorInfo(std::move(sample));
    }
    return info;
}

// Runs each test with a fresh main window, a log capture and one graph docked in the window's
// panel. The helpers read the live chart model, so a test can press a button or set data and then
// look at the outcome without rendering anything.
class GraphViewTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        log = std::make_unique<LogCapture>();
        // The form has to exist before the graph is constructed, because the graph becomes a child
        // of the form's PanelGraph.
        create(1080, 1920);  // layout 0: the graph panel is 919 x 214
        graph = std::make_unique<TGraphControl>();
        // GraphControl only refers to the graph; the unique_ptr stays the owner. The tests that go
        // through the form (FormResize, ClearGraphView) expect to reach this same object.
        GraphControl = graph.get();
    }
    // The graph goes first. It is a child widget of the form's panel, and a Qt parent deletes its
    // remaining children, so tearing the form down earlier would delete the graph once through Qt
    // and again through the unique_ptr.
    void TearDown() override {
        graph.reset();
        log.reset();
        MainWindowFixture::TearDown();
    }

    platform::LineChart& chart() { return graph->ChartSD->Model(); }
    // Positions are the SeriesXxx indices of TGraphControl. 0 and 1 are the dummies, so the loops
    // over real curves start at SeriesSpeed and end at SeriesCursor.
    platform::ChartSeries& series(int position) { return chart().Series(position); }
    std::vector<QRgb> colours(int position) {
        std::vector<QRgb> out;
        for (const auto& p : series(position).Points()) out.push_back(p.colour);
        return out;
    }
    // The bottom axis in whole ms.
    std::pair<std::int64_t, std::int64_t> window() {
        // Converting the axis limits back to whole milliseconds lets tests compare integers such
        // as 30000 instead of day fractions.
        return {platform::DayFractionToMs(chart().BottomAxis().Minimum()),
                platform::DayFractionToMs(chart().BottomAxis().Maximum())};
    }

    std::unique_ptr<LogCapture> log;
    std::unique_ptr<TGraphControl> graph;
};

// QRgb values are 0xAARRGGBB with full alpha. Lime marks a normal speed point, Black a point that
// follows a gap.
const QRgb Lime = 0xFF00FF00;
const QRgb Black = 0xFF000000;

TEST_F(GraphViewTest, StartsDockedWithTheDesignRangesAndTheLongestWindow) {
    EXPECT_EQ(graph->parentWidget(), form->PanelGraph);
    EXPECT_EQ(graph->size(), QSize(919, 214));
    EXPECT_EQ(chart().SeriesCount(), 7);
    EXPECT_EQ(chart().LeftAxis().Maximum(), 125);
    EXPECT_EQ(chart().LeftAxis().Minimum(), -2);
    EXPECT_EQ(chart().RightAxis().Maximum(), 1.5);
    EXPECT_EQ(chart().RightAxis().Minimum(), -1.5);
    // 60 s is the window of level 3, the longest one. That is also why the button for a longer
    // window, ImageXSmall, is the only one of the six that starts disabled.
    EXPECT_EQ(window(), (std::pair<std::int64_t, std::int64_t>{0, 60'000}));
    EXPECT_EQ(graph->m_nXLevel, 3);
    EXPECT_EQ(graph->m_nPosMs, 0);
    EXPECT_EQ(graph->m_fMaxSpeed, 125.0F);
    EXPECT_FALSE(graph->ImageXSmall->isEnabled());
    for (SkinImage* button : {graph->ImageXNone, graph->ImageXBig, graph->ImageYBig,
                              graph->ImageYNone, graph->ImageYSmall}) {
        EXPECT_TRUE(button->isEnabled()) << button->Tag();
    }
    // Series by position: the two white dummies, speed, GX, GY, GZ, the cursor.
    struct Expected {
        QRgb colour;
        int pen;
        platform::ChartAxisSide axis;
    };
    const Expected expected[] = {{0xFFFFFFFF, 3, platform::ChartAxisSide::Left},
                                 {0xFFFFFFFF, 3, platform::ChartAxisSide::Right},
                                 {Lime, 1, platform::ChartAxisSide::Left},
                                 {0xFF00FFFF, 1, platform::ChartAxisSide::Right},
                                 {0xFFFFFF00, 1, platform::ChartAxisSide::Right},
                                 {0xFFFF0000, 1, platform::ChartAxisSide::Right},
                                 {0xFFFFFFFF, 2, platform::ChartAxisSide::Left}};
    for (int i = 0; i < 7; ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(series(i).Colour(), expected[i].colour);
        EXPECT_EQ(series(i).PenWidth(), expected[i].pen);
        EXPECT_EQ(series(i).Axis(), expected[i].axis);
    }
    // The legends carry the curves' colours.
    EXPECT_EQ(graph->IdxLabelGX->text(), QStringLiteral("上下"));
    EXPECT_EQ(graph->IdxLabelGY->text(), QStringLiteral("左右"));
    EXPECT_EQ(graph->IdxLabelGZ->text(), QStringLiteral("前後"));
    EXPECT_EQ(graph->IdxLabelSpeed->text(), QStringLiteral("速度"));
    EXPECT_TRUE(graph->IdxSpeedVal->text().isEmpty());
    // The normal pictures, in the design's order.
    std::vector<QString> pictures;
    // The fixture's list holds other pictures too, so only the names with the graph's prefix are
    // kept. The order counts: the last three load as 6, 5, 4, and the check after it ties number 4
    // to ImageYBig.
    for (const QString& name : loaded)
        if (name.startsWith(QStringLiteral("GF_"))) pictures.push_back(name);
    EXPECT_EQ(pictures, (std::vector<QString>{"GF_BTN_A_1", "GF_BTN_A_2", "GF_BTN_A_3",
                                              "GF_BTN_A_6", "GF_BTN_A_5", "GF_BTN_A_4"}));
    EXPECT_EQ(nameOf(graph->ImageYBig->Picture()), QStringLiteral("GF_BTN_A_4"));
}

// Resizes the panel by hand for three layout rows and compares every rectangle. Two relations hold
// in each row: PanelRight starts 91 pixels before the panel's right edge (919 - 91 = 828), and the
// chart ends 3 pixels before PanelRight (35 + 790 = 825).
TEST_F(GraphViewTest, ResizeControlsLaysTheViewOutByTheLayoutRow) {
    struct Rect {
        int left, top, width, height;
    };
    struct Case {
        int layout, panelWidth, panelHeight;
        // The three time buttons join without gaps and end at the chart's right edge. In layout 0,
        // a strip of 80 gives 0.27 * 80 = 21.6 and 0.48 * 80 = 38.4, cut to 21 and 38, so they
        // start at 745, 766 and 804 and end at 825. The G buttons stack downwards from 21 in the
        // same way: 18, 31 and 18 high.
        Rect panelRight, chart, xSmall, xNone, xBig, yBig, yNone, ySmall;
        int fontSize;
    };
    // Worked out by hand from the layout rows: 0.27, 0.48, 0.26 and 0.45 of the strips,
    // truncated.
    const Case cases[] = {
        {0,
         919,
         214,
         {828, 15, 80, 89},
         {35, 33, 790, 155},
         {745, 15, 21, 15},
         {766, 15, 38, 15},
         {804, 15, 21, 15},
         {6, 21, 15, 18},
         {6, 39, 15, 31},
         {6, 70, 15, 18},
         9},
        {1,
         766,
         178,
         {675, 12, 80, 89},
         {30, 30, 642, 133},
         {592, 12, 21, 15},
         {613, 12, 38, 15},
         {651, 12, 21, 15},
         {6, 21, 15, 17},
         {6, 38, 15, 30},
         {6, 68, 15, 17},
         8},
        {3,
         431,
         100,
         {340, 3, 80, 89},
         {10, 18, 327, 82},
         {273, 3, 17, 12},
         {290, 3, 30, 12},
         {320, 3, 17, 12},
         {6, 21, 12, 15},
         {6, 36, 12, 26},
         {6, 62, 12, 15},
         7},
    };
    const auto rectOf = [](const QWidget* w) {
        return std::vector<int>{w->x(), w->y(), w->width(), w->height()};
    };
    const auto vec = [](const Rect& r) {
        return std::vector<int>{r.left, r.top, r.width, r.height};
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.layout);
        // The row is chosen directly, without the form's own layout pass, so the panel size set
        // next is exactly the one the expected numbers were worked out for.
        LayoutIndex = c.layout;
        form->PanelGraph->resize(c.panelWidth, c.panelHeight);
        graph->ResizeControls();
        EXPECT_EQ(graph->size(), QSize(c.panelWidth, c.panelHeight));
        EXPECT_EQ(rectOf(graph->PanelRight), vec(c.panelRight));
        EXPECT_EQ(rectOf(graph->ChartSD), vec(c.chart));
        EXPECT_EQ(rectOf(graph->ImageXSmall), vec(c.xSmall));
        EXPECT_EQ(rectOf(graph->ImageXNone), vec(c.xNone));
        EXPECT_EQ(rectOf(graph->ImageXBig), vec(c.xBig));
        EXPECT_EQ(rectOf(graph->ImageYBig), vec(c.yBig));
        EXPECT_EQ(rectOf(graph->ImageYNone), vec(c.yNone));
        EXPECT_EQ(rectOf(graph->ImageYSmall), vec(c.ySmall));
        EXPECT_EQ(chart().LeftAxis().LabelFontSize(), c.fontSize);
        EXPECT_EQ(chart().RightAxis().LabelFontSize(), c.fontSize);
        EXPECT_EQ(chart().BottomAxis().LabelFontSize(), c.fontSize);
    }
    // Without a chosen layout nothing moves.
    const QRect before = graph->ChartSD->geometry();
    LayoutIndex = -1;
    form->PanelGraph->resize(500, 120);
    graph->ResizeControls();
    EXPECT_EQ(graph->ChartSD->geometry(), before);
}

TEST_F(GraphViewTest, TheMainWindowsReLayoutFitsTheGraphToItsNewPanel) {
    workArea = QRect(0, 0, 1000, 700);  // layout 2
    form->FormResize();
    // The numbers below hold only for layout 2, so the test stops here if the work area leads to
    // another row.
    ASSERT_EQ(LayoutIndex, 2);
    EXPECT_EQ(graph->size(), form->PanelGraph->size());
    EXPECT_EQ(graph->ChartSD->x(), 22);
    EXPECT_EQ(graph->ChartSD->height(), 102);
    EXPECT_EQ(graph->PanelRight->x(), form->PanelGraph->width() - 91);
}

// A point's colour depends on its distance from the previous plotted point: up to 1800 ms is lime,
// more than that or a negative step is the gap colour. Before the first point the reference is 0,
// so a first sample at 1800 ms is lime and one at 1801 ms is black.
TEST_F(GraphViewTest, SpeedPointsTakeTheGapColourAfterAStepOf1801MsOrBackwards) {
    struct Case {
        const char* name;
        std::vector<Gps> gps;
        std::vector<QRgb> colours;
    };
    // In the first case the sample at 2000 has no speed and makes no point, hence three colours
    // for four samples. The last one is measured from 1000, and 2900 - 1000 = 1900 is a gap.
    // Measured from 2000 it would be 900 and stay lime.
    const Case cases[] = {
        {"an empty speed does not move the reference",
         {{0, "10"}, {1000, "10"}, {2000, ""}, {2900, "10"}},
         {Lime, Lime, Black}},
        {"exactly 1800 ms, then 1801",
         {{0, "10"}, {1800, "10"}, {3601, "10"}},
         {Lime, Lime, Black}},
        {"a step backwards", {{0, "10"}, {1000, "10"}, {500, "10"}}, {Lime, Lime, Black}},
        {"first point at 1800 ms", {{1800, "10"}}, {Lime}},
        {"first point at 1801 ms", {{1801, "10"}}, {Black}},
        {"speed 0 is a point", {{0, "0"}, {1000, "0"}}, {Lime, Lime}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto info = Holder(c.gps);
        // The same graph is filled again for each case without clearing it, so the comparison also
        // shows that new data replaces the old points and does not add to them.
        graph->SetGraphData(info.get());
        EXPECT_EQ(colours(TGraphControl::SeriesSpeed), c.colours);
    }
}

TEST_F(GraphViewTest, SpeedIsRoundedHalfToEvenAndTheLeftAxisRisesToItsMaximumCappedAt200) {
    // The .5 values tell the rounding modes apart: 62.5 becomes 62 and 0.5 becomes 0, while 1.5
    // becomes 2. Rounding half up would give 63, 1 and 2.
    const auto info = Holder({{1000, "62.7"}, {2000, "62.5"}, {3000, "0.5"}, {4000, "1.5"}});
    graph->SetGraphData(info.get());
    std::vector<float> ys;
    std::vector<double> xs;
    for (const auto& p : series(TGraphControl::SeriesSpeed).Points()) {
        ys.push_back(static_cast<float>(p.y));
        xs.push_back(p.x);
    }
    EXPECT_EQ(ys, (std::vector<float>{63, 62, 0, 2}));
    EXPECT_EQ(xs, (std::vector<double>{1000 / MsPerDay, 2000 / MsPerDay, 3000 / MsPerDay,
                                       4000 / MsPerDay}));

    struct Case {
        const char* top;
        double axis;
        float kept;
    };
    // 125 is the floor and 200 the cap: 124.4 leaves the axis at 125, 150 raises it to 150, and
    // 230 stops at 200. The kept maximum is capped together with the axis.
    const Case cases[] = {{"125", 125, 125},
                          {"150", 150, 150},
                          {"230", 200, 200},
                          {"124.4", 125, 125},
                          {"199.6", 200, 200}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.top);
        // Puts the axis back to 125, so that each case starts from the floor and not from the
        // maximum the case before it reached.
        graph->ClearGraph();
        const auto data = Holder({{0, "20"}, {1000, c.top}, {2000, "30"}});
        graph->SetGraphData(data.get());
        EXPECT_EQ(chart().LeftAxis().Maximum(), c.axis);
        EXPECT_EQ(chart().LeftAxis().Minimum(), -2);
        EXPECT_EQ(graph->m_fMaxSpeed, c.kept);
    }
}

TEST_F(GraphViewTest, GValuesFillTheirThreeSeriesAndANullHolderChangesNothing) {
    const auto info =
        Holder({{0, "10"}, {1000, "12"}}, {{0, 0.5F, -0.25F, 1.0F}, {100, 0.75F, 0.0F, -1.25F}});
    // Gives the cursor its two points first; without them the check that SetGraphData empties the
    // cursor would prove nothing.
    graph->SetPos(500);
    graph->SetGraphData(info.get());
    // The cursor is emptied with the curves.
    EXPECT_EQ(series(TGraphControl::SeriesCursor).Count(), 0u);
    struct Case {
        int position;
        std::vector<double> ys;
        QRgb colour;
    };
    const Case cases[] = {{TGraphControl::SeriesGX, {0.5, 0.75}, 0xFF00FFFF},
                          {TGraphControl::SeriesGY, {-0.25, 0.0}, 0xFFFFFF00},
                          {TGraphControl::SeriesGZ, {1.0, -1.25}, 0xFFFF0000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.position);
        std::vector<double> ys;
        for (const auto& p : series(c.position).Points()) {
            ys.push_back(p.y);
            EXPECT_EQ(p.colour, c.colour);
        }
        EXPECT_EQ(ys, c.ys);
        EXPECT_EQ(series(c.position).Points()[1].x, 100 / MsPerDay);
    }
    // A null holder is different from an empty one: here both curves keep their two points, while
    // the empty holder below removes them.
    graph->SetGraphData(nullptr);
    EXPECT_EQ(series(TGraphControl::SeriesSpeed).Count(), 2u);
    EXPECT_EQ(series(TGraphControl::SeriesGZ).Count(), 2u);
    // Empty lists only empty the curves.
    const auto empty = Holder({});
    graph->SetGraphData(empty.get());
    for (int position = TGraphControl::SeriesSpeed; position <= TGraphControl::SeriesCursor;
         ++position) {
        EXPECT_EQ(series(position).Count(), 0u) << position;
    }
    EXPECT_EQ(chart().LeftAxis().Maximum(), 125);
}

TEST_F(GraphViewTest, ASampleTimeOfADayOrMoreIsLoggedAndThePointsBeforeItStay) {
    // 86400000 ms is a full day, which has no valid day fraction. The conversion failure ends the
    // fill, so the valid sample at 3000 is not added either and only the first two points remain.
    const auto info = Holder({{0, "10"}, {1000, "12"}, {86'400'000, "14"}, {3000, "16"}});
    graph->SetGraphData(info.get());
    EXPECT_EQ(series(TGraphControl::SeriesSpeed).Count(), 2u);
    EXPECT_TRUE(log->contains("TGraphControl::SetGraphData ERROR:"));
}

// Separates what belongs to the data from what the user has chosen. Curves, cursor, speed text and
// the left axis go back to their start values; window, level, position and G range have to
// survive.
TEST_F(GraphViewTest, ClearGraphEmptiesTheCurvesButKeepsWindowLevelAndGRange) {
    graph->BitBtnXBigClick();  // level 2
    graph->BitBtnYBigClick();  // G +-1
    graph->SetPos(45'000);     // window 30..60 s
    const auto info = Holder({{0, "180"}, {1000, "170"}}, {{0, 1, 1, 1}});
    graph->SetGraphData(info.get());
    // SetGraphData has just emptied the cursor, so it is set again to give ClearGraph something to
    // remove. 45100 still lies in 30..60 s and leaves the window where it is.
    graph->SetPos(45'100);
    graph->SetSpeed("170");
    ASSERT_EQ(chart().LeftAxis().Maximum(), 180);

    graph->ClearGraph();
    for (int position = TGraphControl::SeriesSpeed; position <= TGraphControl::SeriesCursor;
         ++position) {
        EXPECT_EQ(series(position).Count(), 0u) << position;
    }
    EXPECT_TRUE(graph->IdxSpeedVal->text().isEmpty());
    EXPECT_EQ(chart().LeftAxis().Maximum(), 125);
    EXPECT_EQ(chart().LeftAxis().Minimum(), -2);
    EXPECT_EQ(graph->m_fMaxSpeed, 125.0F);
    EXPECT_EQ(graph->m_nXLevel, 2);
    EXPECT_EQ(graph->m_nPosMs, 45'100);
    EXPECT_EQ(window(), (std::pair<std::int64_t, std::int64_t>{30'000, 60'000}));
    EXPECT_EQ(chart().RightAxis().Maximum(), 1.0);
    // The main window's operation reaches it.
    graph->SetGraphData(info.get());
    form->ClearGraphView();
    EXPECT_EQ(series(TGraphControl::SeriesSpeed).Count(), 0u);
}

TEST_F(GraphViewTest, SetPosMovesTheWindowOnlyWhenTheCursorLeavesIt) {
    struct Step {
        int level;  // pressed down to from 3
        std::int32_t ms;
        std::int64_t min, max;
    };
    // The steps run in order, each from the window the one before it left. 60000 is the edge of
    // 0..60000 and still counts as inside. At 60100 the window becomes the minute that holds the
    // time: 60100 / 60000 = 1, so 60000..120000.
    const Step level3[] = {
        {3, 59'999, 0, 60'000},       {3, 60'000, 0, 60'000},  // on the edge
        {3, 60'050, 0, 60'000},  // the first 100 ms after the minute keep its window
        {3, 60'100, 60'000, 120'000}, {3, 59'000, 0, 60'000},  // back
    };
    for (const Step& s : level3) {
        SCOPED_TRACE(s.ms);
        graph->SetPos(s.ms);
        EXPECT_EQ(window(), (std::pair<std::int64_t, std::int64_t>{s.min, s.max}));
        const auto& cursor = series(TGraphControl::SeriesCursor).Points();
        ASSERT_EQ(cursor.size(), 2u);
        EXPECT_EQ(cursor[0].x, s.ms / MsPerDay);
        EXPECT_EQ(cursor[1].x, s.ms / MsPerDay);
        // The two points share one x, which makes a vertical line. The left axis runs from -2 to
        // at most 200, so 200 and -100 reach over the whole plot whatever the speed maximum is.
        EXPECT_EQ(cursor[0].y, 200);
        EXPECT_EQ(cursor[1].y, -100);
        EXPECT_EQ(cursor[0].colour, 0xFFFFFFFFu);
        EXPECT_EQ(graph->m_nPosMs, s.ms);
    }
    // Level 0 (3 s) from the window 0..3 s.
    graph->SetPos(0);
    // Three presses go from 60 s through 30 s and 10 s to 3 s. Position 0 was set before them so
    // that the window ends up as 0..3 s.
    for (int i = 0; i < 3; ++i) graph->BitBtnXBigClick();
    ASSERT_EQ(graph->m_nXLevel, 0);
    ASSERT_EQ(window(), (std::pair<std::int64_t, std::int64_t>{0, 3'000}));
    // 4500 / 3000 = 1 in whole windows, so the new one is 3000..6000. The next position, 6000, is
    // its right edge and does not move it.
    graph->SetPos(4'500);
    EXPECT_EQ(window(), (std::pair<std::int64_t, std::int64_t>{3'000, 6'000}));
    graph->SetPos(6'000);
    EXPECT_EQ(window(), (std::pair<std::int64_t, std::int64_t>{3'000, 6'000}));
    // Checked before the invalid times, so that the error found at the end can only come from
    // them.
    EXPECT_FALSE(log->contains("TGraphControl::SetPos ERROR:"));

    // A day or more, and a negative time (a huge unsigned one), cannot be converted.
    for (const std::int32_t ms : {86'400'000, -1}) {
        SCOPED_TRACE(ms);
        graph->SetPos(ms);
        EXPECT_EQ(graph->m_nPosMs, ms);
        EXPECT_EQ(series(TGraphControl::SeriesCursor).Count(), 0u);
        EXPECT_EQ(window(), (std::pair<std::int64_t, std::int64_t>{3'000, 6'000}));
    }
    EXPECT_TRUE(log->contains("TGraphControl::SetPos ERROR:"));
}

TEST_F(GraphViewTest, TimeWindowButtonsStepTheLevelAndEnableTheirPair) {
    graph->SetPos(30'000);
    struct Step {
        const char* name;
        // A pointer to member lets the table name the button handler. The rows depend on each
        // other: each starts from the level and window that the row above left.
        void (TGraphControl::*press)();
        int level;
        std::int64_t min, max;
        bool longerEnabled, shorterEnabled;
    };
    // A step picks the window that holds position - 1. With 29999 that is 29999 / 10000 = 2, so
    // 20..30 s at level 1, and 29999 / 3000 = 9, so 27..30 s at level 0. The cursor at 30 s
    // therefore stays on the right edge through all levels.
    const Step steps[] = {
        // 30000 - 1 lies in the window that ends at 30 s.
        {"shorter", &TGraphControl::BitBtnXBigClick, 2, 0, 30'000, true, true},
        {"longer", &TGraphControl::BitBtnXSmallClick, 3, 0, 60'000, false, true},
        {"shorter", &TGraphControl::BitBtnXBigClick, 2, 0, 30'000, true, true},
        {"shorter", &TGraphControl::BitBtnXBigClick, 1, 20'000, 30'000, true, true},
        {"shorter", &TGraphControl::BitBtnXBigClick, 0, 27'000, 30'000, true, false},
        // Disabled at the limit: a call changes nothing.
        {"shorter at 0", &TGraphControl::BitBtnXBigClick, 0, 27'000, 30'000, true, false},
        {"longer", &TGraphControl::BitBtnXSmallClick, 1, 20'000, 30'000, true, true},
        {"reset", &TGraphControl::ImageXNoneClick, 3, 0, 60'000, false, true},
        {"longer at 3", &TGraphControl::BitBtnXSmallClick, 3, 0, 60'000, false, true},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE(s.name);
        ((*graph).*s.press)();
        EXPECT_EQ(graph->m_nXLevel, s.level);
        EXPECT_EQ(window(), (std::pair<std::int64_t, std::int64_t>{s.min, s.max}));
        EXPECT_EQ(graph->ImageXSmall->isEnabled(), s.longerEnabled);
        EXPECT_EQ(graph->ImageXBig->isEnabled(), s.shorterEnabled);
    }
    // The reset takes the minute of the position, without the minus one.
    graph->m_nPosMs = 60'000;
    graph->BitBtnXBigClick();
    graph->ImageXNoneClick();
    EXPECT_EQ(window(), (std::pair<std::int64_t, std::int64_t>{60'000, 120'000}));
    // From position 0 the window starts at 0.
    graph->m_nPosMs = 0;
    graph->BitBtnXBigClick();
    EXPECT_EQ(window(), (std::pair<std::int64_t, std::int64_t>{0, 30'000}));
}

// Half steps are exact in binary, so the ranges can be compared without a tolerance. Big
// magnifies, which means a smaller range; Small widens it. The minimum always has to be the
// negated maximum.
TEST_F(GraphViewTest, GButtonsStepByHalfAGBetweenHalfAndEight) {
    const auto range = [this] { return chart().RightAxis().Maximum(); };
    graph->BitBtnYBigClick();
    EXPECT_EQ(range(), 1.0);
    EXPECT_TRUE(graph->ImageYBig->isEnabled());
    graph->BitBtnYBigClick();
    EXPECT_EQ(range(), 0.5);
    EXPECT_EQ(chart().RightAxis().Minimum(), -0.5);
    EXPECT_FALSE(graph->ImageYBig->isEnabled());
    EXPECT_TRUE(graph->ImageYSmall->isEnabled());
    graph->BitBtnYBigClick();  // at 0.5: nothing
    EXPECT_EQ(range(), 0.5);
    EXPECT_FALSE(graph->ImageYBig->isEnabled());

    graph->ImageYNoneClick();
    EXPECT_EQ(range(), 1.5);
    EXPECT_EQ(chart().RightAxis().Minimum(), -1.5);
    EXPECT_TRUE(graph->ImageYBig->isEnabled());
    int presses = 0;
    // The bound of 20 ends the loop even if the button never becomes disabled. From 1.5 to 8.0 in
    // steps of 0.5 takes 6.5 / 0.5 = 13 presses.
    while (graph->ImageYSmall->isEnabled() && presses < 20) {
        graph->BitBtnYSmallClick();
        ++presses;
    }
    EXPECT_EQ(presses, 13);
    EXPECT_EQ(range(), 8.0);
    EXPECT_EQ(chart().RightAxis().Minimum(), -8.0);
    graph->BitBtnYSmallClick();
    EXPECT_EQ(range(), 8.0);
    // Stepping away from a limit has to enable the button again. The next press returns to 8.0, so
    // that the reset after it finds ImageYSmall disabled and has something to enable.
    graph->BitBtnYBigClick();
    EXPECT_EQ(range(), 7.5);
    EXPECT_TRUE(graph->ImageYSmall->isEnabled());
    graph->BitBtnYSmallClick();
    EXPECT_EQ(range(), 8.0);
    EXPECT_FALSE(graph->ImageYSmall->isEnabled());
    graph->ImageYNoneClick();
    EXPECT_TRUE(graph->ImageYBig->isEnabled());
    EXPECT_TRUE(graph->ImageYSmall->isEnabled());
    EXPECT_EQ(range(), 1.5);
}

TEST_F(GraphViewTest, SpeedReadOutCheckBoxesAndButtonPictures) {
    graph->SetSpeed("63");
    EXPECT_EQ(graph->IdxSpeedVal->text(), QStringLiteral("63"));
    // Setting the same text again must leave the display as it was.
    graph->SetSpeed("63");
    EXPECT_EQ(graph->IdxSpeedVal->text(), QStringLiteral("63"));
    graph->SetSpeed("");
    EXPECT_TRUE(graph->IdxSpeedVal->text().isEmpty());

    const auto info = Holder({{0, "10"}, {1000, "12"}}, {{0, 1, 1, 1}, {100, 1, 1, 1}});
    graph->SetGraphData(info.get());
    struct Box {
        QCheckBox* TGraphControl::*box;
        int position;
    };
    const Box boxes[] = {{&TGraphControl::ChkBoxSpeed, TGraphControl::SeriesSpeed},
                         {&TGraphControl::ChkBoxGX, TGraphControl::SeriesGX},
                         {&TGraphControl::ChkBoxGY, TGraphControl::SeriesGY},
                         {&TGraphControl::ChkBoxGZ, TGraphControl::SeriesGZ}};
    for (const Box& b : boxes) {
        SCOPED_TRACE(b.position);
        QCheckBox* box = (*graph).*b.box;
        box->click();
        EXPECT_FALSE(series(b.position).Active());
        // Switching a curve off only hides it. Its two points stay in the series, so the second
        // click can show it again without new data.
        EXPECT_EQ(series(b.position).Count(), 2u);
        for (const Box& other : boxes) {
            if (other.position != b.position) {
                EXPECT_TRUE(series(other.position).Active()) << other.position;
            }
        }
        box->click();
        EXPECT_TRUE(series(b.position).Active());
    }

    // Pressed picture only when enabled; the normal one on every release.
    graph->ImageBtnMouseDown(*graph->ImageXSmall);  // disabled at level 3
    EXPECT_EQ(nameOf(graph->ImageXSmall->Picture()), QStringLiteral("GF_BTN_A_1"));
    graph->ImageBtnMouseDown(*graph->ImageXNone);
    EXPECT_EQ(nameOf(graph->ImageXNone->Picture()), QStringLiteral("GF_BTN_B_2"));
    graph->ImageBtnMouseUp(*graph->ImageXNone);
    EXPECT_EQ(nameOf(graph->ImageXNone->Picture()), QStringLiteral("GF_BTN_A_2"));
    graph->ImageBtnMouseUp(*graph->ImageXSmall);
    EXPECT_EQ(nameOf(graph->ImageXSmall->Picture()), QStringLiteral("GF_BTN_A_1"));
}

// Rendering: the speed line is drawn in lime, a gap is not, and the cursor is a white column at
// its time; a cursor move does not draw the curves again.
TEST_F(GraphViewTest, RenderShowsTheSpeedLineItsGapAndTheCursor) {
    form->show();
    std::vector<Gps> gps;
    // Two runs of one point per second with nothing between 20 s and 30 s. The step of 10000 ms is
    // over the 1800 ms limit, so the point at 30 s takes the gap colour.
    for (std::uint32_t t = 0; t <= 20'000; t += 1000) gps.push_back({t, "60"});
    for (std::uint32_t t = 30'000; t <= 60'000; t += 1000) gps.push_back({t, "60"});
    const auto info = Holder(gps);
    graph->SetGraphData(info.get());
    // Has to follow SetGraphData, which empties the cursor. 45 s lies inside the start window
    // 0..60 s, so the scale used below stays valid.
    graph->SetPos(45'000);
    // Only the speed curve: the G curves and the grid stay out of the columns looked at.
    const QImage shot = graph->ChartSD->grab().toImage().convertToFormat(QImage::Format_RGB32);
    const QRect plot = graph->ChartSD->PlotRect();
    ASSERT_GT(plot.width(), 100);
    const auto column = [&](double seconds) {
        // Maps a time to a pixel column: 0 s is the first column of the plot and 60 s the last,
        // hence the width minus one.
        return plot.left() + static_cast<int>(std::lround(seconds / 60.0 * (plot.width() - 1)));
    };
    // The speed line's row: 60 km/h on -2..125.
    const int row =
        plot.bottom() - static_cast<int>(std::lround((60.0 + 2.0) / 127.0 * (plot.height() - 1)));
    // Returns the topmost lime row of a column, or -1 if it has none.
    const auto limeIn = [&](int x) {
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            if (shot.pixel(x, y) == 0xFF00FF00u) return y;
        return -1;
    };
    for (const double s : {5.0, 10.0, 15.0, 35.0, 50.0}) {
        SCOPED_TRACE(s);
        const int y = limeIn(column(s));
        EXPECT_NE(y, -1);
        // One row of tolerance covers a different rounding in the drawing code.
        EXPECT_LE(std::abs(y - row), 1);
    }
    // These times keep 1.5 s away from both ends of the gap, so the width of the line's ends
    // cannot reach the columns looked at.
    for (const double s : {21.5, 25.0, 28.5}) {
        SCOPED_TRACE(s);
        EXPECT_EQ(limeIn(column(s)), -1);
    }
    // The cursor: white from the top of the plot to its bottom at 45 s.
    const int cursor = column(45.0);
    int white = 0;
    // Looks at five columns around the expected one. A column counts as cursor if at most two of
    // its rows are not white. With a pen of 2, one to three such columns are accepted.
    for (int x = cursor - 2; x <= cursor + 2; ++x) {
        int whiteRows = 0;
        for (int y = plot.top(); y <= plot.bottom(); ++y)
            if (shot.pixel(x, y) == 0xFFFFFFFFu) ++whiteRows;
        if (whiteRows >= plot.height() - 2) ++white;
    }
    EXPECT_GE(white, 1);
    EXPECT_LE(white, 3);

    // The cursor moves over the cached curves.
    const std::uint64_t builds = graph->ChartSD->CacheBuilds();
    graph->SetPos(46'000);
    const QImage moved = graph->ChartSD->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_EQ(graph->ChartSD->CacheBuilds(), builds);
    EXPECT_EQ(moved.pixel(column(46.0), plot.center().y()), 0xFFFFFFFFu);
    EXPECT_NE(moved.pixel(column(45.0) - 2, plot.center().y()), 0xFFFFFFFFu);
    // Switching a curve off draws them again.
    graph->ChkBoxSpeed->click();
    const QImage off = graph->ChartSD->grab().toImage().convertToFormat(QImage::Format_RGB32);
    EXPECT_GT(graph->ChartSD->CacheBuilds(), builds);
    bool anyLime = false;
    for (int y = plot.top(); y <= plot.bottom(); ++y)
        anyLime = anyLime || off.pixel(column(10.0), y) == 0xFF00FF00u;
    EXPECT_FALSE(anyLime);
}

}  // namespace

}  // namespace kestrova::mainwindow
