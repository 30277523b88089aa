// Splits media objects into 3200-byte ASF data packets.
#pragma once

#include <cstdint>
#include <vector>

#include "tools/asfbuild/AsfBuilder.h"

namespace kestrova::asfbuild {

struct MediaObject {
    std::uint8_t stream = 0;
    bool keyFrame = false;
    std::uint32_t number = 0;  ///< media object number within its stream
    std::uint32_t ptsMs = 0;
    std::uint32_t replicatedLength = 8;
    std::size_t maxFragment = 0;  ///< 0: no limit
    std::vector<std::uint8_t> data;
};

class Packetizer {
public:
    /// Throws std::invalid_argument for a layout that cannot be written.
    explicit Packetizer(const PacketLayout& layout);

    /// Appends the packets for objects (already in file order) to out.
    std::vector<PacketInfo> write(const std::vector<MediaObject>& objects,
                                  std::vector<std::uint8_t>& out) const;

private:
    struct Fragment {
        const MediaObject* object;
        std::uint32_t offset;
        std::uint32_t length;
    };

    std::size_t headSize() const;
    std::size_t payloadHeadSize(const MediaObject& object) const;
    std::uint32_t replicatedLength(const MediaObject& object) const;
    std::vector<Fragment> fillPacket(const std::vector<MediaObject>& objects, std::size_t& index,
                                     std::uint32_t& offset) const;
    void emit(const std::vector<Fragment>& fragments, std::uint32_t sequence,
              std::vector<std::uint8_t>& out, PacketInfo& info) const;

    PacketLayout layout_;
};

}  // namespace kestrova::asfbuild
