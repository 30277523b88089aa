#pragma once

#include <QFont>

#include "platform/Fonts.h"

// The two faces of this folder's forms, at a cell height in pixels.
namespace kestrova::reports {

inline QFont gothicFont(int pixels) { return platform::FormFont(platform::GothicFace, pixels); }

inline QFont proportionalGothicFont(int pixels) {
    return platform::FormFont(platform::ProportionalGothicFace, pixels);
}

}  // namespace kestrova::reports
