#include "catalogue/TimeSearch.h"

#include "platform/Codepage.h"
#include "platform/Exception.h"

#include <cstdint>
#include <optional>

namespace kestrova::catalogue {

namespace timesearch {

namespace {

// The value of a field of ASCII digits; nullopt for anything else.
std::optional<int> digitsValue(const QString& text) {
    if (text.isEmpty() || text.size() > 4) return std::nullopt;
    int value = 0;
    for (const QChar c : text) {
        if (c < u'0' || c > u'9') return std::nullopt;
        value = value * 10 + (c.unicode() - u'0');
    }
    return value;
}

std::int64_t seconds(const platform::CivilDateTime& time) {
    return platform::civilToMs(time) / platform::MsPerSecond;
}

QString twoDigits(int value) { return QString::number(value).rightJustified(2, QLatin1Char('0')); }

}  // namespace

int Step(const QString& text, bool up, int top) {
    const int value = digitsValue(text).value_or(0);
    if (up) return value > top - 1 ? 0 : value + 1;
    return value < 1 ? top : value - 1;
}

QString StepText(const QString& text, bool up, int top) { return twoDigits(Step(text, up, top)); }

Target ParseTarget(const QString& dateText, const QString& hour, const QString& minute) {
    const QString hourText = hour.isEmpty() ? QStringLiteral("00") : hour;
    const QString minuteText = minute.isEmpty() ? QStringLiteral("00") : minute;
    const QString whole = dateText + u' ' + hourText + u':' + minuteText + QStringLiteral(":00");
    const std::optional<int> h = digitsValue(hourText);
    const std::optional<int> m = digitsValue(minuteText);
    std::optional<platform::CivilDateTime> time;
    if (h && m && *h <= 23 && *m <= 59) {
        time = platform::parseDateTime(dateText + u' ' + twoDigits(*h) + u':' + twoDigits(*m) +
                                       QStringLiteral(":00"));
    }
    if (!time) {
        throw kestrova::platform::EConvertError("'" + platform::toAnsi(whole) +
                                                "' is not a valid date and time");
    }
    // Only the text "00:00:00" asks for midnight: a typed "0" is a time like any other.
    return Target{*time, hourText == QStringLiteral("00") && minuteText == QStringLiteral("00")};
}

int NearestRow(const std::vector<QString>& dateTexts, const Target& target) {
    if (dateTexts.empty()) return -1;
    const std::int64_t wanted = seconds(target.time);
    int previous = -1;
    std::int64_t previousTime = 0;
    for (std::size_t i = 0; i < dateTexts.size(); ++i) {
        const std::optional<platform::CivilDateTime> time = platform::parseDateTime(dateTexts[i]);
        if (!time) continue;
        const std::int64_t t = seconds(*time);
        if (t <= wanted) {
            previous = static_cast<int>(i);
            previousTime = t;
            continue;
        }
        const int later = static_cast<int>(i);
        if (previous < 0) return later;
        if (target.midnight && time->year == target.time.year && time->month == target.time.month &&
            time->day == target.time.day) {
            return later;
        }
        const std::int64_t after = t - wanted;
        const std::int64_t before = wanted - previousTime;
        return after > before ? previous : later;
    }
    return static_cast<int>(dateTexts.size()) - 1;
}

}  // namespace timesearch

}  // namespace kestrova::catalogue
