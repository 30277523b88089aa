#pragma once

// The four fixed layouts of the main window as plain data: no Qt here, so that the build-time
// skin generator reads the same numbers as the window and artwork and controls never drift apart.
//
// A record holds 162 pixel values in the window's client coordinates. A rectangle is four entries
// in the order Left, Top, Width, Height. Record 0 is the design; records 1 to 3 are computed from
// it by scaling every edge (not every width) with one factor per layout, so panels that touch in
// record 0 touch in every record.

#include <array>
#include <cstdint>

namespace kestrova::mainwindow::layout {

inline constexpr int RecordSize = 162;
inline constexpr int LayoutCount = 4;

// First entry of each element of a record.
inline constexpr int ClientWidth = 0;
inline constexpr int ClientHeight = 1;
inline constexpr int PanelVideo = 2;
inline constexpr int PanelMap = 6;
inline constexpr int PanelList = 10;
inline constexpr int PanelGraph = 14;
inline constexpr int IconCells = 18;  // icon with Tag t at IconCells + 4 * (t - 1)
inline constexpr int IconCount = 10;
inline constexpr int EditPath = 58;
inline constexpr int ImageTrackRect = 62;  // Left, Top, Width, knob height
inline constexpr int ImageTrack = 66;      // only the width (entry 68) is applied
inline constexpr int LabelPlayTime = 70;
inline constexpr int ImageVolumeRect = 74;
inline constexpr int ImageVolume = 78;  // only the width and height (80, 81) are applied
inline constexpr int ImageComaPre = 82;
inline constexpr int ImagePlay = 86;
inline constexpr int ImageComaNext = 90;
inline constexpr int ImageStop = 94;
inline constexpr int ImageSpeedDown = 98;
inline constexpr int ImageSpeedNone = 102;
inline constexpr int ImageSpeedUp = 106;
inline constexpr int LabelComaPre = 110;  // label rows: the height entry is not applied
inline constexpr int LabelPlay = 114;
inline constexpr int LabelComaNext = 118;
inline constexpr int LabelStop = 122;
inline constexpr int LabelSpeedDown = 126;
inline constexpr int LabelSpeed = 130;
inline constexpr int LabelSpeedUp = 134;
inline constexpr int ImageZoom1 = 138;
inline constexpr int ImageZoom2 = 142;
inline constexpr int ImageZoom3 = 146;
inline constexpr int ImageZoom4 = 150;
inline constexpr int ImageZoom0 = 154;
inline constexpr int LabelZoom = 158;

inline constexpr int ButtonCount = 12;
// First entry of the image button with Tag t at ButtonEntries[t - 1]; the button pictures are
// "BTN_A_" + Tag (normal) and "BTN_B_" + Tag (pressed).
inline constexpr std::array<int, ButtonCount> ButtonEntries = {
    ImageComaPre, ImagePlay,  ImageComaNext, ImageStop,  ImageSpeedDown, ImageSpeedNone,
    ImageSpeedUp, ImageZoom1, ImageZoom2,    ImageZoom3, ImageZoom4,     ImageZoom0};

// The design bounds of the title image, the same in every layout.
inline constexpr int TitleLeft = 294;
inline constexpr int TitleTop = 0;
inline constexpr int TitleWidth = 299;
inline constexpr int TitleHeight = 49;

}  // namespace kestrova::mainwindow::layout

namespace kestrova::mainwindow {

using LayoutRecord = std::array<std::int32_t, layout::RecordSize>;

struct LayoutRect {
    std::int32_t Left = 0;
    std::int32_t Top = 0;
    std::int32_t Width = 0;
    std::int32_t Height = 0;
    friend constexpr bool operator==(const LayoutRect&, const LayoutRect&) = default;
};

constexpr LayoutRect LayoutRectAt(const LayoutRecord& record, int entry) {
    return {record[entry], record[entry + 1], record[entry + 2], record[entry + 3]};
}

// The drawn height of the position bar for a knob of that height: 14 for knobs of 23 and 19
// pixels, 7 for 14 and 11.
constexpr std::int32_t TrackBarHeight(std::int32_t knobHeight) { return 7 * (knobHeight / 8); }

}  // namespace kestrova::mainwindow

