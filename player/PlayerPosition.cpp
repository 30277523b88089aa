// The player's position: the knob and the time label follow the graph, a dropped knob seeks and
// an activation by the keyboard seeks again.
#include <algorithm>
#include <charconv>
#include <string>

#include "frame/Guarded.h"
#include "player/PositionText.h"
#include "player/VideoView.h"

using namespace kestrova::media;
using namespace kestrova::player;
using kestrova::frame::Guarded;
using kestrova::frame::GuardedOr;
using kestrova::frame::LogMethodError;

namespace kestrova::player {

namespace {
// Pads 0 to 9 with a zero and writes other values in full: 7 gives "07", 42 gives "42" and 123
// gives "123".
void appendTwoDigits(QString& text, std::int32_t value) {
    char digits[16];
    char* first = digits;
    if (value >= 0 && value < 10) *first++ = '0';
    // A 32-bit number takes at most 11 characters, so the 16 bytes suffice and the error value
    // needs no check.
    const auto [end, error] = std::to_chars(first, digits + sizeof digits, value);
    (void)error;
    text += QString::fromLatin1(digits, static_cast<qsizetype>(end - digits));
}
}  // namespace

QString PositionText(std::int32_t position, std::int32_t totalSeconds, std::int64_t mediaDuration) {
    if (mediaDuration == 0) return QStringLiteral("00:00:00/");
    // Whole seconds, rounded down and held at the length. Position 754000000 is 75 s and gives
    // "00:01:15/"; with a totalSeconds of 60 the same position gives "00:01:00/".
    const std::int32_t s = std::min(position / 10000000, totalSeconds);
    QString text;
    appendTwoDigits(text, s / 3600);
    text += QLatin1Char(':');
    appendTwoDigits(text, (s % 3600) / 60);
    text += QLatin1Char(':');
    appendTwoDigits(text, s % 60);
    text += QLatin1Char('/');
    return text;
}

}  // namespace kestrova::player

void TPlayControl::ConfigureSeekbar() {
    Guarded("TPlayControl::ConfigureSeekbar", [&] {
        if (!DriveReady()) return;
        // Cleared first, so that a failed query leaves 0. ReadMediaPosition and PositionText take
        // 0 as "no length", which also keeps the former from dividing by zero.
        MediaDuration = 0;
        REFERENCE_TIME duration = 0;
        if (playback_.MediaSeeking && SUCCEEDED(playback_.MediaSeeking->GetDuration(&duration))) {
            MediaDuration = duration;
            TotalSeconds = static_cast<std::int32_t>(MediaDuration / 10000000);
            // The bar's scale has 32 bits. A length of 200 s is 2000000000 units and fits; 300 s
            // turns negative here and goes to the log instead.
            const auto length = static_cast<std::int32_t>(MediaDuration);
            // A length without 32-bit units has no scale: the bar keeps its old one.
            if (length > 0)
                emit trackScaleChanged(length);
            else
                LogMethodError("TPlayControl::ConfigureSeekbar",
                               "no bar scale for length " + std::to_string(MediaDuration));
        }
        // The length shown comes from the list row, not from the graph. Without a row text it is
        // one second.
        TotalText = rowLengthText_.value_or(QStringLiteral("00:00:01"));
        // A recording opened at its end starts with the knob at the right and the full length on
        // both sides of the slash.
        if (playback_.OpenAtEnd) {
            emit trackPositionChanged(1.0);
            emit timeTextChanged(TotalText + QLatin1Char('/') + TotalText);
        } else {
            emit trackPositionChanged(0.0);
            emit timeTextChanged(QStringLiteral("00:00:00/") + TotalText);
        }
    });
}

// Resets knob and label for the idle dummy recording. MediaDuration and TotalSeconds are not
// touched.
void TPlayControl::ConfigureIdleSeekbar() {
    // A length brought by a row that is no longer selected (deleted, or not in the view) is gone.
    if (!RowSelected()) rowLengthText_.reset();
    TotalText = rowLengthText_.value_or(QStringLiteral("00:00:01"));
    emit trackPositionChanged(0.0);
    emit timeTextChanged(QStringLiteral("00:00:00/") + TotalText);
}

void TPlayControl::ReadMediaPosition() {
    Guarded("TPlayControl::ReadMediaPosition", [&] {
        if (!DriveReady() || !playback_.MediaSeeking || !playback_.SourceFilter) return;
        REFERENCE_TIME position = 0;
        if (FAILED(playback_.MediaSeeking->GetCurrentPosition(&position))) return;
        // The knob gets a fraction of the length: 50000000 of 200000000 gives 0.25. It is sent
        // before UpdatePosition, which reads the knob back to decide whether the label changes.
        emit trackPositionChanged(MediaDuration == 0 ? 0.0
                                                     : static_cast<double>(position) /
                                                           static_cast<double>(MediaDuration));
        UpdatePosition(static_cast<std::int32_t>(position));  // the low 32 bits
    });
}

void TPlayControl::UpdatePosition(std::int32_t position) {
    Guarded("TPlayControl::UpdatePosition", [&] {
        if (!DriveReady()) return;
        // Sent on each call, also when the knob has not moved and the label stays.
        emit positionUpdated(position);
        // Without a reader the knob counts as 0, so the label changes only if LastBarValue was
        // something else.
        const std::int32_t knob = TrackPosReader ? TrackPosReader() : 0;
        // The label is rewritten only when the knob has moved.
        if (knob == LastBarValue) return;
        LastBarValue = knob;
        emit timeTextChanged(PositionText(position, TotalSeconds, MediaDuration) + TotalText);
    });
}

void TPlayControl::Timer1Timer() {
    if (DriveReady()) ReadMediaPosition();
}

// Returns false only for a failed seek or an exception. Without the drive or a graph there is
// nothing to do, and that counts as success.
bool TPlayControl::HandleTrackbar(std::int32_t position) {
    return GuardedOr("TPlayControl::HandleTrackbar", false, [&]() -> bool {
        if (!DriveReady() || !playback_.MediaControl) return true;
        const HRESULT seek = playback_.SeekKeepingState(position);
        // Label and listeners get the requested position before the seek's result is looked at, so
        // they follow the knob even if the seek failed.
        UpdatePosition(position);
        if (FAILED(seek)) {
            // Both numbers are logged as unsigned decimals: E_FAIL (0x80004005) appears as
            // 2147500037.
            LogMethodError("TPlayControl::HandleTrackbar",
                           "seek to " + std::to_string(static_cast<std::uint32_t>(position)) +
                               " failed (" + std::to_string(static_cast<std::uint32_t>(seek)) +
                               ")");
            return false;
        }
        return true;
    });
}

void TPlayControl::RePositions() {
    Guarded("TPlayControl::RePositions", [&] {
        if (!DriveReady() || !playback_.MediaControl || !playback_.MediaSeeking ||
            !playback_.SourceFilter)
            return;
        // Seeks to the position the graph already reports, and takes the second view to the same
        // place so that both pictures agree. Media without a length skips this but can still be
        // run below.
        if (MediaDuration >= 1) {
            REFERENCE_TIME position = 0;
            playback_.MediaSeeking->GetCurrentPosition(&position);
            if (DriveReady()) playback_.Seek(position);
            if (playback_.SecondShowing()) playback_.SecondView->Seek(position);
        }
        // The graph is run again only in state 2; in other states the seek alone is done.
        if (PlayState == 2) {
            playback_.MediaControl->Run();
            if (playback_.SecondShowing()) playback_.SecondView->Run();
        }
    });
}
