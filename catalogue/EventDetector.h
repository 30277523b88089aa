#pragma once

#include "catalogue/EventThresholds.h"
#include "recording/GpsInfo.h"
#include "recording/SpeedAndG.h"

#include <QString>
#include <cstdint>
#include <vector>

// The driving-event detector: a moving mean over the last 100 G-sensor samples of the
// longitudinal value GZ (acceleration and braking) and the lateral value GY (steering).
// The list's classification and the report run the same core with their own policies.

namespace kestrova::catalogue {

inline constexpr int EventWindowSize = 100;

// The core. For each sample index i = 0 .. n-1, in order:
//   before(i) is asked first; false ends the pass.
//   GZ and GY of sample i are added to the running sums, then, for i >= 100, those of sample
//   i - 100 are subtracted (always in this order, so every user gets bit-identical means);
//   from i = 99 on, test(i, sumZ / 100.0, sumY / 100.0) is called: the window holds i-99 .. i.
// A recording of at most 100 samples (n >= 1) is tested once: before(0), then the sums of all n
// samples, then test(0, sumZ / n, sumY / n). No samples: nothing is called.
// Null slots of the list are not expected (the reader never leaves any).
// The same over n samples of any kind with GZ and GY: sampleAt(i) gives sample i.
template <typename SampleAt, typename Before, typename Test>
void RunEventWindowOver(int n, SampleAt&& sampleAt, Before&& before, Test&& test) {
    if (n <= 0) {
        return;
    }
    double sumZ = 0;
    double sumY = 0;
    if (n <= EventWindowSize) {
        if (!before(0)) {
            return;
        }
        for (int i = 0; i < n; ++i) {
            const auto& g = sampleAt(i);
            sumZ += g.GZ;
            sumY += g.GY;
        }
        test(0, sumZ / n, sumY / n);
        return;
    }
    constexpr double divisor = EventWindowSize;
    for (int i = 0; i < n; ++i) {
        if (!before(i)) {
            return;
        }
        const auto& g = sampleAt(i);
        sumZ += g.GZ;
        sumY += g.GY;
        if (i >= EventWindowSize) {
            const auto& old = sampleAt(i - EventWindowSize);
            sumZ -= old.GZ;
            sumY -= old.GY;
        }
        if (i >= EventWindowSize - 1) {
            test(i, sumZ / divisor, sumY / divisor);
        }
    }
}

template <typename Before, typename Test>
void RunEventWindow(const TGSensorInfoList& samples, Before&& before, Test&& test) {
    RunEventWindowOver(
        samples.Count(), [&](int i) -> const TGSensorInfo& { return *samples.Get(i); }, before,
        test);
}

template <typename Before, typename Test>
void RunEventWindow(const std::vector<kestrova::recording::GSample>& samples, Before&& before,
                    Test&& test) {
    RunEventWindowOver(
        static_cast<int>(samples.size()),
        [&](int i) -> const kestrova::recording::GSample& {
            return samples[static_cast<std::size_t>(i)];
        },
        before, test);
}

// ---- The list's policy: each kind at most once per recording, no speed, early end. ----

enum class ListEventKind { Braking, Acceleration, Steering };

// The kinds found, in the order of their first detection (within one window: braking,
// acceleration, steering). A threshold of 0 switches its kind off; comparisons are strict.
// SpeedBeyond is not looked at.
std::vector<ListEventKind> DetectListEvents(const TGSensorInfoList& samples,
                                            const EventThresholds& thresholds);
// The same over the G values of the lean walk (TGetGPSFromASF::GetSpeedAndG).
std::vector<ListEventKind> DetectListEvents(
    const std::vector<kestrova::recording::GSample>& samples, const EventThresholds& thresholds);

// "急ブレーキ", "急加速", "急ハンドル".
QString ListEventName(ListEventKind kind);
// The names joined by "・" ("急加速・急ハンドル"); empty for no kinds.
QString ListEventText(const std::vector<ListEventKind>& kinds);

// ---- The report's policy: every crossing, both steering sides, speeding. ----

enum class ReportEventKind { Acceleration, Braking, SteeringPositive, SteeringNegative, Speeding };

struct ReportEvent {
    ReportEventKind Kind = ReportEventKind::Acceleration;
    // The telemetry time in ms of the sample the event is drawn at: for G events the window's
    // last sample (the first sample for a recording of at most 100 samples), for speeding the
    // GPS sample.
    std::uint32_t TimeMs = 0;
    // Index of that sample in its list (G-sensor list, or GPS list for speeding).
    int SampleIndex = 0;

    friend bool operator==(const ReportEvent&, const ReportEvent&) = default;
};

struct ReportEventCounts {
    int Acceleration = 0;
    int Braking = 0;
    int SteeringPositive = 0;
    int SteeringNegative = 0;
    int Speeding = 0;

    // Both steering sides together (the report shows one steering count).
    [[nodiscard]] int Steering() const { return SteeringPositive + SteeringNegative; }
    [[nodiscard]] int Total() const {
        return Acceleration + Braking + SteeringPositive + SteeringNegative + Speeding;
    }
    ReportEventCounts& operator+=(const ReportEventCounts& other);

    friend bool operator==(const ReportEventCounts&, const ReportEventCounts&) = default;
};

struct ReportDetection {
    ReportEventCounts Counts;
    std::vector<ReportEvent> Events;  // in the order found
};

// The report's event pass over one recording's telemetry. Runs only when some threshold is on
// and there is at least one G-sensor sample (otherwise nothing is found, speeding included).
// For each G-sensor index i, first speeding (when SpeedBeyond is on and i < number of GPS
// samples): GPS sample i's speed text read with StrToFloatSafe (empty or unreadable: 0 km/h);
// above SpeedBeyond counts once per crossing, at or below re-arms. Then the window test in the
// order acceleration (mean < -Kasoku), braking (mean > Break), steering positive
// (lateral > Handle), steering negative (lateral < -Handle): each kind counts once per crossing
// and re-arms when its condition is false. With at most 100 G samples only index 0 is visited
// (one speeding check on GPS sample 0, one window test at the first sample's time).
ReportDetection DetectReportEvents(const TGSensorInfoList& gSamples, const TGpsInfoList& gpsSamples,
                                   const EventThresholds& thresholds);
ReportDetection DetectReportEvents(const TAsfFileInfo& telemetry,
                                   const EventThresholds& thresholds);
// The same over the speed and G values of the lean walk (TGetGPSFromASF::GetSpeedAndG): a speed
// compares as its record's text reads back.
ReportDetection DetectReportEvents(const kestrova::recording::SpeedAndG& telemetry,
                                   const EventThresholds& thresholds);

}  // namespace kestrova::catalogue
