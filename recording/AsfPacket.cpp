#include "recording/AsfPacket.h"

namespace asfpacket {

namespace {

std::uint32_t readLe(const std::uint8_t* p, unsigned bytes) {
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

std::uint64_t readLe64(const std::uint8_t* p) {
    return static_cast<std::uint64_t>(readLe(p, 4)) |
           (static_cast<std::uint64_t>(readLe(p + 4, 4)) << 32);
}

}  // namespace

std::uint32_t dataObjectOffset(const std::uint8_t* headerHead) {
    return readLe(headerHead + 16, 4);
}

std::uint64_t declaredPacketCount(const std::uint8_t* dataHead) { return readLe64(dataHead + 40); }

int checkHead(const std::uint8_t* packet) {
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

PayloadCursor::PayloadCursor(const std::uint8_t* packet, std::size_t packetSize)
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

bool PayloadCursor::take(unsigned lengthType, std::uint32_t& value) {
    const unsigned bytes = fieldBytes(lengthType);
    if (bytes > size_ - pos_) {
        return false;
    }
    value = readLe(packet_ + pos_, bytes);
    pos_ += bytes;
    return true;
}

bool PayloadCursor::skip(std::size_t bytes) {
    if (bytes > size_ - pos_) {
        return false;
    }
    pos_ += bytes;
    return true;
}

bool PayloadCursor::next(Payload& out) {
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
        p.objectSize = readLe(packet_ + pos_, 4);
        p.presentationTime = readLe(packet_ + pos_ + 4, 4);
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

}  // namespace asfpacket
