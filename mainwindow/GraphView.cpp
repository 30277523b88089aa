/*
 * Draws the speed and G curves of a recording with a moving time cursor, and lets the user zoom
 * both axes with picture buttons. The constructor builds the widgets, sets zoom level and colours
 * and then runs FormCreate, which loads the pictures, lays everything out and adds the curves; the
 * order matters, because later steps use what earlier ones set. From then on ClearGraph and
 * SetGraphData change the curves, while SetPos and SetSpeed follow playback. SetPos and the time
 * zoom handlers share m_nXLevel and m_nPosMs and leave the axis limits to SetTimeWindow.
 */
#include "mainwindow/GraphView.h"

#include <QCheckBox>
#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QVBoxLayout>
#include <cstddef>

#include "frame/Guarded.h"
#include "frame/Utils.h"
#include "mainwindow/GraphLayout.h"
#include "mainwindow/Main.h"
#include "mainwindow/Skin.h"
#include "mainwindow/SkinImage.h"
#include "platform/Codepage.h"
#include "platform/LineChartView.h"
#include "recording/GpsInfo.h"

using kestrova::mainwindow::SkinImage;

// The constructor does not assign this pointer, so it stays null until the creator of the form
// sets it.
TGraphControl* GraphControl = nullptr;

namespace {

// Design sizes of the form and of the right panel.
constexpr int DesignWidth = 736;
constexpr int DesignHeight = 190;
constexpr int PanelRightWidth = 80;
constexpr int PanelRightHeight = 89;
// A speed step of this many ms or more since the last speed point is a gap.
constexpr std::uint32_t GapMs = 1801;
constexpr float SpeedAxisDefault = 125.0F;
constexpr float SpeedAxisCap = 200.0F;
constexpr double GRangeDefault = 1.5;
constexpr double GRangeLeast = 0.5;
constexpr double GRangeMost = 8.0;
constexpr double GRangeStep = 0.5;
// One second as a fraction of a day, the label step for the date-time axis.
constexpr double DayPerSecond = 1.0 / 86400.0;

// The tag links a button to its picture: pressed with tag 4 gives "GF_BTN_B_4", released
// "GF_BTN_A_4".
QString PictureName(bool pressed, int tag) {
    return (pressed ? QStringLiteral("GF_BTN_B_") : QStringLiteral("GF_BTN_A_")) +
           QString::number(tag);
}

// Goes through the palette because the constructor reads the G curve colours back from the legend
// labels' WindowText. The Window colour is painted only on widgets that fill their background.
void SetColours(QWidget& widget, QRgb text, QRgb back) {
    QPalette palette = widget.palette();
    palette.setColor(QPalette::WindowText, QColor::fromRgb(text));
    palette.setColor(QPalette::Window, QColor::fromRgb(back));
    widget.setPalette(palette);
}

QFont PixelFont(const QString& family, int pixels, bool bold) {
    QFont font(family);
    // Sized in pixels, not points, so that the text fits the fixed pixel positions whatever the
    // screen's resolution.
    font.setPixelSize(pixels);
    font.setBold(bold);
    return font;
}

QLabel* Label(QWidget* parent, int left, int top, QRgb colour) {
    auto* label = new QLabel(parent);
    label->move(left, top);
    SetColours(*label, colour, TGraphControl::clBlack);
    return label;
}

QCheckBox* CheckBox(QWidget* parent, int left, int top) {
    auto* box = new QCheckBox(parent);
    // Checked before BuildControls connects toggled, so no handler runs while the chart still
    // lacks the series it would address.
    box->setChecked(true);
    box->setFocusPolicy(Qt::NoFocus);
    box->setGeometry(left, top, 17, 17);
    return box;
}

// Cuts toward zero, so button parts can fall short of the whole but do not add up past it: width
// 80 gives 21 + 38 + 21 = 80, height 70 gives 18 + 31 + 18 = 67.
int Truncated(double factor, int value) { return static_cast<int>(factor * value); }

}  // namespace

