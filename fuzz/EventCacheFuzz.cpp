// Feeds arbitrary bytes to the event cache file's reader as if they were a cache file left by
// another program or cut by a crash.
#include "library/EventCacheFile.h"

#include <bit>
#include <cstddef>
#include <cstdint>
#include <set>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const auto entries = eventcache::Decode(bytes);
    if (!entries) {
        return 0;
    }
    // Never more entries than a file holds, each a path and at most the three kinds, once each.
    if (entries->size() > eventcache::FileCapacity) {
        __builtin_trap();
    }
    for (const EventCacheEntry& entry : *entries) {
        const std::set<ListEventKind> kinds(entry.kinds.begin(), entry.kinds.end());
        if (entry.path.isEmpty() || entry.kinds.size() > 3 || kinds.size() != entry.kinds.size() ||
            entry.size < 0) {
            __builtin_trap();
        }
    }
    // What was read is written back as it was.
    const auto again = eventcache::Decode(eventcache::Encode(*entries));
    if (!again || again->size() != entries->size()) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < entries->size(); ++i) {
        const EventCacheEntry& a = (*entries)[i];
        const EventCacheEntry& b = (*again)[i];
        // Thresholds compared by their bits: a NaN read from a file stays that NaN.
        if (a.path != b.path || a.size != b.size || a.mtimeNs != b.mtimeNs || a.kinds != b.kinds ||
            std::bit_cast<std::uint64_t>(a.kasoku) != std::bit_cast<std::uint64_t>(b.kasoku) ||
            std::bit_cast<std::uint64_t>(a.brake) != std::bit_cast<std::uint64_t>(b.brake) ||
            std::bit_cast<std::uint64_t>(a.handle) != std::bit_cast<std::uint64_t>(b.handle)) {
            __builtin_trap();
        }
    }
    return 0;
}
