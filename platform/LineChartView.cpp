/*
 * Lays out and paints the chart in two layers. When the curves revision or the pixel size has
 * changed, paintEvent has BuildCache draw the background, axes and normal series into an image; it
 * then copies that image to the widget and draws the overlay series on top. Arrange decides the
 * plot rectangle and the labels, and XPixel and YPixel map values into that rectangle for labels
 * and curves alike. The plot used for the cache is kept in cachePlot_, so the overlay lines up
 * with the cached curves. Each paint ends with Painted, which lets the chart report its next
 * change.
 */
#include "platform/LineChartView.h"

#include <QFont>
#include <QFontMetrics>
#include <QPaintEvent>
#include <QPainter>
#include <QPolygonF>
#include <algorithm>
#include <cmath>
#include <vector>

namespace kestrova::platform {

struct LineChartView::Label {
    double value;
    QString text;
};

struct LineChartView::Arrangement {
    QRect plot;
    std::vector<Label> left;
    std::vector<Label> right;
    std::vector<Label> bottom;
};

namespace {

using Label = LineChartView::Label;
using Arrangement = LineChartView::Arrangement;

constexpr int Tick = 3;
constexpr int LabelGap = 6;
// Bounds the label loops whatever the range and step are.
constexpr int MaxLabels = 1000;
constexpr double MsPerDay = 86'400'000.0;
constexpr QRgb AxisLineColour = 0xFF808080;
constexpr QRgb GridColour = 0xFF404040;
// Far outside any widget, still well inside the painter's coordinate range.
constexpr double PixelLimit = 1e6;

QFont LabelFont(const ChartAxis& axis, const QFont& base) {
    QFont font = base;
    if (!axis.LabelFamily().isEmpty()) font.setFamily(axis.LabelFamily());
    // Qt requires a point size above zero, and the axis stores whatever it is given.
    font.setPointSize(std::max(1, axis.LabelFontSize()));
    return font;
}

// Counts whole multiples of step instead of adding step repeatedly, so rounding errors do not
// build up. The 1e-9 tolerance keeps labels at the very ends: 0.3 / 0.1 comes out just under 3,
// and a bare floor would drop the label at 0.3. A step of 0 yields no labels.
std::vector<Label> NumberLabels(const ChartAxis& axis, double step) {
    std::vector<Label> labels;
    if (!(step > 0)) return labels;
    const double first = std::ceil(axis.Minimum() / step - 1e-9);
    const double last = std::floor(axis.Maximum() / step + 1e-9);
    for (double k = first; k <= last && labels.size() < MaxLabels; k += 1) {
        const double value = k * step;
        labels.push_back({value, FormatAxisNumber(value)});
    }
    return labels;
}

std::vector<Label> VerticalLabels(const ChartAxis& axis, const QFontMetrics& metrics,
                                  int plotHeight) {
    if (!axis.Visible()) return {};
    const double range = axis.Maximum() - axis.Minimum();
    // An empty range gets a single label, which YPixel places at the bottom of the plot.
    if (!(range > 0)) return {{axis.Minimum(), FormatAxisNumber(axis.Minimum())}};
    const double step = NumberLabelStep(plotHeight / range, metrics.height() + 2);
    return NumberLabels(axis, step);
}

int WidestLabel(const std::vector<Label>& labels, const QFontMetrics& metrics) {
    int widest = 0;
    for (const Label& label : labels)
        widest = std::max(widest, metrics.horizontalAdvance(label.text));
    return widest;
}

int TitleRoom(const ChartAxis& axis, const QFontMetrics& metrics) {
    return axis.Visible() && !axis.Title().isEmpty() ? metrics.height() + 2 : 0;
}

// The order avoids a circle: the plot height depends only on font heights, the vertical labels
// follow from that height, their widest text fixes the side margins, and only then is the plot
// width known for choosing the bottom labels.
Arrangement Arrange(const LineChart& chart, const QSize& size, const QFont& base) {
    const ChartAxis& left = chart.LeftAxis();
    const ChartAxis& right = chart.RightAxis();
    const ChartAxis& bottom = chart.BottomAxis();
    const QFontMetrics leftMetrics(LabelFont(left, base));
    const QFontMetrics rightMetrics(LabelFont(right, base));
    const QFontMetrics bottomMetrics(LabelFont(bottom, base));

    Arrangement a;
    // Half a label's height stays free above the plot, because a label at the maximum is centred
    // on its top edge.
    const int top = std::max(leftMetrics.height(), rightMetrics.height()) / 2 + 1;
    const int bottomRoom = bottom.Visible() ? bottomMetrics.height() + Tick : 0;
    // At least one pixel remains even in a tiny widget, so the scale passed to the step search
    // stays positive.
    const int plotHeight = std::max(1, size.height() - top - bottomRoom - 1);
    a.left = VerticalLabels(left, leftMetrics, plotHeight);
    a.right = VerticalLabels(right, rightMetrics, plotHeight);
    // DrawAxes places labels and title by the same parts, title room, text width, Tick and one
    // pixel for the axis line, so a change here must be matched there.
    const int leftRoom =
        left.Visible() ? TitleRoom(left, leftMetrics) + WidestLabel(a.left, leftMetrics) + Tick + 1
                       : 0;
    const int rightRoom = right.Visible() ? TitleRoom(right, rightMetrics) +
                                                WidestLabel(a.right, rightMetrics) + Tick + 1
                                          : 0;
    const int plotWidth = std::max(1, size.width() - leftRoom - rightRoom);
    a.plot = QRect(leftRoom, top, plotWidth, plotHeight);

    if (bottom.Visible()) {
        const double range = bottom.Maximum() - bottom.Minimum();
        if (bottom.DateTimeFormat().isEmpty()) {
            const double step =
                range > 0
                    ? NumberLabelStep(plotWidth / range, bottomMetrics.horizontalAdvance(
                                                             FormatAxisNumber(bottom.Maximum())) +
                                                             LabelGap)
                    : 0;
            a.bottom = NumberLabels(bottom, step);
        } else if (range > 0) {
            const QString& format = bottom.DateTimeFormat();
            const int labelWidth = bottomMetrics.horizontalAdvance(
                                       FormatDayTime(DayFractionToMs(bottom.Maximum()), format)) +
                                   LabelGap;
            // One hour across 600 pixels gives 1/6000 pixel per ms; with labels 46 wide and an
            // increment of 1 s, the step becomes 5 minutes, or 50 pixels.
            const double pixelsPerMs = plotWidth / (range * MsPerDay);
            const std::int64_t step =
                TimeLabelStepMs(DayFractionToMs(bottom.Increment()), pixelsPerMs, labelWidth);
            const std::int64_t minMs = DayFractionToMs(bottom.Minimum());
            const std::int64_t maxMs = DayFractionToMs(bottom.Maximum());
            // Finds the first multiple of step inside the range. For minMs 12,300 and step 5,000
            // the division gives 10,000, which is moved up to 15,000. Integer division cuts toward
            // zero, so -12,300 gives -10,000, already inside. The step is at least 1, so the
            // division is defined.
            std::int64_t first = minMs / step * step;
            if (first < minMs) first += step;
            for (std::int64_t ms = first; ms <= maxMs && a.bottom.size() < MaxLabels; ms += step) {
                a.bottom.push_back({static_cast<double>(ms) / MsPerDay, FormatDayTime(ms, format)});
            }
        }
    }
    return a;
}

double Limited(double pixel) { return std::clamp(pixel, -PixelLimit, PixelLimit); }

// Scales by width - 1 so that the maximum falls on the last pixel column: with left 40, width 201
// and an axis of 0..100, x = 25 gives 40 + 0.25 * 200 = 90. An empty range maps everything to the
// left edge.
double XPixel(const QRect& plot, const ChartAxis& axis, double x) {
    const double range = axis.Maximum() - axis.Minimum();
    if (!(range > 0)) return plot.left();
    return Limited(plot.left() + (x - axis.Minimum()) / range * (plot.width() - 1));
}

// Pixel rows grow downwards, so the value is subtracted from the bottom: with bottom 110, height
// 101 and an axis of 0..100, y = 30 gives 80.
double YPixel(const QRect& plot, const ChartAxis& axis, double y) {
    const double range = axis.Maximum() - axis.Minimum();
    if (!(range > 0)) return plot.bottom();
    return Limited(plot.bottom() - (y - axis.Minimum()) / range * (plot.height() - 1));
}

// Moves the origin to the title's centre before turning, so the text spins about its own middle;
// save and restore keep this from shifting later drawing.
void DrawTitle(QPainter& painter, const ChartAxis& axis, const QFont& font, int x, int centreY) {
    painter.save();
    painter.setFont(font);
    painter.setPen(QColor::fromRgb(axis.LabelColour()));
    const QFontMetrics metrics(font);
    painter.translate(x, centreY);
    // Angles turn counter-clockwise: 90 reads from bottom to top, 270 from top to bottom.
    painter.rotate(-axis.TitleAngle());
    const int width = metrics.horizontalAdvance(axis.Title());
    const int height = metrics.height();
    painter.drawText(QRect(-width / 2, -height / 2, width, height), Qt::AlignCenter, axis.Title());
    painter.restore();
}

}  // namespace

LineChartView::LineChartView(QWidget* parent) : QWidget(parent) {
    // Qt then does not clear the widget before painting; paintEvent covers it with the cached
    // image, whose background is filled.
    setAttribute(Qt::WA_OpaquePaintEvent);
    chart_.SetChangeHandler([this] { update(); });
}

// Works out the whole layout on each call, so it follows the current settings even before the next
// paint, but costs font measuring; XToPixel and YToPixel pay this too.
QRect LineChartView::PlotRect() const { return Arrange(chart_, size(), font()).plot; }

double LineChartView::XToPixel(double x) const {
    return XPixel(PlotRect(), chart_.BottomAxis(), x);
}

double LineChartView::YToPixel(const ChartAxis& axis, double y) const {
    return YPixel(PlotRect(), axis, y);
}

// The image is sized in device pixels but drawn in widget coordinates: at ratio 2 a 300 x 200
// widget gets 600 x 400 pixels. The ratio must be set before the painter is opened for the layout
// to fit.
void LineChartView::BuildCache(const QSize& pixels, qreal ratio) {
    if (cache_.size() != pixels) cache_ = QImage(pixels, QImage::Format_RGB32);
    cache_.setDevicePixelRatio(ratio);
    cache_.fill(chart_.Background());
    const Arrangement a = Arrange(chart_, size(), font());
    cachePlot_ = a.plot;
    QPainter painter(&cache_);
    DrawAxes(painter, a);
    // Clips only after DrawAxes, since labels and axis lines lie outside the plot.
    painter.setClipRect(a.plot);
    for (int i = 0; i < chart_.SeriesCount(); ++i) {
        const ChartSeries& series = chart_.Series(i);
        if (series.Active() && !series.Overlay()) DrawSeries(painter, a.plot, series);
    }
    cacheRevision_ = chart_.CurvesRevision();
    ++cacheBuilds_;
}

void LineChartView::DrawAxes(QPainter& painter, const Arrangement& a) const {
    const QRect& plot = a.plot;
    const ChartAxis& left = chart_.LeftAxis();
    const ChartAxis& right = chart_.RightAxis();
    const ChartAxis& bottom = chart_.BottomAxis();

    const auto verticalLabels = [&](const ChartAxis& axis, const std::vector<Label>& labels,
                                    bool onLeft) {
        if (!axis.Visible()) return;
        // The local font hides the widget's font() from its own initialiser on, hence this->.
        const QFont font = LabelFont(axis, this->font());
        const QFontMetrics metrics(font);
        painter.setFont(font);
        for (const Label& label : labels) {
            const int y = static_cast<int>(std::lround(YPixel(plot, axis, label.value)));
            if (axis.Grid()) {
                painter.setPen(QPen(QColor::fromRgb(GridColour), 1, Qt::DotLine));
                painter.drawLine(plot.left(), y, plot.right(), y);
            }
            painter.setPen(QColor::fromRgb(axis.LabelColour()));
            const int width = metrics.horizontalAdvance(label.text);
            const int x = onLeft ? plot.left() - Tick - 1 - width : plot.right() + Tick + 2;
            painter.drawText(QRect(x, y - metrics.height() / 2, width + 1, metrics.height()),
                             Qt::AlignCenter, label.text);
        }
        painter.setPen(QColor::fromRgb(AxisLineColour));
        // One pixel outside the plot, where the clipped curves cannot paint over the line.
        const int x = onLeft ? plot.left() - 1 : plot.right() + 1;
        painter.drawLine(x, plot.top(), x, plot.bottom());
        if (!axis.Title().isEmpty()) {
            const int room = metrics.height() + 2;
            const int centreX = onLeft ? room / 2 : width() - room / 2;
            DrawTitle(painter, axis, font, centreX, plot.center().y());
        }
    };
    verticalLabels(left, a.left, true);
    verticalLabels(right, a.right, false);

    if (bottom.Visible()) {
        const QFont font = LabelFont(bottom, this->font());
        const QFontMetrics metrics(font);
        painter.setFont(font);
        for (const Label& label : a.bottom) {
            const int x = static_cast<int>(std::lround(XPixel(plot, bottom, label.value)));
            if (bottom.Grid()) {
                painter.setPen(QPen(QColor::fromRgb(GridColour), 1, Qt::DotLine));
                painter.drawLine(x, plot.top(), x, plot.bottom());
            }
            painter.setPen(QColor::fromRgb(bottom.LabelColour()));
            const int width = metrics.horizontalAdvance(label.text);
            painter.drawText(
                QRect(x - width / 2, plot.bottom() + Tick + 1, width + 1, metrics.height()),
                Qt::AlignCenter, label.text);
        }
        painter.setPen(QColor::fromRgb(AxisLineColour));
        painter.drawLine(plot.left(), plot.bottom() + 1, plot.right(), plot.bottom() + 1);
    }
}

// Joins neighbouring segments of one colour into a single polyline. For points A red, B red, C
// blue, D blue it draws A-B in red, then B-C-D in blue.
void LineChartView::DrawSeries(QPainter& painter, const QRect& plot,
                               const ChartSeries& series) const {
    const std::vector<ChartPoint>& points = series.Points();
    const ChartAxis& bottom = chart_.BottomAxis();
    const auto [first, last] = series.VisibleRange(bottom.Minimum(), bottom.Maximum());
    if (last - first < 2) return;
    const ChartAxis& axis = chart_.AxisOf(series);
    const auto at = [&](std::size_t i) {
        return QPointF(XPixel(plot, bottom, points[i].x), YPixel(plot, axis, points[i].y));
    };
    QPen pen;
    pen.setWidth(std::max(1, series.PenWidth()));
    pen.setCapStyle(Qt::FlatCap);
    QPolygonF line;
    // A segment takes the colour of its end point, so the first point's own colour is not used.
    QRgb colour = points[first + 1].colour;
    const auto flush = [&] {
        if (line.size() < 2) return;
        pen.setColor(QColor::fromRgba(colour));
        painter.setPen(pen);
        painter.drawPolyline(line);
    };
    line << at(first);
    for (std::size_t i = first + 1; i < last; ++i) {
        if (points[i].colour != colour) {
            flush();
            line.clear();
            // Starts the new run at the previous point; without it the segment leading to the
            // colour change would be missing.
            line << at(i - 1);
            colour = points[i].colour;
        }
        line << at(i);
    }
    flush();
}

void LineChartView::paintEvent(QPaintEvent*) {
    const qreal ratio = devicePixelRatioF();
    const QSize pixels = size() * ratio;
    // The overlay revision is not compared, so moving a cursor only copies the image and redraws
    // the overlay.
    if (cacheRevision_ != chart_.CurvesRevision() || cache_.size() != pixels) {
        BuildCache(pixels, ratio);
    }
    QPainter painter(this);
    painter.drawImage(0, 0, cache_);
    painter.setClipRect(cachePlot_);
    for (int i = 0; i < chart_.SeriesCount(); ++i) {
        const ChartSeries& series = chart_.Series(i);
        if (series.Active() && series.Overlay()) DrawSeries(painter, cachePlot_, series);
    }
    // Without this call Notify would stay silent after the first change, and later ones would not
    // trigger a repaint.
    chart_.Painted();
}

}  // namespace kestrova::platform
