// The speed and G graph at layout 0 (919 x 214 panel, 790 x 155 chart) with a one-minute
// recording's telemetry: 60 GPS fixes and 600 G samples, and a stress case of 6,000 G samples.
// Prints the time SetGraphData takes, a full repaint of the chart (the curves drawn again), one
// cursor move with its repaint (the 100 ms step of the position timer: SetPos, SetSpeed and the
// paint), and the cursor move's share of the full repaint (goal: at most 0.1; a tick under
// 5 ms). Runs under the offscreen platform unless QT_QPA_PLATFORM says otherwise.
#include <QApplication>
#include <QImage>
#include <QPainter>
#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "bench/Harness.h"
#include "mainwindow/GraphView.h"
#include "mainwindow/Main.h"
#include "platform/LineChartView.h"
#include "platform/NumberText.h"
#include "recording/GpsInfo.h"

using namespace kestrova::bench;

namespace {

std::unique_ptr<TAsfFileInfo> Telemetry(int gpsSamples, int gSamples, std::uint32_t lengthMs) {
    auto info = std::make_unique<TAsfFileInfo>();
    for (int i = 0; i < gpsSamples; ++i) {
        auto gps = std::make_unique<TGpsInfo>();
        gps->Time = static_cast<std::uint32_t>(static_cast<double>(i) * lengthMs / gpsSamples);
        gps->Speed = kestrova::platform::floatToText(50 + 20 * std::sin(i / 7.0));
        info->AddGpsInfo(std::move(gps));
    }
    for (int i = 0; i < gSamples; ++i) {
        auto g = std::make_unique<TGSensorInfo>();
        g->Time = static_cast<std::uint32_t>(static_cast<double>(i) * lengthMs / gSamples);
        g->GX = static_cast<float>(0.1 * std::sin(i / 3.0));
        g->GY = static_cast<float>(0.4 * std::sin(i / 11.0));
        g->GZ = static_cast<float>(0.6 * std::cos(i / 17.0));
        info->AddGSensorInfo(std::move(g));
    }
    return info;
}

// Median of n runs of work(run), in ms.
template <typename Work>
double MedianMs(int n, Work&& work) {
    return MedianSeconds(n, std::forward<Work>(work)) * 1e3;
}

struct Figures {
    double setGraphData;
    double full;
    double cursor;
};

Figures Measure(TGraphControl& graph, TAsfFileInfo& info) {
    kestrova::platform::LineChartView& chart = *graph.ChartSD;
    QImage target(chart.size(), QImage::Format_RGB32);
    const auto paint = [&] { chart.render(&target); };
    Figures f{};
    f.setGraphData = MedianMs(31, [&](int) { graph.SetGraphData(&info); });
    graph.SetPos(0);
    paint();
    f.full = MedianMs(101, [&](int) {
        chart.InvalidateCache();
        paint();
    });
    std::int32_t ms = 0;
    f.cursor = MedianMs(501, [&](int i) {
        ms = (ms + 100) % 60'000;
        graph.SetPos(ms);
        graph.SetSpeed(std::to_string(40 + i % 3));
        paint();
    });
    return f;
}

}  // namespace

int main(int argc, char** argv) {
    OffscreenUnlessSet();
    QApplication app(argc, argv);
    // The largest layout, without a main window: the graph lays itself out in its own size.
    LayoutIndex = 0;
    TGraphControl graph;
    graph.resize(919, 214);
    graph.ResizeControls();
    graph.show();
    QCoreApplication::processEvents();
    if (graph.ChartSD->Model().SeriesCount() != 7) {
        std::fprintf(stderr, "the graph has no curves (skin pictures missing?)\n");
        return 1;
    }
    std::printf("chart %dx%d\n", graph.ChartSD->width(), graph.ChartSD->height());

    const auto minute = Telemetry(60, 600, 60'000);
    const Figures normal = Measure(graph, *minute);
    std::printf(
        "one minute (60 GPS, 600 G): SetGraphData %.3f ms, full repaint %.3f ms, "
        "cursor tick %.3f ms\n",
        normal.setGraphData, normal.full, normal.cursor);
    const auto stress = Telemetry(60, 6'000, 60'000);
    const Figures heavy = Measure(graph, *stress);
    std::printf(
        "stress (60 GPS, 6000 G): SetGraphData %.3f ms, full repaint %.3f ms, "
        "cursor tick %.3f ms\n",
        heavy.setGraphData, heavy.full, heavy.cursor);
    std::printf("goal: cursor tick at most 0.1 of a full repaint, under 5 ms\n");
    PrintRatio("cursor_vs_full_repaint", normal.cursor / normal.full, 4);
    PrintRatio("cursor_vs_full_repaint_stress", heavy.cursor / heavy.full, 4);
    return 0;
}
