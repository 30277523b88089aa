/*
 * Keeps speed read-out and map marker in step with playback: GpsTick moves the cursor, looks up
 * the covering sample, shows its speed and, unless the car stands still, sends its position.
 * GpsTickState holds references, so what one tick stores the next one sees, and info.GpsIndex
 * remembers where to start searching.
 */
#include "mainwindow/GpsSync.h"

#include <cmath>
#include <optional>

#include "frame/Utils.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "recording/GpsInfo.h"

namespace kestrova::mainwindow {

namespace {

// Play time within the second that starts at the sample's time (signed 32-bit times).
bool Covers(const TGpsInfo* sample, std::int32_t ms) {
    if (sample == nullptr) return false;
    const auto time = static_cast<std::int32_t>(sample->Time);
    // Added in 64 bits, as a time near the 32-bit limit would overflow; Time 5000 covers 5000 to
    // 5999.
    return time <= ms && static_cast<std::int64_t>(ms) <= static_cast<std::int64_t>(time) + 999;
}

}  // namespace

double StrToFloatStrict(const std::string& text) {
    const std::optional<double> value = platform::textToFloat(text);
    if (!value) throw platform::EConvertError("'" + text + "' is not a valid floating point value");
    return *value;
}

std::int32_t FindCoveringSample(const TGpsInfoList& list, std::int32_t start, std::int32_t ms) {
    const std::int32_t count = list.Count();
    for (std::int32_t k = std::max(start, 0); k < count; ++k) {
        if (Covers(list.Get(k), ms)) return k;
    }
    // A start beyond the end is cut to count here; after a negative start the first loop has
    // already tried every sample.
    for (std::int32_t k = std::min(start, count) - 1; k >= 0; --k) {
        if (Covers(list.Get(k), ms)) return k;
    }
    return -1;
}

void GpsTick(std::int32_t ms, TAsfFileInfo& info, const GpsTickState& state, GpsTickViews& views) {
    if (ms == state.LastPosMs) return;
    if (!info.Loaded) return;
    views.SetPos(ms);
    // Stored only once a file is loaded, so an earlier tick does not block the same position
    // later.
    state.LastPosMs = ms;

    // The sample shown still covers this play time.
    if (state.LastGpsTime != -1 && state.LastGpsTime <= ms &&
        static_cast<std::int64_t>(ms) < static_cast<std::int64_t>(state.LastGpsTime) + 1000)
        return;

    const std::int32_t k =
        info.GpsInfoList ? FindCoveringSample(*info.GpsInfoList, info.GpsIndex, ms) : -1;
    if (k < 0) {
        // Short holes keep the old speed: after a sample at 5000, a tick at 6800 leaves it and one
        // at 6801 clears it.
        if (ms < state.LastGpsTime || static_cast<std::int64_t>(ms) - state.LastGpsTime >= 1801)
            views.SetSpeed(std::string());
        return;
    }
    const TGpsInfo& sample = *info.GpsInfoList->Get(k);
    state.LastGpsTime = static_cast<std::int32_t>(sample.Time);
    views.SetSpeed(sample.Speed.empty() ? std::string()
                                        : FloatToRoundStr(StrToFloatSafe(sample.Speed)));

    // Standing still at the position last sent: the map stays as it is.
    const double speed = StrToFloatSafe(sample.Speed);
    const double dlat = std::fabs(StrToFloatSafe(sample.Latitude) - state.LastLat);
    const double dlon = std::fabs(StrToFloatSafe(sample.Longitude) - state.LastLon);
    if (speed < 2.0 && dlat < 0.0005 && dlon < 0.001) return;

    // The search start moves past this sample only when the marker call went out.
    if (views.SetCarPos(sample.Latitude, sample.Longitude, sample.Direction)) info.GpsIndex = k + 1;
    state.LastLat = static_cast<float>(StrToFloatStrict(sample.Latitude));
    state.LastLon = static_cast<float>(StrToFloatStrict(sample.Longitude));
}

}  // namespace kestrova::mainwindow