TGraphControl::TGraphControl(QWidget* owner) : QWidget(owner, Qt::FramelessWindowHint) {
    // Has to come first: the lines below read the labels' palettes and set texts on them.
    BuildControls();
    // 1. Into the main window's graph panel, filling it.
    if (MainForm != nullptr && MainForm->PanelGraph != nullptr) {
        setParent(MainForm->PanelGraph, Qt::Widget);
        setGeometry(MainForm->PanelGraph->rect());
        // Qt hides a widget when its parent changes, so it must be shown again.
        show();
    }
    // 2. Level and colours; the G colours are the legend labels' own.
    m_nXLevel = 3;
    m_clSpeed = clLime;
    m_clGX = IdxLabelGX->palette().color(QPalette::WindowText).rgba();
    m_clGY = IdxLabelGY->palette().color(QPalette::WindowText).rgba();
    m_clGZ = IdxLabelGZ->palette().color(QPalette::WindowText).rgba();
    // Same black as the chart background, so the line across a gap in the speed data cannot be
    // seen.
    m_clGap = clBlack;
    // 3. Captions.
    IdxSpeedVal->setText(QString());
    IdxLabelSpeed->setText(QStringLiteral("速度"));
    IdxLabelGX->setText(QStringLiteral("上下"));
    IdxLabelGY->setText(QStringLiteral("左右"));
    IdxLabelGZ->setText(QStringLiteral("前後"));
    for (QLabel* label : {IdxLabelSpeed, IdxLabelGX, IdxLabelGY, IdxLabelGZ}) label->adjustSize();
    // 4. The longest window is shown: it cannot grow.
    ImageXSmall->setEnabled(false);
    // Last, because InitGraph hands the colours chosen above to the curves.
    FormCreate();
}

TGraphControl::~TGraphControl() = default;

void TGraphControl::BuildControls() {
    resize(DesignWidth, DesignHeight);
    setFont(PixelFont(QStringLiteral("Tahoma"), 11, false));
    SetColours(*this, clWhite, clBlack);
    setAutoFillBackground(true);
    auto* formLayout = new QVBoxLayout(this);
    formLayout->setContentsMargins(0, 0, 0, 0);

    PanelForm = new QFrame(this);
    PanelForm->setFrameShape(QFrame::NoFrame);
    SetColours(*PanelForm, clWhite, clBlack);
    PanelForm->setAutoFillBackground(true);
    formLayout->addWidget(PanelForm);
    ImageFormBack = new SkinImage(PanelForm, 0);
    auto* backLayout = new QVBoxLayout(PanelForm);
    backLayout->setContentsMargins(0, 0, 0, 0);
    backLayout->addWidget(ImageFormBack);

    // Stays hidden: it only serves as the frame from which ResizeControls derives the places of
    // the three time zoom buttons. ImageYZoom does the same for the G zoom buttons.
    ImageXZoom = new QWidget(PanelForm);
    ImageXZoom->hide();
    ImageXSmall = ImageButton(PanelForm, 1, &TGraphControl::BitBtnXSmallClick);
    ImageXNone = ImageButton(PanelForm, 2, &TGraphControl::ImageXNoneClick);
    ImageXBig = ImageButton(PanelForm, 3, &TGraphControl::BitBtnXBigClick);

    ChartSD = new kestrova::platform::LineChartView(PanelForm);
    BuildChart();

    PanelRight = new QFrame(PanelForm);
    PanelRight->setFrameShape(QFrame::NoFrame);
    SetColours(*PanelRight, clWhite, clBlack);
    PanelRight->setAutoFillBackground(true);
    PanelRight->resize(PanelRightWidth, PanelRightHeight);
    ImageYZoom = new QWidget(PanelRight);
    ImageYZoom->setGeometry(6, 21, 15, 70);
    ImageYZoom->hide();

    // The read-out ends where the unit begins.
    IdxSpeedVal = Label(PanelRight, 0, -2, clLime);
    IdxSpeedVal->setGeometry(0, -2, 42, 22);
    IdxSpeedVal->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    IdxSpeedVal->setFont(PixelFont(QStringLiteral("Arial Unicode MS"), 17, true));
    Label1 = Label(PanelRight, 43, 3, clWhite);
    Label1->setFont(PixelFont(QStringLiteral("Trebuchet MS"), 12, true));
    Label1->setText(QStringLiteral("km/h"));
    Label1->adjustSize();

    ImageYBig = ImageButton(PanelRight, 4, &TGraphControl::BitBtnYBigClick);
    ImageYNone = ImageButton(PanelRight, 5, &TGraphControl::ImageYNoneClick);
    ImageYSmall = ImageButton(PanelRight, 6, &TGraphControl::BitBtnYSmallClick);

    IdxLabelSpeed = Label(PanelRight, 51, 23, clLime);
    IdxLabelGZ = Label(PanelRight, 51, 40, clRed);
    IdxLabelGY = Label(PanelRight, 51, 57, clYellow);
    IdxLabelGX = Label(PanelRight, 51, 74, clAqua);
    for (QLabel* legend : {IdxLabelGZ, IdxLabelGY, IdxLabelGX}) {
        legend->setAttribute(Qt::WA_TranslucentBackground);
    }

    ChkBoxSpeed = CheckBox(PanelRight, 34, 21);
    ChkBoxGZ = CheckBox(PanelRight, 34, 38);
    ChkBoxGY = CheckBox(PanelRight, 34, 55);
    ChkBoxGX = CheckBox(PanelRight, 34, 72);
    // The boxes start checked and are connected only now, so these handlers answer later changes
    // alone.
    connect(ChkBoxSpeed, &QCheckBox::toggled, this, [this] { ChkBoxSpeedClick(); });
    connect(ChkBoxGZ, &QCheckBox::toggled, this, [this] { ChkBoxGZClick(); });
    connect(ChkBoxGY, &QCheckBox::toggled, this, [this] { ChkBoxGYClick(); });
    connect(ChkBoxGX, &QCheckBox::toggled, this, [this] { ChkBoxGXClick(); });
}

