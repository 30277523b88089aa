#pragma once

#include <cstddef>
#include <cstdint>

// The data packets of a recording: fixed-size packets with a two-byte error-correction head,
// then the payload parsing information and the payloads. Every accessor stays within the packet.
namespace asfpacket {

// Codes of a packet head that is not as expected.
constexpr int HeadOpaqueData = 12;        // byte 0 has bit 4 set
constexpr int HeadCorrectionType = 13;    // byte 0 has a non-zero error correction length type
constexpr int HeadCorrectionLength = 14;  // low four bits of byte 0 are not 2, or byte 1 is not 0

// The file's first 30 bytes are the Header Object's head: its size (low 32 bits) is where the
// Data Object starts.
inline constexpr std::size_t HeaderHeadSize = 30;
std::uint32_t dataObjectOffset(const std::uint8_t* headerHead);
// The Data Object's first 50 bytes: the number of data packets N it declares.
inline constexpr std::size_t DataHeadSize = 50;
std::uint64_t declaredPacketCount(const std::uint8_t* dataHead);

// 0 when bytes 0 and 1 are as the recorder writes them, else one of the codes above.
int checkHead(const std::uint8_t* packet);

struct Payload {
    std::uint8_t streamByte = 0;         // bits 0-6 stream number, bit 7 key frame
    std::uint32_t objectNumber = 0;      // media object number (0 when absent)
    std::uint32_t objectSize = 0;        // from replicated data of 8 bytes or more, else 0
    std::uint32_t presentationTime = 0;  // ms, from replicated data of 8 bytes or more, else 0
    std::size_t dataOffset = 0;          // offset of the payload data in the packet
    std::size_t dataLength = 0;
    [[nodiscard]] int stream() const { return streamByte & 0x7F; }
    [[nodiscard]] bool keyFrame() const { return (streamByte & 0x80) != 0; }
};

// Walks the payloads of one packet whose head passed checkHead().
class PayloadCursor {
public:
    PayloadCursor(const std::uint8_t* packet, std::size_t packetSize);

    // The next payload; false when the packet has no more. A payload whose fields or data would
    // reach past the packet ends the walk of this packet (overrun() is then true).
    bool next(Payload& out);
    [[nodiscard]] bool overrun() const { return overrun_; }

private:
    bool take(unsigned lengthType, std::uint32_t& value);  // a field sized by a 2-bit length type
    bool skip(std::size_t bytes);

    const std::uint8_t* packet_;
    std::size_t size_;
    std::size_t pos_ = 0;
    bool multiple_ = false;
    unsigned propertyFlags_ = 0;
    unsigned payloadLengthType_ = 0;
    unsigned remaining_ = 0;
    bool overrun_ = false;
};

}  // namespace asfpacket
