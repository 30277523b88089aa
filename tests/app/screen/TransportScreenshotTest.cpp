// The real program on a demo card under Xvfb, driven by real input events (xdotool clicks on
// the main window's buttons and icons): zoom 1 to 4 and back to all cameras, a frame step, the
// rate label through slower and faster, play, pause, the next recording at the end of a short
// one, and the two/four switch, which is stored in "Icon/view" and kept after a restart. The first
// two recordings of the card are replaced by ones whose four cameras are solid colours, so each
// view can be told from the colours the recording builder was given. The screenshots stay in
// BUILD/artifacts/.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <QTextStream>
#include <algorithm>
#include <array>
#include <cstdlib>
#include <string>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/DemoCardPictures.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::mainwindow;

namespace {

using Colours = std::array<QColor, 4>;  // top left, top right, bottom left, bottom right

// The first recording (4 s) and the second, told apart by their cameras.
const Colours FirstColours = {QColor(0xE0, 0x30, 0x30), QColor(0x30, 0xC0, 0x40),
                              QColor(0x30, 0x50, 0xE0), QColor(0xE0, 0xC0, 0x20)};
const Colours SecondColours = {QColor(0x30, 0xC0, 0xC0), QColor(0xC0, 0x30, 0xC0),
                               QColor(0xE0, 0xE0, 0xE0), QColor(0x80, 0x80, 0x80)};

// Where a view shows which colour, in a video panel of w x h: the middle of each quadrant with
// all four cameras, the middle of the panel for one enlarged camera, the middle of each half of
// the centred top row with two.
struct Expected {
    const char* name;
    QRect rect;
    QColor colour;
};

std::vector<Expected> FourCameras(const Colours& c, int w, int h) {
    std::vector<Expected> out;
    const char* names[] = {"top left", "top right", "bottom left", "bottom right"};
    for (int q = 0; q < 4; ++q)
        out.push_back({names[q],
                       QRect((q % 2) * w / 2 + w / 8, (q / 2) * h / 2 + h / 8, w / 4, h / 4),
                       c[static_cast<std::size_t>(q)]});
    return out;
}

std::vector<Expected> OneCamera(const QColor& colour, int w, int h) {
    return {{"enlarged camera", QRect(w / 4, h / 4, w / 2, h / 2), colour}};
}

std::vector<Expected> TwoCameras(const Colours& c, int w, int h) {
    return {{"top left", QRect(w / 8, h / 4 + h / 8, w / 4, h / 4), c[0]},
            {"top right", QRect(w / 2 + w / 8, h / 4 + h / 8, w / 4, h / 4), c[1]},
            {"band below", QRect(w / 8, 3 * h / 4 + 8, 3 * w / 4, h / 4 - 16), Qt::black}};
}

// The centre of a layout control, in the window's client pixels.
QPoint Centre(const LayoutRecord& r, int entry) {
    const LayoutRect c = LayoutRectAt(r, entry);
    return {c.Left + c.Width / 2, c.Top + c.Height / 2};
}

}  // namespace

