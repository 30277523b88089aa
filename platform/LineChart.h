#pragma once

#include <QColor>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kestrova::platform {

class LineChart;

// One point of a line series; the segment from the point before it to this point is drawn in
// this point's colour.
struct ChartPoint {
    double x = 0;
    double y = 0;
    QRgb colour = 0;
};

enum class ChartAxisSide { Left, Right };

// One axis of a chart: a fixed range set by minimum and maximum, its labels and its title.
// The range never inverts: a minimum above the maximum (or a maximum below the minimum) is
// refused with kestrova::platform::Exception, so a caller moving both ends sets them in a safe
// order.
class ChartAxis {
public:
    explicit ChartAxis(LineChart& owner, double minimum, double maximum);
    ChartAxis(const ChartAxis&) = delete;
    ChartAxis& operator=(const ChartAxis&) = delete;

    [[nodiscard]] double Minimum() const { return minimum_; }
    [[nodiscard]] double Maximum() const { return maximum_; }
    void SetMinimum(double value);
    void SetMaximum(double value);

    [[nodiscard]] bool Visible() const { return visible_; }
    void SetVisible(bool visible);
    // Label font: point size, family and colour.
    [[nodiscard]] int LabelFontSize() const { return labelFontSize_; }
    void SetLabelFontSize(int points);
    [[nodiscard]] const QString& LabelFamily() const { return labelFamily_; }
    void SetLabelFamily(const QString& family);
    [[nodiscard]] QRgb LabelColour() const { return labelColour_; }
    void SetLabelColour(QRgb colour);
    // Title beside the axis, turned counter-clockwise by angle degrees (90: reads from bottom
    // to top, 270: from top to bottom).
    [[nodiscard]] const QString& Title() const { return title_; }
    [[nodiscard]] int TitleAngle() const { return titleAngle_; }
    void SetTitle(const QString& title, int angle = 0);
    // Date-time labels: values are fractions of a day, labelled with format (see FormatDayTime)
    // every increment days at least; an empty format labels plain numbers.
    [[nodiscard]] const QString& DateTimeFormat() const { return dateTimeFormat_; }
    [[nodiscard]] double Increment() const { return increment_; }
    void SetDateTimeLabels(const QString& format, double increment);
    [[nodiscard]] bool Grid() const { return grid_; }
    void SetGrid(bool grid);

private:
    void Changed();

    LineChart& owner_;
    double minimum_;
    double maximum_;
    bool visible_ = true;
    int labelFontSize_ = 8;
    QString labelFamily_;
    QRgb labelColour_ = 0xFFC0C0C0;
    QString title_;
    int titleAngle_ = 0;
    QString dateTimeFormat_;
    double increment_ = 0;
    bool grid_ = false;
};

// A line series: points joined in the order they were added, each segment in the colour of the
// point it ends at. An overlay series (a cursor) is drawn over the cached curves, so changing
// its points repaints without drawing the curves again.
class ChartSeries {
public:
    ChartSeries(LineChart& owner, QRgb colour, int penWidth, ChartAxisSide axis);
    ChartSeries(const ChartSeries&) = delete;
    ChartSeries& operator=(const ChartSeries&) = delete;

    void Add(double x, double y, QRgb colour);
    void Add(double x, double y) { Add(x, y, colour_); }
    void Clear();
    [[nodiscard]] const std::vector<ChartPoint>& Points() const { return points_; }
    [[nodiscard]] std::size_t Count() const { return points_.size(); }

    [[nodiscard]] bool Active() const { return active_; }
    void SetActive(bool active);
    [[nodiscard]] QRgb Colour() const { return colour_; }
    void SetColour(QRgb colour);
    [[nodiscard]] int PenWidth() const { return penWidth_; }
    void SetPenWidth(int width);
    [[nodiscard]] ChartAxisSide Axis() const { return axis_; }
    void SetAxis(ChartAxisSide axis);
    [[nodiscard]] const QString& Title() const { return title_; }
    void SetTitle(const QString& title) { title_ = title; }
    // Whether the X values are date-time values (fractions of a day).
    [[nodiscard]] bool XDateTime() const { return xDateTime_; }
    void SetXDateTime(bool dateTime) { xDateTime_ = dateTime; }
    [[nodiscard]] bool Overlay() const { return overlay_; }
    void SetOverlay(bool overlay);

