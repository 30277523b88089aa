// A small independent decoder of ASF data packets, written from the ASF packet layout, to check
// the builder's output byte by byte.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

namespace kestrova::test {

std::uint64_t le(const std::vector<std::uint8_t>& b, std::size_t at, int bytes);

struct ProbePayload {
    int stream = 0;
    bool key = false;
    std::uint32_t objectNumber = 0;
    std::uint32_t offset = 0;
    std::vector<std::uint8_t> replicated;
    std::vector<std::uint8_t> data;
};

struct ProbePacket {
    std::uint8_t byte0 = 0, byte1 = 0;
    bool multiple = false;
    int sequenceType = 0, paddingType = 0, packetLengthType = 0;
    int replicatedType = 0, offsetType = 0, objectNumberType = 0, payloadLengthType = 0;
    std::uint32_t packetLength = 0;
    std::uint32_t declaredPadding = 0;
    std::uint32_t sendTime = 0;
    std::size_t payloadEnd = 0;  ///< bytes from the packet start to the end of its last payload
    std::vector<ProbePayload> payloads;
};

/// Decodes the 3200-byte packet at offset; a single payload runs to the end minus the declared
/// padding. Throws std::runtime_error when a field reaches past the packet.
ProbePacket decodePacket(const std::vector<std::uint8_t>& file, std::size_t offset);

struct ProbeFile {
    std::uint64_t dataOffset = 0;
    std::uint64_t declaredPackets = 0;
    std::vector<ProbePacket> packets;  ///< every whole packet after the Data Object head
};

ProbeFile decodeFile(const std::vector<std::uint8_t>& file);

struct ProbeObject {
    bool key = false;
    std::uint32_t declaredSize = 0;  ///< from replicated data, 0 when it is shorter than 8 bytes
    std::uint32_t ptsMs = 0;
    std::vector<std::uint8_t> data;
};

/// Joins the payloads of each stream into media objects: a new object begins where the media
/// object number changes (or, without that field, at offset 0); objects are cut to their
/// declared size when known.
std::map<int, std::vector<ProbeObject>> joinObjects(const ProbeFile& file);

}  // namespace kestrova::test
