#include "recording/AsfPacket.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

constexpr std::size_t PacketSize = 3200;

// A hand-laid packet: error correction 82 00 00, the given length type and property flags,
// no packet length / sequence / padding fields, send time and duration, then the body.
std::vector<std::uint8_t> packet(std::uint8_t lengthFlags, std::uint8_t propertyFlags,
                                 const std::vector<std::uint8_t>& body) {
    std::vector<std::uint8_t> p(PacketSize, 0);
    p[0] = 0x82;
    p[3] = lengthFlags;
    p[4] = propertyFlags;
    // bytes 5-10: send time and duration
    std::copy(body.begin(), body.end(), p.begin() + 11);
    return p;
}

TEST(AsfPacket, HeadChecks) {
    struct Case {
        std::uint8_t b0, b1;
        int code;
    };
    const Case cases[] = {
        {0x82, 0, 0},  {0x02, 0, 0},  {0x92, 0, 12}, {0xA2, 0, 13},
        {0xC2, 0, 13}, {0x83, 0, 14}, {0x80, 0, 14}, {0x82, 1, 14},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> p(PacketSize, 0);
        p[0] = c.b0;
        p[1] = c.b1;
        p[2] = 0xFF;  // byte 2 is never looked at
        EXPECT_EQ(kestrova::recording::checkHead(p.data()), c.code)
            << int(c.b0) << "," << int(c.b1);
    }
}

TEST(AsfPacket, MultiplePayloads) {
    // Property flags 0x5D: replicated length 1 byte, offset 4 bytes, object number 1 byte.
    // Payload flags 0x82: two payloads, length as a word.
    const std::vector<std::uint8_t> body = {
        0x82, 0x03, 7, 0,   0,   0,   0, 8, 5, 0, 0, 0, 0x10, 0x27, 0,
        0,    3,    0, 'a', 'b', 'c',                                     // stream 3
        0x81, 9,    0, 0,   0,   0,   4, 1, 2, 3, 4, 2, 0,    'x',  'y',  // key frame
    };
    const auto p = packet(0x01, 0x5D, body);
    kestrova::recording::PayloadCursor cursor(p.data(), p.size());
    kestrova::recording::Payload a;
    kestrova::recording::Payload b;
    kestrova::recording::Payload c;
    ASSERT_TRUE(cursor.next(a));
    EXPECT_EQ(a.stream(), 3);
    EXPECT_FALSE(a.keyFrame());
    EXPECT_EQ(a.objectNumber, 7U);
    EXPECT_EQ(a.objectSize, 5U);
    EXPECT_EQ(a.presentationTime, 10000U);
    EXPECT_EQ(a.dataLength, 3U);
    EXPECT_EQ(p[a.dataOffset], 'a');
    ASSERT_TRUE(cursor.next(b));
    EXPECT_EQ(b.stream(), 1);
    EXPECT_TRUE(b.keyFrame());
    EXPECT_EQ(b.objectSize, 0U);  // replicated data shorter than 8 bytes
    EXPECT_EQ(b.presentationTime, 0U);
    EXPECT_EQ(b.dataLength, 2U);
    EXPECT_EQ(p[b.dataOffset], 'x');
    EXPECT_FALSE(cursor.next(c));
    EXPECT_FALSE(cursor.overrun());
}

TEST(AsfPacket, SinglePayloadRunsToThePacketEnd) {
    // Padding length as a word (bits 3-4 = 2): its value is skipped, the padding counts as data.
    std::vector<std::uint8_t> p(PacketSize, 0);
    p[0] = 0x82;
    p[3] = 0x10;
    p[4] = 0x01;  // replicated data length as a byte, no object number, no offset
    p[5] = 0x34;  // padding length, ignored
    p[6] = 0x12;
    std::size_t pos = 13;
    p[pos++] = 0x03;
    p[pos++] = 8;
    p[pos + 0] = 20;    // object size 20
    p[pos + 4] = 0x2C;  // time 300
    p[pos + 5] = 0x01;
    pos += 8;
    kestrova::recording::PayloadCursor cursor(p.data(), p.size());
    kestrova::recording::Payload a;
    ASSERT_TRUE(cursor.next(a));
    EXPECT_EQ(a.objectSize, 20U);
    EXPECT_EQ(a.presentationTime, 300U);
    EXPECT_EQ(a.dataOffset, pos);
    EXPECT_EQ(a.dataLength, PacketSize - pos);
    EXPECT_FALSE(cursor.next(a));
}