    // The indices [first, last) of the points that draw the segments meeting the X range
    // [minimum, maximum]: the points inside it and one neighbour on each side. Found by binary
    // search while the X values ascend, else the whole series.
    [[nodiscard]] std::pair<std::size_t, std::size_t> VisibleRange(double minimum,
                                                                   double maximum) const;

private:
    void Changed();

    LineChart& owner_;
    std::vector<ChartPoint> points_;
    QRgb colour_;
    int penWidth_;
    ChartAxisSide axis_;
    QString title_;
    bool active_ = true;
    bool xDateTime_ = false;
    bool overlay_ = false;
    bool ascending_ = true;
};

// The model of a line chart, apart from its painting: three axes (left, right, bottom), the
// series by position and the background. Every change counts in one of two revisions, the
// curves' (data, axes, visibility of the normal series) and the overlay's, and tells the view
// once until the view has painted (SetChangeHandler, Painted).
class LineChart {
public:
    LineChart();
    LineChart(const LineChart&) = delete;
    LineChart& operator=(const LineChart&) = delete;

    ChartAxis& LeftAxis() { return left_; }
    ChartAxis& RightAxis() { return right_; }
    ChartAxis& BottomAxis() { return bottom_; }
    [[nodiscard]] const ChartAxis& LeftAxis() const { return left_; }
    [[nodiscard]] const ChartAxis& RightAxis() const { return right_; }
    [[nodiscard]] const ChartAxis& BottomAxis() const { return bottom_; }
    [[nodiscard]] const ChartAxis& AxisOf(const ChartSeries& series) const;

    ChartSeries& AddSeries(QRgb colour, int penWidth, ChartAxisSide axis);
    [[nodiscard]] int SeriesCount() const { return static_cast<int>(series_.size()); }
    // The series at position (0 = the first added); throws kestrova::platform::Exception when there
    // is none.
    [[nodiscard]] ChartSeries& Series(int position) const;

    [[nodiscard]] QRgb Background() const { return background_; }
    void SetBackground(QRgb colour);

    [[nodiscard]] std::uint64_t CurvesRevision() const { return curvesRevision_; }
    [[nodiscard]] std::uint64_t OverlayRevision() const { return overlayRevision_; }
    void SetChangeHandler(std::function<void()> handler) { changeHandler_ = std::move(handler); }
    void Painted() { pending_ = false; }

    // Called by the axes and series.
    void CurvesChanged();
    void OverlayChanged();

private:
    void Notify();

    ChartAxis left_;
    ChartAxis right_;
    ChartAxis bottom_;
    std::vector<std::unique_ptr<ChartSeries>> series_;
    QRgb background_ = 0xFF000000;
    std::uint64_t curvesRevision_ = 0;
    std::uint64_t overlayRevision_ = 0;
    bool pending_ = false;
    std::function<void()> changeHandler_;
};

// A time of day in whole milliseconds (0 .. one day), written with the class library's
// date-time format letters: h/hh hours, n/nn and m/mm minutes (the axis has no date), s/ss
// seconds, z/zzz milliseconds, ":" the time separator; other characters stand for themselves,
// text in double quotes is copied. Pure arithmetic: no time zone, no locale.
QString FormatDayTime(std::int64_t ms, const QString& format);

// The milliseconds of a date-time value (fraction of a day), rounded to the nearest.
std::int64_t DayFractionToMs(double days);

// The label step in ms of a time axis: the smallest of increment, 2, 5, 10, 15 and 30 s (and
// then whole minutes of 1, 2, 5, 10, 15, 30, 60) at or above incrementMs whose labels, spaced
// pixelsPerMs apart, leave room for a label of labelWidth pixels.
std::int64_t TimeLabelStepMs(std::int64_t incrementMs, double pixelsPerMs, int labelWidth);

// The label step of a number axis: the smallest of 1, 2, 2.5 and 5 times a power of ten whose
// labels, spaced pixelsPerUnit apart, leave room for a label of labelExtent pixels.
double NumberLabelStep(double pixelsPerUnit, int labelExtent);

// A number label: at most three decimals, no trailing zeros, "-0" written "0".
QString FormatAxisNumber(double value);

}  // namespace kestrova::platform
