#pragma once

#include <QString>
#include <cstdint>
#include <string>

// Text to float that never fails: "0", the empty text and unreadable text give 0.
double StrToFloatSafe(const std::string& text);

// Rounds half to even and formats as "%.0f" (digits only, "-" for negatives).
std::string FloatToRoundStr(double value);

// Milliseconds of a day as the class library's date-time value (fraction of a day).
// Raises kestrova::platform::EConvertError for 86,400,000 ms or more.
double MSecToDateTime(std::uint32_t ms);

// Size of the file at path as a signed 32-bit number (the low 32 bits); 0 when missing.
std::int32_t GetFileSizeByPath(const QString& path);