// Gives the button the shared pressed and released pictures and binds its click to a member
// function. The lambdas capture this, which holds because the parents passed in are panels owned
// by this form.
SkinImage* TGraphControl::ImageButton(QWidget* parent, int tag, void (TGraphControl::*click)()) {
    auto* button = new SkinImage(parent, tag);
    button->OnMouseDown = [this](SkinImage& image, const QPoint&) { ImageBtnMouseDown(image); };
    button->OnMouseUp = [this](SkinImage& image, const QPoint&) { ImageBtnMouseUp(image); };
    button->OnClick = [this, click](SkinImage&) { (this->*click)(); };
    return button;
}

void TGraphControl::BuildChart() {
    kestrova::platform::LineChart& chart = ChartSD->Model();
    chart.SetBackground(clBlack);
    kestrova::platform::ChartAxis& bottom = chart.BottomAxis();
    bottom.SetDateTimeLabels(QStringLiteral("   hm:ss"), DayPerSecond);
    bottom.SetGrid(false);
    bottom.SetLabelColour(clSilver);
    bottom.SetMinimum(0);
    // The range is that of level 3, the level the constructor selects.
    bottom.SetMaximum(MSecToDateTime(60000));
    kestrova::platform::ChartAxis& left = chart.LeftAxis();
    left.SetTitle(QStringLiteral("速度[km/h]"), 270);
    left.SetLabelColour(clSilver);
    left.SetLabelFamily(QStringLiteral("MS UI Gothic"));
    left.SetGrid(true);
    kestrova::platform::ChartAxis& right = chart.RightAxis();
    right.SetMinimum(-GRangeDefault);
    right.SetMaximum(GRangeDefault);
    right.SetTitle(QStringLiteral("加速度[G]"), 270);
    right.SetLabelColour(clSilver);
    // These two white series are added ahead of the five from InitGraph, so they take the first
    // places in the chart. Adding or removing one here shifts the positions that SeriesSpeed to
    // SeriesCursor have to name.
    kestrova::platform::ChartSeries& seriesTime =
        chart.AddSeries(clWhite, 3, kestrova::platform::ChartAxisSide::Left);
    seriesTime.SetTitle(QStringLiteral("白線（速度）"));
    kestrova::platform::ChartSeries& series1 =
        chart.AddSeries(clWhite, 3, kestrova::platform::ChartAxisSide::Right);
    series1.SetTitle(QStringLiteral("白線（加速度）"));
}

void TGraphControl::FormCreate() {
    kestrova::frame::Guarded("TGraphControl::FormCreate", [this] {
        for (SkinImage* button :
             {ImageXSmall, ImageXNone, ImageXBig, ImageYSmall, ImageYNone, ImageYBig}) {
            button->SetPicture(
                kestrova::mainwindow::LoadSkinPicture(PictureName(false, button->Tag())));
        }
        // Layout comes before InitGraph, whose repaint then meets the final sizes.
        ResizeControls();
        m_fMaxSpeed = SpeedAxisDefault;
        m_nPosMs = 0;
        InitGraph();
    });
}

