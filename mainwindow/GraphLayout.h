#pragma once

#include <array>
#include <cstdint>

// The graph view's tables, apart from the form so that the skin generator sizes its button
// pictures from them.

// Widths of the visible time window by level, in ms.
inline constexpr std::array<std::int32_t, 4> XWindowMs = {3000, 10000, 30000, 60000};

// The graph view's layout by LayoutIndex, eight columns (numbered 1..8 in the comments of
// ResizeControls): axis label font size, PanelRight.Top, ImageXZoom width and height,
// ImageYZoom width and height, ChartSD.Left, ChartSD.Height.
inline constexpr std::array<std::array<std::int32_t, 8>, 4> GraphLayout = {{
    {9, 15, 80, 15, 15, 70, 35, 155},
    {8, 12, 80, 15, 15, 68, 30, 133},
    {7, 9, 80, 15, 15, 68, 22, 102},
    {7, 3, 64, 12, 12, 58, 10, 82},
}};
