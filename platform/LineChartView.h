#pragma once

#include <QImage>
#include <QRect>
#include <QWidget>
#include <cstdint>

#include "platform/LineChart.h"

class QPainter;

namespace kestrova::platform {

// Paints a LineChart: background, axes with labels and titles, the curves clipped to the plot
// area. The curves are kept in an image that is drawn again only when the chart's curves
// revision or the size changes; the overlay series (a cursor) are painted over it each time.
// Only the points in the bottom axis's range and their neighbours are drawn.
class LineChartView : public QWidget {
public:
    explicit LineChartView(QWidget* parent = nullptr);

    LineChart& Model() { return chart_; }
    [[nodiscard]] const LineChart& Model() const { return chart_; }

    // Asks for a repaint (the chart asks by itself when it changes).
    void Repaint() { update(); }
    // The next paint draws the curves again even when nothing changed.
    void InvalidateCache() { cacheRevision_ = ~std::uint64_t{0}; }
    // How many times the curves were drawn into the cache.
    [[nodiscard]] std::uint64_t CacheBuilds() const { return cacheBuilds_; }

    // The plot area for the current size and axes, and where values fall in it.
    [[nodiscard]] QRect PlotRect() const;
    [[nodiscard]] double XToPixel(double x) const;
    [[nodiscard]] double YToPixel(const ChartAxis& axis, double y) const;

    // Painting's own parts (public for its helpers only).
    struct Label;
    struct Arrangement;

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void BuildCache(const QSize& pixels, qreal ratio);
    void DrawAxes(QPainter& painter, const Arrangement& arrangement) const;
    void DrawSeries(QPainter& painter, const QRect& plot, const ChartSeries& series) const;

    LineChart chart_;
    QImage cache_;
    QRect cachePlot_;
    std::uint64_t cacheRevision_ = ~std::uint64_t{0};
    std::uint64_t cacheBuilds_ = 0;
};

}  // namespace kestrova::platform