// Places the controls from one row of GraphLayout; each step reads geometry set by the steps
// before, so their order is fixed. Row 0 at width 736 puts PanelRight at x = 736 - 80 - 11 = 645
// and y = 15, the chart at (35, 33) with width 645 - 35 - 3 = 607, and the time zoom buttons from
// 562 up to the chart's right edge at 642.
void TGraphControl::ResizeControls() {
    // No layout is chosen (the program is ending): there is no row to lay out by.
    if (LayoutIndex < 0 || LayoutIndex >= static_cast<std::int32_t>(GraphLayout.size())) return;
    const auto& row = GraphLayout[static_cast<std::size_t>(LayoutIndex)];
    // Column k of the row (1..8).
    const auto r = [&row](std::size_t k) { return row[k - 1]; };
    // 1.
    if (MainForm != nullptr && MainForm->PanelGraph != nullptr) {
        setGeometry(0, 0, MainForm->PanelGraph->width(), MainForm->PanelGraph->height());
    }
    // 2.
    PanelRight->move(width() - PanelRight->width() - 11, r(2));
    // 3.
    ImageXZoom->setGeometry(ImageXZoom->x(), PanelRight->y(), r(3), r(4));
    // 4.
    const int chartLeft = r(7);
    // Needs the new height from step 3: 15 + 15 + 3 = 33 for row 0.
    const int chartTop = ImageXZoom->y() + ImageXZoom->height() + 3;
    ChartSD->setGeometry(chartLeft, chartTop, PanelRight->x() - chartLeft - 3, r(8));
    // 5.
    ImageXZoom->move(ChartSD->x() + ChartSD->width() - ImageXZoom->width(), ImageXZoom->y());
    // 6.
    const int w = ImageXZoom->width();
    const int top = ImageXZoom->y();
    const int height = ImageXZoom->height();
    // Each button starts where the one before ends: with x 562 and width 80 they begin at 562, 583
    // and 621.
    ImageXSmall->setGeometry(ImageXZoom->x(), top, Truncated(0.27, w), height);
    ImageXNone->setGeometry(ImageXSmall->x() + Truncated(0.27, w), top, Truncated(0.48, w), height);
    ImageXBig->setGeometry(ImageXNone->x() + Truncated(0.48, w), top, Truncated(0.27, w), height);
    // 7.
    ImageYZoom->resize(r(5), r(6));
    // 8.
    const int h = ImageYZoom->height();
    const int left = ImageYZoom->x();
    const int yw = ImageYZoom->width();
    // The same chain downwards: from y 21 and height 70 the buttons begin at 21, 39 and 70.
    ImageYBig->setGeometry(left, ImageYZoom->y(), yw, Truncated(0.26, h));
    ImageYNone->setGeometry(left, ImageYBig->y() + Truncated(0.26, h), yw, Truncated(0.45, h));
    ImageYSmall->setGeometry(left, ImageYNone->y() + Truncated(0.45, h), yw, Truncated(0.26, h));
    // 9.
    kestrova::platform::LineChart& chart = ChartSD->Model();
    chart.LeftAxis().SetLabelFontSize(r(1));
    chart.RightAxis().SetLabelFontSize(r(1));
    chart.BottomAxis().SetLabelFontSize(r(1));
    // The background and the right panel lie under the chart and the buttons.
    ImageFormBack->lower();
    PanelRight->raise();
}

// Meant to run once, from FormCreate: it appends series and removes none, so another call would
// add five more. The order speed, GX, GY, GZ, cursor has to agree with the Series positions used
// in the rest of the class.
void TGraphControl::InitGraph() {
    kestrova::frame::Guarded("TGraphControl::InitGraph", [this] {
        kestrova::platform::LineChart& chart = ChartSD->Model();
        chart.LeftAxis().SetMaximum(SpeedAxisDefault);
        // A little below zero, so that a curve at speed 0 stays clear of the bottom edge.
        chart.LeftAxis().SetMinimum(-2);
        chart.RightAxis().SetMaximum(GRangeDefault);
        chart.RightAxis().SetMinimum(-GRangeDefault);
        AddLineSeries(m_clSpeed, 1, false);
        AddLineSeries(m_clGX, 1, true);
        AddLineSeries(m_clGY, 1, true);
        AddLineSeries(m_clGZ, 1, true);
        AddLineSeries(clWhite, 2, false);
        // The cursor moves every 100 ms: it is painted over the curves, not with them.
        chart.Series(SeriesCursor).SetOverlay(true);
        ChartSD->Repaint();
    });
}

