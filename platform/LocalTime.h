#pragma once

#include <string>

namespace kestrova::platform {

// The local date and time of now as "YYYY/MM/DD hh:nn:ss" (19 characters, hours 00-23).
// Thread-safe (localtime_r).
std::string localTimeStamp();

} // namespace kestrova::platform
