#pragma once

#include <cstdint>
#include <vector>

// The speed and G values of one recording's telemetry, in the order of their samples: what the
// list's event classification and the report's event pass read, without the records (and their
// position texts) that the graph and the map use. TGetGPSFromASF::GetSpeedAndG fills it from the
// same samples, by the same rules, as GetGpsInfo fills a TAsfFileInfo: one G value per
// TGSensorInfo record and one speed per TGpsInfo record that walk would append.

namespace kestrova::recording {

// One "$GX" sample: its time and its lateral and longitudinal values, as TGSensorInfo holds them.
struct GSample {
    std::uint32_t Time = 0;
    float GY = 0.0F;  // lateral (steering)
    float GZ = 0.0F;  // longitudinal (acceleration and braking)
};

// One "$GPRMC" sample's time and speed. The record keeps its speed as text (at most 15
// significant digits) and its readers turn it back into a number; this keeps the product of the
// sample's knots and 1.852 and gives the number that text reads back as.
class SpeedValue {
public:
    SpeedValue() = default;
    SpeedValue(std::uint32_t timeMs, double kmh) : Time(timeMs), kmh_(kmh) {}

    // The speed in km/h as the record's text reads back (0 for a sample without speed).
    [[nodiscard]] double Kmh() const;
    // Kmh() > limit, without the text in nearly every case.
    [[nodiscard]] bool Above(std::int32_t limit) const;
    // The speed before it went through text.
    [[nodiscard]] double Unrounded() const { return kmh_; }

    std::uint32_t Time = 0;

private:
    double kmh_ = 0;
};

struct SpeedAndG {
    std::vector<GSample> G;
    std::vector<SpeedValue> Speeds;

    void clear() {
        G.clear();
        Speeds.clear();
    }
};

}  // namespace kestrova::recording
