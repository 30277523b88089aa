#pragma once

#include <cstddef>
#include <cstdint>

// The data packets of a recording: fixed-size packets with a two-byte error-correction head,
// then the payload parsing information and the payloads. Every accessor stays within the packet.
namespace kestrova::recording {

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
inline int checkHead(const std::uint8_t* packet) {
    const std::uint8_t flags = packet[0];
    if ((flags & 0x10) != 0) {
        return HeadOpaqueData;
    }
    if ((flags & 0x60) != 0) {
        return HeadCorrectionType;
    }
    if ((flags & 0x0F) != 2 || packet[1] != 0) {
        return HeadCorrectionLength;
    }
    return 0;
}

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

// The cursor is walked for every packet of every recording: defined here, so that it is
// compiled into its loops.

namespace detail {

inline std::uint32_t readLe(const std::uint8_t* p, unsigned bytes) {
    // The sizes the length types give, each read at once.
    switch (bytes) {
        case 0:
            return 0;
        case 1:
            return p[0];
        case 2:
            return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8);
        case 4:
            return static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                   (static_cast<std::uint32_t>(p[2]) << 16) |
                   (static_cast<std::uint32_t>(p[3]) << 24);
        default: {
            std::uint32_t value = 0;
            for (unsigned i = 0; i < bytes; ++i) {
                value |= static_cast<std::uint32_t>(p[i]) << (8 * i);
            }
            return value;
        }
    }
}

constexpr unsigned fieldBytes(unsigned lengthType) {
    return lengthType == 3 ? 4U : lengthType;  // 0 absent, 1 byte, 2 word, 3 dword
}

}  // namespace detail

inline PayloadCursor::PayloadCursor(const std::uint8_t* packet, std::size_t packetSize)
    : packet_(packet), size_(packetSize) {
    // Bytes 0-2: error correction; 3: length type flags; 4: property flags.
    pos_ = 3;
    if (size_ < 5) {
        overrun_ = true;
        return;
    }
    const unsigned lengthFlags = packet_[3];
    propertyFlags_ = packet_[4];
    pos_ = 5;
    multiple_ = (lengthFlags & 0x01) != 0;
    std::uint32_t ignored = 0;
    // Packet length, sequence, padding length; then send time and duration.
    if (!take((lengthFlags >> 5) & 3, ignored) || !take((lengthFlags >> 1) & 3, ignored) ||
        !take((lengthFlags >> 3) & 3, ignored) || !skip(6)) {
        overrun_ = true;
        return;
    }
    if (multiple_) {
        if (pos_ >= size_) {
            overrun_ = true;
            return;
        }
        const unsigned payloadFlags = packet_[pos_++];
        remaining_ = payloadFlags & 0x3F;
        payloadLengthType_ = (payloadFlags >> 6) & 3;
    } else {
        remaining_ = 1;
    }
}

inline bool PayloadCursor::take(unsigned lengthType, std::uint32_t& value) {
    const unsigned bytes = detail::fieldBytes(lengthType);
    if (bytes > size_ - pos_) {
        return false;
    }
    value = detail::readLe(packet_ + pos_, bytes);
    pos_ += bytes;
    return true;
}

inline bool PayloadCursor::skip(std::size_t bytes) {
    if (bytes > size_ - pos_) {
        return false;
    }
    pos_ += bytes;
    return true;
}

inline bool PayloadCursor::next(Payload& out) {
    if (overrun_ || remaining_ == 0) {
        return false;
    }
    --remaining_;
    Payload p;
    std::uint32_t offsetInObject = 0;
    std::uint32_t replicated = 0;
    if (pos_ >= size_) {
        overrun_ = true;
        return false;
    }
    p.streamByte = packet_[pos_++];
    if (!take((propertyFlags_ >> 4) & 3, p.objectNumber) ||
        !take((propertyFlags_ >> 2) & 3, offsetInObject) || !take(propertyFlags_ & 3, replicated) ||
        replicated > size_ - pos_) {
        overrun_ = true;
        return false;
    }
    if (replicated >= 8) {
        p.objectSize = detail::readLe(packet_ + pos_, 4);
        p.presentationTime = detail::readLe(packet_ + pos_ + 4, 4);
    }
    pos_ += replicated;
    std::uint32_t length = 0;
    if (multiple_) {
        if (!take(payloadLengthType_, length) || length > size_ - pos_) {
            overrun_ = true;
            return false;
        }
    } else {
        // A single payload runs to the end of the packet; its padding counts as data.
        length = static_cast<std::uint32_t>(size_ - pos_);
    }
    p.dataOffset = pos_;
    p.dataLength = length;
    pos_ += length;
    out = p;
    return true;
}

}  // namespace kestrova::recording
