#include "recording/Asffileencode.h"

#include "frame/InstallSettings.h"
#include "tests/support/ExternalTools.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace {

namespace ab = kestrova::asfbuild;
using kestrova::test::readBytes;
using kestrova::test::run;
using kestrova::test::ScratchDir;
using Bytes = std::vector<std::uint8_t>;

constexpr kestrova::recording::Key kKey{0x5A, 0xC3, 0x17, 0x8E};

void write(const std::filesystem::path& path, const Bytes& bytes) {
    ASSERT_TRUE(ab::writeFile(path.string(), bytes));
}

// The same synthetic clip with and without scrambled key frames; key frames of keyBytes bytes
// (several payloads and packets when above a packet's size).
struct Twins {
    Bytes plain;
    Bytes scrambled;
};
Twins twins(std::size_t keyBytes, bool keyFrames = true) {
    ab::RecordingPlan plan;
    plan.creationFileTime = 133274223070000000ULL;
    plan.durationMs = 3000;
    plan.fps = 10;
    plan.video = ab::syntheticVideo(plan.durationMs, plan.fps, 300, 5);
    for (ab::VideoFrame& frame : plan.video) {
        if (!keyFrames) frame.keyFrame = false;
        if (!frame.keyFrame) continue;
        const std::size_t start = frame.data.size();
        frame.data.resize(keyBytes);
        for (std::size_t i = start; i < keyBytes; ++i)
            frame.data[i] = static_cast<std::uint8_t>(i * 7);
    }
    Twins result;
    result.plain = ab::buildRecording(plan).bytes;
    plan.scrambleKey = kKey;
    result.scrambled = ab::buildRecording(plan).bytes;
    return result;
}

// --- A hand-made file whose packets this test lays out byte by byte. -------------------------
// Header Object head (30 bytes, size 30), Data Object head (50 bytes, N at 40), then 3200-byte
// packets with multiple payloads: object number 1 byte, offset 4 bytes, no replicated data,
// payload length 2 bytes.
struct HandPayload {
    std::uint8_t streamByte;
    std::uint8_t objectNumber;
    Bytes data;
};
Bytes handFile(const std::vector<std::vector<HandPayload>>& packets, std::uint64_t declared) {
    Bytes file(30 + 50, 0);
    file[16] = 30;
    for (int i = 0; i < 8; ++i) file[30 + 40 + i] = static_cast<std::uint8_t>(declared >> (8 * i));
    for (const auto& payloads : packets) {
        Bytes packet(3200, 0);
        std::size_t p = 0;
        packet[p++] = 0x82;  // error correction data of 2 bytes
        packet[p++] = 0;
        packet[p++] = 0;
        packet[p++] = 0x01;                                   // multiple payloads, no length fields
        packet[p++] = 0x01 | (3 << 2) | (1 << 4) | (1 << 6);  // replicated 1, offset 4, number 1
        p += 6;                                               // send time, duration
        packet[p++] = static_cast<std::uint8_t>(payloads.size() | (2 << 6));
        for (const HandPayload& payload : payloads) {
            packet[p++] = payload.streamByte;
            packet[p++] = payload.objectNumber;
            p += 4;           // offset into the object (not used by the copy)
            packet[p++] = 0;  // no replicated data
            packet[p++] = static_cast<std::uint8_t>(payload.data.size());
            packet[p++] = static_cast<std::uint8_t>(payload.data.size() >> 8);
            std::copy(payload.data.begin(), payload.data.end(),
                      packet.begin() + static_cast<long>(p));
            p += payload.data.size();
        }
        file.insert(file.end(), packet.begin(), packet.end());
    }
    return file;
}

// Byte j XOR key[(offset + j) mod 4], written out here.
Bytes scramble(Bytes plain, std::size_t offset) {
    for (std::size_t j = 0; j < plain.size(); ++j) plain[j] ^= kKey[(offset + j) % 4];
    return plain;
}

Bytes frameBytes(std::size_t size, std::uint8_t seed) {
    Bytes bytes(size);
    for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<std::uint8_t>(seed + i * 13);
    if (size >= 4) bytes[0] = 0, bytes[1] = 0, bytes[2] = 0, bytes[3] = 1;
    return bytes;
}

