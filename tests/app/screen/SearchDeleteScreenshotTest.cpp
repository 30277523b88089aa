// The real program on a demo card under Xvfb, driven by real input (xdotool): the search icon
// opens the time search over the main window, four clicks on the minute spinner and the search
// button select the recording of that minute; a checked row's file is deleted from the card
// after the confirmation, and its row leaves the list. The screenshots stay in
// BUILD/artifacts/.
#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QSet>
#include <QTemporaryDir>
#include <optional>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;
using namespace kestrova::mainwindow;

namespace {

// The list's columns from its left edge: check box (26), played mark (18), event mark (18).
constexpr int CheckColumnWidth = 26;
constexpr int EventMarkLeft = 44;

QImage Shot(const QString& path) { return QImage(path).convertToFormat(QImage::Format_RGB888); }

class SearchDeleteScreenshot : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        card_ = MakeDemoCard(dir_);
    }
    static QStringList run(const QStringList& arguments) {
        return RunScreenScript("search_delete.sh", arguments).split('\n');
    }
    QRect onScreen(const QRect& window, const LayoutRect& r) const {
        return {window.left() + r.Left, window.top() + r.Top, r.Width, r.Height};
    }

    const LayoutRecord& layout_ = LayoutTable[0];
    const int width_ = layout_[layout::ClientWidth];
    const int height_ = layout_[layout::ClientHeight];
    const LayoutRect list_ = LayoutRectAt(layout_, layout::PanelList);
    const QString artifacts_ = Artifacts();
    QTemporaryDir dir_;
    QString card_;
};

TEST_F(SearchDeleteScreenshot, SearchIconFindsTheRecordingOfTheMinute) {
    const LayoutRect find = LayoutRectAt(layout_, layout::IconCells + 4 * (7 - 1));  // ImageFind
    for (const char* name : {"search-0-start.png", "search-1-dialog.png", "search-2-result.png"})
        QFile::remove(artifacts_ + "/" + name);
    const QStringList lines = run(
        {"search", card_, artifacts_, QString::number(width_), QString::number(height_),
         QString::number(find.Left + find.Width / 2), QString::number(find.Top + find.Height / 2)});
    ASSERT_GE(lines.size(), 3);
    const QRect main = Geometry(lines[0]);
    const QRect dialog = Geometry(lines[1]);
    ASSERT_TRUE(main.isValid()) << "no main window";
    ASSERT_TRUE(dialog.isValid()) << "the search icon showed no search dialog";
    EXPECT_EQ(dialog.size(), QSize(389, 228));
    EXPECT_LE(std::abs(dialog.center().x() - main.center().x()), 2);
    EXPECT_LE(std::abs(dialog.center().y() - main.center().y()), 2);
    EXPECT_FALSE(Geometry(lines[2]).isValid()) << "the dialog stayed after the search";

    const QImage start = Shot(artifacts_ + "/search-0-start.png");
    const QImage shown = Shot(artifacts_ + "/search-1-dialog.png");
    const QImage result = Shot(artifacts_ + "/search-2-result.png");
    ASSERT_FALSE(start.isNull());
    ASSERT_FALSE(shown.isNull());
    ASSERT_FALSE(result.isNull());
    EXPECT_GT(Colours(shown.copy(dialog)), 4);
    EXPECT_GT(MeanAbsDifference(shown.copy(dialog), start.copy(dialog)), 5.0)
        << "the dialog's place looks as before it opened";

    // The card's clips start 07:30, 07:31, ... one a minute (tools/democard.sh). The dialog
    // opens on the first one's 07:30; four steps up make 07:34, the fifth row.
    const QRect listRect = onScreen(main, list_);
    const std::optional<Band> before = FindSelectionBand(start.copy(listRect));
    const std::optional<Band> after = FindSelectionBand(result.copy(listRect));
    ASSERT_TRUE(before) << "no selected row at the start";
    ASSERT_TRUE(after) << "no selected row after the search";
    EXPECT_NEAR(after->top - before->top, 4 * before->height, 2)
        << "the search selected the row at " << after->top << ", the first was at " << before->top
        << " (rows " << before->height << " high)";
}