TEST(TransportScreenshot, ButtonsAndIconsDriveThePictureAndKeepTheCameraChoice) {
    if (std::system("command -v xdotool >/dev/null") != 0) GTEST_SKIP() << "xdotool is missing";
    const LayoutRecord& r = LayoutTable[0];
    const int width = r[layout::ClientWidth];
    const int height = r[layout::ClientHeight];
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = screen::MakeDemoCard(dir);
    const QString key = DemoKey(card);
    ASSERT_NE(key, "00000000");
    const auto build = [&](const QString& name, int ms, const Colours& colours,
                           const char* creation) {
        const QString file = card + "/DATA/" + name;
        ASSERT_TRUE(QFile::exists(file));
        QStringList hex;
        for (const QColor& c : colours) hex << Hex(c);
        RunTool(KESTROVA_BINARY_DIR "/tools/asfbuild/kestrova-asfbuild",
                {"--out", file, "--duration-ms", QString::number(ms), "--video", "composite",
                 "--colours", hex.join(','), "--width", "320", "--height", "240", "--scramble-key",
                 key, "--creation", creation});
    };
    build("20230501_073000.asf", 4000, FirstColours, "2023-05-01 07:30:00");
    build("20230501_073100.asf", 60000, SecondColours, "2023-05-01 07:31:00");

    const QString artifacts = screen::Artifacts();
    const QString prefix = artifacts + "/transport-";
    const char* shots[] = {"cued",           "zoom1",       "zoom2",     "zoom3",    "zoom4",
                           "zoom0",          "stepped",     "rate-half", "rate-one", "rate-two",
                           "rate-one-again", "playing",     "paused-a",  "paused-b", "next-row",
                           "next-row-later", "two-cameras", "restart"};
    for (const char* shot : shots) QFile::remove(prefix + shot + ".png");

    // The steps, with the controls' places from the layout of the 1920 x 1200 screen.
    const auto click = [&r](int entry) {
        const QPoint p = Centre(r, entry);
        return QStringLiteral("click %1 %2\nsleep 0.7\n").arg(p.x()).arg(p.y());
    };
    const auto shot = [&prefix](const char* name) {
        return QStringLiteral("shot %1%2.png\n").arg(prefix, QString::fromLatin1(name));
    };
    QString steps;
    steps += click(layout::ImageZoom1) + shot("zoom1");
    steps += click(layout::ImageZoom2) + shot("zoom2");
    steps += click(layout::ImageZoom3) + shot("zoom3");
    steps += click(layout::ImageZoom4) + shot("zoom4");
    steps += click(layout::ImageZoom0) + shot("zoom0");
    steps += click(layout::ImageComaNext) + shot("stepped");
    steps += click(layout::ImageSpeedDown) + shot("rate-half");
    steps += click(layout::ImageSpeedUp) + shot("rate-one");
    steps += click(layout::ImageSpeedUp) + shot("rate-two");
    steps += click(layout::ImageSpeedDown) + shot("rate-one-again");
    steps += click(layout::ImagePlay) + QStringLiteral("sleep 0.8\n") + shot("playing");
    steps += click(layout::ImagePlay) + shot("paused-a") + QStringLiteral("sleep 1\n") +
             shot("paused-b");
    // Played on, the 4 s recording ends and the next one plays.
    steps += click(layout::ImagePlay) + QStringLiteral("sleep 4\n") + shot("next-row") +
             QStringLiteral("sleep 1.5\n") + shot("next-row-later");
    steps += click(layout::IconCells + 4 * 1) + shot("two-cameras");
    const QString actions = dir.filePath("steps");
    {
        QFile file(actions);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(steps.toUtf8());
    }
    const QRect window =
        screen::ScreenshotOf(card, prefix + "cued.png", width, height, 10, actions);
    ASSERT_FALSE(window.isNull()) << "no main window";
    // The two/four choice is in the settings file; a second start shows two cameras.
    QString stored;
    {
        QFile file(card + "/Kestrova/Icon/view");
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        stored = QString::fromLatin1(file.readAll());
    }
    EXPECT_TRUE(stored.contains(QStringLiteral("screen=2"))) << stored.toStdString();
    const QRect again = screen::ScreenshotOf(card, prefix + "restart.png", width, height, 10);
    ASSERT_FALSE(again.isNull()) << "no main window after the restart";

    const auto load = [&prefix](const char* name) { return QImage(prefix + name + ".png"); };
    const LayoutRect video = LayoutRectAt(r, layout::PanelVideo);
    const auto panelOf = [&video](const QImage& screen, const QRect& at) {
        return screen.copy(at.left() + video.Left, at.top() + video.Top, video.Width, video.Height);
    };
    const auto expectView = [&](const char* name, const std::vector<Expected>& regions,
                                const QRect& at) {
        SCOPED_TRACE(name);
        const QImage screen = load(name);
        ASSERT_FALSE(screen.isNull());
        const QImage panel = panelOf(screen, at);
        for (const Expected& e : regions) {
            SCOPED_TRACE(e.name);
            const QColor seen = MeanColour(panel.copy(e.rect));
            EXPECT_LE(LargestChannelDifference(seen, e.colour), 24)
                << "seen " << seen.name().toStdString() << ", recorded "
                << e.colour.name().toStdString();
        }
    };
    const int w = video.Width;
    const int h = video.Height;
    expectView("cued", FourCameras(FirstColours, w, h), window);
    expectView("zoom1", OneCamera(FirstColours[0], w, h), window);
    expectView("zoom2", OneCamera(FirstColours[1], w, h), window);
    expectView("zoom3", OneCamera(FirstColours[2], w, h), window);
    expectView("zoom4", OneCamera(FirstColours[3], w, h), window);
    expectView("zoom0", FourCameras(FirstColours, w, h), window);
    expectView("next-row", FourCameras(SecondColours, w, h), window);
    expectView("two-cameras", TwoCameras(SecondColours, w, h), window);
    expectView("restart", TwoCameras(FirstColours, w, h), again);

    // The position bar (knob included) and the rate label, as the screen shows them.
    const LayoutRect bar = LayoutRectAt(r, layout::ImageTrackRect);
    const QRect barRect(window.left() + bar.Left, window.top() + bar.Top, bar.Width,
                        r[layout::ImageTrackRect + 3]);
    const QRect labelRect(window.left() + r[layout::LabelSpeed],
                          window.top() + r[layout::LabelSpeed + 1], r[layout::LabelSpeed + 2], 16);
    const auto difference = [&load](const char* a, const char* b, const QRect& region) {
        const QImage x = load(a);
        const QImage y = load(b);
        if (x.isNull() || y.isNull()) return -1.0;
        return MeanAbsDifference(x.copy(region), y.copy(region));
    };
    // A frame step moves the knob; play moves it on; paused it stands; the next recording plays.
    EXPECT_GT(difference("zoom0", "stepped", barRect), 1.0);
    EXPECT_GT(difference("stepped", "playing", barRect), 1.0);
    EXPECT_LT(difference("paused-a", "paused-b", barRect), 0.01);
    EXPECT_GT(difference("next-row", "next-row-later", barRect), 1.0);
    // The rate label changes with each step and shows the same text at the same rate again.
    EXPECT_GT(difference("stepped", "rate-half", labelRect), 1.0);
    EXPECT_GT(difference("rate-half", "rate-one", labelRect), 1.0);
    EXPECT_GT(difference("rate-one", "rate-two", labelRect), 1.0);
    EXPECT_LT(difference("rate-one", "rate-one-again", labelRect), 0.01);
}
