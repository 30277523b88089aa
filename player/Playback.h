// The player's playback without its widgets: the play state, rate and position, the recording's
// telemetry holder. The player form owns one and forwards its transport to it; the other forms
// follow its signals.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "recording/DataLoad.h"
#include "recording/GpsInfo.h"

class TPlayControl;

namespace kestrova::player {

class Playback : public QObject {
    Q_OBJECT
public:
    Playback() = default;
    ~Playback() override = default;
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // ---- The play state ----
    // The global PlayState: 0 stopped, 1 paused (also during speed play), 2 playing at normal
    // speed; set with stateChanged.
    [[nodiscard]] static std::int32_t State();
    void SetPlayState(std::int32_t state);
    // The play rate (1 at normal speed), and rateChanged.
    void SetRate(float rate);

    float PlayRate = 1.0F;
    // Not playing at normal speed nor stepping (paused or stopped).
    bool NotPlaying = true;
    // The stop button used since the list was last filled.
    bool StoppedOnce = false;
    // A recording prepared in the graph; its file taken by the source.
    bool MediaPrepared = false;
    bool FileLoaded = false;
    // A recording opens cued at its end (a step back past the start), or the step forward past
    // the end opened the next one.
    bool OpenAtEnd = false;
    bool AdvancedPastEnd = false;
    // Where the graph stood when it was last run (100 ns), and the length of a frame step.
    std::int64_t RunPosition = 0;
    std::int32_t FrameStep = 2000000;
    // Where the player's graph stood when the second window opened (100 ns).
    std::int64_t DblClickPosition = 0;

    // ---- The recording's telemetry ----
    std::unique_ptr<TDataLoad> Loader;
    std::unique_ptr<TAsfFileInfo> FileInfo;

signals:
    // The play state after a change (stopped, paused, playing).
    void stateChanged(std::int32_t state);
    // The play rate after a change.
    void rateChanged(float rate);
};

}  // namespace kestrova::player
