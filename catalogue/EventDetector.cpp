/*
 * Turns the windowed means of the G samples into driving events under two policies. The list
 * policy reports a kind at most once and ends the pass early, while the report policy counts each
 * upward crossing of a threshold and adds speeding from the GPS samples. Both hand callbacks to
 * RunEventWindow, which owns the running sums, so the code here only judges means. The public
 * overloads adapt the two telemetry layouts to one template per policy, and no state outlives a
 * call.
 */
#include "catalogue/EventDetector.h"

#include "frame/Utils.h"

#include <array>

namespace kestrova::catalogue {

QString ListEventName(ListEventKind kind) {
    switch (kind) {
        case ListEventKind::Braking:
            return QStringLiteral(u"急ブレーキ");
        case ListEventKind::Acceleration:
            return QStringLiteral(u"急加速");
        case ListEventKind::Steering:
            return QStringLiteral(u"急ハンドル");
    }
    // Reached only by a value outside the enumerators; the name is then empty.
    return {};
}

QString ListEventText(const std::vector<ListEventKind>& kinds) {
    // Each name is collected with its separator and the last character is cut off at the end.
    QString text;
    for (const ListEventKind kind : kinds) {
        text += ListEventName(kind) + QStringLiteral(u"・");
    }
    // The separator is a single UTF-16 unit, so chopping one character removes exactly the
    // trailing one: two kinds first give two names and two separators, then lose the last
    // separator. No kinds leave nothing to cut.
    if (!text.isEmpty()) {
        text.chop(1);
    }
    return text;
}

namespace {

template <typename Samples>
std::vector<ListEventKind> detectListEvents(const Samples& samples,
                                            const EventThresholds& thresholds) {
    std::vector<ListEventKind> found;
    // Each flag means "still to be looked for": it starts false for a threshold of 0 and turns
    // false once its kind is found, which is what keeps a kind from being added twice.
    bool braking = thresholds.Break != 0;
    bool acceleration = thresholds.Kasoku != 0;
    bool steering = thresholds.Handle != 0;
    // The first callback ends the pass once no flag is left, so with all three thresholds at 0 not
    // even the first sample is read.
    RunEventWindow(
        samples, [&](int) { return braking || acceleration || steering; },
        [&](int, double longitudinal, double lateral) {
            if (braking && longitudinal > thresholds.Break) {
                found.push_back(ListEventKind::Braking);
                braking = false;
            }
            if (acceleration && longitudinal < -thresholds.Kasoku) {
                found.push_back(ListEventKind::Acceleration);
                acceleration = false;
            }
            // Both directions share one flag, so with Handle 0.45 a mean of 0.50 followed later by
            // -0.50 gives one Steering entry.
            if (steering && (lateral > thresholds.Handle || lateral < -thresholds.Handle)) {
                found.push_back(ListEventKind::Steering);
                steering = false;
            }
        });
    return found;
}

}  // namespace

std::vector<ListEventKind> DetectListEvents(const TGSensorInfoList& samples,
                                            const EventThresholds& thresholds) {
    return detectListEvents(samples, thresholds);
}

std::vector<ListEventKind> DetectListEvents(
    const std::vector<kestrova::recording::GSample>& samples, const EventThresholds& thresholds) {
    return detectListEvents(samples, thresholds);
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
        // Speeding leaves the switch for the final return, so every path yields a reference to a
        // real counter.
        case ReportEventKind::Speeding:
            break;
    }
    return counts.Speeding;
}

