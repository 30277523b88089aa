// The real program on a demo card under Xvfb with the card pulled while it runs (its folder
// renamed, the program folder with it), driven by real input events (xdotool): a row clicked and
// play pressed while the card is away open nothing, so the highlight must stay on the row of the
// recording the picture shows; with the card back, play plays that recording under that row. The
// screenshots stay in BUILD/artifacts/.
#include <gtest/gtest.h>

#include <QFile>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;

namespace {

QRect ScreenRect(const QRect& window, const kestrova::mainwindow::LayoutRect& r) {
    return {window.left() + r.Left, window.top() + r.Top, r.Width, r.Height};
}

}  // namespace

TEST(PulledCardScreenshot, ARowChosenWhileTheCardIsAwayLeavesTheHighlightOnThePictureShown) {
    const kestrova::mainwindow::LayoutRecord& layoutRecord = LayoutTable[0];
    const int width = layoutRecord[kestrova::mainwindow::layout::ClientWidth];
    const int height = layoutRecord[kestrova::mainwindow::layout::ClientHeight];
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = MakeDemoCard(dir);
    const QString artifacts = Artifacts();

    namespace layout = kestrova::mainwindow::layout;
    const kestrova::mainwindow::LayoutRect list =
        kestrova::mainwindow::LayoutRectAt(layoutRecord, layout::PanelList);
    const kestrova::mainwindow::LayoutRect video =
        kestrova::mainwindow::LayoutRectAt(layoutRecord, layout::PanelVideo);
    const kestrova::mainwindow::LayoutRect play =
        kestrova::mainwindow::LayoutRectAt(layoutRecord, layout::ImagePlay);
    // A row in the date column a sixth of the way down the list (the card has eight rows).
    const int rowX = list.Left + list.Width - 60;
    const int rowY = list.Top + list.Height / 6;

    const QStringList shots = {artifacts + "/pulled-0-start.png", artifacts + "/pulled-1-away.png",
                               artifacts + "/pulled-2-back.png", artifacts + "/pulled-3-back.png"};
    for (const QString& shot : shots) QFile::remove(shot);
    const QRect window = Geometry(RunScreenScript(
        QStringLiteral("pulled_card.sh"),
        {card, artifacts, QString::number(width), QString::number(height), QString::number(rowX),
         QString::number(rowY), QString::number(play.Left + play.Width / 2),
         QString::number(play.Top + play.Height / 2)}));
    ASSERT_TRUE(window.isValid()) << "no main window";
    ASSERT_TRUE(QFile::exists(card)) << "the card did not come back";

    std::vector<QImage> screens;
    ASSERT_NO_FATAL_FAILURE(LoadShots(shots, window, screens));
    const QRect listOnScreen = ScreenRect(window, list);
    std::vector<std::optional<Band>> bands;
    for (const QImage& screen : screens)
        bands.push_back(FindSelectionBand(screen.copy(listOnScreen)));

    // The first row is highlighted at the start, and the click was on another row.
    ASSERT_TRUE(bands[0]) << "no selected row at the start";
    ASSERT_FALSE(bands[0]->contains(rowY - list.Top));
    for (int i = 1; i < static_cast<int>(bands.size()); ++i) {
        SCOPED_TRACE(shots[i].toStdString());
        ASSERT_TRUE(bands[i]) << "no selected row";
        EXPECT_EQ(bands[i]->top, bands[0]->top)
            << "the highlight left the row of the recording shown";
    }
    // With the card back the recording plays: the picture moves between the last two shots.
    const QRect videoOnScreen = ScreenRect(window, video);
    EXPECT_NE(screens[2].copy(videoOnScreen), screens[3].copy(videoOnScreen))
        << "the picture does not move after play with the card back";
}