class AsfFileEncodeTest : public ::testing::Test {
protected:
    std::filesystem::path source() const { return dir_.file("source.asf"); }
    std::filesystem::path copy() const { return dir_.file("copy.ASF"); }
    int encode(const Bytes& sourceBytes) {
        write(source(), sourceBytes);
        TAsfFileEncode encoder(kKey);
        return encoder.CreateEncodeFile(source().string(), copy().string());
    }
    ScratchDir dir_;
};

// Copies whose expected bytes are the builder's plain twin: no key frames, plain key frames,
// scrambled key frames within one payload and split across payloads and packets.
TEST_F(AsfFileEncodeTest, CopyEqualsThePlainTwin) {
    struct Case {
        const char* name;
        std::size_t keyBytes;
        bool keyFrames;
        bool scrambled;
    };
    const Case cases[] = {
        {"no key frames", 300, false, true},
        {"plain key frames", 300, true, false},
        {"scrambled, one payload", 301, true, true},
        {"scrambled, split over payloads and packets", 9001, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Twins t = twins(c.keyBytes, c.keyFrames);
        const Bytes& input = c.scrambled ? t.scrambled : t.plain;
        if (c.scrambled && c.keyFrames) {
            ASSERT_NE(t.scrambled, t.plain);
        }
        ASSERT_EQ(encode(input), TAsfFileEncode::Ok);
        write(dir_.file("plain.asf"), t.plain);
        EXPECT_EQ(run({"cmp", copy().string(), dir_.file("plain.asf").string()}).exitCode, 0);
        EXPECT_EQ(readBytes(source()), input) << "the source was written";
    }
}

// Scrambled key frames larger than the copy's write runs of 1 MiB: every run, the one that ends
// inside a key frame and the one that begins there included, lands unscrambled in its place.
TEST_F(AsfFileEncodeTest, KeyFramesLongerThanAWriteRun) {
    for (const std::size_t keyBytes : {std::size_t{1} << 20, (std::size_t{1} << 20) + 4097}) {
        SCOPED_TRACE(keyBytes);
        const Twins t = twins(keyBytes);
        ASSERT_GT(t.scrambled.size(), std::size_t{4} << 20);
        ASSERT_EQ(encode(t.scrambled), TAsfFileEncode::Ok);
        write(dir_.file("plain.asf"), t.plain);
        EXPECT_EQ(run({"cmp", copy().string(), dir_.file("plain.asf").string()}).exitCode, 0);
    }
}

// Hand-laid packets: the key runs on across payloads of one object number (also when two
// objects in a row share a number), and a short first payload is compared by its own bytes.
TEST_F(AsfFileEncodeTest, ObjectsAcrossPayloads) {
    const Bytes a = frameBytes(1001, 3);    // object 7, split 600 + 401 across two packets
    const Bytes b = frameBytes(250, 9);     // also object 7: continues a, key offset 1001
    const Bytes c = frameBytes(90, 5);      // object 8, plain
    const Bytes audio = frameBytes(77, 1);  // stream 2 key frame: never touched
    Bytes shortFirst{0x00, 0x00};           // object 9: first payload of two bytes, plain start
    const Bytes shortRest = frameBytes(40, 2);
    const Bytes sa = scramble(a, 0);
    const Bytes sb = scramble(b, a.size());
    const auto part = [](const Bytes& bytes, std::size_t from, std::size_t count) {
        return Bytes(bytes.begin() + static_cast<long>(from),
                     bytes.begin() + static_cast<long>(from + count));
    };
    const std::vector<std::vector<HandPayload>> scrambledPackets{
        {{0x81, 7, part(sa, 0, 600)}, {0x82, 1, audio}},
        {{0x81, 7, part(sa, 600, 401)}, {0x81, 7, sb}, {0x81, 8, c}},
        {{0x81, 9, shortFirst}, {0x81, 9, shortRest}},
    };
    const std::vector<std::vector<HandPayload>> plainPackets{
        {{0x81, 7, part(a, 0, 600)}, {0x82, 1, audio}},
        {{0x81, 7, part(a, 600, 401)}, {0x81, 7, b}, {0x81, 8, c}},
        {{0x81, 9, shortFirst}, {0x81, 9, shortRest}},
    };
    ASSERT_EQ(encode(handFile(scrambledPackets, 3)), TAsfFileEncode::Ok);
    EXPECT_EQ(readBytes(copy()), handFile(plainPackets, 3));
}

// N = 0, an existing destination, a destination that cannot be written, a truncated source,
// a missing source.
TEST_F(AsfFileEncodeTest, ResultCodes) {
    const Twins t = twins(5000);
    {
        SCOPED_TRACE("N = 0: the copy equals the source");
        Bytes zero = t.scrambled;
        // The Data Object's N, at 40 bytes into it; the Data Object follows the header.
        const std::size_t data = zero[16] | (zero[17] << 8) | (zero[18] << 16);
        for (int i = 0; i < 8; ++i) zero[data + 40 + static_cast<std::size_t>(i)] = 0;
        EXPECT_EQ(encode(zero), TAsfFileEncode::Ok);
        EXPECT_EQ(readBytes(copy()), zero);
    }
    {
        SCOPED_TRACE("an existing, longer destination is replaced");
        write(copy(), Bytes(t.plain.size() * 2, 0xEE));
        EXPECT_EQ(encode(t.scrambled), TAsfFileEncode::Ok);
        EXPECT_EQ(readBytes(copy()), t.plain);
    }
    {
        SCOPED_TRACE("a destination in a missing folder");
        write(source(), t.scrambled);
        TAsfFileEncode encoder(kKey);
        EXPECT_EQ(encoder.CreateEncodeFile(source().string(), dir_.file("none/copy.ASF").string()),
                  TAsfFileEncode::OpenFailed);
    }
    {
        SCOPED_TRACE("a destination that is a symbolic link is not followed");
        write(dir_.file("victim"), Bytes{1, 2, 3});
        std::filesystem::remove(copy());
        std::filesystem::create_symlink(dir_.file("victim"), copy());
        EXPECT_EQ(encode(t.scrambled), TAsfFileEncode::OpenFailed);
        EXPECT_EQ(readBytes(dir_.file("victim")), (Bytes{1, 2, 3}));
        std::filesystem::remove(copy());
    }
    {
        SCOPED_TRACE("a truncated source");
        Bytes cut = t.scrambled;
        cut.resize(cut.size() - 1000);
        EXPECT_EQ(encode(cut), TAsfFileEncode::ShortRead);
    }
    {
        SCOPED_TRACE("a missing source");
        TAsfFileEncode encoder(kKey);
        EXPECT_EQ(encoder.CreateEncodeFile(dir_.file("missing.asf").string(), copy().string()),
                  TAsfFileEncode::OpenFailed);
    }
}

// The default key is the installation's; a real H.264 recording copied with it decodes cleanly.
TEST_F(AsfFileEncodeTest, InstallationKeyAndDecodableCopy) {
    kestrova::frame::InstallSettings settings;
    settings.recordingKeyBase = {0x00, 0xFF, 0x10, 0x80};
    for (std::size_t i = 0; i < 4; ++i)
        settings.recordingKeyMask[i] =
            static_cast<std::uint8_t>(kKey[i] ^ settings.recordingKeyBase[i]);
    kestrova::frame::SetInstallSettings(settings);

    ab::CompositeOptions options;
    options.durationMs = 2000;
    options.width = 320;
    options.height = 240;
    options.fps = 10;
    options.keyInterval = 5;
    ab::RecordingPlan plan;
    plan.creationFileTime = 133274223070000000ULL;
    plan.durationMs = options.durationMs;
    plan.fps = options.fps;
    plan.width = options.width;
    plan.height = options.height;
    plan.video = ab::encodeCompositeH264(options);
    const Bytes plain = ab::buildRecording(plan).bytes;
    plan.scrambleKey = kKey;
    write(source(), ab::buildRecording(plan).bytes);

    TAsfFileEncode encoder;
    ASSERT_EQ(encoder.CreateEncodeFile(source().string(), copy().string()), TAsfFileEncode::Ok);
    EXPECT_EQ(readBytes(copy()), plain);
    const auto decoded =
        run({"ffmpeg", "-nostdin", "-v", "error", "-i", copy().string(), "-f", "null", "-"}, true);
    EXPECT_EQ(decoded.exitCode, 0);
    EXPECT_EQ(decoded.output, "");
    kestrova::frame::SetInstallSettings(kestrova::frame::InstallSettings{});
}

}  // namespace