namespace kestrova::mainwindow::layout::detail {

// Record 0: the design at 1440 x 1030.
inline constexpr LayoutRecord Design = {
    1440, 1030,            // client
    164,  7,    919, 688,  // PanelVideo
    1091, 0,    348, 516,  // PanelMap
    1091, 517,  348, 425,  // PanelList
    164,  806,  919, 214,  // PanelGraph
    0,    0,    156, 94,   // Image2Screen
    0,    95,   156, 94,   // Image4Screen
    0,    190,  156, 94,   // ImagePassword
    0,    284,  156, 94,   // ImageScreenShot
    0,    379,  156, 94,   // ImagePrint
    0,    474,  156, 94,   // ImageTime
    0,    569,  156, 94,   // ImageFind
    0,    664,  156, 94,   // ImageDL
    0,    758,  156, 94,   // ImageDel
    0,    853,  156, 94,   // ImageFolderSel
    8,    967,  144, 29,   // EditPath
    178,  710,  893, 23,   // ImageTrackRect (entry 65: knob height)
    178,  710,  13,  23,   // ImageTrack
    1099, 948,  323, 14,   // LabelPlayTime
    1171, 982,  251, 26,   // ImageVolumeRect
    1171, 982,  13,  26,   // ImageVolume
    190,  740,  52,  44,   // ImageComaPre
    250,  740,  52,  44,   // ImagePlay
    310,  740,  52,  44,   // ImageComaNext
    370,  740,  52,  44,   // ImageStop
    462,  740,  52,  44,   // ImageSpeedDown
    522,  740,  52,  44,   // ImageSpeedNone
    582,  740,  52,  44,   // ImageSpeedUp
    186,  786,  60,  14,   // LabelComaPre
    232,  786,  88,  14,   // LabelPlay: wider than its button pitch for "再生/一時停止"
    306,  786,  60,  14,   // LabelComaNext
    366,  786,  60,  14,   // LabelStop
    458,  786,  60,  14,   // LabelSpeedDown
    518,  786,  60,  14,   // LabelSpeed
    578,  786,  60,  14,   // LabelSpeedUp
    800,  740,  44,  44,   // ImageZoom1
    852,  740,  44,  44,   // ImageZoom2
    904,  740,  44,  44,   // ImageZoom3
    956,  740,  44,  44,   // ImageZoom4
    1008, 740,  44,  44,   // ImageZoom0
    800,  786,  252, 14,   // LabelZoom
};

// Every entry filled: the last row is the zoom caption.
static_assert(Design[LabelZoom] == 800 && Design[LabelZoom + 3] == 14);

// Round half up of value * num / den for the non-negative values of a record.
constexpr std::int32_t Scale(std::int32_t value, std::int32_t num, std::int32_t den) {
    return static_cast<std::int32_t>((2LL * value * num + den) / (2LL * den));
}

constexpr LayoutRecord Scaled(std::int32_t num, std::int32_t den) {
    LayoutRecord out{};
    out[ClientWidth] = Scale(Design[ClientWidth], num, den);
    out[ClientHeight] = Scale(Design[ClientHeight], num, den);
    for (int entry = 2; entry < RecordSize; entry += 4) {
        const std::int32_t left = Design[entry];
        const std::int32_t top = Design[entry + 1];
        out[entry] = Scale(left, num, den);
        out[entry + 1] = Scale(top, num, den);
        // The knob rows are sizes of their own, not edges of a placed rectangle; so is the knob
        // height carried by the position bar's last entry.
        const bool knob = entry == ImageTrack || entry == ImageVolume;
        out[entry + 2] = knob ? Scale(Design[entry + 2], num, den)
                              : Scale(left + Design[entry + 2], num, den) - out[entry];
        out[entry + 3] = knob || entry == ImageTrackRect
                             ? Scale(Design[entry + 3], num, den)
                             : Scale(top + Design[entry + 3], num, den) - out[entry + 1];
    }
    return out;
}

}  // namespace kestrova::mainwindow::layout::detail

// By layout index: 0 (largest, 1440 x 1030) to 3 (smallest, 675 x 483); scale factors 1, 5/6,
// 5/8 and 15/32 of the design.
inline constexpr std::array<kestrova::mainwindow::LayoutRecord,
                            kestrova::mainwindow::layout::LayoutCount>
    LayoutTable = {kestrova::mainwindow::layout::detail::Design,
                   kestrova::mainwindow::layout::detail::Scaled(5, 6),
                   kestrova::mainwindow::layout::detail::Scaled(5, 8),
                   kestrova::mainwindow::layout::detail::Scaled(15, 32)};

// By layout index: icon caption font height, window font height, font style (1 bold, 0 regular).
inline constexpr std::array<std::array<std::int32_t, 3>, kestrova::mainwindow::layout::LayoutCount>
    LayoutFontTable = {{{15, 12, 1}, {14, 12, 1}, {12, 10, 0}, {9, 8, 0}}};

static_assert(LayoutTable[1][kestrova::mainwindow::layout::ClientWidth] == 1200 &&
              LayoutTable[1][kestrova::mainwindow::layout::ClientHeight] == 858);
static_assert(LayoutTable[2][kestrova::mainwindow::layout::ClientWidth] == 900 &&
              LayoutTable[2][kestrova::mainwindow::layout::ClientHeight] == 644);
static_assert(LayoutTable[3][kestrova::mainwindow::layout::ClientWidth] == 675 &&
              LayoutTable[3][kestrova::mainwindow::layout::ClientHeight] == 483);
static_assert(LayoutTable[0][kestrova::mainwindow::layout::ImageTrackRect + 3] == 23 &&
              LayoutTable[1][kestrova::mainwindow::layout::ImageTrackRect + 3] == 19 &&
              LayoutTable[2][kestrova::mainwindow::layout::ImageTrackRect + 3] == 14 &&
              LayoutTable[3][kestrova::mainwindow::layout::ImageTrackRect + 3] == 11);