void TGraphControl::AddLineSeries(QRgb colour, int penWidth, bool rightAxis) {
    kestrova::platform::ChartSeries& series =
        ChartSD->Model().AddSeries(colour, penWidth,
                                   rightAxis ? kestrova::platform::ChartAxisSide::Right
                                             : kestrova::platform::ChartAxisSide::Left);
    series.SetXDateTime(true);
}

// Empties the curves and the cursor and puts the speed scale back to 125. G range and time window
// stay as the user left them.
void TGraphControl::ClearGraph() {
    kestrova::platform::LineChart& chart = ChartSD->Model();
    for (int position = SeriesSpeed; position <= SeriesCursor; ++position) {
        chart.Series(position).Clear();
    }
    IdxSpeedVal->setText(QString());
    chart.LeftAxis().SetMaximum(SpeedAxisDefault);
    chart.LeftAxis().SetMinimum(-2);
    // SetGraphData only ever raises this value from data, so without the reset a fast recording
    // would leave its scale to the next one.
    m_fMaxSpeed = SpeedAxisDefault;
}

// Replaces the curves with those of info; null leaves the graph as it is. The cursor is cleared
// too and comes back with the next SetPos. Speeds and G values are independent, so either list may
// be absent.
void TGraphControl::SetGraphData(TAsfFileInfo* info) {
    if (info == nullptr) return;
    kestrova::frame::Guarded("TGraphControl::SetGraphData", [this, info] {
        kestrova::platform::LineChart& chart = ChartSD->Model();
        for (int position = SeriesSpeed; position <= SeriesCursor; ++position) {
            chart.Series(position).Clear();
        }
        kestrova::platform::ChartSeries& speed = chart.Series(SeriesSpeed);
        std::uint32_t prev = 0;
        if (info->GpsInfoList) {
            for (const auto& gps : *info->GpsInfoList) {
                // A skipped sample does not update prev, so a run of them adds up and can become a
                // gap.
                if (gps == nullptr || gps->Speed.empty()) continue;
                const double x = MSecToDateTime(gps->Time);
                // Rounded through text in the same way as GpsTick rounds the read-out, so curve
                // and number agree.
                const auto y =
                    static_cast<float>(StrToFloatSafe(FloatToRoundStr(StrToFloatSafe(gps->Speed))));
                if (y > m_fMaxSpeed) m_fMaxSpeed = y;
                // Unsigned on purpose of the comparison below: a time that runs backwards, say
                // 5000 then 4000, wraps to a huge step and counts as a gap. For the first point
                // the step is its own time, as prev starts at 0.
                const std::uint32_t step = gps->Time - prev;
                // A step of 1800 ms still gets the speed colour, 1801 ms the gap colour.
                speed.Add(x, y, step < GapMs ? m_clSpeed : m_clGap);
                prev = gps->Time;
            }
        }
        if (info->GSensorInfoList) {
            kestrova::platform::ChartSeries& gx = chart.Series(SeriesGX);
            kestrova::platform::ChartSeries& gy = chart.Series(SeriesGY);
            kestrova::platform::ChartSeries& gz = chart.Series(SeriesGZ);
            for (const auto& g : *info->GSensorInfoList) {
                if (g == nullptr) continue;
                const double x = MSecToDateTime(g->Time);
                gx.Add(x, g->GX, m_clGX);
                gy.Add(x, g->GY, m_clGY);
                gz.Add(x, g->GZ, m_clGZ);
            }
        }
        if (m_fMaxSpeed > SpeedAxisDefault) {
            // A top speed of 140 gives an axis up to 140, one of 230 an axis up to 200 with the
            // curve cut off above.
            if (m_fMaxSpeed > SpeedAxisCap) m_fMaxSpeed = SpeedAxisCap;
            chart.LeftAxis().SetMaximum(m_fMaxSpeed);
        }
    });
}

