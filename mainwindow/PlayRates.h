// The play rates of the slower and faster buttons with the rate label's text for each.
#pragma once

#include <array>

namespace kestrova::mainwindow {

struct PlayRateEntry {
    float Rate;
    // Five characters, blanks at the end.
    const char8_t* Label;
};

// Ascending; the player halves and doubles its rate between the first and the last.
inline constexpr std::array<PlayRateEntry, 9> PlayRates{{{0.0625F, u8"×1/16"},
                                                         {0.125F, u8"×1/8 "},
                                                         {0.25F, u8"×1/4 "},
                                                         {0.5F, u8"×1/2 "},
                                                         {1.0F, u8"×1   "},
                                                         {2.0F, u8"×2   "},
                                                         {4.0F, u8"×4   "},
                                                         {8.0F, u8"×8   "},
                                                         {16.0F, u8"×16  "}}};

// The label of the first entry whose rate equals rate exactly; null when none does.
[[nodiscard]] constexpr const char8_t* PlayRateLabel(float rate) {
    for (const PlayRateEntry& entry : PlayRates)
        if (entry.Rate == rate) return entry.Label;
    return nullptr;
}

}  // namespace kestrova::mainwindow
