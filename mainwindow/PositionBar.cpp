// The main window's position bar and volume knob: the player moves and reads the position knob,
// the user drags it to seek; the volume knob shows and sets the speaker volume.
#include "mainwindow/PositionBar.h"

#include <exception>
#include <limits>
#include <string>

#include "frame/Mylog.h"
#include "mainwindow/Main.h"
#include "platform/Int32Conversion.h"
#include "platform/Timer.h"
#include "player/VideoView.h"

namespace kestrova::mainwindow {

// With minX 10 and maxX 110, a fraction of 0.256 gives 35.6 and so 35, while 1.2 gives 130 and is
// held at 110. The left side has no such limit.
std::int32_t KnobLeftOfFraction(std::int32_t minX, std::int32_t maxX, double fraction) {
    const std::int32_t left = platform::TruncToInt32(static_cast<double>(minX) +
                                                     static_cast<double>(maxX - minX) * fraction);
    return left > maxX ? maxX : left;
}

// Undoes the scale set by SetTrackScale: 250 pixels at 0.5 pixels per unit are 500 units. A scale
// of 0 divides to infinity or NaN and ends as the smallest 32-bit value, so callers must be ready
// for that.
std::int32_t PositionOfKnob(std::int32_t minX, double pxPerUnit, std::int32_t left) {
    return platform::TruncToInt32(static_cast<double>(left - minX) / pxPerUnit);
}

// Both ends are valid results; ImageTrackRectMouseUp relies on getting exactly maxX at the right
// end.
std::int32_t ClampKnob(std::int32_t minX, std::int32_t maxX, std::int32_t x) {
    if (x < minX) return minX;
    if (x > maxX) return maxX;
    return x;
}

// With minX 100, maxX 200 and a knob 20 wide the span is 90. An odd width is halved downwards, so
// 21 also takes off 10.
std::int32_t VolumeSpan(std::int32_t minX, std::int32_t maxX, std::int32_t knobWidth) {
    return maxX - minX - knobWidth / 2;
}

std::int32_t VolumeKnobLeft(std::int32_t minX, std::int32_t maxX, std::int32_t knobWidth,
                            std::int32_t step) {
    // Rounded up: the release's truncating read of this Left then gives the same step back (a
    // truncated placement would read back one step lower wherever span x step / 30 has a
    // remainder).
    const std::int32_t span = VolumeSpan(minX, maxX, knobWidth);
    // Division truncates towards zero, which already rounds a negative product up; adding 29 would
    // turn -30 / 30 = -1 into 0.
    if (span <= 0 || step <= 0) return minX + (span * step) / 30;
    // Span 100 and step 7 give 729 / 30 = 24, which VolumeOfKnob reads as 720 / 100 = 7; a knob at
    // 23 would read as 6. The step comes back for sure while the span is at least 30 pixels.
    return minX + (span * step + 29) / 30;
}

std::int32_t ClampVolumeKnob(std::int32_t minX, std::int32_t maxX, std::int32_t knobWidth,
                             std::int32_t x) {
    if (x < minX) return minX;
    // This is minX + VolumeSpan, the place where VolumeOfKnob gives the full 30. Both must take
    // off the same half width.
    const std::int32_t right = maxX - knobWidth / 2;
    return x < right ? x : right;
}

std::int32_t VolumeOfKnob(std::int32_t minX, std::int32_t maxX, std::int32_t knobWidth,
                          std::int32_t left) {
    const std::int32_t span = VolumeSpan(minX, maxX, knobWidth);
    // Keeps a bar no wider than half its knob from dividing by zero. Otherwise a Left held by
    // ClampVolumeKnob gives 0 to 30.
    if (span <= 0) return 0;
    return ((left - minX) * 30) / span;
}

}  // namespace kestrova::mainwindow

