/*
 * Works out sizes and places for a window whose picture area, without the frame, keeps the ratio
 * 4:3, or 8:3 with two cameras. The functions keep no state: mode, screen and rectangles come in
 * as arguments and a new value goes out. While a border is dragged, DraggedEdge names the edge
 * from two rectangles and SizingRect corrects the proposed one to fit the ratio. The functions for
 * the largest, fitted and maximised sizes first find out whether height or width is the limit and
 * derive the other side from it.
 */
#include "player/SecondWindowSizing.h"

#include <cstdint>

namespace kestrova::player {

namespace {

bool TwoCameras(int mode) { return mode == ScreenModeTwoCameras; }
// RatioR is width per height and RatioQ its inverse, height per width. Change the two together,
// and RatioWidth with them.
double RatioR(int mode) { return TwoCameras(mode) ? 2.6667 : 1.3333; }
double RatioQ(int mode) { return TwoCameras(mode) ? 0.375 : 0.75; }

// The width for a height (virtual pixels) by r, truncated.
int WidthFor(int height, double r) {
    return static_cast<int>(static_cast<double>(height - FrameHeight) * r + 16.0);
}
int HeightFor(int width, double q) {
    return static_cast<int>(static_cast<double>(width - FrameWidth) * q + 38.0);
}
// a × b < c × d in 64 bits.
bool Below(std::int64_t a, std::int64_t b, std::int64_t c, std::int64_t d) { return a * b < c * d; }

}  // namespace

// The width that belongs to a height of 3, for calculations in whole numbers.
int RatioWidth(int mode) { return TwoCameras(mode) ? 8 : 4; }

ViewRect SizingRect(const ViewRect& proposed, int edge, int mode) {
    const int k = RatioWidth(mode);
    ViewRect r = proposed;
    const int height = r.Bottom - r.Top;
    switch (edge) {
        case EdgeTop:
        case EdgeTopRight:
        case EdgeBottom:
        case EdgeBottomRight:
            // The height leads and the right edge follows, while the left one stays. A picture
            // height of 300 gives a width of 300 * 4 / 3 = 400 plus the frame, or 800 with two
            // cameras.
            r.Right = r.Left + ((height - FrameHeight) * k) / 3 + FrameWidth;
            break;
        case EdgeLeft:
        case EdgeRight:
        case EdgeBottomLeft:
            // The width leads and the bottom edge follows. The 48 is 3 times 16, the frame's share
            // of the width: 816 gives (2448 - 48) / 4 = 600 plus the frame height.
            r.Bottom = r.Top + ((r.Right - r.Left) * 3 - 48) / k + FrameHeight;
            break;
        case EdgeTopLeft:
            // The right edge stays and the left one follows the height. Below a height of 87 the
            // proposed rectangle is kept.
            if (height >= 87) r.Left = r.Right - ((height - FrameHeight) * k) / 3 - FrameWidth;
            break;
        default:
            break;
    }
    return r;
}

int DraggedEdge(const ViewRect& before, const ViewRect& after) {
    const bool left = before.Left != after.Left;
    const bool top = before.Top != after.Top;
    const bool right = before.Right != after.Right;
    const bool bottom = before.Bottom != after.Bottom;
    // A move shifts all four edges: no edge was dragged.
    if (left && right && top && bottom) return 0;
    // Two opposite edges that shifted by the same amount are a move, not a drag.
    if (left && right && after.Width() == before.Width()) return 0;
    if (top && bottom && after.Height() == before.Height()) return 0;
    // Corners are tested before single edges. If top and bottom both changed, the top decides.
    if (top) return left ? EdgeTopLeft : right ? EdgeTopRight : EdgeTop;
    if (bottom) return left ? EdgeBottomLeft : right ? EdgeBottomRight : EdgeBottom;
    if (left) return EdgeLeft;
    if (right) return EdgeRight;
    return 0;
}

QSize MinimumTrackSize(int mode) { return {86, TwoCameras(mode) ? 80 : 126}; }

QSize MaximumTrackSize(int mode, const QSize& screen) {
    const int w = screen.width();
    const int h = screen.height();
    // Cross-multiplied to compare without rounding. On 1920 x 1080 the 4:3 mode has 4320 < 5760,
    // so the height is the limit; with two cameras 8640 < 5760 is false and the width is.
    if (Below(h, RatioWidth(mode), w, 3)) return {WidthFor(h, RatioR(mode)), h};
    return {w, HeightFor(w, RatioQ(mode))};
}

QRect FittedBounds(int mode, const QSize& screen, int workHeight) {
    const int w = screen.width();
    const int h = screen.height();
    // Here the work height both decides the branch and sets the size. Bounded by height, the
    // window is centred across; bounded by width, it is centred on the full screen height.
    if (Below(workHeight, RatioWidth(mode), w, 3)) {
        const int width = WidthFor(workHeight, RatioR(mode));
        return {(w - width) / 2, 0, width, workHeight};
    }
    const int height = HeightFor(w, RatioQ(mode));
    return {0, (h - height) / 2, w, height};
}

QRect MaximisedBounds(int mode, const QSize& screen, int workHeight) {
    const int w = screen.width();
    const int h = screen.height();
    // The two-camera mode uses the screen height throughout; workHeight counts only in the other
    // modes.
    if (TwoCameras(mode)) {
        if (Below(h, 8, w, 3)) {
            const int width = WidthFor(h, 2.6667);
            return {(w - width) / 2, 0, width, h};
        }
        const int height = HeightFor(w, 0.375);
        return {0, (h - height) / 2, w, height};
    }
    // The screen decides the branch, the work area the size.
    if (Below(h, 4, w, 3)) {
        const int width = WidthFor(workHeight, 1.3333);
        return {(w - width) / 2, 0, width, workHeight + 8};
    }
    const int height = HeightFor(w, 0.75);
    return {0, (h - height) / 2, w, height};
}

QPoint MinimisedTopLeft(int mode, const QSize& screen, const QPoint& topLeft) {
    const int m = MinimumTrackSize(mode).height();
    int top = topLeft.y() < 0 ? 0 : topLeft.y();
    int left = topLeft.x() < 0 ? 0 : topLeft.x();
    // The lower limit of 0 is applied first and the far edge last. On 1920 x 1080 with two
    // cameras, (1900, -5) becomes (1834, 0), so the smallest window stays fully on the screen.
    if (top > screen.height() - m) top = screen.height() - m;
    if (left > screen.width() - 86) left = screen.width() - 86;
    return {left, top};
}

// Places the video within a visible area of w x h. The corner modes double both sides and shift
// the picture so that the wanted quarter is in view: for 400 x 300, bottom right starts at (-400,
// -300) with 800 x 600. The two-camera mode doubles only the height and shows the upper half.
QRect VideoWindowPlace(int mode, int w, int h) {
    switch (mode) {
        case ScreenModeTwoCameras:
            return {0, 0, w, 2 * h};
        case ScreenModeTopLeft:
            return {0, 0, 2 * w, 2 * h};
        case ScreenModeTopRight:
            return {-w, 0, 2 * w, 2 * h};
        case ScreenModeBottomLeft:
            return {0, -h, 2 * w, 2 * h};
        case ScreenModeBottomRight:
            return {-w, -h, 2 * w, 2 * h};
        default:
            return {0, 0, w, h};
    }
}

}  // namespace kestrova::player
