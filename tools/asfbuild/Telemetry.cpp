/*
 * Generates the telemetry of a simulated drive, as position sentences and G-sensor lines on one
 * shared clock, and converts the calendar times they need. driveTelemetry steps through the clip
 * every 100 ms: it derives the position, in closed form for a straight drive or by summing small
 * steps for a winding one, and adds event pulses to a gentle sway. The text helpers then format
 * these values. Calendar times are counted in seconds from 1601, which also serves
 * fileTimeFromCivil. Nothing is random, so equal options give equal samples.
 */
#include <cmath>
#include <cstdio>

#include "tools/asfbuild/AsfBuilder.h"

namespace kestrova::asfbuild {

namespace {

constexpr std::uint32_t kGpsPeriodMs = 1000;
constexpr std::uint32_t kGSensorPeriodMs = 100;
constexpr double kGPerCount = 0.063;
constexpr double kKmhPerKnot = 1.852;
constexpr double kMetresPerDegree = 111320.0;
constexpr double kPi = 3.14159265358979323846;

std::int64_t daysFromCivil(int year, int month, int day) {
    // Days since 1970-01-01 in the proleptic Gregorian calendar (eras of 400 years).
    const int y = year - (month <= 2 ? 1 : 0);
    // Division rounds toward zero, so negative years are shifted first to make the era round down.
    const int era = (y >= 0 ? y : y - 399) / 400;
    const int yoe = y - era * 400;
    // Months count from March = 0, which puts the leap day at the end of the counted year; January
    // and February were moved to the year before.
    const int mp = (month + 9) % 12;
    const int doy = (153 * mp + 2) / 5 + day - 1;
    const int doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
    // Subtracting 719468 makes 1970-01-01 day 0: y = 1969, era 4, yoe 369, doy 306 and doe 135080
    // give 4 * 146097 + 135080 - 719468 = 0.
    return std::int64_t{era} * 146097 + doe - 719468;
}

bool leapYear(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int daysInMonth(int year, int month) {
    static constexpr int days[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    return month == 2 && leapYear(year) ? 29 : days[month - 1];
}

// Takes seconds since 1601, not 1970, and needs them non-negative. Whole years and then whole
// months are peeled off the day count; the post-increments subtract the length of the period being
// left.
CivilTime civilFromSeconds(std::int64_t seconds) {
    std::int64_t days = seconds / 86400;
    const auto secondOfDay = static_cast<int>(seconds % 86400);
    CivilTime t{1601, 1, 1, secondOfDay / 3600, secondOfDay / 60 % 60, secondOfDay % 60};
    while (days >= (leapYear(t.year) ? 366 : 365)) days -= leapYear(t.year++) ? 366 : 365;
    while (days >= daysInMonth(t.year, t.month)) days -= daysInMonth(t.year, t.month++);
    t.day = static_cast<int>(days) + 1;
    return t;
}

std::int64_t secondsSince1601(const CivilTime& t) {
    const std::int64_t days = daysFromCivil(t.year, t.month, t.day) - daysFromCivil(1601, 1, 1);
    return days * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
}

/// ddmm.mmmm (or dddmm.mmmm) of an absolute angle.
std::string nmeaAngle(double degrees, int degreeDigits) {
    const double a = std::fabs(degrees);
    const int whole = static_cast<int>(a);
    char text[32];
    // Minutes are padded to seven characters, so they keep two digits before the point: 35.681236
    // with two degree digits becomes 3540.8742. The sign is lost here, and gprmc expresses it as
    // the hemisphere letter.
    std::snprintf(text, sizeof text, "%0*d%07.4f", degreeDigits, whole, (a - whole) * 60.0);
    return text;
}

std::string gprmc(const CivilTime& t, std::uint32_t milliseconds, double lat, double lon,
                  double knots, double course) {
    char body[160];
    std::snprintf(body, sizeof body,
                  "GPRMC,%02d%02d%02d.%03u,A,%s,%c,%s,%c,%.1f,%.1f,%02d%02d%02d,,,A", t.hour,
                  t.minute, t.second, milliseconds, nmeaAngle(lat, 2).c_str(), lat < 0 ? 'S' : 'N',
                  nmeaAngle(lon, 3).c_str(), lon < 0 ? 'W' : 'E', knots, course, t.day, t.month,
                  t.year % 100);
    return nmeaSentence(body);
}

// Each count is cut to its low byte in two's complement, so -2 is written as FE.
std::string gsensorLine(int vertical, int lateral, int longitudinal) {
    char text[64];
    std::snprintf(text, sizeof text, "$GX,%02X,$GY,%02X,$GZ,%02X\r\n",
                  static_cast<unsigned>(vertical & 0xFF), static_cast<unsigned>(lateral & 0xFF),
                  static_cast<unsigned>(longitudinal & 0xFF));
    return text;
}

// Rounds to the nearest count: 1 g is 15.87 counts and becomes 16, written as 10 in hexadecimal.
int counts(double g) { return static_cast<int>(std::lround(g / kGPerCount)); }

}  // namespace

std::uint64_t fileTimeFromCivil(const CivilTime& time) {
    // Seconds become 100 ns units; 1970-01-01 00:00:00 gives 116444736000000000. Dates before 1601
    // would wrap in the cast, and parseCivil refuses them.
    return static_cast<std::uint64_t>(secondsSince1601(time)) * 10000000u;
}

std::optional<CivilTime> parseCivil(std::string_view text) {
    CivilTime t;
    char tail = 0;
    const std::string copy(text);
    // Exactly six conversions are required: a missing field gives fewer, and a character after the
    // seconds fills tail and gives seven.
    if (std::sscanf(copy.c_str(), "%4d-%2d-%2d %2d:%2d:%2d%c", &t.year, &t.month, &t.day, &t.hour,
                    &t.minute, &t.second, &tail) != 6)
        return std::nullopt;
    // The month is tested before the day because daysInMonth uses it as an array index. The tests
    // for negatives matter since %2d accepts a sign.
    if (t.year < 1601 || t.year > 9999 || t.month < 1 || t.month > 12 || t.day < 1 ||
        t.day > daysInMonth(t.year, t.month) || t.hour > 23 || t.minute > 59 || t.second > 59 ||
        t.hour < 0 || t.minute < 0 || t.second < 0)
        return std::nullopt;
    return t;
}

std::string nmeaSentence(std::string_view body) {
    unsigned checksum = 0;
    // The cast stops bytes above 7F from being sign-extended, which would push the checksum beyond
    // two hex digits.
    for (const char c : body) checksum ^= static_cast<unsigned char>(c);
    char tail[8];
    std::snprintf(tail, sizeof tail, "*%02X\r\n", checksum);
    return "$" + std::string(body) + tail;
}

namespace {

struct RoutePoint {
    double lat, lon, speedKmh, courseDeg;
};

// Speed and course of the winding drive at a time since its start: city speeds with slow
// swells and bends of a few tens of degrees.
RoutePoint windingMotion(const DriveOptions& o, double seconds) {
    // Speed swings by 30 percent over 97 s: 36 km/h varies between 25.2 and 46.8. Position stays 0
    // in the result, as callers read only speed and course.
    const double speed = o.speedKmh * (1.0 + 0.3 * std::sin(2 * kPi * seconds / 97.0));
    double course = o.courseDeg + 50.0 * std::sin(2 * kPi * seconds / 420.0) +
                    20.0 * std::sin(2 * kPi * seconds / 61.0);
    // Adding a full turn first brings moderately negative courses into range: -40 becomes 320.
    course = std::fmod(course + 360.0, 360.0);
    return {0, 0, speed, course};
}

// Course is clockwise from north, so the cosine moves north and the sine east. A degree of
// longitude shrinks with the cosine of latitude; driveTelemetry passes the drive's starting
// latitude, which keeps that scale constant.
void advance(RoutePoint& p, double metres, double latitude) {
    const double course = p.courseDeg * kPi / 180.0;
    p.lat += metres * std::cos(course) / kMetresPerDegree;
    p.lon += metres * std::sin(course) / (kMetresPerDegree * std::cos(latitude * kPi / 180));
}

// Offsets of the G-sensor axes at time t of the clip from the events (vertical is untouched).
void eventPulse(const DriveOptions& o, std::uint32_t t, double& lateral, double& longitudinal) {
    // Overlapping events add up. The end is exclusive, so an event of zero length is skipped
    // before the division by its length.
    for (const GEvent& e : o.events) {
        if (t < e.atMs || t >= e.atMs + e.lengthMs) continue;
        // Raised-cosine shoulders of a fifth of the length each side, flat in between.
        const double x = double(t - e.atMs) / e.lengthMs;
        // For 8000 ms each shoulder lasts 1600 ms. At 800 ms x is 0.1 and shape 0.5, so a peak of
        // 0.8 g contributes 0.4 g.
        const double edge = 0.2;
        const double shape =
            x < edge ? 0.5 - 0.5 * std::cos(kPi * x / edge)
                     : (x > 1 - edge ? 0.5 - 0.5 * std::cos(kPi * (1 - x) / edge) : 1.0);
        const double g = e.peakG * shape;
        switch (e.kind) {
            case GEvent::Kind::Braking:
                longitudinal += g;
                break;
            case GEvent::Kind::Acceleration:
                longitudinal -= g;
                break;
            case GEvent::Kind::SteeringLeft:
                lateral -= g;
                break;
            case GEvent::Kind::SteeringRight:
                lateral += g;
                break;
        }
    }
}

}  // namespace

std::vector<TelemetrySample> driveTelemetry(const DriveOptions& o) {
    std::vector<TelemetrySample> samples;
    const double metresPerSecond = o.speedKmh / 3.6;
    const double course = o.courseDeg * kPi / 180.0;
    const std::int64_t start = secondsSince1601(o.start);
    // The winding drive, walked in steps of the G-sensor period up to this clip's start.
    RoutePoint route{o.latitude, o.longitude, o.speedKmh, o.courseDeg};
    const double step = kGSensorPeriodMs / 1000.0;
    // Moves route one step of 100 ms, using the speed and course at the start of that step; at 36
    // km/h this is 1 m.
    auto walk = [&](double seconds) {
        const RoutePoint motion = windingMotion(o, seconds);
        route.speedKmh = motion.speedKmh;
        route.courseDeg = motion.courseDeg;
        advance(route, route.speedKmh / 3.6 * step, o.latitude);
    };
    // Replaying the earlier steps gives the position where a preceding clip of the same drive
    // ended, if both use the same options and lengths in whole steps. The offset moves the route
    // only; the clock still starts at o.start.
    if (o.winding) {
        for (std::uint32_t t = 0; t < o.routeOffsetMs; t += kGSensorPeriodMs) walk(t / 1000.0);
    }
    for (std::uint32_t t = 0; t < o.durationMs; t += kGSensorPeriodMs) {
        // Fixes fall on whole seconds and precede the G-sensor line of the same time. A clip of
        // 60000 ms gets 60 fixes and 600 G-sensor lines.
        if (t % kGpsPeriodMs == 0) {
            const CivilTime now = civilFromSeconds(start + t / 1000);
            if (o.winding) {
                // Motion is computed afresh because route still holds the speed and course of the
                // previous step.
                const RoutePoint motion = windingMotion(o, (o.routeOffsetMs + t) / 1000.0);
                samples.push_back({gprmc(now, t % 1000, route.lat, route.lon,
                                         motion.speedKmh / kKmhPerKnot, motion.courseDeg),
                                   t});
            } else {
                // Distance comes straight from t, so rounding does not build up: 36 km/h at 2000
                // ms is 20 m.
                const double metres = metresPerSecond * t / 1000.0;
                const double lat = o.latitude + metres * std::cos(course) / kMetresPerDegree;
                const double lon =
                    o.longitude + metres * std::sin(course) /
                                      (kMetresPerDegree * std::cos(o.latitude * kPi / 180));
                samples.push_back(
                    {gprmc(now, t % 1000, lat, lon, o.speedKmh / kKmhPerKnot, o.courseDeg), t});
            }
        }
        const double phase = 2 * kPi * t / 4000.0;  // gentle four-second sway
        double lateral = 0.12 * std::sin(phase);
        double longitudinal = 0.08 * std::cos(phase);
        // Pulses are added on top of the sway, before rounding to counts.
        eventPulse(o, t, lateral, longitudinal);
        samples.push_back({gsensorLine(counts(1.0 + 0.05 * std::sin(3 * phase)), counts(lateral),
                                       counts(longitudinal)),
                           t});
        // The step comes after sampling, so the fix at t shows the position reached by t and the
        // first one is the clip's starting point.
        if (o.winding) walk((o.routeOffsetMs + t) / 1000.0);
    }
    return samples;
}

}  // namespace kestrova::asfbuild