TEST_F(SearchDeleteScreenshot, DeleteIconRemovesTheCheckedRecordingFromTheCard) {
    const QString victim = card_ + "/DATA/20230501_073200_SAVE.asf";
    ASSERT_TRUE(QFile::exists(victim));
    const int filesBefore = QDir(card_ + "/DATA").entryList({"*.asf"}, QDir::Files).size() +
                            QDir(card_ + "/DATA/20230501").entryList({"*.asf"}, QDir::Files).size();
    ASSERT_EQ(filesBefore, 8);

    const LayoutRect del = LayoutRectAt(layout_, layout::IconCells + 4 * (9 - 1));  // ImageDel
    for (const char* name : {"delete-0-start.png", "delete-1-checked.png", "delete-2-confirm.png",
                             "delete-3-deleted.png"})
        QFile::remove(artifacts_ + "/" + name);
    // The first row's band on the screen at start-up: the rows start below the header.
    const QStringList probe =
        run({"look", card_, artifacts_, QString::number(width_), QString::number(height_)});
    const QRect probeMain = Geometry(probe.value(0));
    ASSERT_TRUE(probeMain.isValid()) << "no main window";
    const std::optional<Band> first =
        FindSelectionBand(Shot(artifacts_ + "/look-0-start.png").copy(onScreen(probeMain, list_)));
    ASSERT_TRUE(first) << "no selected row at the start";
    const int rowHeight = first->height;
    // The third row (07:32, an event recording in DATA).
    const int checkX = list_.Left + CheckColumnWidth / 2;
    const int checkY = list_.Top + first->top + 2 * rowHeight + rowHeight / 2;

    const QStringList lines =
        run({"delete", card_, artifacts_, QString::number(width_), QString::number(height_),
             QString::number(del.Left + del.Width / 2), QString::number(del.Top + del.Height / 2),
             QString::number(checkX), QString::number(checkY)});
    ASSERT_GE(lines.size(), 2);
    const QRect main = Geometry(lines[0]);
    ASSERT_TRUE(main.isValid()) << "no main window";
    EXPECT_TRUE(Geometry(lines[1]).isValid()) << "the delete icon asked nothing";

    EXPECT_FALSE(QFile::exists(victim)) << "the checked recording is still on the card";
    const int filesAfter = QDir(card_ + "/DATA").entryList({"*.asf"}, QDir::Files).size() +
                           QDir(card_ + "/DATA/20230501").entryList({"*.asf"}, QDir::Files).size();
    EXPECT_EQ(filesAfter, 7);

    // The row after it moved up into its place: the third row now shows what the fourth did.
    const QRect listRect = onScreen(main, list_);
    const QImage checked = Shot(artifacts_ + "/delete-1-checked.png").copy(listRect);
    const QImage deleted = Shot(artifacts_ + "/delete-3-deleted.png").copy(listRect);
    ASSERT_FALSE(checked.isNull());
    ASSERT_FALSE(deleted.isNull());
    const auto row = [&](int index) {
        return QRect(EventMarkLeft, first->top + index * rowHeight + 1,
                     list_.Width - EventMarkLeft - 20, rowHeight - 2);
    };
    EXPECT_LT(MeanAbsDifference(deleted.copy(row(2)), checked.copy(row(3))), 3.0);
    EXPECT_GT(MeanAbsDifference(deleted.copy(row(2)), checked.copy(row(2))), 3.0);
    // The first row is still the one selected (the playing recording was not deleted).
    const std::optional<Band> selected = FindSelectionBand(deleted);
    ASSERT_TRUE(selected);
    EXPECT_NEAR(selected->top, first->top, 1);
}

}  // namespace
