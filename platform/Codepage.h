#pragma once

#include <QString>
#include <string>
#include <string_view>

namespace kestrova::platform {

// 8-bit texts of the system ANSI code page are CP932 bytes. iconv's "CP932" is used on purpose:
// glibc's "SHIFT_JIS" maps '\' to a yen sign and cannot encode "～".
// Characters that CP932 cannot represent become '?'; invalid byte sequences become U+FFFD.
std::string toAnsi(const QString& text);
QString fromAnsi(std::string_view bytes);

} // namespace kestrova::platform
