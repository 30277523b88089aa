#pragma once

#include "platform/IniFile.h"

#include <QString>
#include <cstdint>
#include <string_view>

namespace kestrova::catalogue {

// The four driving-event thresholds of the settings file AppPath + "/Icon/view", section
// "SYSTEM". A value of 0 switches its check off. The list's classification, the report and the
// threshold dialog read them through this one reader.
inline constexpr std::string_view EventSettingsSection = "SYSTEM";
inline constexpr std::string_view KeyKasoku = "KASOKU";            // sudden acceleration, G
inline constexpr std::string_view KeyBreak = "BREAK";              // sudden braking, G
inline constexpr std::string_view KeyHandle = "HANDLE";            // sudden steering, G
inline constexpr std::string_view KeySpeedBeyond = "SPEEDBEYOND";  // speeding, km/h

inline constexpr double DefaultGThreshold = 0.45;
inline constexpr std::int32_t DefaultSpeedThreshold = 0;

struct EventThresholds {
    double Kasoku = DefaultGThreshold;  // acceleration: longitudinal mean < -Kasoku
    double Break = DefaultGThreshold;   // braking: longitudinal mean > Break
    double Handle = DefaultGThreshold;  // steering: lateral mean > Handle or < -Handle
    std::int32_t SpeedBeyond = DefaultSpeedThreshold;  // speeding: GPS speed > SpeedBeyond

    // True when at least one of the three G checks is on.
    [[nodiscard]] bool anyGCheckOn() const { return Kasoku != 0 || Break != 0 || Handle != 0; }
    // True when at least one of the four checks is on.
    [[nodiscard]] bool anyCheckOn() const { return anyGCheckOn() || SpeedBeyond != 0; }

    friend bool operator==(const EventThresholds&, const EventThresholds&) = default;
};

// One stored G threshold: the value of the text; DefaultGThreshold for an empty, unreadable or
// non-finite text. No range check (the dialog keeps the stored values within its limits).
double ParseGThreshold(std::string_view text);
// The stored speed threshold: a decimal (or "$"/"0x" hexadecimal) integer;
// DefaultSpeedThreshold for an empty or unreadable text.
std::int32_t ParseSpeedThreshold(std::string_view text);

// The four thresholds from section "SYSTEM" of a settings file already read; a missing key gives
// the default.
EventThresholds ReadEventThresholds(const kestrova::platform::IniFile& ini);

// The settings file: AppPath + "/Icon/view".
QString EventSettingsPath();
// Reads the settings file afresh (a missing file gives the defaults).
EventThresholds ReadEventThresholds();

}  // namespace kestrova::catalogue
