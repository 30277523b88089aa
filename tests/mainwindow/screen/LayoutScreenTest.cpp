// Each layout on a screen of its own: this program runs once per layout, under an offscreen
// screen of the size that layout needs (see the CMake list next to it).

#include <gtest/gtest.h>
#include <QFontMetrics>

#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <array>
#include <string>

#include "tests/mainwindow/MainWindowFixture.h"

using namespace kestrova::mainwindow;

namespace {

using kestrova::tests::mainWindowApp;
using kestrova::tests::MainWindowFixture;

// One row of expected geometry. The rows below fill it by position, so the order of the fields is
// part of the data: adding or moving one means changing all four rows in step. Rectangles are
// compared with geometry(), so they are relative to the parent widget.
struct Expected {
    QSize screen;
    QSize client;
    // Centred across the screen and flush with its top: (1920 - 1440) / 2 = 240 for layout 0, and
    // (800 - 675) / 2 = 62.5, cut to 62, for layout 3.
    QPoint position;
    QRect video, map, list, graph, editPath, playTime;
    // Top and height of each icon. Top and bottom edges are rounded separately and the height is
    // their difference, so heights vary within a layout. In layout 1 the second icon runs from 95
    // * 5/6 = 79.17 to 189 * 5/6 = 157.5, giving 79 to 158 and a height of 79, while the first is
    // 78 high.
    std::array<std::pair<int, int>, 10> iconTopHeight;
    int iconWidth;
    QRect trackBar, trackKnob;
    // The knob's travel: the bar's left edge, and its right edge less the knob's width, so that
    // the knob stays inside the bar. For layout 0 that is 178 and 178 + 893 - 13 = 1058.
    int trackMinX, trackMaxX;
    QRect volumeArea, volumeKnob;
    // The same rule as for the track: 1171 + 251 - 13 = 1409 in layout 0.
    int volumeMinX, volumeMaxX;
    // captionLeft holds for the icon captions except the second, which starts one pixel further
    // left in each row. captionHeight is the font's pixel size, not the label's height.
    int captionLeft, secondCaptionLeft, captionHeight;
    bool bold;
    int windowFontHeight;
};

// Layout 0 is the design; the others are its edges scaled by 5/6, 5/8 and 15/32 and rounded.
const std::array<Expected, 4> expected = {{
    {{1920, 1080},
     {1440, 1030},
     {240, 0},
     {164, 7, 919, 688},
     {1091, 0, 348, 516},
     {1091, 517, 348, 425},
     {164, 806, 919, 214},
     {8, 967, 144, 29},
     {1099, 948, 323, 14},
     {{{0, 94},
       {95, 94},
       {190, 94},
       {284, 94},
       {379, 94},
       {474, 94},
       {569, 94},
       {664, 94},
       {758, 94},
       {853, 94}}},
     156,
     {178, 710, 893, 14},
     {178, 710, 13, 23},
     178,
     1058,
     {1171, 982, 251, 26},
     {1171, 982, 13, 26},
     1171,
     1409,
     60,
     59,
     15,
     true,
     12},
    {{1920, 1050},
     {1200, 858},
     {360, 0},
     {137, 6, 766, 573},
     {909, 0, 290, 430},
     {909, 431, 290, 354},
     {137, 672, 766, 178},
     {7, 806, 120, 24},
     {916, 790, 269, 12},
     {{{0, 78},
       {79, 79},
       {158, 79},
       {237, 78},
       {316, 78},
       {395, 78},
       {474, 79},
       {553, 79},
       {632, 78},
       {711, 78}}},
     130,
     {148, 592, 745, 14},
     {148, 592, 11, 19},
     148,
     882,
     {976, 818, 209, 22},
     {976, 818, 11, 22},
     976,
     1174,
     50,
     49,
     14,
     true,
     12},
    {{1024, 768},
     {900, 644},
     {62, 0},
     {103, 4, 574, 430},
     {682, 0, 217, 323},
     {682, 323, 217, 266},
     {103, 504, 574, 134},
     {5, 604, 90, 19},
     {687, 593, 202, 8},
     {{{0, 59},
       {59, 59},
       {119, 59},
       {178, 58},
       {237, 59},
       {296, 59},
       {356, 58},
       {415, 59},
       {474, 59},
       {533, 59}}},
     98,
     {111, 444, 558, 7},
     {111, 444, 8, 14},
     111,
     661,
     {732, 614, 157, 16},
     {732, 614, 8, 16},
     732,
     881,
     38,
     37,
     12,
     false,
     10},
    {{800, 600},
     {675, 483},
     {62, 0},
     {77, 3, 431, 323},
     {511, 0, 164, 242},
     {511, 242, 164, 200},
     {77, 378, 431, 100},
     {4, 453, 67, 14},
     {515, 444, 152, 7},
     {{{0, 44},
       {45, 44},
       {89, 44},
       {133, 44},
       {178, 44},
       {222, 44},
       {267, 44},
       {311, 44},
       {355, 44},
       {400, 44}}},
     73,
     {83, 333, 419, 7},
     {83, 333, 6, 11},
     83,
     496,
     {549, 460, 118, 13},
     {549, 460, 6, 12},
     549,
     661,
     28,
     27,
     9,
     false,
     8},
}};

class LayoutScreen : public MainWindowFixture {
protected:
    // The same n picks the expected row, the JPG_BASE picture and the LayoutTable record, so these
    // must keep one order. ASSERT and SKIP only return from this function, so a test must not go
    // on to use the form after calling it.
    void check(int n) {
        const Expected& e = expected[static_cast<std::size_t>(n)];
        const QScreen* screen = QGuiApplication::primaryScreen();
        ASSERT_NE(screen, nullptr);
        // The four sizes all differ, so at most one of the tests gets past this point in a run.
        // Layouts 0 and 1 are told apart only by 30 pixels of height.
        if (screen->availableGeometry().size() != e.screen) {
            GTEST_SKIP() << "needs an offscreen screen of " << e.screen.width() << " x "
                         << e.screen.height();
        }
        // Has to come before the form is built, as position, size and LayoutIndex are checked
        // straight after construction.
        TMainForm::SetWorkAreaSource(nullptr);  // the screen itself
        form = std::make_unique<TMainForm>();
        const TMainForm& w = *form;

        // Fatal, since with another layout chosen most checks below would fail and bury the cause.
        ASSERT_EQ(LayoutIndex, n);
        EXPECT_TRUE(presenter.boxes.empty());
        EXPECT_EQ(w.size(), e.client);
        EXPECT_EQ(w.pos(), e.position);
        EXPECT_EQ(nameOf(w.ImageBase->Picture()), QStringLiteral("JPG_BASE") + QString::number(n));
        EXPECT_EQ(w.PanelVideo->geometry(), e.video);
        EXPECT_EQ(w.PanelMap->geometry(), e.map);
        EXPECT_EQ(w.PanelList->geometry(), e.list);
        EXPECT_EQ(w.PanelGraph->geometry(), e.graph);
        EXPECT_EQ(w.EditPath->geometry(), e.editPath);
        EXPECT_EQ(w.LabelPlayTime->geometry(), e.playTime);
        EXPECT_EQ(w.ImageTrackRect->geometry(), e.trackBar);
        EXPECT_EQ(w.ImageTrack->geometry(), e.trackKnob);
        EXPECT_EQ(w.TrackMinX, e.trackMinX);
        EXPECT_EQ(w.TrackMaxX, e.trackMaxX);
        EXPECT_EQ(w.ImageVolumeRect->geometry(), e.volumeArea);
        EXPECT_EQ(w.ImageVolume->geometry(), e.volumeKnob);
        EXPECT_EQ(w.VolumeMinX, e.volumeMinX);
        EXPECT_EQ(w.VolumeMaxX, e.volumeMaxX);
        // The same rectangle in all four layouts: the title is not scaled.
        EXPECT_EQ(w.ImageFormTitle->geometry(), QRect(294, 0, 299, 49));
        EXPECT_EQ(w.font().pixelSize(), e.windowFontHeight);
        EXPECT_EQ(w.font().bold(), e.bold);
        // The transport captions follow the window; the play caption, wider than its button's
        // pitch, takes a font no larger whose text fits between the neighbouring buttons.
        EXPECT_EQ(w.LabelComaPre->font(), w.font());
        EXPECT_EQ(w.LabelStop->font(), w.font());
        EXPECT_LE(w.LabelPlay->font().pixelSize(), w.font().pixelSize());
        EXPECT_EQ(w.LabelPlay->font().family(), w.font().family());
        EXPECT_LE(QFontMetrics(w.LabelPlay->font()).horizontalAdvance(w.LabelPlay->text()),
                  w.ImageComaNext->x() - (w.ImageComaPre->x() + w.ImageComaPre->width()));
        EXPECT_EQ(w.IconFontHeight, e.captionHeight);

        for (int k = 0; k < TMainForm::IconCount; ++k) {
            SCOPED_TRACE("icon " + std::to_string(k + 1));
            const auto [top, height] = e.iconTopHeight[static_cast<std::size_t>(k)];
            EXPECT_EQ(w.Icons[static_cast<std::size_t>(k)]->geometry(),
                      QRect(0, top, e.iconWidth, height));
            const int left = k == 1 ? e.secondCaptionLeft : e.captionLeft;
            const QLabel& caption = *w.LabelIcon[static_cast<std::size_t>(k)];
            // The caption runs from its left edge to the icon's right edge: in layout 0 it is 156
            // - 60 = 96 wide, and 97 for the second icon.
            EXPECT_EQ(caption.geometry(), QRect(left, top, e.iconWidth - left, height));
            EXPECT_EQ(caption.font().pixelSize(), e.captionHeight);
            EXPECT_EQ(caption.font().bold(), e.bold);
            EXPECT_EQ(caption.palette().color(QPalette::WindowText), QColor(255, 251, 240));
        }

        // The transport and zoom rows go where the record puts them (the captions keep their
        // own height).
        const LayoutRecord& record = LayoutTable[static_cast<std::size_t>(n)];
        // Tags count from 1 and the arrays from 0. ButtonEntries gives the place in the record
        // where that button's rectangle is held.
        for (int tag = 1; tag <= TMainForm::ButtonCount; ++tag) {
            const LayoutRect r =
                LayoutRectAt(record, layout::ButtonEntries[static_cast<std::size_t>(tag - 1)]);
            EXPECT_EQ(w.Buttons[static_cast<std::size_t>(tag - 1)]->geometry(),
                      QRect(r.Left, r.Top, r.Width, r.Height))
                << "button " << tag;
        }
        const std::pair<const QLabel*, int> captions[] = {
            {w.LabelComaPre, layout::LabelComaPre},     {w.LabelPlay, layout::LabelPlay},
            {w.LabelComaNext, layout::LabelComaNext},   {w.LabelStop, layout::LabelStop},
            {w.LabelSpeedDown, layout::LabelSpeedDown}, {w.LabelSpeed, layout::LabelSpeed},
            {w.LabelSpeedUp, layout::LabelSpeedUp},     {w.LabelZoom, layout::LabelZoom}};
        // The entry is the index of the caption's left; top and width follow it. The height is
        // compared with a fixed 14, not with the record.
        for (const auto& [label, entry] : captions) {
            EXPECT_EQ(label->geometry(),
                      QRect(record[entry], record[entry + 1], record[entry + 2], 14))
                << "caption at entry " << entry;
        }
    }
};

TEST_F(LayoutScreen, Layout0) { check(0); }
TEST_F(LayoutScreen, Layout1) { check(1); }
TEST_F(LayoutScreen, Layout2) { check(2); }
TEST_F(LayoutScreen, Layout3) { check(3); }

}  // namespace
