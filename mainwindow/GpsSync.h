// One tick of the main window's position timer, free of widgets: from the play time in ms it
// moves the graph cursor, finds the GPS sample that covers that second, shows its speed and sends
// its position to the map page.
#pragma once

#include <cstdint>
#include <string>

class TAsfFileInfo;
class TGpsInfoList;

namespace kestrova::mainwindow {

// The views a tick moves (the graph view's cursor and speed read-out, the map page's marker).
class GpsTickViews {
public:
    virtual ~GpsTickViews() = default;
    virtual void SetPos(std::int32_t ms) = 0;
    virtual void SetSpeed(const std::string& text) = 0;
    // True when the marker call went out.
    virtual bool SetCarPos(const std::string& latitude, const std::string& longitude,
                           float direction) = 0;
};

// The main window's members that the ticks carry from one to the next.
struct GpsTickState {
    std::int32_t& LastGpsTime;  // Time of the sample whose speed was last shown; -1 = none
    std::int32_t& LastPosMs;    // play time of the last tick that did anything; -1 = none
    float& LastLat;             // position last sent to the map page
    float& LastLon;
};

// The index of the first sample with Time <= ms <= Time + 999, looked for from start to the end
// and then from start - 1 down to 0; -1 when there is none.
[[nodiscard]] std::int32_t FindCoveringSample(const TGpsInfoList& list, std::int32_t start,
                                              std::int32_t ms);

// The tick at play time ms. Raises kestrova::platform::EConvertError when the found sample's
// latitude or longitude is no number (after the views have been moved; what was set before stays).
void GpsTick(std::int32_t ms, TAsfFileInfo& info, const GpsTickState& state, GpsTickViews& views);

// The framework's strict text-to-float: raises kestrova::platform::EConvertError on text that is no
// number.
[[nodiscard]] double StrToFloatStrict(const std::string& text);

}  // namespace kestrova::mainwindow
