// The main window's position timer: graph cursor, speed read-out and map marker follow the
// position knob every 100 ms while a recording's telemetry is loaded.
#include <algorithm>
#include <exception>
#include <limits>

#include "frame/Mylog.h"
#include "mainwindow/GpsSync.h"
#include "mainwindow/GraphView.h"
#include "mainwindow/Main.h"
#include "mainwindow/MapView.h"
#include "platform/Timer.h"
#include "player/Playback.h"

namespace {

// The views as they exist at this tick: a form not yet created or already gone is left out.
class DockedViews final : public kestrova::mainwindow::GpsTickViews {
public:
    void SetPos(std::int32_t ms) override {
        if (GraphControl != nullptr) GraphControl->SetPos(ms);
    }
    void SetSpeed(const std::string& text) override {
        if (GraphControl != nullptr) GraphControl->SetSpeed(text);
    }
    bool SetCarPos(const std::string& latitude, const std::string& longitude,
                   float direction) override {
        return MapControl != nullptr && MapControl->SetCarPos(latitude, longitude, direction);
    }
};

}  // namespace

void TMainForm::SetPlayback(const kestrova::player::Playback* playback) { playback_ = playback; }

void TMainForm::TimerGpsTimer() {
    if (playback_ == nullptr) return;
    DockedViews views;
    GpsTimerTick(playback_->Telemetry(), views);
}

void TMainForm::GpsTimerTick(TAsfFileInfo* info, kestrova::mainwindow::GpsTickViews& views) {
    try {
        if (info == nullptr) return;
        // The knob's play time on the telemetry's time line: the player's times start at the
        // recording's first picture or sound.
        const std::int32_t ms = static_cast<std::int32_t>(
            std::min<std::int64_t>(std::int64_t{GetTrackPos() / 10000} + info->MediaStartMs,
                                   std::numeric_limits<std::int32_t>::max()));
        kestrova::mainwindow::GpsTick(ms, *info, {LastGpsTime, LastPosMs, LastLat, LastLon}, views);
    } catch (const std::exception& error) {
        kestrova::frame::LogErrorLine(error.what());
    }
}

void TMainForm::StopGpsTrace() {
    TimerGps->SetEnabled(false);
    if (MapControl != nullptr) MapControl->ClearCarTrace();
}

void TMainForm::StartGpsTrace() {
    LastGpsTime = LastPosMs = -1;
    TimerGps->SetEnabled(true);
}
