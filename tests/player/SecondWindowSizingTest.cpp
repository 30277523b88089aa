/*
 * Checks the arithmetic that sizes and places the second video window, on plain numbers with no
 * window made. The mode picks the picture's ratio: 8 : 3 for mode 2, 4 : 3 for the other modes
 * sized here. Outer rectangles are 16 wider and 38 higher than the client, and the ratio holds for
 * the client, so the expected values take the frame off, scale, truncate and put the frame back.
 * VideoWindowPlace alone is given client sizes.
 */
#include "player/SecondWindowSizing.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using namespace kestrova::player;

// left, top, right, bottom
ViewRect R(int l, int t, int r, int b) { return {l, t, r, b}; }

// The dragged edge decides which side leads. For the top, bottom, top-right and bottom-right the
// height leads and the right edge follows: 388 − 50 = 338, less 38 is 300, × 8 / 3 = 800, plus 16
// is 816, so right is 100 + 816 = 916. For the left, right and bottom-left the width leads and the
// bottom follows. For the top-left the height leads and the left edge moves, but below a height of
// 87 the rectangle stays as proposed.
TEST(SecondWindowSizing, DraggingAnEdgeKeepsTheClientRatio) {
    struct Case {
        const char* what;
        int mode;
        // Values that name no edge, such as 0 and 9, leave the proposed rectangle as it is.
        int edge;
        ViewRect proposed;
        ViewRect expected;
    };
    const std::vector<Case> cases = {
        // Client 800 x 300 (8 : 3) and 400 x 300 (4 : 3).
        {"mode 2 bottom to 338", 2, EdgeBottom, R(100, 50, 300, 388), R(100, 50, 916, 388)},
        {"mode 4 bottom to 338", 4, EdgeBottom, R(100, 50, 300, 388), R(100, 50, 516, 388)},
        {"top keeps the left edge", 4, EdgeTop, R(0, 0, 900, 338), R(0, 0, 416, 338)},
        {"top-right", 2, EdgeTopRight, R(10, 20, 20, 358), R(10, 20, 826, 358)},
        {"bottom-right", 11, EdgeBottomRight, R(0, 0, 1, 338), R(0, 0, 416, 338)},
        // (500 × 3 − 48) / 8 = 181 (181.5 truncated).
        {"right edge, mode 2", 2, EdgeRight, R(0, 0, 500, 9), R(0, 0, 500, 219)},
        {"left edge, mode 4", 4, EdgeLeft, R(583, 0, 1000, 5), R(583, 0, 1000, 338)},
        {"bottom-left", 4, EdgeBottomLeft, R(0, 100, 417, 101), R(0, 100, 417, 438)},
        {"top-left at 200", 4, EdgeTopLeft, R(900, 0, 1000, 200), R(768, 0, 1000, 200)},
        {"top-left at 87", 4, EdgeTopLeft, R(900, 0, 1000, 87), R(1000 - 65 - 16, 0, 1000, 87)},
        {"top-left below 87", 4, EdgeTopLeft, R(900, 0, 1000, 86), R(900, 0, 1000, 86)},
        // (30 − 38) × 4 / 3 = −10 truncated toward zero (not −11).
        {"toward zero", 4, EdgeBottom, R(0, 0, 50, 30), R(0, 0, 6, 30)},
        {"edge 0", 4, 0, R(1, 2, 3, 4), R(1, 2, 3, 4)},
        {"edge 9", 4, 9, R(1, 2, 3, 4), R(1, 2, 3, 4)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The edge goes before the mode here, the reverse of the table's order; both are int, so a
        // swap would still compile.
        EXPECT_EQ(SizingRect(c.proposed, c.edge, c.mode), c.expected);
    }
}

// An edge counts as dragged only while the opposite one stays put. When all four move, the window
// was moved rather than resized and the answer is 0, as it is when nothing changed.
TEST(SecondWindowSizing, TheDraggedEdgeIsToldByWhichEdgesMoved) {
    const ViewRect before = R(100, 100, 500, 400);
    struct Case {
        ViewRect after;
        int edge;
    };
    const std::vector<Case> cases = {
        {R(90, 100, 500, 400), EdgeLeft},
        {R(100, 100, 510, 400), EdgeRight},
        {R(100, 90, 500, 400), EdgeTop},
        {R(90, 90, 500, 400), EdgeTopLeft},
        {R(100, 90, 510, 400), EdgeTopRight},
        {R(100, 100, 500, 410), EdgeBottom},
        {R(90, 100, 500, 410), EdgeBottomLeft},
        {R(100, 100, 510, 410), EdgeBottomRight},
        {R(110, 120, 510, 420), 0},
        {R(100, 100, 500, 400), 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.edge);
        EXPECT_EQ(DraggedEdge(before, c.after), c.edge);
    }
}

// The maximum takes the whole screen height or width, whichever the ratio allows. Mode 4 on 1920 ×
// 1080 goes by height: (1080 − 38) × 4 / 3 = 1389, plus 16 is 1405.
TEST(SecondWindowSizing, TrackingSizes) {
    EXPECT_EQ(MinimumTrackSize(2), QSize(86, 80));
    for (const int mode : {4, 11, 12, 13, 14}) EXPECT_EQ(MinimumTrackSize(mode), QSize(86, 126));

    struct Case {
        int mode;
        QSize screen;
        QSize maximum;
    };
    const std::vector<Case> cases = {
        {4, {1920, 1080}, {1405, 1080}},  // 1080 × 4 < 1920 × 3
        {2, {1920, 1080}, {1920, 752}},   // 1080 × 8 ≥ 1920 × 3
        {12, {1920, 1080}, {1405, 1080}},
        {2, {3840, 1080}, {2794, 1080}},  // (1080 − 38) × 2.6667 + 16
        {4, {1080, 1920}, {1080, 836}},   // portrait: (1080 − 16) × 0.75 + 38
        {4, {1440, 1080}, {1440, 1106}},  // exactly 4 : 3 takes the width
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.mode) + " " + std::to_string(c.screen.width()));
        EXPECT_EQ(MaximumTrackSize(c.mode, c.screen), c.maximum);
    }
}

