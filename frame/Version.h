#pragma once

#include <string_view>

// The version text: appended to the application title at start-up and written to the settings
// file ("VIEWER_VER" / "version") by the main window.
inline constexpr std::string_view VersionString = "Z1UZ01";
