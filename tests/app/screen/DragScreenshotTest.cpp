// The real program on a demo card under Xvfb, driven by real input events: the first recording
// (moving patterns) is cued at its start; dragging the position knob to the middle of the bar
// seeks, so the knob stands there and the picture shows a later frame; dragging the volume knob
// to either end of its area sets the speaker volume of the sound server behind ALSA's default
// device to silence and to full. The screenshots stay in BUILD/artifacts/.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QTemporaryDir>
#include <cstdlib>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;
using namespace kestrova::mainwindow;

namespace {

// The mean absolute difference of two pictures of the same size, per channel value.
double MeanDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < 3 * x.width(); ++i) sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (3.0 * x.width() * x.height());
}

}  // namespace

TEST(DragScreenshot, DraggingTheKnobsSeeksAndSetsTheVolume) {
    if (std::system("command -v xdotool >/dev/null && command -v pulseaudio >/dev/null") != 0)
        GTEST_SKIP() << "xdotool or pulseaudio is missing";
    const LayoutRecord& r = LayoutTable[0];
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = MakeDemoCard(dir);
    ASSERT_TRUE(ReplaceFirstWithMovingPatterns(card, 10000));
    const QString artifacts = Artifacts();
    QFile::remove(artifacts + "/drag-before.png");
    QFile::remove(artifacts + "/drag-after.png");

    const LayoutRect bar = LayoutRectAt(r, layout::ImageTrackRect);
    const LayoutRect volume = LayoutRectAt(r, layout::ImageVolumeRect);
    const int knob = r[layout::ImageTrack + 2];
    const int minX = bar.Left;
    const int maxX = bar.Left + bar.Width - knob;
    const int middle = (minX + maxX) / 2;
    const int barY = bar.Top + r[layout::ImageTrackRect + 3] / 2;
    const int volY = volume.Top + volume.Height / 2;
    const QString output = RunScreenScript(
        "drag.sh",
        {card, artifacts, QString::number(r[layout::ClientWidth]),
         QString::number(r[layout::ClientHeight]), QString::number(barY), QString::number(minX + 3),
         QString::number(middle), QString::number(volY), QString::number(volume.Left + 20),
         QString::number(volume.Left - 200), QString::number(volume.Left + 2000)});
    const QRect window = Geometry(output.section('\n', 0, 0));
    ASSERT_TRUE(window.isValid()) << "no main window: " << output.toStdString();
    const QPoint origin = window.topLeft();
    const QImage before(artifacts + "/drag-before.png");
    const QImage after(artifacts + "/drag-after.png");
    ASSERT_FALSE(before.isNull());
    ASSERT_FALSE(after.isNull());

    // The knob left its start and stands at the drop.
    const QRect knobHeight(0, bar.Top, knob, r[layout::ImageTrackRect + 3]);
    const QRect atStart = knobHeight.translated(origin.x() + minX, origin.y());
    const QRect atDrop = knobHeight.translated(origin.x() + middle, origin.y());
    EXPECT_GT(MeanDifference(before.copy(atStart), after.copy(atStart)), 8.0);
    EXPECT_GT(MeanDifference(before.copy(atDrop), after.copy(atDrop)), 8.0);
    // The picture shows another frame.
    const LayoutRect video = LayoutRectAt(r, layout::PanelVideo);
    const QRect panel(origin.x() + video.Left, origin.y() + video.Top, video.Width, video.Height);
    EXPECT_GT(MeanDifference(before.copy(panel), after.copy(panel)), 4.0);
    // PulseAudio's scale: 0 silence, 65536 full; step 0 and step 30 of the knob.
    EXPECT_NE(output.indexOf("volume 0\n"), -1) << output.toStdString();
    EXPECT_NE(output.indexOf("volume 65536"), -1) << output.toStdString();
}
