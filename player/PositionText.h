// The time label's text: the play position in whole seconds, a slash and the length text.
#pragma once

#include <QString>
#include <cstdint>

namespace kestrova::player {

// "HH:MM:SS/" of position (100 ns), the seconds capped at totalSeconds; "00:00:00/" when the
// media has no length.
QString PositionText(std::int32_t position, std::int32_t totalSeconds, std::int64_t mediaDuration);

}  // namespace kestrova::player
