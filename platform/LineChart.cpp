/*
 * Holds a chart's data and settings and works out the steps and texts of its labels, without
 * painting anything. Axes and series keep a reference to their LineChart and report changes that
 * affect the picture, through CurvesChanged or, for the points and look of an overlay series,
 * OverlayChanged. Both raise a revision number and go on to Notify, which calls the change handler
 * once and then stays silent until Painted. The free functions at the end keep no state: they turn
 * pixel room into label steps and values into text.
 */
#include "platform/LineChart.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <cmath>
#include <string>

#include "platform/Exception.h"

namespace kestrova::platform {

// ---- ChartAxis ----

ChartAxis::ChartAxis(LineChart& owner, double minimum, double maximum)
    : owner_(owner), minimum_(minimum), maximum_(maximum) {}

// Both checks come before the assignment, so a refused call leaves the axis as it was. To move
// 0..100 to 200..300, set the maximum first, since SetMinimum(200) would throw against the old
// 100. Equal ends are accepted, so code that divides by the range must expect zero.
void ChartAxis::SetMinimum(double value) {
    if (!std::isfinite(value)) throw Exception("Axis minimum value is no number");
    if (value > maximum_) throw Exception("Axis minimum value must be <= maximum");
    if (value == minimum_) return;
    minimum_ = value;
    Changed();
}

void ChartAxis::SetMaximum(double value) {
    if (!std::isfinite(value)) throw Exception("Axis maximum value is no number");
    if (value < minimum_) throw Exception("Axis maximum value must be >= minimum");
    if (value == maximum_) return;
    maximum_ = value;
    Changed();
}

void ChartAxis::SetVisible(bool visible) {
    visible_ = visible;
    Changed();
}

void ChartAxis::SetLabelFontSize(int points) {
    labelFontSize_ = points;
    Changed();
}

void ChartAxis::SetLabelFamily(const QString& family) {
    labelFamily_ = family;
    Changed();
}

void ChartAxis::SetLabelColour(QRgb colour) {
    labelColour_ = colour;
    Changed();
}

void ChartAxis::SetTitle(const QString& title, int angle) {
    title_ = title;
    titleAngle_ = angle;
    Changed();
}

void ChartAxis::SetDateTimeLabels(const QString& format, double increment) {
    dateTimeFormat_ = format;
    increment_ = increment;
    Changed();
}

void ChartAxis::SetGrid(bool grid) {
    grid_ = grid;
    Changed();
}

void ChartAxis::Changed() { owner_.CurvesChanged(); }

// ---- ChartSeries ----

ChartSeries::ChartSeries(LineChart& owner, QRgb colour, int penWidth, ChartAxisSide axis)
    : owner_(owner), colour_(colour), penWidth_(penWidth), axis_(axis) {}

// One X below its predecessor, or a NaN, which fails the comparison, turns off the binary search
// in VisibleRange until Clear. Equal X values keep it on.
void ChartSeries::Add(double x, double y, QRgb colour) {
    if (!points_.empty() && !(x >= points_.back().x)) ascending_ = false;
    points_.push_back({x, y, colour});
    Changed();
}

void ChartSeries::Clear() {
    if (points_.empty()) return;
    points_.clear();
    ascending_ = true;
    Changed();
}

void ChartSeries::SetActive(bool active) {
    if (active == active_) return;
    active_ = active;
    Changed();
}

// Reaches only points added later without a colour of their own; stored points keep theirs.
void ChartSeries::SetColour(QRgb colour) {
    colour_ = colour;
    Changed();
}

void ChartSeries::SetPenWidth(int width) {
    penWidth_ = width;
    Changed();
}

void ChartSeries::SetAxis(ChartAxisSide axis) {
    axis_ = axis;
    Changed();
}

void ChartSeries::SetOverlay(bool overlay) {
    overlay_ = overlay;
    // Moving between the cache and the overlay changes both pictures.
    owner_.CurvesChanged();
    owner_.OverlayChanged();
}

// With X values 0, 10, 20, 30 and the range 12..18, both searches stop at index 2; widening by one
// on each side gives {1, 3}, the points 10 and 20, whose segment crosses the range though neither
// lies in it.
std::pair<std::size_t, std::size_t> ChartSeries::VisibleRange(double minimum,
                                                              double maximum) const {
    const std::size_t n = points_.size();
    if (!ascending_) return {0, n};
    const auto byX = [](const ChartPoint& p, double x) { return p.x < x; };
    const auto first = std::lower_bound(points_.begin(), points_.end(), minimum, byX);
    const auto last = std::upper_bound(points_.begin(), points_.end(), maximum,
                                       [](double x, const ChartPoint& p) { return x < p.x; });
    std::size_t begin = static_cast<std::size_t>(first - points_.begin());
    std::size_t end = static_cast<std::size_t>(last - points_.begin());
    if (begin > 0) --begin;
    if (end < n) ++end;
    return {begin, end};
}

void ChartSeries::Changed() {
    if (overlay_) {
        owner_.OverlayChanged();
    } else {
        owner_.CurvesChanged();
    }
}

// ---- LineChart ----

LineChart::LineChart() : left_(*this, 0, 100), right_(*this, 0, 100), bottom_(*this, 0, 100) {}

const ChartAxis& LineChart::AxisOf(const ChartSeries& series) const {
    return series.Axis() == ChartAxisSide::Right ? right_ : left_;
}

ChartSeries& LineChart::AddSeries(QRgb colour, int penWidth, ChartAxisSide axis) {
    // The unique_ptr keeps a series at a fixed address, so references handed out earlier survive
    // the vector's growth.
    series_.push_back(std::make_unique<ChartSeries>(*this, colour, penWidth, axis));
    CurvesChanged();
    return *series_.back();
}

ChartSeries& LineChart::Series(int position) const {
    if (position < 0 || position >= SeriesCount()) {
        throw Exception("List index out of bounds (" + std::to_string(position) + ")");
    }
    return *series_[static_cast<std::size_t>(position)];
}

void LineChart::SetBackground(QRgb colour) {
    background_ = colour;
    CurvesChanged();
}

void LineChart::CurvesChanged() {
    ++curvesRevision_;
    Notify();
}

void LineChart::OverlayChanged() {
    ++overlayRevision_;
    Notify();
}

void LineChart::Notify() {
    if (pending_) return;
    // Set before the handler runs, so a change made inside the handler does not call it again.
    pending_ = true;
    if (changeHandler_) changeHandler_();
}

// ---- Labels ----

namespace {

QString Padded(std::int64_t value, int width) {
    QString text = QString::number(value);
    while (text.size() < width) text.prepend(QLatin1Char('0'));
    return text;
}

}  // namespace

QString FormatDayTime(std::int64_t ms, const QString& format) {
    constexpr std::int64_t msPerDay = 86'400'000;
    // The double modulo brings negative input into the day too: -1 becomes 86,399,999, shown as
    // 23:59:59.999, and a full day becomes 0.
    ms = ((ms % msPerDay) + msPerDay) % msPerDay;
    const std::int64_t hours = ms / 3'600'000;
    const std::int64_t minutes = (ms % 3'600'000) / 60'000;
    const std::int64_t seconds = (ms % 60'000) / 1000;
    const std::int64_t millis = ms % 1000;
    QString out;
    const qsizetype n = format.size();
    for (qsizetype i = 0; i < n;) {
        const QChar c = format[i];
        if (c == QLatin1Char('"') || c == QLatin1Char('\'')) {
            qsizetype j = i + 1;
            while (j < n && format[j] != c) out += format[j++];
            // Without a closing quote the rest of the format is copied and i lands past n, which
            // ends the loop.
            i = j + 1;
            continue;
        }
        const QChar lower = c.toLower();
        qsizetype run = 1;
        while (i + run < n && format[i + run].toLower() == lower) ++run;
        if (lower == QLatin1Char('h')) {
            out += Padded(hours, run >= 2 ? 2 : 1);
        } else if (lower == QLatin1Char('n') || lower == QLatin1Char('m')) {
            out += Padded(minutes, run >= 2 ? 2 : 1);
        } else if (lower == QLatin1Char('s')) {
            out += Padded(seconds, run >= 2 ? 2 : 1);
        } else if (lower == QLatin1Char('z')) {
            out += Padded(millis, run >= 3 ? 3 : 1);
        } else {
            out += QString(run, c);
        }
        i += run;
    }
    return out;
}

// Rounds because a fraction such as 1/86400 has no exact binary form, and plain truncation could
// lose a millisecond.
std::int64_t DayFractionToMs(double days) {
    return static_cast<std::int64_t>(std::llround(days * 86'400'000.0));
}

// With incrementMs 1000, 0.01 pixels per ms and a label 40 wide, 1 s takes 10 pixels and 2 s takes
// 20, so 5 s with 50 is chosen. If not even an hour fits, the result is the hour or a longer
// increment, and labels may then overlap.
std::int64_t TimeLabelStepMs(std::int64_t incrementMs, double pixelsPerMs, int labelWidth) {
    static constexpr std::array<std::int64_t, 13> Steps = {
        1'000,   2'000,   5'000,   10'000,  15'000,    30'000,   60'000,
        120'000, 300'000, 600'000, 900'000, 1'800'000, 3'600'000};
    if (incrementMs < 1) incrementMs = 1;
    const auto fits = [&](std::int64_t step) {
        return static_cast<double>(step) * pixelsPerMs >= labelWidth;
    };
    if (fits(incrementMs)) return incrementMs;
    for (const std::int64_t step : Steps) {
        if (step > incrementMs && fits(step)) return step;
    }
    return std::max(incrementMs, Steps.back());
}

// At 2 pixels per unit and an extent of 15, a step of 5 gives 10 pixels and is too tight, so 10
// with 20 pixels is returned.
double NumberLabelStep(double pixelsPerUnit, int labelExtent) {
    static constexpr std::array<double, 4> Mantissas = {1, 2, 2.5, 5};
    for (int exponent = -3; exponent <= 12; ++exponent) {
        for (const double m : Mantissas) {
            const double step = m * std::pow(10.0, exponent);
            if (step * pixelsPerUnit >= labelExtent) return step;
        }
    }
    return 1e13;
}

QString FormatAxisNumber(double value) {
    double rounded = std::nearbyint(value * 1000.0) / 1000.0;
    // Replaces a negative zero: -0.0004 rounds to -0, which would otherwise print with its sign.
    if (rounded == 0) rounded = 0;
    char buf[64];
    const auto result = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 3);
    // A value too long for the buffer in fixed notation, such as 1e300, ends up here.
    if (result.ec != std::errc()) return QStringLiteral("0");
    std::string text(buf, result.ptr);
    if (text.find('.') != std::string::npos) {
        while (!text.empty() && text.back() == '0') text.pop_back();
        if (!text.empty() && text.back() == '.') text.pop_back();
    }
    return QString::fromLatin1(text.c_str());
}

}  // namespace kestrova::platform