// Shows the window of the current level from startMs on: level 1 and 20000 give 20 s to 30 s. It
// does not repaint, so the zoom handlers do that themselves afterwards.
void TGraphControl::SetTimeWindow(std::int32_t startMs) {
    // The minimum goes to 0 first, so that it lies below the maximum at every step.
    kestrova::platform::ChartAxis& bottom = ChartSD->Model().BottomAxis();
    bottom.SetMinimum(0);
    const auto window =
        static_cast<std::uint32_t>(XWindowMs.at(static_cast<std::size_t>(m_nXLevel)));
    // The maximum is set while the minimum is still 0; with the old minimum left in place, a jump
    // backwards could put the maximum below it.
    bottom.SetMaximum(MSecToDateTime(window) + MSecToDateTime(static_cast<std::uint32_t>(startMs)));
    bottom.SetMinimum(MSecToDateTime(static_cast<std::uint32_t>(startMs)));
}

void TGraphControl::SetPos(std::int32_t ms) {
    kestrova::frame::Guarded("TGraphControl::SetPos", [this, ms] {
        kestrova::platform::LineChart& chart = ChartSD->Model();
        kestrova::platform::ChartSeries& cursor = chart.Series(SeriesCursor);
        cursor.Clear();
        // Kept for the zoom handlers, which pick their window around this position.
        m_nPosMs = ms;
        const double t = MSecToDateTime(static_cast<std::uint32_t>(ms));
        const kestrova::platform::ChartAxis& bottom = chart.BottomAxis();
        // While the cursor is inside the window the axis stays still; the graph turns a page only
        // when playback leaves it.
        if (t > bottom.Maximum() || t < bottom.Minimum()) {
            // The first 100 ms after the minute keep the window that ends at the minute.
            const std::int32_t p = static_cast<std::uint32_t>(ms) - 60000U < 100U ? 59999 : ms;
            const std::int32_t window = XWindowMs.at(static_cast<std::size_t>(m_nXLevel));
            SetTimeWindow(p - p % window);
        }
        // Two points at the same time make a vertical line; 200 and -100 reach at least to both
        // ends of the speed axis, whatever its scale.
        cursor.Add(t, 200, clWhite);
        cursor.Add(t, -100, clWhite);
        cursor.SetXDateTime(true);
    });
}

void TGraphControl::SetSpeed(const std::string& text) {
    const QString caption = kestrova::platform::fromAnsi(text);
    // Setting the text only when it differs spares a repaint on ticks that bring the same speed.
    if (IdxSpeedVal->text() != caption) IdxSpeedVal->setText(caption);
}

void TGraphControl::SetSeriesActive(int position, const QCheckBox& box) {
    ChartSD->Model().Series(position).SetActive(box.isChecked());
}

void TGraphControl::ChkBoxSpeedClick() { SetSeriesActive(SeriesSpeed, *ChkBoxSpeed); }
void TGraphControl::ChkBoxGXClick() { SetSeriesActive(SeriesGX, *ChkBoxGX); }
void TGraphControl::ChkBoxGYClick() { SetSeriesActive(SeriesGY, *ChkBoxGY); }
void TGraphControl::ChkBoxGZClick() { SetSeriesActive(SeriesGZ, *ChkBoxGZ); }

// The window that holds the position; a position exactly on a boundary belongs to the window
// that ends there.
namespace {
std::int32_t WindowStartBefore(std::int32_t posMs, std::int32_t window) {
    // Stepping back 1 ms moves a boundary into the window before it: with a 10000 ms window 20000
    // starts at 10000 and 20001 at 20000. Position 0 is left alone, as -1 would lie before the
    // recording.
    const std::int32_t q = posMs > 0 ? posMs - 1 : posMs;
    return q - q % window;
}
}  // namespace

// Goes one level up to a longer window: from 10 s to 30 s at position 42000 it shows 30000 to
// 60000.
void TGraphControl::BitBtnXSmallClick() {
    kestrova::frame::Guarded("TGraphControl::BitBtnXSmallClick", [this] {
        // The longest window cannot grow (the button is disabled there).
        if (m_nXLevel >= 3) return;
        ++m_nXLevel;
        // After a step up there is always a shorter window to go back to.
        ImageXBig->setEnabled(true);
        if (m_nXLevel >= 3) ImageXSmall->setEnabled(false);
        SetTimeWindow(
            WindowStartBefore(m_nPosMs, XWindowMs.at(static_cast<std::size_t>(m_nXLevel))));
        ChartSD->Repaint();
    });
}

