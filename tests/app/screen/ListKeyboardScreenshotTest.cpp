// The real program on a demo card under Xvfb, driven by real input events (xdotool): a click on
// a row of the recording list in its wide date column, two presses of the down-arrow key and a
// typed letter. The selected row must follow the click and then the arrow keys, the list must
// not slide sideways, and the letter must not reach the path box (which would replace the path,
// empty the list and turn the picture black). The screenshots stay in BUILD/artifacts/.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <algorithm>
#include <optional>
#include <string>
#include <vector>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;
using namespace kestrova::mainwindow;

namespace {

// Columns of the list from its left edge: the check box (26 pixels), the played mark (18) and
// the event mark (18), then the event text (80) and the date, which fills the rest.
constexpr int CheckColumnWidth = 26;
constexpr int EventMarkLeft = 44;
constexpr int EventMarkRight = 62;
constexpr int DateColumnLeft = 142;

// Pixels of the image region with a channel of at least 128.
int LightPixels(const QImage& image, const QRect& region) {
    int count = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (std::max({c.red(), c.green(), c.blue()}) >= 128) ++count;
        }
    }
    return count;
}

// The red pixels of a region (the event marks) and the mean column they sit in.
struct RedMarks {
    int count = 0;
    double meanX = 0;
};

RedMarks FindRedMarks(const QImage& image, const QRect& region) {
    RedMarks marks;
    double sumX = 0;
    const QRect r = region.intersected(image.rect());
    for (int y = r.top(); y <= r.bottom(); ++y) {
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            if (c.red() >= 180 && c.green() <= 90 && c.blue() <= 90) {
                ++marks.count;
                sumX += x;
            }
        }
    }
    if (marks.count > 0) marks.meanX = sumX / marks.count;
    return marks;
}

QRect ScreenRect(const QRect& window, const LayoutRect& r) {
    return {window.left() + r.Left, window.top() + r.Top, r.Width, r.Height};
}

}  // namespace

TEST(ListKeyboardScreenshot, ClickAndArrowKeysWalkTheRowsAndALetterLeavesThePath) {
    const LayoutRecord& layoutRecord = LayoutTable[0];
    const int width = layoutRecord[layout::ClientWidth];
    const int height = layoutRecord[layout::ClientHeight];
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = MakeDemoCard(dir);
    const QString artifacts = Artifacts();

    const LayoutRect list = LayoutRectAt(layoutRecord, layout::PanelList);
    // A row in the date column, a sixth of the way down the list (the card has eight rows).
    const int clickX = list.Left + list.Width - 60;
    const int clickY = list.Top + list.Height / 6;
    ASSERT_GT(clickX - list.Left, DateColumnLeft);

    const QStringList shots = {
        artifacts + "/listkeys-0-start.png", artifacts + "/listkeys-1-clicked.png",
        artifacts + "/listkeys-2-arrows.png", artifacts + "/listkeys-3-letter.png"};
    for (const QString& shot : shots) QFile::remove(shot);
    // Each key opens a recording (the list ignores keys while it opens one), so they are spaced.
    const QString steps = QString::asprintf(
        "click %d %d\nsleep 2\nshot %s\nkey Down\nsleep 1.5\nkey Down\n"
        "sleep 2\nshot %s\nkey x\nsleep 3\nshot %s\n",
        clickX, clickY, qPrintable(shots[1]), qPrintable(shots[2]), qPrintable(shots[3]));
    const QString actions = dir.filePath("actions");
    {
        QFile file(actions);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(steps.toUtf8()), steps.toUtf8().size());
    }

    const QRect window = ScreenshotOf(card, shots[0], width, height, 10, actions);
    ASSERT_TRUE(window.isValid()) << "no main window";

    std::vector<QImage> screens;
    ASSERT_NO_FATAL_FAILURE(LoadShots(shots, window, screens));
    const QRect listOnScreen = ScreenRect(window, list);
    std::vector<QImage> lists;
    for (const QImage& screen : screens) lists.push_back(screen.copy(listOnScreen));

    // At the start the first row is selected; its band gives the row height.
    const std::optional<Band> start = FindSelectionBand(lists[0]);
    ASSERT_TRUE(start) << "no selected row at the start";
    const int rowHeight = start->height;
    ASSERT_GE(rowHeight, 10);
    ASSERT_LE(rowHeight, 40);

    {
        SCOPED_TRACE("unticked check boxes show on the black list");
        for (int row = 1; row < 8; ++row) {
            const QRect box(2, start->top + row * rowHeight + 1, CheckColumnWidth - 4,
                            rowHeight - 2);
            EXPECT_GE(LightPixels(lists[0], box), 8) << "row " << row;
        }
    }

    // The click selects the row under the pointer and leaves the columns where they were.
    const std::optional<Band> clicked = FindSelectionBand(lists[1]);
    ASSERT_TRUE(clicked) << "no selected row after the click";
    EXPECT_TRUE(clicked->contains(clickY - list.Top))
        << "the selected band " << clicked->top << "+" << clicked->height
        << " is not under the click at " << clickY - list.Top;
    EXPECT_NE(clicked->top, start->top);
    const QRect eventMarks(EventMarkLeft, 0, EventMarkRight - EventMarkLeft, list.Height);
    const RedMarks marksBefore = FindRedMarks(lists[0], eventMarks);
    const RedMarks marksAfter = FindRedMarks(lists[1], eventMarks);
    ASSERT_GT(marksBefore.count, 0) << "no event marks at the start";
    EXPECT_GT(marksAfter.count, 0) << "the event marks slid out of the list after the click";
    EXPECT_NEAR(marksAfter.meanX, marksBefore.meanX, 2.0);

    // The two arrow keys move the selection two rows down.
    const std::optional<Band> arrows = FindSelectionBand(lists[2]);
    ASSERT_TRUE(arrows) << "no selected row after the arrow keys";
    EXPECT_NEAR(arrows->top - clicked->top, 2 * rowHeight, 2)
        << "the arrow keys did not walk the list";

    // The letter changes nothing: the path box looks as at the start, the list keeps its rows
    // and selection, the picture is not black.
    const std::optional<Band> letter = FindSelectionBand(lists[3]);
    ASSERT_TRUE(letter) << "the list lost its rows after the letter";
    EXPECT_NEAR(letter->top, arrows->top, 1);
    const QRect path = ScreenRect(window, LayoutRectAt(layoutRecord, layout::EditPath));
    EXPECT_LT(MeanAbsDifference(screens[3].copy(path), screens[0].copy(path)), 1.0)
        << "the path box changed";
    const QImage picture =
        screens[3].copy(ScreenRect(window, LayoutRectAt(layoutRecord, layout::PanelVideo)));
    QImage black(picture.size(), QImage::Format_RGB888);
    black.fill(Qt::black);
    EXPECT_GT(MeanAbsDifference(picture, black), 20.0) << "the picture went black";
}
