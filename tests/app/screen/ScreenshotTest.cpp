// The real program on a demo card under Xvfb: the main window has the size of layout 0 and shows
// the background artwork. The screenshot stays in BUILD/artifacts/mainwindow.png.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <cstdlib>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;
using namespace kestrova::mainwindow;

TEST(Screenshot, MainWindowShowsTheLayoutZeroArtwork) {
    const LayoutRecord& r = LayoutTable[0];
    const int width = r[layout::ClientWidth];
    const int height = r[layout::ClientHeight];
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = MakeDemoCard(dir);
    const QString artifacts = Artifacts();
    const QString png = artifacts + "/mainwindow.png";
    QFile::remove(png);
    const QRect window = ScreenshotOf(card, png, width, height);
    ASSERT_TRUE(window.isValid()) << "no window of " << width << "x" << height;
    EXPECT_EQ(window.size(), QSize(width, height));

    const QImage screen(png);
    ASSERT_FALSE(screen.isNull());
    ASSERT_TRUE(screen.rect().contains(window));
    const QImage shot = screen.copy(window);
    const QImage artwork = DjpegDecode(KESTROVA_BINARY_DIR "/resources/skin/JPG_BASE0.jpg");
    ASSERT_EQ(artwork.size(), QSize(width, height));

    // Regions of the background no control paints over: the symbols of the icon column (left
    // of the captions), the strip under the transport buttons' wells, the volume symbol and the
    // frame between the panels.
    std::vector<std::pair<const char*, QRect>> regions;
    for (int k = 0; k < layout::IconCount; ++k) {
        const LayoutRect cell = LayoutRectAt(r, layout::IconCells + 4 * k);
        regions.push_back({"icon", QRect(cell.Left + 4, cell.Top + 8, int(0.3893 * cell.Width) - 8,
                                         cell.Height - 16)});
    }
    const LayoutRect volume = LayoutRectAt(r, layout::ImageVolumeRect);
    regions.push_back({"volume symbol", QRect(volume.Left - volume.Height - 8, volume.Top,
                                              volume.Height, volume.Height)});
    const LayoutRect graph = LayoutRectAt(r, layout::PanelGraph);
    regions.push_back({"rule over the graph", QRect(graph.Left, graph.Top - 4, graph.Width, 3)});
    const LayoutRect path = LayoutRectAt(r, layout::EditPath);
    regions.push_back({"under the folder box", QRect(0, path.Top + path.Height + 4, 156,
                                                     height - path.Top - path.Height - 4)});
    for (const auto& [name, rect] : regions) {
        SCOPED_TRACE(name);
        ASSERT_TRUE(shot.rect().contains(rect));
        EXPECT_LT(MeanAbsDifference(shot.copy(rect), artwork.copy(rect)), 10.0);
    }
    // The artwork is not plain: the icon column differs clearly from a black screen.
    const QRect icon = regions.front().second;
    QImage black(icon.size(), QImage::Format_RGB888);
    black.fill(Qt::black);
    EXPECT_GT(MeanAbsDifference(shot.copy(icon), black), 20.0);
}
