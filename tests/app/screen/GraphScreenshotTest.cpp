// The real program on a demo card under Xvfb: once the first recording has opened, the graph
// panel shows its speed curve (lime) and its three G curves (aqua, yellow, red). The screenshot
// stays in BUILD/artifacts/graph.png, the graph panel cut out of it in graph-panel.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;
using namespace kestrova::mainwindow;

namespace {

struct Curve {
    const char* name;
    bool (*matches)(QRgb);
};

bool Lime(QRgb c) { return qGreen(c) > 200 && qRed(c) < 60 && qBlue(c) < 60; }
bool Aqua(QRgb c) { return qGreen(c) > 200 && qBlue(c) > 200 && qRed(c) < 60; }
bool Yellow(QRgb c) { return qRed(c) > 200 && qGreen(c) > 200 && qBlue(c) < 60; }
bool Red(QRgb c) { return qRed(c) > 200 && qGreen(c) < 60 && qBlue(c) < 60; }

int Count(const QImage& image, const QRect& area, bool (*matches)(QRgb)) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += matches(image.pixel(x, y)) ? 1 : 0;
    return n;
}

}  // namespace

TEST(GraphScreenshot, GraphPanelShowsTheOpenedRecordingsCurves) {
    const LayoutRecord& r = LayoutTable[0];
    const int width = r[layout::ClientWidth];
    const int height = r[layout::ClientHeight];
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = MakeDemoCard(dir);
    const QString artifacts = Artifacts();
    const QString png = artifacts + "/graph.png";
    QFile::remove(png);
    const QRect window = ScreenshotOf(card, png, width, height, 10);
    ASSERT_TRUE(window.isValid()) << "no main window";
    const QImage screen = QImage(png).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(screen.isNull());
    const LayoutRect graph = LayoutRectAt(r, layout::PanelGraph);
    const QRect panel(window.left() + graph.Left, window.top() + graph.Top, graph.Width,
                      graph.Height);
    ASSERT_TRUE(screen.rect().contains(panel));
    const QImage shot = screen.copy(panel);
    shot.save(artifacts + "/graph-panel.png");

    // The chart: left of the read-out panel (80 px and 11 px of margin at the right edge).
    const QRect chart(0, 0, graph.Width - 80 - 11, graph.Height);
    const Curve curves[] = {
        {"speed", Lime}, {"vertical G", Aqua}, {"lateral G", Yellow}, {"longitudinal G", Red}};
    for (const Curve& curve : curves) {
        SCOPED_TRACE(curve.name);
        // A curve across a minute of 790 px leaves hundreds of its pixels.
        EXPECT_GT(Count(shot, chart, curve.matches), 200);
    }
}
