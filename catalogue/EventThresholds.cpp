#include "catalogue/EventThresholds.h"

#include "frame/AppGlobals.h"
#include "platform/NumberText.h"

#include <cmath>
#include <optional>
#include <string>

namespace kestrova::catalogue {

double ParseGThreshold(std::string_view text) {
    const std::optional<double> value = kestrova::platform::textToFloat(text);
    if (!value || !std::isfinite(*value)) {
        return DefaultGThreshold;
    }
    return *value;
}

std::int32_t ParseSpeedThreshold(std::string_view text) {
    return kestrova::platform::textToInt(text).value_or(DefaultSpeedThreshold);
}

EventThresholds ReadEventThresholds(const kestrova::platform::IniFile& ini) {
    // The texts are parsed here rather than by the file's own float reader, so that every user of
    // the thresholds applies the same rule to an unreadable or non-finite value.
    const auto text = [&ini](std::string_view key) {
        return ini.readString(EventSettingsSection, key, "");
    };
    EventThresholds thresholds;
    thresholds.Kasoku = ParseGThreshold(text(KeyKasoku));
    thresholds.Break = ParseGThreshold(text(KeyBreak));
    thresholds.Handle = ParseGThreshold(text(KeyHandle));
    thresholds.SpeedBeyond = ParseSpeedThreshold(text(KeySpeedBeyond));
    return thresholds;
}

QString EventSettingsPath() { return AppPath + "/Icon/view"; }

EventThresholds ReadEventThresholds() {
    const kestrova::platform::IniFile ini(EventSettingsPath());
    return ReadEventThresholds(ini);
}

}  // namespace kestrova::catalogue
