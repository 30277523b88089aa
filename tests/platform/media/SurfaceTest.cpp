/*
 * Checks where a picture lands in its window and what is then painted, without any playback. The
 * first test feeds rectangles to PictureTarget and compares the computed result; the others put a
 * small two-coloured frame into a FrameStore, from which a VideoSurface paints, and read pixels
 * back from a grab of the widget. Widget tests call App() first, because Qt needs an application
 * object before the first QWidget.
 */
#include <gtest/gtest.h>

#include <QPainter>

#include "MediaFixtures.h"
#include "platform/media/VideoSurface.h"

namespace {

using namespace kestrova::media;

// Letterboxing takes the smaller of the two scales and centres the result. For 320 x 240 in 200 x
// 100 the scales are 0.625 and 0.4167, so the picture is 133.33 x 100 and starts at (200 - 133.33)
// / 2 = 33.33. The 160 x 60 source in 320 x 240 scales by 2 to 320 x 120, leaving 60 above and
// below.
TEST(PictureTarget, SourceIntoDestination) {
    struct Case {
        const char* what;
        QRect source, destination;
        int mode;
        QRectF expected;
    } cases[] = {
        {"stretch fills the destination",
         {0, 0, 320, 240},
         {0, 0, 100, 50},
         VMR9ARMode_None,
         {0, 0, 100, 50}},
        {"letterbox in a wide window: bars left and right",
         {0, 0, 320, 240},
         {0, 0, 200, 100},
         VMR9ARMode_LetterBox,
         {33.333333, 0, 133.333333, 100}},
        {"letterbox in a tall window: bars top and bottom",
         {0, 0, 320, 240},
         {0, 0, 100, 200},
         VMR9ARMode_LetterBox,
         {0, 62.5, 100, 75}},
        {"a quadrant's proportions count, not the frame's",
         {160, 0, 160, 60},
         {0, 0, 320, 240},
         VMR9ARMode_LetterBox,
         {0, 60, 320, 120}},
        {"negative destination (zoomed past the edge)",
         {0, 0, 320, 240},
         {-320, -240, 960, 720},
         VMR9ARMode_LetterBox,
         {-320, -240, 960, 720}},
        {"destination larger than the window, stretched",
         {0, 0, 320, 240},
         {-10, -10, 1000, 300},
         VMR9ARMode_None,
         {-10, -10, 1000, 300}},
        {"empty source leaves the destination",
         {},
         {0, 0, 50, 50},
         VMR9ARMode_LetterBox,
         {0, 0, 50, 50}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const QRectF got = PictureTarget(c.source, c.destination, c.mode);
        // The expected thirds are written with six decimals, so an exact comparison would fail.
        EXPECT_NEAR(got.x(), c.expected.x(), 1e-4);
        EXPECT_NEAR(got.y(), c.expected.y(), 1e-4);
        EXPECT_NEAR(got.width(), c.expected.width(), 1e-4);
        EXPECT_NEAR(got.height(), c.expected.height(), 1e-4);
    }
}

// A 40 x 20 frame: left half red, right half blue.
QImage TwoColourFrame() {
    QImage frame(40, 20, QImage::Format_RGB888);
    QPainter p(&frame);
    p.fillRect(0, 0, 20, 20, Qt::red);
    p.fillRect(20, 0, 20, 20, Qt::blue);
    return frame;
}

TEST(VideoSurface, PaintsTheSourceIntoTheDestinationWithBlackBorders) {
    kestrova::test::App();
    auto frames = std::make_shared<FrameStore>();
    QWidget window;
    window.resize(100, 100);
    // Declared after its parent window, so it is destroyed first and the window does not delete an
    // object on the stack.
    VideoSurface surface(frames, &window);
    frames->Put(TwoColourFrame(), 0);
    // An empty source stands for the whole frame and an empty destination for the whole window.
    // Letterboxed, 40 x 20 grows by 2.5 to 100 x 50 from y 25 to 75, so y 10 and 90 are black.
    // With the destination from x -100 to 100 the red half falls outside and only blue is seen.
    struct Case {
        const char* what;
        QRect source, destination;
        int mode;
        std::vector<std::pair<QPoint, QColor>> pixels;
    } cases[] = {
        {"letterbox: 100 x 50 picture, bars above and below",
         {},
         {},
         VMR9ARMode_LetterBox,
         {{{50, 10}, Qt::black}, {{25, 50}, Qt::red}, {{75, 50}, Qt::blue}, {{50, 90}, Qt::black}}},
        {"stretch fills the window",
         {},
         {},
         VMR9ARMode_None,
         {{{25, 5}, Qt::red}, {{75, 95}, Qt::blue}}},
        {"the right half only",
         {20, 0, 20, 20},
         {},
         VMR9ARMode_None,
         {{{5, 5}, Qt::blue}, {{95, 95}, Qt::blue}}},
        {"a destination partly outside the window",
         {},
         {-100, 0, 200, 100},
         VMR9ARMode_None,
         {{{10, 50}, Qt::blue}, {{90, 50}, Qt::blue}}},
        {"a small destination leaves black around it",
         {},
         {60, 60, 40, 20},
         VMR9ARMode_None,
         {{{10, 10}, Qt::black}, {{65, 70}, Qt::red}, {{95, 70}, Qt::blue}, {{95, 90}, Qt::black}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        surface.SetPresentation(c.source, c.destination, c.mode, Qt::black);
        // Grabbing renders the widget into an image, so the window need not be shown.
        const QImage shown = surface.grab().toImage();
        for (const auto& [at, colour] : c.pixels)
            EXPECT_EQ(QColor(shown.pixel(at)), colour) << at.x() << "," << at.y();
    }
}

TEST(VideoSurface, KeepsTheLastFrameAndFollowsItsWindow) {
    kestrova::test::App();
    auto frames = std::make_shared<FrameStore>();
    QWidget window;
    window.resize(64, 48);
    auto* surface = new VideoSurface(frames, &window);  // owned by the window
    // Shown before it is resized, because Qt holds back the resize events of a hidden widget, and
    // the surface has to follow at once.
    window.show();
    EXPECT_EQ(surface->size(), QSize(64, 48));
    window.resize(80, 30);
    EXPECT_EQ(surface->size(), QSize(80, 30));
    EXPECT_EQ(QColor(surface->grab().toImage().pixel(40, 15)), Qt::black);  // no frame yet
    frames->Put(TwoColourFrame(), 5);
    const QImage first = frames->Current();
    EXPECT_EQ(frames->Count(), 1u);
    EXPECT_EQ(frames->CurrentTime(), 5);
    EXPECT_EQ(first.pixelColor(0, 0), Qt::red);
}

}  // namespace