using kestrova::mainwindow::ClampKnob;
using kestrova::mainwindow::ClampVolumeKnob;
using kestrova::mainwindow::KnobLeftOfFraction;
using kestrova::mainwindow::PositionOfKnob;
using kestrova::mainwindow::SkinImage;
using kestrova::mainwindow::VolumeKnobLeft;
using kestrova::mainwindow::VolumeOfKnob;

namespace {

void LogMessage(const std::exception& error) { kestrova::frame::LogErrorLine(error.what()); }

}  // namespace

// The four images must exist before this call. The handlers keep a plain pointer to the form, so
// the areas must not deliver mouse events after it is gone.
void TMainForm::SetUpPositionBar() {
    // The knobs let the mouse through to their areas, which keep the grab of a drag.
    ImageTrack->setAttribute(Qt::WA_TransparentForMouseEvents);
    ImageVolume->setAttribute(Qt::WA_TransparentForMouseEvents);
    ImageTrackRect->OnMouseDown = [this](SkinImage&, const QPoint& at) {
        ImageTrackRectMouseDown(at);
    };
    ImageTrackRect->OnMouseMove = [this](SkinImage&, const QPoint& at) {
        ImageTrackRectMouseMove(at);
    };
    ImageTrackRect->OnMouseUp = [this](SkinImage&, const QPoint& at) { ImageTrackRectMouseUp(at); };
    ImageVolumeRect->OnMouseDown = [this](SkinImage&, const QPoint& at) {
        ImageVolumeRectMouseDown(at);
    };
    ImageVolumeRect->OnMouseMove = [this](SkinImage&, const QPoint& at) {
        ImageVolumeRectMouseMove(at);
    };
    ImageVolumeRect->OnMouseUp = [this](SkinImage&, const QPoint& at) {
        ImageVolumeRectMouseUp(at);
    };
}

// ---- Position knob ----

void TMainForm::SetTrackScale(std::int32_t length) {
    try {
        if (length <= 0) {
            // No 32-bit length: the scale of the last recording stays.
            kestrova::frame::LogErrorLine("TMainForm::SetTrackScale: no scale for length " +
                                          std::to_string(length));
            return;
        }
        // Pixels per 100 ns unit, needed by GetTrackPos and the end of a drag. An integer division
        // would give 0 for a length above the pixel span.
        TrackPxPerUnit = static_cast<double>(TrackMaxX - TrackMinX) / static_cast<double>(length);
    } catch (const std::exception& error) {
        LogMessage(error);
    }
}

// The position is a share of the whole length, 0.5 being the middle, whereas GetTrackPos answers
// in 100 ns units.
void TMainForm::SetTrackPos(double position) {
    try {
        ImageTrack->move(KnobLeftOfFraction(TrackMinX, TrackMaxX, position), ImageTrack->y());
    } catch (const std::exception& error) {
        LogMessage(error);
    }
}

// Only as fine as one pixel: with 60 s across 1000 pixels, neighbouring knob places lie 60 ms
// apart.
std::int32_t TMainForm::GetTrackPos() const {
    return PositionOfKnob(TrackMinX, TrackPxPerUnit, ImageTrack->x());
}

void TMainForm::ImageTrackRectMouseDown(const QPoint& at) {
    (void)at;
    try {
        // Without a recording or with the knob disabled no drag starts, and the move and release
        // handlers then ignore the pointer through TrackDragging.
        if (MediaDuration < 1 || !ImageTrack->isEnabled()) return;
        TrackDragging = true;
        // The state has to be read before the timer is switched off, since the release restarts
        // only a timer that was running.
        SpeedTimerWasOn = PlayControl != nullptr && PlayControl->SpeedTimerOn();
        if (SpeedTimerWasOn) PlayControl->SetSpeedTimerOn(false);
        // While this timer is off, the knob follows the pointer alone.
        if (PlayControl != nullptr) PlayControl->SetPositionTimerOn(false);
    } catch (const std::exception& error) {
        LogMessage(error);
    }
}