TEST(SecondWindowSizing, FitAndMaximiseBounds) {
    const QSize full(1920, 1080);
    // The fit uses the work area's height; left and top centre it.
    EXPECT_EQ(FittedBounds(4, full, 1040), QRect(284, 0, 1351, 1040));
    EXPECT_EQ(FittedBounds(2, full, 1040), QRect(0, 164, 1920, 752));
    // The height leads here, though the same screen in the maximise case below is led by its
    // width: the fit compares the ratio with 728, not with 768.
    EXPECT_EQ(FittedBounds(4, {1024, 768}, 728), QRect(44, 0, 935, 728));
    // Maximise in mode 2 goes by the screen's height.
    EXPECT_EQ(MaximisedBounds(2, full, 1040), QRect(0, 164, 1920, 752));
    EXPECT_EQ(MaximisedBounds(2, {1024, 768}, 728), QRect(0, 176, 1024, 416));
    EXPECT_EQ(MaximisedBounds(2, {3840, 1080}, 1040), QRect(523, 0, 2794, 1080));
    // Other modes: the work area's height, and 8 more pixels of height.
    EXPECT_EQ(MaximisedBounds(4, full, 1040), QRect(284, 0, 1351, 1048));
    EXPECT_EQ(MaximisedBounds(13, {1280, 800}, 760), QRect(151, 0, 978, 768));
    // Exactly 4 : 3 (768 × 4 = 1024 × 3) takes the width; the top may go above the screen.
    EXPECT_EQ(MaximisedBounds(4, {1024, 768}, 728), QRect(0, -13, 1024, 794));
    EXPECT_EQ(MaximisedBounds(4, {1080, 1920}, 1880), QRect(0, 542, 1080, 836));
}

// The corner is held between 0 and the screen less the mode's minimum track size, on each axis
// separately.
TEST(SecondWindowSizing, MinimiseKeepsTheWindowOnTheScreen) {
    const QSize screen(1920, 1080);
    struct Case {
        int mode;
        QPoint from;
        QPoint to;
    };
    const std::vector<Case> cases = {
        {4, {-50, -20}, {0, 0}},         {4, {2000, 1000}, {1834, 954}},  // 1920 − 86, 1080 − 126
        {2, {2000, 1050}, {1834, 1000}},                                  // 1080 − 80
        {2, {1834, 1000}, {1834, 1000}}, {4, {300, 200}, {300, 200}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(MinimisedTopLeft(c.mode, screen, c.from), c.to);
    }
}

// The video is laid out larger than the client and shifted, so that the client cuts out the wanted
// part. Mode 2 doubles the height and shows the top half; 11 to 14 double both sides and show the
// top-left, top-right, bottom-left and bottom-right quarter. Modes 4 and 7 fill the client
// exactly.
TEST(SecondWindowSizing, VideoWindowPlaceShowsTheModesPart) {
    struct Case {
        int mode;
        QRect place;
    };
    const std::vector<Case> cases = {
        {2, {0, 0, 640, 480}},      {11, {0, 0, 1280, 480}},       {12, {-640, 0, 1280, 480}},
        {13, {0, -240, 1280, 480}}, {14, {-640, -240, 1280, 480}}, {4, {0, 0, 640, 240}},
        {7, {0, 0, 640, 240}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.mode);
        EXPECT_EQ(VideoWindowPlace(c.mode, 640, 240), c.place);
    }
}

}  // namespace
