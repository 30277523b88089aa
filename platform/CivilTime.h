#pragma once

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace kestrova::platform {

// Naive calendar dates and times: proleptic Gregorian calendar, no time zone, no daylight saving,
// whole milliseconds. Nothing here goes through the C library's time functions or the locale.
struct CivilDateTime {
    int year = 1601;
    int month = 1;  // 1..12
    int day = 1;    // 1..days of the month
    int hour = 0;   // 0..23
    int minute = 0;
    int second = 0;
    int millisecond = 0;

    friend bool operator==(const CivilDateTime&, const CivilDateTime&) = default;
};

inline constexpr std::int64_t MsPerSecond = 1000;
inline constexpr std::int64_t MsPerMinute = 60 * MsPerSecond;
inline constexpr std::int64_t MsPerHour = 60 * MsPerMinute;
inline constexpr std::int64_t MsPerDay = 24 * MsPerHour;

// True for a leap year of the Gregorian calendar.
bool isLeapYear(int year);
// Days of a month (1..12) of a year; 0 for a month out of range.
int daysInMonth(int year, int month);
// True when every field lies in its calendar range (year 1..30828, as far as FILETIME reaches).
bool isValidCivil(const CivilDateTime& time);

// Days from 1601-01-01 (day 0) to the date; negative before it. Any month/day of a valid date.
std::int64_t daysFromCivil(int year, int month, int day);

// Milliseconds from 1601-01-01 00:00:00.000 (the FILETIME epoch) to time; negative before it.
// The fields are taken as they are (a valid time gives the expected count).
std::int64_t civilToMs(const CivilDateTime& time);
// The inverse of civilToMs for any count (negative counts give dates before 1601).
CivilDateTime civilFromMs(std::int64_t ms);

// A FILETIME (100-ns intervals since 1601-01-01 00:00:00) as civil values, the part below one
// millisecond cut off. nullopt for the values the system's conversion refuses (the top bit set).
std::optional<CivilDateTime> civilFromFileTime(std::uint64_t fileTime);

// "%04d/%02d/%02d %02d:%02d:%02d" (year/month/day hour:minute:second); milliseconds are dropped.
// Fields are written as they are, so a year above 9999 takes five digits.
std::string formatDateTime(const CivilDateTime& time);
QString formatDateTimeText(const CivilDateTime& time);
// The same layout with every part 0: "0000/00/00 00:00:00" (a date that could not be converted).
std::string zeroDateTimeText();

// Reads exactly "YYYY/MM/DD hh:mm:ss" (19 characters, ASCII digits, year 0001..9999);
// nullopt when the text has another form or a part is out of range (including February 30).
std::optional<CivilDateTime> parseDateTime(std::string_view text);
std::optional<CivilDateTime> parseDateTime(const QString& text);

}  // namespace kestrova::platform