// gTime(i): the time of G sample i; speedAbove(i, limit) and speedTime(i): GPS sample i.
template <typename Samples, typename GTime, typename SpeedAbove, typename SpeedTime>
ReportDetection detectReportEvents(const Samples& gSamples, int gCount, GTime&& gTime, int gpsCount,
                                   SpeedAbove&& speedAbove, SpeedTime&& speedTime,
                                   const EventThresholds& thresholds) {
    ReportDetection result;
    if (!thresholds.anyCheckOn() || gCount == 0) {
        return result;
    }
    // One flag per kind: set when the kind fires, cleared when its condition is false.
    std::array<bool, 5> fired{};
    // Counts the change from false to true, not each true sample. With Break at 0.45, successive
    // means 0.40, 0.50, 0.60, 0.30, 0.50 give two events, at the second and fifth. The
    // enumerator's value indexes the flags, so a new kind needs a larger array as well as a case
    // in countOf.
    const auto cross = [&](ReportEventKind kind, bool condition, std::uint32_t timeMs, int index) {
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
    RunEventWindow(
        gSamples,
        [&](int i) {
            // Speeding sits in the callback that runs before the window test, so it is also
            // checked while the first window is still filling. G and GPS samples are paired by
            // index, not by time: with 300 G and 250 GPS samples, indices 250 to 299 skip this
            // check.
            if (thresholds.SpeedBeyond != 0 && i < gpsCount) {
                cross(ReportEventKind::Speeding, speedAbove(i, thresholds.SpeedBeyond),
                      speedTime(i), i);
            }
            // Never ends the pass early, since a kind that has fired can fire again.
            return true;
        },
        [&](int i, double longitudinal, double lateral) {
            const std::uint32_t timeMs = gTime(i);
            if (thresholds.Kasoku != 0) {
                cross(ReportEventKind::Acceleration, longitudinal < -thresholds.Kasoku, timeMs, i);
            }
            if (thresholds.Break != 0) {
                cross(ReportEventKind::Braking, longitudinal > thresholds.Break, timeMs, i);
            }
            // The two sides are separate kinds with their own flags, so a swing from 0.50 to -0.50
            // at a threshold of 0.45 counts once on each side.
            if (thresholds.Handle != 0) {
                cross(ReportEventKind::SteeringPositive, lateral > thresholds.Handle, timeMs, i);
                cross(ReportEventKind::SteeringNegative, lateral < -thresholds.Handle, timeMs, i);
            }
        });
    return result;
}

}  // namespace

ReportDetection DetectReportEvents(const TGSensorInfoList& gSamples, const TGpsInfoList& gpsSamples,
                                   const EventThresholds& thresholds) {
    return detectReportEvents(
        gSamples, gSamples.Count(), [&](int i) { return gSamples.Get(i)->Time; },
        gpsSamples.Count(),
        [&](int i, std::int32_t limit) {
            return StrToFloatSafe(gpsSamples.Get(i)->Speed) > static_cast<double>(limit);
        },
        [&](int i) { return gpsSamples.Get(i)->Time; }, thresholds);
}

ReportDetection DetectReportEvents(const kestrova::recording::SpeedAndG& telemetry,
                                   const EventThresholds& thresholds) {
    const auto at = [](int i) { return static_cast<std::size_t>(i); };
    return detectReportEvents(
        telemetry.G, static_cast<int>(telemetry.G.size()),
        [&](int i) { return telemetry.G[at(i)].Time; }, static_cast<int>(telemetry.Speeds.size()),
        [&](int i, std::int32_t limit) { return telemetry.Speeds[at(i)].Above(limit); },
        [&](int i) { return telemetry.Speeds[at(i)].Time; }, thresholds);
}

ReportDetection DetectReportEvents(const TAsfFileInfo& telemetry,
                                   const EventThresholds& thresholds) {
    // Empty lists take the place of absent ones. Without a G list nothing is detected even if GPS
    // samples exist; without a GPS list the G checks still run.
    static const TGpsInfoList noGps;
    static const TGSensorInfoList noG;
    return DetectReportEvents(telemetry.GSensorInfoList ? *telemetry.GSensorInfoList : noG,
                              telemetry.GpsInfoList ? *telemetry.GpsInfoList : noGps, thresholds);
}

}  // namespace kestrova::catalogue
