// The real program on a demo card under Xvfb: the first recording opens cued, the play button is
// clicked, and after some seconds of play the map panel shows the car (a red arrow) at the head
// of its drawn trace (blue) and the graph's position cursor (a white line across the chart) has
// moved right. The screenshots stay in BUILD/artifacts/map-before.png and map-after.png, the
// map panel cut out of the latter in map-panel.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <QTextStream>
#include <cstdlib>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;
using namespace kestrova::mainwindow;

namespace {

int Count(const QImage& image, const QRect& area, bool (*matches)(QRgb)) {
    int n = 0;
    for (int y = area.top(); y <= area.bottom(); ++y)
        for (int x = area.left(); x <= area.right(); ++x) n += matches(image.pixel(x, y)) ? 1 : 0;
    return n;
}

bool CarRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40; }
bool TraceBlue(QRgb c) {
    return qBlue(c) > 150 && qRed(c) < 60 && qGreen(c) > 70 && qGreen(c) < 130;
}
bool White(QRgb c) { return qRed(c) > 230 && qGreen(c) > 230 && qBlue(c) > 230; }

// The column of the chart with the most white pixels: the position cursor spans its height.
int CursorColumn(const QImage& image, const QRect& chart) {
    int best = -1;
    int bestCount = 0;
    for (int x = chart.left(); x <= chart.right(); ++x) {
        const int n = Count(image, QRect(x, chart.top(), 1, chart.height()), White);
        if (n > bestCount) {
            bestCount = n;
            best = x;
        }
    }
    return bestCount > chart.height() / 2 ? best : -1;
}

}  // namespace

TEST(MapScreenshot, PlayingMovesTheCarOnTheMapAndTheGraphCursor) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is missing";
    const LayoutRecord& r = LayoutTable[0];
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = MakeDemoCard(dir);
    const QString artifacts = Artifacts();
    const QString before = artifacts + "/map-before.png";
    const QString after = artifacts + "/map-after.png";
    QFile::remove(before);
    QFile::remove(after);

    const LayoutRect play = LayoutRectAt(r, layout::ButtonEntries[1]);
    const QString actions = dir.filePath("actions");
    {
        QFile file(actions);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        QTextStream out(&file);
        out << "click " << play.Left + play.Width / 2 << ' ' << play.Top + play.Height / 2 << '\n'
            << "sleep 8\n"
            << "shot " << after << '\n';
    }
    // Six seconds for the page to load and pass its 2.5 s title test before the click.
    const QRect window =
        ScreenshotOf(card, before, r[layout::ClientWidth], r[layout::ClientHeight], 6, actions);
    ASSERT_TRUE(window.isValid()) << "no main window";
    const QPoint origin = window.topLeft();
    const QImage first = QImage(before).convertToFormat(QImage::Format_RGB32);
    const QImage last = QImage(after).convertToFormat(QImage::Format_RGB32);
    ASSERT_FALSE(first.isNull());
    ASSERT_FALSE(last.isNull());

    const LayoutRect mapRect = LayoutRectAt(r, layout::PanelMap);
    const QRect mapPanel(origin.x() + mapRect.Left, origin.y() + mapRect.Top, mapRect.Width,
                         mapRect.Height);
    ASSERT_TRUE(last.rect().contains(mapPanel));
    last.copy(mapPanel).save(artifacts + "/map-panel.png");
    // Cued, before any play, the car already stands at the recording's first position.
    EXPECT_GT(Count(first, mapPanel, CarRed), 60);
    // The arrow is about 28 px across; some seconds at 34 km/h draw a trace tens of pixels long
    // at street zoom, behind the car in the middle of the panel.
    EXPECT_GT(Count(last, mapPanel, CarRed), 60);
    EXPECT_GT(Count(last, mapPanel, TraceBlue), 80);
    const QRect middle(mapPanel.center() - QPoint(30, 30), QSize(60, 60));
    EXPECT_GT(Count(last, middle, CarRed), 60);

    const LayoutRect graphRect = LayoutRectAt(r, layout::PanelGraph);
    // The chart: left of the read-out panel, inside the axes' labels.
    const QRect chart(origin.x() + graphRect.Left + 60, origin.y() + graphRect.Top + 20,
                      graphRect.Width - 80 - 11 - 120, graphRect.Height - 50);
    const int from = CursorColumn(first, chart);
    const int to = CursorColumn(last, chart);
    ASSERT_GE(to, 0) << "no cursor after play";
    // Over a minute's window of some 700 px, eight seconds are some 90 px.
    EXPECT_GT(to - std::max(from, chart.left()), 40) << from << " -> " << to;
}
