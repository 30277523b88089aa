// Feeds arbitrary bytes to the event cache file's reader as if they were a cache file left by
// another program or cut by a crash.
#include "catalogue/EventCacheFile.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace {

// The input with its last bytes made the right check of the bytes before them. Nearly every
// mutation of a file fails the check, so the reader would stop there and the fuzzer would never
// get to the entries behind it.
std::string withRightCheck(std::string_view bytes) {
    using kestrova::catalogue::eventcache::CheckSize;
    std::string fixed(bytes);
    if (fixed.size() < CheckSize) {
        return fixed;
    }
    const std::size_t body = fixed.size() - CheckSize;
    const std::uint64_t check =
        kestrova::catalogue::eventcache::Check(std::string_view(fixed).substr(0, body));
    for (std::size_t i = 0; i < CheckSize; ++i) {
        fixed[body + i] = static_cast<char>((check >> (8 * i)) & 0xFF);
    }
    return fixed;
}

bool sameBits(double a, double b) {
    return std::bit_cast<std::uint64_t>(a) == std::bit_cast<std::uint64_t>(b);
}

// What a successful read must hold, and that it is written back as it was.
void checkRead(const std::optional<std::vector<kestrova::catalogue::EventCacheEntry>>& entries) {
    if (!entries) {
        return;
    }
    // Never more entries than a file holds, each a path and at most the three kinds, once each.
    if (entries->size() > kestrova::catalogue::eventcache::FileCapacity) {
        __builtin_trap();
    }
    for (const kestrova::catalogue::EventCacheEntry& entry : *entries) {
        const std::set<kestrova::catalogue::ListEventKind> kinds(entry.kinds.begin(),
                                                                 entry.kinds.end());
        if (entry.path.isEmpty() || entry.kinds.size() > 3 || kinds.size() != entry.kinds.size() ||
            entry.size < 0) {
            __builtin_trap();
        }
    }
    const auto again =
        kestrova::catalogue::eventcache::Decode(kestrova::catalogue::eventcache::Encode(*entries));
    if (!again || again->size() != entries->size()) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const kestrova::catalogue::EventCacheEntry& a = (*entries)[i];
        const kestrova::catalogue::EventCacheEntry& b = (*again)[i];
        // Thresholds compared by their bits: a NaN read from a file stays that NaN.
        if (a.path != b.path || a.size != b.size || a.mtimeNs != b.mtimeNs || a.inode != b.inode ||
            a.changeNs != b.changeNs || a.kinds != b.kinds || !sameBits(a.kasoku, b.kasoku) ||
            !sameBits(a.brake, b.brake) || !sameBits(a.handle, b.handle)) {
            __builtin_trap();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    // As it came (the check itself is read too), then with the check made right.
    checkRead(kestrova::catalogue::eventcache::Decode(bytes));
    checkRead(kestrova::catalogue::eventcache::Decode(withRightCheck(bytes)));
    return 0;
}