TEST(AsfPacket, FieldsReachingPastThePacketEndItsWalk) {
    struct Case {
        const char* what;
        std::size_t lengthAt;  // where a 4-byte length is written, from the first payload byte
        std::uint8_t propertyFlags;
        std::uint8_t payloadFlags;
    };
    // Replicated data length (dword) of 0xFFFFFFF0, or payload length (dword) too large.
    const Case cases[] = {
        {"replicated data", 1, 0x03, 0xC2},
        {"payload length", 1, 0x00, 0xC2},
    };
    for (const auto& c : cases) {
        std::vector<std::uint8_t> body(64, 0);
        body[0] = c.payloadFlags;
        // First payload: stream 2, zero replicated data, length 4 (always a dword here).
        std::size_t pos = 1;
        body[pos++] = 0x02;
        if ((c.propertyFlags & 3) == 3) {
            pos += 4;
        }
        body[pos] = 4;
        pos += 4 + 4;
        // Second payload: stream 3 with the bad length.
        body[pos] = 0x03;
        const std::size_t at = pos + c.lengthAt;
        body[at] = 0xF0;
        body[at + 1] = 0xFF;
        body[at + 2] = 0xFF;
        body[at + 3] = 0xFF;
        const auto p = packet(0x01, c.propertyFlags, body);
        kestrova::recording::PayloadCursor cursor(p.data(), p.size());
        kestrova::recording::Payload payload;
        ASSERT_TRUE(cursor.next(payload)) << c.what;
        EXPECT_EQ(payload.dataLength, 4U) << c.what;
        EXPECT_FALSE(cursor.next(payload)) << c.what;
        EXPECT_TRUE(cursor.overrun()) << c.what;
    }
}

TEST(AsfPacket, PayloadDataEndingAtThePacketEndAndOneBytePast) {
    // One payload (payload flags 0x81: one, length as a word), stream 3, a one-byte replicated
    // data length of 0: its data starts at byte 16 and may run to byte 3200.
    struct Case {
        std::uint32_t length;
        bool taken;
    };
    const Case cases[] = {{3183, true}, {3184, true}, {3185, false}, {0xFFFF, false}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const std::vector<std::uint8_t> body = {0x81, 0x03, 0, static_cast<std::uint8_t>(c.length),
                                                static_cast<std::uint8_t>(c.length >> 8)};
        const auto p = packet(0x01, 0x01, body);
        kestrova::recording::PayloadCursor cursor(p.data(), p.size());
        kestrova::recording::Payload payload;
        EXPECT_EQ(cursor.next(payload), c.taken);
        EXPECT_EQ(cursor.overrun(), !c.taken);
        if (c.taken) {
            EXPECT_EQ(payload.dataOffset, 16U);
            EXPECT_EQ(payload.dataLength, c.length);
            EXPECT_FALSE(cursor.next(payload));
        }
    }
    // Replicated data that ends at the packet end leaves no room for a payload length, and in a
    // packet with a single payload a payload of no data; one byte more runs past the packet.
    for (const bool multiple : {true, false}) {
        for (const std::size_t past : {0U, 1U}) {
            SCOPED_TRACE(std::to_string(multiple) + " " + std::to_string(past));
            std::vector<std::uint8_t> body;
            if (multiple) body.push_back(0x81);
            const std::size_t lengthAt = 11 + body.size() + 1;  // after the stream number
            body.push_back(0x03);
            const auto replicated = static_cast<std::uint16_t>(PacketSize - lengthAt - 2 + past);
            body.push_back(static_cast<std::uint8_t>(replicated));
            body.push_back(static_cast<std::uint8_t>(replicated >> 8));
            // Replicated data length as a word.
            const auto p = packet(multiple ? 0x01 : 0x00, 0x02, body);
            kestrova::recording::PayloadCursor cursor(p.data(), p.size());
            kestrova::recording::Payload payload;
            const bool taken = !multiple && past == 0;
            EXPECT_EQ(cursor.next(payload), taken);
            EXPECT_EQ(cursor.overrun(), !taken);
            if (taken) {
                EXPECT_EQ(payload.dataOffset, PacketSize);
                EXPECT_EQ(payload.dataLength, 0U);
            }
        }
    }
}

TEST(AsfPacket, PayloadCountBeyondThePacket) {
    // 63 payloads declared, each of 63 bytes: they cannot all fit into 3200 bytes.
    std::vector<std::uint8_t> body = {0xBF};
    auto p = packet(0x01, 0x00, body);
    std::size_t pos = 12;
    for (int i = 0; i < 63 && pos + 2 < PacketSize; ++i) {
        p[pos] = 0x03;
        p[pos + 1] = 60;
        p[pos + 2] = 0;
        pos += 3 + 60;
    }
    kestrova::recording::PayloadCursor cursor(p.data(), p.size());
    kestrova::recording::Payload payload;
    int seen = 0;
    while (cursor.next(payload)) {
        EXPECT_LE(payload.dataOffset + payload.dataLength, PacketSize);
        ++seen;
    }
    EXPECT_EQ(seen, (static_cast<int>(PacketSize) - 12) / 63);
    EXPECT_TRUE(cursor.overrun());
}

}  // namespace