// Goes one level down to a shorter window: from 30 s to 10 s at position 42000 it shows 40000 to
// 50000.
void TGraphControl::BitBtnXBigClick() {
    kestrova::frame::Guarded("TGraphControl::BitBtnXBigClick", [this] {
        // The shortest window cannot shrink (the button is disabled there).
        if (m_nXLevel <= 0) return;
        --m_nXLevel;
        ImageXSmall->setEnabled(true);
        if (m_nXLevel <= 0) ImageXBig->setEnabled(false);
        SetTimeWindow(
            WindowStartBefore(m_nPosMs, XWindowMs.at(static_cast<std::size_t>(m_nXLevel))));
        ChartSD->Repaint();
    });
}

// Returns to the 60 s level and sets both buttons to match, since no longer window exists.
void TGraphControl::ImageXNoneClick() {
    kestrova::frame::Guarded("TGraphControl::ImageXNoneClick", [this] {
        ImageXSmall->setEnabled(false);
        ImageXBig->setEnabled(true);
        m_nXLevel = 3;
        // Integer division cuts to the minute: 75000 gives 60000. A position exactly on the minute
        // starts the new window here, unlike in WindowStartBefore.
        SetTimeWindow(m_nPosMs / 60000 * 60000);
        ChartSD->Repaint();
    });
}

// Enlarges the G curves by narrowing the axis by 0.5 at both ends, from 1.5 to 1.0 and then 0.5,
// where the button goes off.
void TGraphControl::BitBtnYBigClick() {
    kestrova::frame::Guarded("TGraphControl::BitBtnYBigClick", [this] {
        kestrova::platform::ChartAxis& right = ChartSD->Model().RightAxis();
        if (right.Maximum() > GRangeLeast) {
            right.SetMaximum(right.Maximum() - GRangeStep);
            right.SetMinimum(right.Minimum() + GRangeStep);
        }
        ImageYSmall->setEnabled(true);
        // Multiples of 0.5 are exact in binary floating point, so the limit is met exactly and
        // needs no tolerance.
        if (right.Maximum() <= GRangeLeast) ImageYBig->setEnabled(false);
        ChartSD->Repaint();
    });
}

// The reverse of BitBtnYBigClick: each click widens both ends by 0.5, so the default 1.5 reaches
// the limit of 8.0 after 13 clicks.
void TGraphControl::BitBtnYSmallClick() {
    kestrova::frame::Guarded("TGraphControl::BitBtnYSmallClick", [this] {
        kestrova::platform::ChartAxis& right = ChartSD->Model().RightAxis();
        if (right.Maximum() < GRangeMost) {
            right.SetMaximum(right.Maximum() + GRangeStep);
            right.SetMinimum(right.Minimum() - GRangeStep);
        }
        ImageYBig->setEnabled(true);
        if (right.Maximum() >= GRangeMost) ImageYSmall->setEnabled(false);
        ChartSD->Repaint();
    });
}

void TGraphControl::ImageYNoneClick() {
    kestrova::frame::Guarded("TGraphControl::ImageYNoneClick", [this] {
        // The default range lies between both limits, so either direction is open again.
        ImageYBig->setEnabled(true);
        ImageYSmall->setEnabled(true);
        kestrova::platform::ChartAxis& right = ChartSD->Model().RightAxis();
        right.SetMaximum(GRangeDefault);
        right.SetMinimum(-GRangeDefault);
        ChartSD->Repaint();
    });
}

void TGraphControl::ImageBtnMouseDown(SkinImage& sender) {
    // A disabled button keeps its released picture, so it does not seem to react.
    if (!sender.isEnabled()) return;
    sender.SetPicture(kestrova::mainwindow::LoadSkinPicture(PictureName(true, sender.Tag())));
}

void TGraphControl::ImageBtnMouseUp(SkinImage& sender) {
    // No test for enabled here: a button that is disabled while held down must still get its
    // released picture back.
    sender.SetPicture(kestrova::mainwindow::LoadSkinPicture(PictureName(false, sender.Tag())));
}