void TMainForm::ImageTrackRectMouseMove(const QPoint& at) {
    try {
        if (!TrackDragging) return;
        // The pointer's x counts from the area's left edge, the knob's from the parent's: an area
        // at 20 with the pointer at 35 puts the knob at 55. Seeking waits for the release.
        ImageTrack->move(ClampKnob(TrackMinX, TrackMaxX, at.x() + ImageTrackRect->x()),
                         ImageTrack->y());
    } catch (const std::exception& error) {
        LogMessage(error);
    }
}

void TMainForm::ImageTrackRectMouseUp(const QPoint& at) {
    if (!TrackDragging) return;
    // Whatever the seek gives, the drag ends and the player's timers run again; a drag that kept
    // them off would leave knob, label, graph and map standing while the picture plays.
    struct EndDrag {
        TMainForm& form;
        // endDrag is declared outside the try block, so this runs after the seek and also after a
        // caught exception has been logged.
        ~EndDrag() {
            form.TrackDragging = false;
            if (PlayControl == nullptr) return;
            // The rate may have returned to 1 or play may have stopped during the drag, so both
            // are asked again. The position timer restarts regardless.
            if (form.SpeedTimerWasOn && PlayControl->Rate() != 1.0F && !PlayControl->IsNotPlaying())
                PlayControl->SetSpeedTimerOn(true);
            PlayControl->SetPositionTimerOn(true);
        }
    } endDrag{*this};
    try {
        const std::int32_t left = ClampKnob(TrackMinX, TrackMaxX, at.x() + ImageTrackRect->x());
        ImageTrack->move(left, ImageTrack->y());
        // This can be the smallest 32-bit value, which the step back at the right end must leave
        // alone, as decrementing it would overflow.
        std::int32_t position = PositionOfKnob(TrackMinX, TrackPxPerUnit, left);
        // At the right end the seek lands one unit before the end.
        if (left == TrackMaxX && position > std::numeric_limits<std::int32_t>::min()) --position;
        if (PlayControl != nullptr && !PlayControl->HandleTrackbar(position))
            kestrova::frame::LogErrorLine("TMainForm::ImageTrackRectMouseUp: the seek to " +
                                          std::to_string(position) + " failed");
    } catch (const std::exception& error) {
        LogMessage(error);
    }
}

// ---- Volume knob ----

void TMainForm::SetVolumePos(std::int32_t volume) {
    try {
        // Moves the knob only; the player's volume is set when a drag ends.
        ImageVolume->move(VolumeKnobLeft(VolumeMinX, VolumeMaxX, ImageVolume->width(), volume),
                          ImageVolume->y());
    } catch (const std::exception& error) {
        LogMessage(error);
    }
}

void TMainForm::ImageVolumeRectMouseDown(const QPoint& at) {
    (void)at;
    VolumeDragging = true;
}

void TMainForm::ImageVolumeRectMouseMove(const QPoint& at) {
    try {
        if (!VolumeDragging) return;
        ImageVolume->move(ClampVolumeKnob(VolumeMinX, VolumeMaxX, ImageVolume->width(),
                                          at.x() + ImageVolumeRect->x()),
                          ImageVolume->y());
    } catch (const std::exception& error) {
        LogMessage(error);
    }
}

void TMainForm::ImageVolumeRectMouseUp(const QPoint& at) {
    if (!VolumeDragging) return;
    try {
        const std::int32_t left = ClampVolumeKnob(VolumeMinX, VolumeMaxX, ImageVolume->width(),
                                                  at.x() + ImageVolumeRect->x());
        ImageVolume->move(left, ImageVolume->y());
        // Taken from the clamped Left: 45 pixels into a span of 90 give step 15, and 44 pixels
        // give 14.
        const std::int32_t volume =
            VolumeOfKnob(VolumeMinX, VolumeMaxX, ImageVolume->width(), left);
        if (PlayControl != nullptr) PlayControl->SetVolume(volume);
    } catch (const std::exception& error) {
        LogMessage(error);
    }
    // Placed after the handler so that a logged failure also ends the drag.
    VolumeDragging = false;
}
