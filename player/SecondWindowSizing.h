#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include "player/CameraViews.h"

// The sizing rules of the second video window, on its "virtual window rectangle": the client
// area grown by a frame of 16 pixels in width and 38 in height, whatever frame the window
// manager really draws. The client keeps the camera picture's ratio k : 3 (k = 8 for the
// two-camera picture, 4 otherwise). Divisions truncate toward zero, products of screen sizes
// are 64-bit.
namespace kestrova::player {

inline constexpr int FrameWidth = 16;
inline constexpr int FrameHeight = 38;

// The edge being dragged, numbered as the window system numbers them.
enum SizingEdge : int {
    EdgeLeft = 1,
    EdgeRight = 2,
    EdgeTop = 3,
    EdgeTopLeft = 4,
    EdgeTopRight = 5,
    EdgeBottom = 6,
    EdgeBottomLeft = 7,
    EdgeBottomRight = 8,
};

[[nodiscard]] int RatioWidth(int mode);  // k

// The proposed rectangle (virtual, screen pixels) with one edge moved to keep the ratio. An
// edge of 0 or above 8, and the top-left corner at a height below 87, leave it as it is.
[[nodiscard]] ViewRect SizingRect(const ViewRect& proposed, int edge, int mode);

// The edge a change of the rectangle from before to after was made with (0: none moved).
[[nodiscard]] int DraggedEdge(const ViewRect& before, const ViewRect& after);

// The tracking sizes of the virtual rectangle on a screen of screen.width() x screen.height().
[[nodiscard]] QSize MinimumTrackSize(int mode);
[[nodiscard]] QSize MaximumTrackSize(int mode, const QSize& screen);

// The bounds (left, top, width, height of the virtual rectangle) the title double-click fits
// the window to, with a work area workHeight high.
[[nodiscard]] QRect FittedBounds(int mode, const QSize& screen, int workHeight);
// The bounds a maximise request sizes the window to.
[[nodiscard]] QRect MaximisedBounds(int mode, const QSize& screen, int workHeight);
// Where a minimise request leaves the window's top-left corner: on the screen, with room for
// the minimum size.
[[nodiscard]] QPoint MinimisedTopLeft(int mode, const QSize& screen, const QPoint& topLeft);

// Where the video window lies in a client of w x h so that the client shows mode's part of
// the composite frame (the client clips the rest).
[[nodiscard]] QRect VideoWindowPlace(int mode, int w, int h);

}  // namespace kestrova::player
