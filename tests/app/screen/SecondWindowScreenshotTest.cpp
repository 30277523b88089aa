// The real program on a demo card under Xvfb, driven by real input: a double-click on the
// picture opens the second video window on the same recording, which follows the main window's
// play and stop buttons, closes with its close request, and the program then ends normally when
// its main window is closed. The screenshots stay in BUILD/artifacts/.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QImage>
#include <QMap>
#include <QRect>
#include <QTemporaryDir>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;
using namespace kestrova::mainwindow;

namespace {

QImage Cut(const QString& png, const QRect& rect, const QSize& to) {
    const QImage screen(png);
    if (screen.isNull() || !screen.rect().contains(rect)) return {};
    return screen.copy(rect)
        .scaled(to, Qt::IgnoreAspectRatio, Qt::SmoothTransformation)
        .convertToFormat(QImage::Format_RGB888);
}

// The spread of the picture's samples: a black or single-colour window has next to none.
double Spread(const QImage& image) {
    double sum = 0;
    double squares = 0;
    const double n = double(image.width()) * image.height() * 3;
    for (int row = 0; row < image.height(); ++row) {
        const uchar* p = image.constScanLine(row);
        for (int i = 0; i < image.width() * 3; ++i) {
            sum += p[i];
            squares += double(p[i]) * p[i];
        }
    }
    const double mean = sum / n;
    return std::sqrt(std::max(0.0, squares / n - mean * mean));
}

// Runs second.sh with the program given (empty: the card's own) and checks what a user sees.
void RunAndCheck(const QString& program, const QString& prefix) {
    const LayoutRecord& r = LayoutTable[0];
    const int width = r[layout::ClientWidth];
    const int height = r[layout::ClientHeight];
    const LayoutRect video = LayoutRectAt(r, layout::PanelVideo);
    const LayoutRect play = LayoutRectAt(r, layout::ButtonEntries[1]);
    const LayoutRect stop = LayoutRectAt(r, layout::ButtonEntries[3]);
    const LayoutRect still = LayoutRectAt(r, layout::IconCells + 4 * (4 - 1));  // ImageScreenShot

    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = MakeDemoCard(dir);
    const QString out = dir.filePath("out");
    ASSERT_TRUE(QDir().mkpath(out));

    QStringList arguments = {card,
                             out,
                             QString::number(width),
                             QString::number(height),
                             QString::number(video.Left + video.Width / 2),
                             QString::number(video.Top + video.Height / 2),
                             QString::number(play.Left + play.Width / 2),
                             QString::number(play.Top + play.Height / 2),
                             QString::number(stop.Left + stop.Width / 2),
                             QString::number(stop.Top + stop.Height / 2),
                             QString::number(still.Left + still.Width / 2),
                             QString::number(still.Top + still.Height / 2)};
    if (!program.isEmpty()) arguments << program;
    const QString report = RunScreenScript("second.sh", arguments);
    QMap<QString, QString> seen;
    for (const QString& line : report.split('\n', Qt::SkipEmptyParts)) {
        const qsizetype blank = line.indexOf(' ');
        if (blank > 0) seen[line.left(blank)] = line.mid(blank + 1).trimmed();
    }
    // Kept for a look whatever the outcome.
    const QString artifacts = Artifacts();
    for (const QString& name : QDir(out).entryList(QDir::Files)) {
        QFile::remove(artifacts + "/" + prefix + name);
        QFile::copy(out + "/" + name, artifacts + "/" + prefix + name);
    }
    QFile errors(out + "/second-stderr.txt");
    ASSERT_TRUE(errors.open(QIODevice::ReadOnly));
    const std::string stderrText = errors.readAll().toStdString();

    const QRect main = Geometry(seen.value("main"));
    ASSERT_TRUE(main.isValid()) << report.toStdString();
    const QRect second = Geometry(seen.value("second"));
    ASSERT_TRUE(second.isValid()) << "no second window: " << report.toStdString();
    // The demo card shows four cameras: a client of 640 x 480, centred on the 1920 x 1200
    // screen (no window manager draws a frame here; the sizing rules count one of 16 x 38).
    EXPECT_EQ(second.size(), QSize(640, 480));
    EXPECT_EQ(second.topLeft(), QPoint((1920 - 656) / 2, (1200 - 518) / 2));

    const QRect moved = Geometry(seen.value("second-moved"));
    ASSERT_TRUE(moved.isValid()) << report.toStdString();
    EXPECT_EQ(moved, QRect(1270, 0, 640, 480));

    // The three cameras of the moving patterns that do not change at random from frame to
    // frame (the bottom right one is noise), each scaled to one size.
    const QRect panel(main.left() + video.Left, main.top() + video.Top, video.Width, video.Height);
    const auto cameras = [](const QString& png, const QRect& picture) {
        std::vector<QImage> parts;
        const int w = picture.width() / 2;
        const int h = picture.height() / 2;
        for (const QPoint& at : {QPoint(0, 0), QPoint(w, 0), QPoint(0, h)})
            parts.push_back(Cut(png, QRect(picture.topLeft() + at, QSize(w, h)), QSize(160, 120)));
        return parts;
    };
    const auto difference = [](const std::vector<QImage>& a, const std::vector<QImage>& b) {
        double sum = 0;
        for (std::size_t i = 0; i < a.size(); ++i) {
            if (a[i].isNull() || b[i].isNull()) return 255.0;
            sum += MeanAbsDifference(a[i], b[i]);
        }
        return sum / double(a.size());
    };
    const auto before = cameras(out + "/second-before.png", panel);
    const auto opened = cameras(out + "/second-opened.png", second);
    const auto movedAside = cameras(out + "/second-moved.png", moved);
    const auto playing1 = cameras(out + "/second-playing-1.png", moved);
    const auto playing2 = cameras(out + "/second-playing-2.png", moved);
    const auto stopped = cameras(out + "/second-stopped.png", moved);
    // The recording's picture, unscrambled: the same frame as the player's where it stood
    // cued, also after the move.
    EXPECT_GT(Spread(opened[0]), 20.0);
    // (Scaled from another size: fine detail differs; another frame differs by 40 and more.)
    EXPECT_LT(difference(opened, before), 20.0);
    EXPECT_LT(difference(movedAside, opened), 3.0);
    // Playing: the picture moves on.
    EXPECT_GT(difference(playing1, playing2), 4.0);
    EXPECT_GT(difference(opened, playing2), 4.0);
    // Stopped: back at the first frame.
    EXPECT_LT(difference(stopped, opened), 10.0);
    // While open, the player's panel is hidden (black where the second window does not lie).
    // (Below the title picture, which lies over the panel's top, and left of the window.)
    const QRect strip(panel.left() + 16, panel.top() + 80,
                      std::min(panel.right(), moved.left()) - panel.left() - 32, 200);
    const QImage panelOpen = Cut(out + "/second-stopped.png", strip, QSize(320, 100));
    ASSERT_FALSE(panelOpen.isNull());
    EXPECT_LT(Spread(panelOpen), 8.0);
    EXPECT_GT(Spread(Cut(out + "/second-before.png", strip, QSize(320, 100))), 20.0);

    EXPECT_EQ(seen.value("second-closed"), "yes");
    // After the close the player's picture is back.
    const QImage panelAfter = Cut(out + "/second-closed.png", strip, QSize(320, 100));
    ASSERT_FALSE(panelAfter.isNull());
    EXPECT_GT(Spread(panelAfter), 20.0);
    // The recording stands stopped: the still image can be saved again.
    EXPECT_EQ(seen.value("still-dialog"), "yes");

    EXPECT_EQ(seen.value("exit"), "0") << stderrText;
    EXPECT_EQ(stderrText.find("AddressSanitizer"), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find("ThreadSanitizer"), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find("QThread: Destroyed"), std::string::npos) << stderrText;
    EXPECT_EQ(stderrText.find("CRITICAL"), std::string::npos) << stderrText;
}

}  // namespace

TEST(SecondWindowScreenshot, OpensFollowsPlayAndStopAndClosesCleanly) { RunAndCheck({}, {}); }

// The same run with a program built with AddressSanitizer (the asan_second_window test builds
// it and names it here): a streaming thread that outlived the windows would be caught there.
TEST(SecondWindowScreenshot, UnderAddressSanitizer) {
    const char* program = std::getenv("KESTROVA_SANITIZED_PROGRAM");
    if (program == nullptr || *program == '\0') GTEST_SKIP() << "no sanitized program given";
    RunAndCheck(QString::fromLocal8Bit(program), "asan-");
}
