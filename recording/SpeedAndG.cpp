#include "recording/SpeedAndG.h"

#include "frame/Utils.h"
#include "platform/NumberText.h"

#include <cmath>

namespace kestrova::recording {

double SpeedValue::Kmh() const { return StrToFloatSafe(platform::floatToText(kmh_)); }

bool SpeedValue::Above(std::int32_t limit) const {
    // The text keeps 15 significant digits, so it moves the value by less than 6e-15 of itself.
    // Away from the limit by more than that the value before the text compares the same; near it,
    // and where the text may not read back at all (beyond 1e300, below 1e-300), the text decides.
    const double bound = limit;
    const double k = kmh_;
    if (k == 0) {
        return 0 > bound;
    }
    const double size = std::fabs(k);
    if (size > 1e-300 && size < 1e300 && std::fabs(k - bound) > 1e-12 * std::fabs(bound)) {
        return k > bound;
    }
    return Kmh() > bound;
}

}  // namespace kestrova::recording
