/*
 * Picks the data offset and the packet count out of raw little-endian header bytes; callers must
 * supply whole heads.
 */
#include "recording/AsfPacket.h"

namespace kestrova::recording {

std::uint32_t dataObjectOffset(const std::uint8_t* headerHead) {
    return detail::readLe(headerHead + 16, 4);
}

std::uint64_t declaredPacketCount(const std::uint8_t* dataHead) {
    return static_cast<std::uint64_t>(detail::readLe(dataHead + 40, 4)) |
           (static_cast<std::uint64_t>(detail::readLe(dataHead + 44, 4)) << 32);
}

}  // namespace kestrova::recording
