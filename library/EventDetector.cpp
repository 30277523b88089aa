/*
 * Finds driving events in G-sensor and GPS samples by comparing them with thresholds, where a
 * threshold of 0 switches its kind off. DetectListEvents notes each kind once, for the text built
 * by ListEventText; DetectReportEvents records each new crossing with its time and sample index,
 * and counts it. Both leave the walk over the samples to RunEventWindow and hand it two callbacks,
 * one asked per index whether to go on and one given the acceleration values.
 */
#include "library/EventDetector.h"

#include "frame/Utils.h"

#include <array>

QString ListEventName(ListEventKind kind) {
    switch (kind) {
        case ListEventKind::Braking:
            return QStringLiteral(u"急ブレーキ");
        case ListEventKind::Acceleration:
            return QStringLiteral(u"急加速");
        case ListEventKind::Steering:
            return QStringLiteral(u"急ハンドル");
    }
    return {};
}

QString ListEventText(const std::vector<ListEventKind>& kinds) {
    // Each name is collected with its separator and the last character is cut off at the end.
    QString text;
    for (const ListEventKind kind : kinds) {
        text += ListEventName(kind) + QStringLiteral(u"・");
    }
    // The separator is a single UTF-16 unit, so cutting one character removes exactly the last
    // one; an empty list stays empty.
    if (!text.isEmpty()) {
        text.chop(1);
    }
    return text;
}

std::vector<ListEventKind> DetectListEvents(const TGSensorInfoList& samples,
                                            const EventThresholds& thresholds) {
    std::vector<ListEventKind> found;
    bool braking = thresholds.Break != 0;
    bool acceleration = thresholds.Kasoku != 0;
    bool steering = thresholds.Handle != 0;
    RunEventWindow(
        samples, [&](int) { return braking || acceleration || steering; },
        [&](int, double longitudinal, double lateral) {
            if (braking && longitudinal > thresholds.Break) {
                found.push_back(ListEventKind::Braking);
                braking = false;
            }
            // Acceleration is the negative direction: with a threshold of 0.4, a value of -0.5
            // counts and exactly -0.4 does not. The kinds end up in the order in which they first
            // occur.
            if (acceleration && longitudinal < -thresholds.Kasoku) {
                found.push_back(ListEventKind::Acceleration);
                acceleration = false;
            }
            if (steering && (lateral > thresholds.Handle || lateral < -thresholds.Handle)) {
                found.push_back(ListEventKind::Steering);
                steering = false;
            }
        });
    return found;
}

ReportEventCounts& ReportEventCounts::operator+=(const ReportEventCounts& other) {
    Acceleration += other.Acceleration;
    Braking += other.Braking;
    SteeringPositive += other.SteeringPositive;
    SteeringNegative += other.SteeringNegative;
    Speeding += other.Speeding;
    return *this;
}

namespace {

int& countOf(ReportEventCounts& counts, ReportEventKind kind) {
    switch (kind) {
        case ReportEventKind::Acceleration:
            return counts.Acceleration;
        case ReportEventKind::Braking:
            return counts.Braking;
        case ReportEventKind::SteeringPositive:
            return counts.SteeringPositive;
        case ReportEventKind::SteeringNegative:
            return counts.SteeringNegative;
        case ReportEventKind::Speeding:
            break;
    }
    // Serves Speeding, which leaves the switch by its break, and gives the function a return on
    // every path.
    return counts.Speeding;
}

}  // namespace

ReportDetection DetectReportEvents(const TGSensorInfoList& gSamples, const TGpsInfoList& gpsSamples,
                                   const EventThresholds& thresholds) {
    ReportDetection result;
    // The walk runs over the G samples, so without them not even speeding is looked for, however
    // many GPS samples there are.
    if (!thresholds.anyCheckOn() || gSamples.Count() == 0) {
        return result;
    }
    // One flag per kind: set when the kind fires, cleared when its condition is false.
    std::array<bool, 5> fired{};
    // Counts the start of a crossing, not each sample above the limit. With a limit of 0.4, the
    // values 0.5, 0.6, 0.3, 0.5 give two events, at the first and the fourth, because 0.3 clears
    // the flag.
    const auto cross = [&](ReportEventKind kind, bool condition, std::uint32_t timeMs, int index) {
        // The kind's numeric value is the index, so a new kind needs a larger array as well as its
        // own case in countOf.
        bool& flag = fired[static_cast<std::size_t>(kind)];
        if (!condition) {
            flag = false;
            return;
        }
        if (!flag) {
            flag = true;
            ++countOf(result.Counts, kind);
            result.Events.push_back({kind, timeMs, index});
        }
    };
    const int gpsCount = gpsSamples.Count();
    const double speedLimit = thresholds.SpeedBeyond;
    RunEventWindow(
        gSamples,
        [&](int i) {
            // GPS and G samples are paired by index. When the GPS list is the shorter one,
            // speeding is no longer tested past its end while the other kinds go on.
            if (thresholds.SpeedBeyond != 0 && i < gpsCount) {
                const TGpsInfo& gps = *gpsSamples.Get(i);
                cross(ReportEventKind::Speeding, StrToFloatSafe(gps.Speed) > speedLimit, gps.Time,
                      i);
            }
            // Never ends the walk early, since any kind can fire again later.
            return true;
        },
        [&](int i, double longitudinal, double lateral) {
            const std::uint32_t timeMs = gSamples.Get(i)->Time;
            if (thresholds.Kasoku != 0) {
                cross(ReportEventKind::Acceleration, longitudinal < -thresholds.Kasoku, timeMs, i);
            }
            if (thresholds.Break != 0) {
                cross(ReportEventKind::Braking, longitudinal > thresholds.Break, timeMs, i);
            }
            if (thresholds.Handle != 0) {
                // Each direction has its own flag, so a swing from 0.5 to -0.5 at a limit of 0.4
                // counts once on either side.
                cross(ReportEventKind::SteeringPositive, lateral > thresholds.Handle, timeMs, i);
                cross(ReportEventKind::SteeringNegative, lateral < -thresholds.Handle, timeMs, i);
            }
        });
    return result;
}

ReportDetection DetectReportEvents(const TAsfFileInfo& telemetry,
                                   const EventThresholds& thresholds) {
    // A missing list is treated as an empty one: without GPS the G kinds are still detected,
    // without G samples the result is empty.
    static const TGpsInfoList noGps;
    static const TGSensorInfoList noG;
    return DetectReportEvents(telemetry.GSensorInfoList ? *telemetry.GSensorInfoList : noG,
                              telemetry.GpsInfoList ? *telemetry.GpsInfoList : noGps, thresholds);
}
