/*
 * Writes the current local time as text of the form YYYY/MM/DD hh:mm:ss, with appendPadded filling
 * each field with leading zeros.
 */
#include "platform/LocalTime.h"

#include <charconv>
#include <ctime>

namespace kestrova::platform {
namespace {

// Pads but does not cut: 7 at width 2 gives "07", while 123 stays whole.
void appendPadded(std::string& out, int value, int width) {
    char buf[16];
    const auto result = std::to_chars(buf, buf + sizeof buf, value);
    const auto length = static_cast<int>(result.ptr - buf);
    if (length < width) out.append(static_cast<std::size_t>(width - length), '0');
    out.append(buf, result.ptr);
}

}  // namespace

std::string localTimeStamp() {
    const std::time_t now = std::time(nullptr);
    std::tm parts{};
    if (::localtime_r(&now, &parts) == nullptr) return "0000/00/00 00:00:00";

    std::string out;
    out.reserve(19);
    // tm_year counts from 1900 and tm_mon from 0, hence the additions.
    appendPadded(out, parts.tm_year + 1900, 4);
    out += '/';
    appendPadded(out, parts.tm_mon + 1, 2);
    out += '/';
    appendPadded(out, parts.tm_mday, 2);
    out += ' ';
    appendPadded(out, parts.tm_hour, 2);
    out += ':';
    appendPadded(out, parts.tm_min, 2);
    out += ':';
    appendPadded(out, parts.tm_sec, 2);
    return out;
}

}  // namespace kestrova::platform
