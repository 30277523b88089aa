// The real program on a demo card under Xvfb, with the first recording replaced by one whose
// four cameras are solid colours: at start the list opens that recording cued at its first
// frame, and the picture panel shows its top cameras (two-camera view) or all four (four-camera
// view) as the "screen" setting chooses. The screenshots stay in BUILD/artifacts/.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/DemoCardPictures.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;
using namespace kestrova::mainwindow;

namespace {

// The colours the recording builder gives the cameras: top left, top right, bottom left,
// bottom right.
const std::array<QColor, 4> CameraColours = {QColor(0xE0, 0x30, 0x30), QColor(0x30, 0xC0, 0x40),
                                             QColor(0x30, 0x50, 0xE0), QColor(0xE0, 0xC0, 0x20)};

bool SetScreen(const QString& card, int screen) {
    QFile file(card + "/Kestrova/Icon/view");
    if (!file.open(QIODevice::ReadOnly)) return false;
    QByteArray text = file.readAll();
    file.close();
    text.replace(QByteArrayLiteral("screen=4"), "screen=" + QByteArray::number(screen));
    text.replace(QByteArrayLiteral("screen=2"), "screen=" + QByteArray::number(screen));
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate)) return false;
    return file.write(text) == text.size();
}

struct Region {
    const char* name;
    QRect rect;  // in the video panel's pixels
    QColor colour;
};

struct ViewCase {
    const char* name;
    int screen;
    const char* artifact;
};

// Where the cameras must show in a video panel of w x h: the middle half of each quadrant of
// the picture, and in the two-camera view the black bands above and below the top cameras.
std::vector<Region> ExpectedRegions(int screen, int w, int h) {
    std::vector<Region> regions;
    const char* names[] = {"top left camera", "top right camera", "bottom left camera",
                           "bottom right camera"};
    if (screen == 2) {
        // The top half of the picture, at full width, centred: rows h/4 .. 3h/4.
        for (int q = 0; q < 2; ++q)
            regions.push_back({names[q], QRect(q * w / 2 + w / 8, h / 4 + h / 8, w / 4, h / 4),
                               CameraColours[static_cast<std::size_t>(q)]});
        regions.push_back({"band above", QRect(w / 8, 8, 3 * w / 4, h / 4 - 16), Qt::black});
        regions.push_back(
            {"band below", QRect(w / 8, 3 * h / 4 + 8, 3 * w / 4, h / 4 - 16), Qt::black});
    } else {
        for (int q = 0; q < 4; ++q)
            regions.push_back(
                {names[q], QRect((q % 2) * w / 2 + w / 8, (q / 2) * h / 2 + h / 8, w / 4, h / 4),
                 CameraColours[static_cast<std::size_t>(q)]});
    }
    return regions;
}

}  // namespace

TEST(FirstFrameScreenshot, PicturePanelShowsTheFirstRecordingsCameras) {
    const LayoutRecord& r = LayoutTable[0];
    const int width = r[layout::ClientWidth];
    const int height = r[layout::ClientHeight];
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = MakeDemoCard(dir);

    // The first recording of the list: four solid cameras, key frames scrambled like the rest.
    const QString first = card + "/DATA/20230501_073000.asf";
    ASSERT_TRUE(QFile::exists(first));
    const QString key = DemoKey(card);
    ASSERT_NE(key, "00000000");
    QStringList colours;
    for (const QColor& c : CameraColours) colours << Hex(c);
    RunTool(KESTROVA_BINARY_DIR "/tools/asfbuild/kestrova-asfbuild",
            {"--out", first, "--duration-ms", "10000", "--video", "composite", "--colours",
             colours.join(','), "--width", "320", "--height", "240", "--scramble-key", key,
             "--creation", "2023-05-01 07:30:00", "--gps-start", "2023-04-30 22:30:00"});

    const QString artifacts = Artifacts();
    const LayoutRect video = LayoutRectAt(r, layout::PanelVideo);

    const ViewCase cases[] = {{"two cameras", 2, "firstframe-two-cameras.png"},
                              {"four cameras", 4, "firstframe-four-cameras.png"}};
    for (const ViewCase& view : cases) {
        SCOPED_TRACE(view.name);
        ASSERT_TRUE(SetScreen(card, view.screen));
        const QString png = artifacts + "/" + view.artifact;
        QFile::remove(png);
        const QRect window = ScreenshotOf(card, png, width, height, 10);
        ASSERT_TRUE(window.isValid()) << "no main window";
        const QImage screen(png);
        ASSERT_FALSE(screen.isNull());
        const QRect panel(window.left() + video.Left, window.top() + video.Top, video.Width,
                          video.Height);
        ASSERT_TRUE(screen.rect().contains(panel));
        const QImage shot = screen.copy(panel);
        for (const Region& region : ExpectedRegions(view.screen, video.Width, video.Height)) {
            SCOPED_TRACE(region.name);
            const QColor seen = MeanColour(shot.copy(region.rect));
            EXPECT_LE(LargestChannelDifference(seen, region.colour), 24)
                << "seen " << seen.name().toStdString() << ", recorded "
                << region.colour.name().toStdString();
        }
    }
}
