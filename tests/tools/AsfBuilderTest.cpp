// Checks the recording builder against an independent packet decoder, ffprobe and GStreamer.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <regex>
#include <sstream>
#include <string>

#include "AsfProbe.h"
#include "tests/support/ExternalTools.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;
using kestrova::test::le;

namespace {

// The tests derive their literals from this length. At 30 frames a second it gives 60 frames, in
// 100 ms sound objects it gives 20, and in 100 ns units 2000 * 10000 = 20000000. Several checks
// below state these results as plain numbers, so they must change with it.
constexpr std::uint32_t kClipMs = 2000;
constexpr double kFps = 30;
// 2023-05-01 13:45:07 as FILETIME, from Python's datetime arithmetic.
constexpr std::uint64_t kMay2023 = 133274223070000000ull;

// The range constructor copies byte by byte, so a zero byte inside a payload does not end the
// string.
std::string text(const std::vector<std::uint8_t>& bytes) { return {bytes.begin(), bytes.end()}; }

// Takes ints so that hex literals can be listed without casts; the range constructor narrows each
// to a byte. Also used for short runs such as the four-byte H.264 start code.
std::vector<std::uint8_t> guidBytes(std::initializer_list<int> bytes) {
    return {bytes.begin(), bytes.end()};
}

// Copies n bytes from offset at. The caller must keep at + n within the vector, because the
// iterators are formed without a bounds check.
std::vector<std::uint8_t> slice(const std::vector<std::uint8_t>& b, std::size_t at, std::size_t n) {
    return {b.begin() + static_cast<long>(at), b.begin() + static_cast<long>(at + n)};
}

// The common starting plan: two seconds of video, tone and telemetry under one packet layout. With
// key frames 15 apart they fall on frames 0, 15, 30 and 45. A size of 5000 exceeds the 3200-byte
// packet, so the packing has to split frames. Tests change a few members of the returned plan
// before building it.
ab::RecordingPlan syntheticSpec(const ab::PacketLayout& layout = {}) {
    ab::RecordingPlan plan;
    plan.creationFileTime = kMay2023;
    plan.durationMs = kClipMs;
    plan.video = ab::syntheticVideo(kClipMs, kFps, 5000, 15);
    plan.audio = ab::toneAudio(kClipMs, plan.audioRate);
    ab::DriveOptions drive;
    drive.durationMs = kClipMs;
    plan.telemetry = ab::driveTelemetry(drive);
    plan.layout = layout;
    return plan;
}

// Keeps the samples in the order the plan lists them, whereas the stream carries them by time. A
// caller whose plan is out of time order has to sort it before comparing.
std::vector<std::string> expectedTelemetry(const ab::RecordingPlan& plan) {
    std::vector<std::string> texts;
    if (plan.telemetryPreamble) texts.push_back(*plan.telemetryPreamble);
    for (const ab::TelemetrySample& s : plan.telemetry) texts.push_back(s.text);
    return texts;
}

std::vector<std::string> objectTexts(const std::vector<kestrova::test::ProbeObject>& objects) {
    std::vector<std::string> texts;
    for (const auto& o : objects) texts.push_back(text(o.data));
    return texts;
}

// ---------------------------------------------------------------------------------------------

TEST(CivilTime, FileTimeMatchesPythonDatetime) {
    struct Case {
        const char* civil;
        std::uint64_t fileTime;
    };
    // The values cover the FILETIME epoch itself (0), the 1970 epoch (11644473600 s later, times
    // 10000000), a leap day in a century year divisible by 400, the last day of a leap year, and a
    // date just after the February of 2100, which has no 29th.
    const Case cases[] = {
        {"2023-05-01 13:45:07", kMay2023},
        {"1601-01-01 00:00:00", 0},
        {"1970-01-01 00:00:00", 116444736000000000ull},
        {"2000-02-29 23:59:59", 125963423990000000ull},
        {"2024-12-31 00:00:01", 133800768010000000ull},
        {"2100-03-01 12:00:00", 157520592000000000ull},
    };
    for (const Case& c : cases) {
        const auto parsed = ab::parseCivil(c.civil);
        ASSERT_TRUE(parsed) << c.civil;
        EXPECT_EQ(ab::fileTimeFromCivil(*parsed), c.fileTime) << c.civil;
    }
    // In turn: a leap day in a common year, month 13, hour 24, no time part, a trailing character
    // after a complete date, and text that is no date. The whole string has to match, not just its
    // beginning.
    for (const char* bad : {"2023-02-29 00:00:00", "2023-13-01 00:00:00", "2023-05-01 24:00:00",
                            "2023-05-01", "2023-05-01 13:45:07x", "yesterday"}) {
        EXPECT_FALSE(ab::parseCivil(bad)) << bad;
    }
}

// Reads the header at absolute offsets instead of walking the objects, so a change in an object's
// size or order shows up here even if the file would still parse.
TEST(HeaderLayout, FixedOffsetsHoldTheRecorderFields) {
    ab::RecordingPlan plan = syntheticSpec();
    const ab::BuiltRecording built = ab::buildRecording(plan);
    const std::vector<std::uint8_t>& b = built.bytes;

    // Header Object; its size is where the Data Object starts.
    EXPECT_EQ(slice(b, 0, 16), guidBytes({0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6,
                                          0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}));
    // An ASF object starts with a 16-byte GUID and an 8-byte little-endian size, hence the size at
    // 16. The Header Object adds a 4-byte count and 2 reserved bytes, which puts its first child
    // at 16 + 8 + 4 + 2 = 30.
    EXPECT_EQ(le(b, 16, 8), built.dataObjectOffset);
    // File Properties Object first, at 30.
    EXPECT_EQ(slice(b, 30, 16), guidBytes({0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11, 0x8E,
                                           0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}));
    // The object ends at 30 + 104 = 134, where the padding checked below begins.
    EXPECT_EQ(le(b, 30 + 16, 8), 104u);
    EXPECT_EQ(le(b, 70, 8), b.size());  // file size
    EXPECT_EQ(le(b, 78, 8), kMay2023);
    EXPECT_EQ(le(b, 86, 8), built.packetCount);
    // The play duration is in 100 ns units, 10000 to the millisecond.
    EXPECT_EQ(le(b, 94, 8), 2000u * 10000u);
    EXPECT_EQ(le(b, 110, 8), 0u);      // preroll
    // Bit 0 is the broadcast flag and bit 1 the seekable flag; the mask ignores the reserved bits
    // above them.
    EXPECT_EQ(le(b, 118, 4) & 3, 2u);  // seekable, not broadcast
    // The minimum and the maximum packet size are equal, which marks packets of fixed size. The
    // offset arithmetic in these tests, first packet + k * 3200, depends on that.
    EXPECT_EQ(le(b, 122, 4), 3200u);
    EXPECT_EQ(le(b, 126, 4), 3200u);
    // Padding up to the Header Extension at 264, whose first child is the video ESP at 310.
    EXPECT_EQ(slice(b, 134, 16), guidBytes({0x74, 0xD4, 0x06, 0x18, 0xDF, 0xCA, 0x09, 0x45, 0xA4,
                                            0xBA, 0x9A, 0xAB, 0xCB, 0x96, 0xAA, 0xE8}));
    // The padding takes up whatever lies between the two fixed positions: 264 - 134 = 130 bytes,
    // its own 24-byte object head included.
    EXPECT_EQ(le(b, 134 + 16, 8), 264u - 134u);
    EXPECT_EQ(slice(b, 264, 16), guidBytes({0xB5, 0x03, 0xBF, 0x5F, 0x2E, 0xA9, 0xCF, 0x11, 0x8E,
                                            0xE3, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65}));
    // The extension's head is 46 bytes: GUID 16, size 8, reserved 16 + 2, and the 4-byte data
    // length at 42. The data length therefore equals the object size less 46, and the first child
    // starts at 264 + 46 = 310.
    EXPECT_EQ(le(b, 264 + 42, 4), le(b, 264 + 16, 8) - 46);
    EXPECT_EQ(slice(b, 310, 16), guidBytes({0xCB, 0xA5, 0xE6, 0x14, 0x72, 0xC6, 0x32, 0x43, 0x83,
                                            0x99, 0xA9, 0x69, 0x52, 0x06, 0x5B, 0x5A}));
    // 88 bytes is an Extended Stream Properties Object with its fixed fields alone, with no stream
    // names and no payload extension systems after them.
    EXPECT_EQ(le(b, 310 + 16, 8), 88u);
    EXPECT_EQ(le(b, 310 + 72, 2), 1u);
    std::uint64_t videoBytes = 0;
    for (const ab::VideoFrame& f : plan.video) videoBytes += f.data.size();
    // The data bitrate in bits per second over the clip. Were the frames to total 300000 bytes, it
    // would be 300000 * 8 * 1000 / 2000 = 1200000.
    EXPECT_EQ(le(b, 310 + 40, 4), videoBytes * 8 * 1000 / kClipMs);
    const std::uint64_t timePerFrame = le(b, 310 + 76, 8);
    // 10000000 / 30 rounded down. The rounding direction matters to a reader that truncates the
    // rate, as the next check does: 10000000 / 333333 is just above 30 and gives 30, while 333334
    // would give 29.99 and so 29.
    EXPECT_EQ(timePerFrame, 333333u);
    EXPECT_EQ(static_cast<int>(1 / (timePerFrame / 10000000.0)), 30);
    // Data Object.
    const std::size_t h = built.dataObjectOffset;
    EXPECT_EQ(slice(b, h, 16), guidBytes({0x36, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11, 0xA6,
                                          0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C}));
    // The Data Object's head is GUID 16, size 8, file id 16, packet count 8 and 2 reserved bytes:
    // the count lies at 40 and the packets start at 50.
    EXPECT_EQ(le(b, h + 40, 8), built.packetCount);
    EXPECT_EQ(built.firstPacketOffset, h + 50);
    // The file ends with its last packet; nothing such as an index follows the data.
    EXPECT_EQ(b.size(), h + 50 + built.packetCount * 3200);
    ASSERT_EQ(built.packets.size(), built.packetCount);
    for (std::size_t k = 0; k < built.packets.size(); ++k)
        EXPECT_EQ(built.packets[k].offset, h + 50 + k * 3200);
}

TEST(HeaderLayout, OverridesReachTheirFields) {
    // An empty optional leaves the builder's own value in place. Zero is a value in its own right
    // and must reach the file, so both fields are tried with 0 as well as unset.
    struct Case {
        std::optional<std::uint64_t> declared;
        std::optional<std::uint64_t> playDuration;
    };
    for (const Case& c : {Case{0, std::nullopt}, Case{3, 123456789}, Case{std::nullopt, 0}}) {
        ab::RecordingPlan plan = syntheticSpec();
        plan.declaredPacketCount = c.declared;
        plan.playDuration100ns = c.playDuration;
        const ab::BuiltRecording built = ab::buildRecording(plan);
        // The declared count goes into the Data Object. The count in the File Properties Object,
        // checked last, keeps the true number of packets, so the two fields disagree on purpose
        // when an override is set.
        EXPECT_EQ(le(built.bytes, built.dataObjectOffset + 40, 8),
                  c.declared.value_or(built.packetCount));
        EXPECT_EQ(le(built.bytes, 94, 8), c.playDuration.value_or(kClipMs * 10000ull));
        EXPECT_EQ(le(built.bytes, 86, 8), built.packetCount);
    }
}

// ---------------------------------------------------------------------------------------------

struct LayoutCase {
    const char* name;
    ab::PacketLayout layout;
    // Largest telemetry payload in bytes; 0 sets no limit.
    std::size_t maxFragment = 0;
    // Bytes of replicated data with a telemetry payload. The usual 8 are the object's size and its
    // presentation time, 4 bytes each; 4 leaves the size alone, 0 leaves neither.
    std::uint32_t telemetryReplicated = 8;
};

// GoogleTest finds this by argument-dependent lookup and prints the case's name on a failure;
// otherwise it would dump the struct's bytes.
void PrintTo(const LayoutCase& c, std::ostream* os) { *os << c.name; }

class PacketLayouts : public ::testing::TestWithParam<LayoutCase> {};

// Builds a plan under the case's layout, decodes it with the independent decoder, checks the
// packets' flags, lengths and padding, and then joins the payloads back into objects to compare
// them with the plan.
TEST_P(PacketLayouts, PacketsDecodeBackToTheMediaObjects) {
    const LayoutCase& c = GetParam();
    ab::RecordingPlan plan = syntheticSpec(c.layout);
    plan.telemetryMaxFragment = c.maxFragment;
    plan.telemetryReplicatedLength = c.telemetryReplicated;
    // A sample of 6 + 1500 + 2 = 1508 bytes forces splitting: at least 6 payloads with one-byte
    // lengths, 216 with fragments of 7. It is added behind later samples although its time is 1500
    // ms, so the builder also has to put it in time order.
    plan.telemetry.push_back({"$LONG," + std::string(1500, 'q') + "\r\n", 1500});
    const ab::BuiltRecording built = ab::buildRecording(plan);
    const kestrova::test::ProbeFile file = kestrova::test::decodeFile(built.bytes);
    ASSERT_EQ(file.packets.size(), built.packetCount);
    EXPECT_EQ((built.bytes.size() - built.firstPacketOffset) % 3200, 0u);

    const ab::PacketLayout& l = c.layout;
    // The length types are ASF's two-bit codes: 0 no field, 1 byte, 2 word, 3 dword. Padding in a
    // 3200-byte packet can exceed 255, so it is expected to be stated exactly only from the word
    // type upwards.
    const bool exactPadding = l.paddingLengthType >= 2;
    for (std::size_t k = 0; k < file.packets.size(); ++k) {
        const kestrova::test::ProbePacket& p = file.packets[k];
        SCOPED_TRACE("packet " + std::to_string(k));
        // The error correction flags: the top bit says such data is present and the low four bits
        // give its length, 2 bytes. The first of those bytes is 0.
        EXPECT_EQ(p.byte0, 0x82);
        EXPECT_EQ(p.byte1, 0);
        EXPECT_EQ(p.multiple, l.multiplePayloads);
        EXPECT_EQ(p.packetLengthType, l.packetLengthType);
        EXPECT_EQ(p.sequenceType, l.sequenceType);
        EXPECT_EQ(p.paddingType, l.paddingLengthType);
        EXPECT_EQ(p.replicatedType, l.replicatedLengthType);
        EXPECT_EQ(p.offsetType, l.offsetType);
        EXPECT_EQ(p.objectNumberType, l.objectNumberType);
        // A payload length type exists only in packets with multiple payloads; a single payload
        // runs on to the padding.
        if (l.multiplePayloads) {
            EXPECT_EQ(p.payloadLengthType, l.payloadLengthType);
        }
        if (l.packetLengthType != 0) {
            EXPECT_EQ(p.packetLength, 3200u);
        }
        if (exactPadding) {
            EXPECT_EQ(p.payloadEnd + p.declaredPadding, 3200u);
        }
        const std::size_t packetStart = built.firstPacketOffset + k * 3200;
        // The bytes behind the last payload must be zero even where the padding field is missing
        // or too narrow to declare them. ASSERT stops at the first wrong byte instead of reporting
        // thousands.
        for (std::size_t i = p.payloadEnd; i < 3200; ++i) {
            ASSERT_EQ(built.bytes[packetStart + i], 0) << "tail not zero at " << i;
        }
        for (const auto& pl : p.payloads) {
            if (pl.stream == 3 && c.maxFragment > 0) {
                EXPECT_LE(pl.data.size(), c.maxFragment);
            }
            if (l.multiplePayloads && l.payloadLengthType == 1) {
                EXPECT_LE(pl.data.size(), 255u);
            }
            // Without a replicated length field there is no replicated data in any stream.
            // Otherwise telemetry, stream 3, has the case's length and the picture and the sound
            // keep 8 bytes.
            const std::size_t r =
                l.replicatedLengthType == 0 ? 0 : (pl.stream == 3 ? c.telemetryReplicated : 8);
            EXPECT_EQ(pl.replicated.size(), r);
        }
        // Send times may repeat from packet to packet but must not go back.
        if (k > 0) {
            EXPECT_GE(p.sendTime, file.packets[k - 1].sendTime);
        }
    }

    const auto streams = kestrova::test::joinObjects(file);
    // Objects can be told apart and cut to size when payload lengths are exact or sizes known.
    const bool joinable = l.multiplePayloads || exactPadding || l.replicatedLengthType != 0;
    // Past this point the objects are compared. With a single payload, inexact padding and no
    // object size, the decoder could not tell payload from zero padding, so such a layout ends
    // with the packet checks.
    if (!joinable) return;
    const auto& video = streams.at(1);
    ASSERT_EQ(video.size(), plan.video.size());
    for (std::size_t i = 0; i < video.size(); ++i) {
        EXPECT_EQ(video[i].data, plan.video[i].data) << "frame " << i;
        EXPECT_EQ(video[i].key, plan.video[i].keyFrame) << "frame " << i;
        // The presentation time travels in the replicated data, so it can't be compared where that
        // is left out.
        if (l.replicatedLengthType != 0) {
            EXPECT_EQ(video[i].ptsMs, plan.video[i].ptsMs);
        }
    }
    std::vector<std::uint8_t> sound;
    // The sound is compared as one run of bytes, so its division into objects doesn't matter here.
    // Each 16-bit sample takes two bytes, low byte first.
    for (const auto& o : streams.at(2)) sound.insert(sound.end(), o.data.begin(), o.data.end());
    ASSERT_EQ(sound.size(), plan.audio.size() * 2);
    for (std::size_t i = 0; i < plan.audio.size(); ++i) {
        ASSERT_EQ(static_cast<std::int16_t>(le(sound, 2 * i, 2)), plan.audio[i]) << "sample " << i;
    }
    // Telemetry can have less replicated data than the other streams, so it needs its own test of
    // whether its objects can be cut to size.
    if (c.telemetryReplicated >= 8 || l.multiplePayloads || exactPadding) {
        // The stream carries the samples in time order, the preamble first.
        std::stable_sort(plan.telemetry.begin(), plan.telemetry.end(),
                         [](const auto& a, const auto& b) { return a.ptsMs < b.ptsMs; });
        EXPECT_EQ(objectTexts(streams.at(3)), expectedTelemetry(plan));
    }
}

// Passes the seven length types on in PacketLayout's member order. The codes are 0 none, 1 byte, 2
// word and 3 dword; the first is the packet length, the third the padding, the fourth the
// replicated data and the last the payload length.
ab::PacketLayout layout(bool multiple, std::array<std::uint8_t, 7> t) {
    return {multiple, t[0], t[1], t[2], t[3], t[4], t[5], t[6]};
}

INSTANTIATE_TEST_SUITE_P(
    Builder, PacketLayouts,
    ::testing::Values(LayoutCase{"MultipleDefault", {}},
                      LayoutCase{"SingleDefault", layout(false, {2, 0, 2, 1, 3, 1, 2})},
                      LayoutCase{"MultipleDwords", layout(true, {3, 3, 3, 3, 3, 3, 3})},
                      LayoutCase{"MultipleBytes", layout(true, {0, 1, 1, 1, 1, 1, 1})},
                      LayoutCase{"MultipleWords", layout(true, {2, 2, 2, 2, 2, 2, 2})},
                      LayoutCase{"SingleWithoutPaddingField", layout(false, {0, 0, 0, 1, 3, 0, 0})},
                      LayoutCase{"SingleBytePadding", layout(false, {3, 1, 1, 2, 2, 2, 0})},
                      LayoutCase{"NoReplicatedData", layout(true, {2, 0, 2, 0, 3, 1, 2})},
                      LayoutCase{"TelemetryFragments", {}, 7},
                      LayoutCase{"SingleTelemetryFragments", layout(false, {2, 0, 2, 1, 3, 1, 2}),
                                 40},
                      LayoutCase{"TelemetrySizeOnly", {}, 0, 4},
                      LayoutCase{"TelemetryWithoutReplicated", {}, 0, 0},
                      LayoutCase{"TelemetryLongReplicated", {}, 0, 20}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(PacketLayouts, ImpossibleLayoutsAreRefused) {
    struct Case {
        const char* name;
        ab::PacketLayout layout;
        std::uint32_t telemetryReplicated = 8;
    };
    // 3200 does not fit in a byte; several payloads without lengths could not be told apart; a
    // type code has two bits and so ends at 3; 300 bytes exceed what a one-byte length can state.
    // The builder has to throw instead of writing a file that can't be read.
    const Case cases[] = {
        {"packet length in one byte", layout(true, {1, 0, 2, 1, 3, 1, 2})},
        {"multiple payloads without lengths", layout(true, {2, 0, 2, 1, 3, 1, 0})},
        {"length type 4", layout(true, {2, 0, 4, 1, 3, 1, 2})},
        {"replicated data longer than its field", {}, 300},
    };
    for (const Case& c : cases) {
        ab::RecordingPlan plan = syntheticSpec(c.layout);
        plan.telemetryReplicatedLength = c.telemetryReplicated;
        EXPECT_THROW(ab::buildRecording(plan), std::invalid_argument) << c.name;
    }
}

// ---------------------------------------------------------------------------------------------

TEST(Telemetry, PreambleIsTheFirstStream3Payload) {
    struct Case {
        std::optional<std::string> preamble;
        std::string firstText;
    };
    // Built once outside the loop because the second case takes its expected text from the plan:
    // without a preamble the first telemetry sample has to come first.
    ab::RecordingPlan base = syntheticSpec();
    for (const Case& c : {Case{std::string("$KESTROVA,TEST\r\n"), "$KESTROVA,TEST\r\n"},
                          Case{std::nullopt, base.telemetry.front().text}}) {
        ab::RecordingPlan plan = base;
        plan.telemetryPreamble = c.preamble;
        const auto file = kestrova::test::decodeFile(ab::buildRecording(plan).bytes);
        // Points into file, which lives until the end of the same loop pass. It is set once, at
        // the first stream 3 payload in file order.
        const kestrova::test::ProbePayload* first = nullptr;
        for (const auto& p : file.packets) {
            for (const auto& pl : p.payloads) {
                if (pl.stream == 3 && first == nullptr) first = &pl;
            }
        }
        ASSERT_NE(first, nullptr);
        EXPECT_EQ(text(first->data), c.firstText);
    }
}

TEST(Telemetry, OversizedSampleSpansPackets) {
    ab::RecordingPlan plan = syntheticSpec(layout(false, {2, 0, 2, 1, 3, 1, 2}));
    // 4 + 5000 + 2 = 5006 bytes, more than one 3200-byte packet can hold, so at least two packets
    // must share it.
    const std::string longText = "$GX," + std::string(5000, '7') + "\r\n";
    plan.telemetry = {{longText, 400}};
    const auto file = kestrova::test::decodeFile(ab::buildRecording(plan).bytes);
    std::size_t packetsWithIt = 0;
    std::string joined;
    for (const auto& p : file.packets) {
        for (const auto& pl : p.payloads) {
            // The first four replicated bytes give the size of the whole object, not of the
            // fragment, so they pick out the pieces of the long sample and skip other telemetry
            // such as the preamble.
            if (pl.stream != 3 || le(pl.replicated, 0, 4) != longText.size()) continue;
            ++packetsWithIt;
            EXPECT_EQ(le(pl.replicated, 4, 4), 400u);
            // The offset has to equal the bytes gathered so far, which proves that the fragments
            // come in order, without a gap or an overlap.
            EXPECT_EQ(pl.offset, joined.size());
            joined += text(pl.data);
        }
    }
    EXPECT_GE(packetsWithIt, 2u);
    EXPECT_EQ(joined.substr(0, longText.size()), longText);
}

// XOR of the characters between the dollar sign and the asterisk, neither included, as NMEA 0183
// defines it; hence the start at index 1.
int nmeaChecksum(const std::string& sentence) {
    int sum = 0;
    for (std::size_t i = 1; i < sentence.size() && sentence[i] != '*'; ++i)
        sum ^= static_cast<unsigned char>(sentence[i]);
    return sum;
}

// Splits at commas and keeps empty fields, so indexes stay fixed, and drops the asterisk with the
// checksum. A "$GX" line has no asterisk, so its last field keeps the line end; std::stoi stops at
// the carriage return and still reads the number.
std::vector<std::string> fields(const std::string& line) {
    std::vector<std::string> out(1);
    for (const char ch : line.substr(0, line.find('*'))) {
        if (ch == ',')
            out.emplace_back();
        else
            out.back() += ch;
    }
    return out;
}

// NMEA puts degrees and minutes in one number, (d)ddmm.mmmm: 3536.5 becomes d = 35 and 36.5 / 60,
// so 35.6083. The hemisphere is a separate field and is not applied here.
double nmeaDegrees(const std::string& field) {
    const double v = std::stod(field);
    const int d = static_cast<int>(v / 100);
    return d + (v - d * 100) / 60;
}

TEST(Telemetry, DriveHasRealisticRatesAndValidSentences) {
    EXPECT_EQ(ab::nmeaSentence("GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W"),
              "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n");

    ab::DriveOptions drive;
    drive.durationMs = 10000;
    const std::vector<ab::TelemetrySample> samples = ab::driveTelemetry(drive);
    const std::regex gx(R"(\$GX,[0-9A-F]{2},\$GY,[0-9A-F]{2},\$GZ,[0-9A-F]{2}\r\n)");
    const std::regex rmc(
        R"(\$GPRMC,\d{6}\.\d{3},A,\d{4}\.\d{4},N,\d{5}\.\d{4},E,[\d.]+,[\d.]+,\d{6},,,A\*[0-9A-F]{2}\r\n)");
    std::vector<std::uint32_t> rmcTimes;
    std::vector<std::uint32_t> gxTimes;
    std::vector<std::vector<std::string>> fixes;
    for (const auto& s : samples) {
        if (s.text.rfind("$GPRMC", 0) == 0) {
            ASSERT_TRUE(std::regex_match(s.text, rmc)) << s.text;
            EXPECT_EQ(std::stoi(s.text.substr(s.text.find('*') + 1, 2), nullptr, 16),
                      nmeaChecksum(s.text));
            rmcTimes.push_back(s.ptsMs);
            fixes.push_back(fields(s.text));
        } else {
            ASSERT_TRUE(std::regex_match(s.text, gx)) << s.text;
            gxTimes.push_back(s.ptsMs);
            const auto f = fields(s.text);
            // The value is a signed byte in hex, so it must pass through int8_t: F0 is read as
            // 240, becomes -16 and at 0.063 g a step means -1.008 g. At rest the vertical axis
            // shows about 16 steps, 1 g.
            const auto vertical = static_cast<std::int8_t>(std::stoi(f[1], nullptr, 16));
            EXPECT_NEAR(vertical * 0.063, 1.0, 0.1);
            const auto lateral = static_cast<std::int8_t>(std::stoi(f[3], nullptr, 16));
            EXPECT_LE(std::abs(lateral * 0.063), 0.2);
        }
    }
    // Ten seconds hold one fix a second and ten acceleration lines a second. The loops below also
    // pin each time to its exact multiple, starting at 0.
    ASSERT_EQ(rmcTimes.size(), 10u);
    ASSERT_EQ(gxTimes.size(), 100u);
    for (std::size_t i = 0; i < rmcTimes.size(); ++i) EXPECT_EQ(rmcTimes[i], i * 1000);
    for (std::size_t i = 0; i < gxTimes.size(); ++i) EXPECT_EQ(gxTimes[i], i * 100);
    // The clock in the sentences runs with the clip: the tenth fix is 9 s after the first. Field 9
    // is the date as ddmmyy.
    EXPECT_EQ(fixes.front()[1], "134507.000");
    EXPECT_EQ(fixes.back()[1], "134516.000");
    EXPECT_EQ(fixes.front()[9], "010523");
    EXPECT_NEAR(nmeaDegrees(fixes.front()[3]), drive.latitude, 1e-4);
    EXPECT_NEAR(nmeaDegrees(fixes.front()[5]), drive.longitude, 1e-4);
    // Field 7 is the speed in knots, and a knot is 1.852 km/h.
    EXPECT_NEAR(std::stod(fixes.front()[7]) * 1.852, drive.speedKmh, 0.1);
    // 36 km/h heading 60 degrees: 90 m in 9 s, 45 m of it northwards.
    EXPECT_NEAR((nmeaDegrees(fixes.back()[3]) - nmeaDegrees(fixes.front()[3])) * 111320, 45, 2);
}

// The winding drive of consecutive clips joins up: the clip that starts a minute into the drive
// begins where the first minute's clip is after 60 s; its fixes move, turn and stay at city
// speeds.
TEST(Telemetry, WindingDriveJoinsUpAcrossClips) {
    ab::DriveOptions drive;
    drive.winding = true;
    // 61 seconds rather than 60, so that the first clip also has a fix at 60 s, index 60, to hold
    // against the first fix of the second clip.
    drive.durationMs = 61000;
    const auto first = ab::driveTelemetry(drive);
    drive.routeOffsetMs = 60000;
    drive.durationMs = 60000;
    // The route offset moves the place on the route and the start time moves the clock; both have
    // to advance by the same minute for the clips to join.
    drive.start.minute += 1;
    const auto second = ab::driveTelemetry(drive);
    auto fixesOf = [](const std::vector<ab::TelemetrySample>& samples) {
        std::vector<std::vector<std::string>> fixes;
        for (const auto& s : samples)
            if (s.text.rfind("$GPRMC", 0) == 0) fixes.push_back(fields(s.text));
        return fixes;
    };
    const auto a = fixesOf(first);
    const auto b = fixesOf(second);
    ASSERT_EQ(a.size(), 61u);
    ASSERT_EQ(b.size(), 60u);
    EXPECT_EQ(a[60][1], b[0][1]);  // the same UTC second
    // Latitude, longitude, speed and course are compared as text, so they must agree to the last
    // printed digit.
    for (const int f : {3, 5, 7, 8}) EXPECT_EQ(a[60][f], b[0][f]) << f;
    double minCourse = 360, maxCourse = 0;
    for (const auto& fix : b) {
        const double kmh = std::stod(fix[7]) * 1.852;
        EXPECT_GE(kmh, 20);
        EXPECT_LE(kmh, 60);
        minCourse = std::min(minCourse, std::stod(fix[8]));
        maxCourse = std::max(maxCourse, std::stod(fix[8]));
    }
    EXPECT_GT(maxCourse - minCourse, 10);
    EXPECT_NE(b.front()[3], b.back()[3]);
}

// Events show in the 100-sample moving means the event detector uses, on their own axis and
// with their sign: braking GZ > 0.45 g, acceleration GZ < -0.45 g, steering |GY| > 0.45 g.
TEST(Telemetry, GEventsCrossTheDetectorsMeans) {
    using Kind = ab::GEvent::Kind;
    const struct {
        Kind kind;
        int axis;  // field of the "$GX" line: 3 lateral, 5 longitudinal
        double sign;
    } cases[] = {{Kind::Braking, 5, 1},
                 {Kind::Acceleration, 5, -1},
                 {Kind::SteeringLeft, 3, -1},
                 {Kind::SteeringRight, 3, 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(static_cast<int>(c.kind));
        ab::DriveOptions drive;
        drive.durationMs = 40000;
        // The event starts halfway through the 40 s clip, at sample 200 of 400, which leaves
        // enough samples before it to show that the signal is quiet.
        drive.events.push_back({c.kind, 20000});
        std::vector<double> axis, other;
        for (const auto& s : ab::driveTelemetry(drive)) {
            if (s.text.rfind("$GX", 0) != 0) continue;
            const auto f = fields(s.text);
            axis.push_back(static_cast<std::int8_t>(std::stoi(f[c.axis], nullptr, 16)) * 0.063);
            // The two horizontal axes are fields 3 and 5, so 8 - axis is the other one: 8 - 3 = 5
            // and 8 - 5 = 3.
            other.push_back(static_cast<std::int8_t>(std::stoi(f[8 - c.axis], nullptr, 16)) *
                            0.063);
        }
        double best = 0, bestOther = 0, bestBefore = 0;
        // Starts at the first index with a full window of 100 samples behind it. At 100 ms a
        // sample each mean covers 10 s, so a short peak is not enough to cross the threshold.
        for (std::size_t i = 99; i < axis.size(); ++i) {
            double sum = 0, sumOther = 0;
            for (std::size_t k = i - 99; k <= i; ++k) {
                sum += axis[k];
                sumOther += other[k];
            }
            // Multiplying by the sign makes the expected direction positive, so an event with the
            // wrong sign can't reach the threshold. The other axis is held to its absolute value,
            // because a swing either way would be wrong there.
            best = std::max(best, c.sign * sum / 100);
            bestOther = std::max(bestOther, std::abs(sumOther / 100));
            // Windows that end before sample 200 lie wholly before the event at 20 s.
            if (i < 200) bestBefore = std::max(bestBefore, std::abs(sum / 100));
        }
        EXPECT_GT(best, 0.45);
        EXPECT_LT(bestOther, 0.2);
        EXPECT_LT(bestBefore, 0.2);  // quiet before the event
    }
}

// ---------------------------------------------------------------------------------------------

TEST(Scrambling, KeyFrameObjectsDifferByTheKeyXor) {
    const std::array<std::uint8_t, 4> key{0x5A, 0xC3, 0x19, 0xE7};
    for (const ab::PacketLayout& l : {ab::PacketLayout{}, layout(false, {2, 0, 2, 1, 3, 1, 2})}) {
        ab::RecordingPlan plan = syntheticSpec(l);
        // 7001 is no multiple of four, so an object also ends in the middle of the key. Because a
        // key frame covers several packets, the key position has to run on from the start of the
        // object instead of restarting in each payload.
        plan.video = ab::syntheticVideo(kClipMs, kFps, 7001, 10);  // key frames span packets
        const auto plain =
            kestrova::test::joinObjects(kestrova::test::decodeFile(ab::buildRecording(plan).bytes));
        plan.scrambleKey = key;
        const auto scrambled =
            kestrova::test::joinObjects(kestrova::test::decodeFile(ab::buildRecording(plan).bytes));
        const auto& pv = plain.at(1);
        const auto& sv = scrambled.at(1);
        ASSERT_EQ(pv.size(), sv.size());
        std::size_t keyFrames = 0;
        for (std::size_t i = 0; i < pv.size(); ++i) {
            ASSERT_EQ(pv[i].data.size(), sv[i].data.size());
            // Frames between key frames are left as they are.
            if (!pv[i].key) {
                EXPECT_EQ(sv[i].data, pv[i].data);
                continue;
            }
            ++keyFrames;
            EXPECT_EQ(slice(pv[i].data, 0, 4), guidBytes({0, 0, 0, 1}));
            // The start code is hidden by the key: 00 00 00 01 becomes 5A C3 19 E6.
            EXPECT_NE(slice(sv[i].data, 0, 4), guidBytes({0, 0, 0, 1}));
            for (std::size_t j = 0; j < pv[i].data.size(); ++j)
                ASSERT_EQ(sv[i].data[j], pv[i].data[j] ^ key[j % 4])
                    << "frame " << i << " byte " << j;
        }
        // Key frames 10 apart in 60 frames are frames 0, 10, 20, 30, 40 and 50.
        EXPECT_EQ(keyFrames, 6u);
        EXPECT_EQ(objectTexts(scrambled.at(3)), objectTexts(plain.at(3)));
    }
}

// ---------------------------------------------------------------------------------------------

TEST(PostProcessing, DamageAndTruncateTouchOnlyWhatIsAsked) {
    const ab::BuiltRecording original = ab::buildRecording(syntheticSpec());
    ab::BuiltRecording damaged = original;
    ab::damagePacketHead(damaged, 3, 0x92, 0x07);
    // Packet indexes count from 0, so index 3 begins 9600 bytes after the first packet.
    const std::size_t at = original.firstPacketOffset + 3 * 3200;
    for (std::size_t i = 0; i < original.bytes.size(); ++i) {
        if (i == at)
            EXPECT_EQ(damaged.bytes[i], 0x92);
        else if (i == at + 1)
            EXPECT_EQ(damaged.bytes[i], 0x07);
        else
            ASSERT_EQ(damaged.bytes[i], original.bytes[i]) << i;
    }
    // Valid indexes end at packetCount - 1, so the count itself is the smallest one that must be
    // refused.
    EXPECT_THROW(ab::damagePacketHead(damaged, original.packetCount, 0, 0), std::out_of_range);

    // The cut falls inside packet 3. The rest must be an exact prefix of the original, so the
    // header goes on stating the full file size and packet count.
    ab::BuiltRecording cut = original;
    ab::truncate(cut, at + 1000);
    EXPECT_EQ(cut.bytes, slice(original.bytes, 0, at + 1000));
}

// ---------------------------------------------------------------------------------------------

class ExternalReaders : public ::testing::Test {
protected:
    // The pictures are encoded once for the whole suite, since GoogleTest makes a new fixture
    // object for each test. The tests share them through frames_ and must leave them unchanged;
    // compositeSpec copies them into its plan.
    static void SetUpTestSuite() {
        ab::CompositeOptions options;
        options.durationMs = kClipMs;
        options.colours = colours();
        frames_ = new std::vector<ab::VideoFrame>(ab::encodeCompositeH264(options));
    }
    static void TearDownTestSuite() {
        delete frames_;
        frames_ = nullptr;
    }
    static std::array<ab::Rgb, 4> colours() {
        return {{{220, 40, 40}, {40, 190, 60}, {50, 60, 210}, {230, 220, 60}}};
    }
    // Replaces the synthetic video, which is made only to be packed, with encoded H.264 that
    // outside decoders can show. Sound and telemetry stay those of the synthetic plan.
    static ab::RecordingPlan compositeSpec(const ab::PacketLayout& l) {
        ab::RecordingPlan plan = syntheticSpec(l);
        plan.video = *frames_;
        return plan;
    }
    std::filesystem::path write(const ab::RecordingPlan& plan, const std::string& name) const {
        const std::filesystem::path path = dir_.file(name);
        // EXPECT rather than ASSERT, because a fatal assertion can't be used in a function that
        // returns a value. After a failed write the test goes on, and the reader of the file fails
        // as well.
        EXPECT_TRUE(ab::writeFile(path.string(), ab::buildRecording(plan).bytes));
        return path;
    }
    // Turns ffprobe's flat output into a map: a line such as streams.stream.0.codec_name="h264"
    // gives that key and h264 without its quotes. Counting frames makes ffprobe decode the
    // streams, so nb_read_frames is what it could really read and not a header value.
    static std::map<std::string, std::string> probe(const std::filesystem::path& path) {
        const auto result =
            kestrova::test::run({"ffprobe", "-v", "error", "-count_frames", "-show_streams",
                                 "-show_format", "-of", "flat", path.string()});
        EXPECT_EQ(result.exitCode, 0);
        std::map<std::string, std::string> values;
        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);) {
            const auto eq = line.find('=');
            if (eq == std::string::npos) continue;
            std::string value = line.substr(eq + 1);
            if (value.size() >= 2 && value.front() == '"')
                value = value.substr(1, value.size() - 2);
            values[line.substr(0, eq)] = value;
        }
        return values;
    }

    static std::vector<ab::VideoFrame>* frames_;
    kestrova::test::ScratchDir dir_;
};

std::vector<ab::VideoFrame>* ExternalReaders::frames_ = nullptr;

TEST_F(ExternalReaders, EncodedFramesAreAccessUnitsWithIdrKeyFrames) {
    ASSERT_EQ(frames_->size(), 60u);
    for (std::size_t i = 0; i < frames_->size(); ++i) {
        const ab::VideoFrame& f = (*frames_)[i];
        EXPECT_EQ(f.keyFrame, i % 30 == 0) << i;
        // Times are rounded to the nearest millisecond from the exact position, so errors don't
        // add up: frame 1 at 33.33 gives 33, frame 2 at 66.67 gives 67, frame 3 gives 100.
        EXPECT_EQ(f.ptsMs, static_cast<std::uint32_t>(i * 100 / 3.0 + 0.5)) << i;
        if (f.keyFrame) {
            EXPECT_EQ(slice(f.data, 0, 4), guidBytes({0, 0, 0, 1}));
        }
    }
}

TEST_F(ExternalReaders, FfprobeReadsEveryPacketVariant) {
    struct Case {
        const char* name;
        ab::PacketLayout layout;
        std::size_t maxFragment;
    };
    const Case cases[] = {
        {"multiple", {}, 0},
        {"single", layout(false, {2, 0, 2, 1, 3, 1, 2}), 0},
        {"bytes", layout(true, {0, 1, 1, 1, 2, 2, 1}), 0},
        {"dwords", layout(true, {3, 3, 3, 3, 3, 3, 3}), 0},
        {"fragments", {}, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ab::RecordingPlan plan = compositeSpec(c.layout);
        plan.telemetryMaxFragment = c.maxFragment;
        // Not const, because the lookups below use operator[], which adds an empty string for a
        // missing key; a value ffprobe did not print then fails its comparison.
        auto v = probe(write(plan, std::string(c.name) + ".asf"));
        EXPECT_EQ(v["format.format_name"], "asf");
        EXPECT_EQ(v["format.nb_streams"], "3");
        EXPECT_EQ(v["streams.stream.0.codec_type"], "video");
        EXPECT_EQ(v["streams.stream.0.codec_name"], "h264");
        EXPECT_EQ(v["streams.stream.0.width"], "640");
        EXPECT_EQ(v["streams.stream.0.height"], "480");
        EXPECT_EQ(v["streams.stream.0.nb_read_frames"], "60");
        EXPECT_EQ(v["streams.stream.1.codec_type"], "audio");
        EXPECT_EQ(v["streams.stream.1.codec_name"], "pcm_s16le");
        EXPECT_EQ(v["streams.stream.1.sample_rate"], "8000");
        EXPECT_EQ(v["streams.stream.1.channels"], "1");
        EXPECT_EQ(v["streams.stream.2.codec_type"], "data");
        // The duration may be off by one frame, about 33 ms.
        EXPECT_NEAR(std::stod(v["format.duration"]), kClipMs / 1000.0, 1 / kFps);
    }
}

struct Decoded {
    std::size_t frames = 0;
    std::vector<std::uint8_t> rgb;
};

// Writes the decoded picture as bare RGB without any header, 640 * 480 * 3 = 921600 bytes a frame.
// A row is 1920 bytes, a multiple of four, so GStreamer adds no row padding and pixels can be
// addressed directly.
Decoded decodeWithGStreamer(const std::filesystem::path& asf, const std::filesystem::path& raw) {
    const auto result = kestrova::test::run(
        {"gst-launch-1.0", "-q", "filesrc", "location=" + asf.string(), "!", "asfdemux", "!",
         "h264parse", "!", "avdec_h264", "!", "videoconvert", "!", "video/x-raw,format=RGB", "!",
         "filesink", "location=" + raw.string()});
    EXPECT_EQ(result.exitCode, 0) << result.output;
    Decoded d;
    d.rgb = kestrova::test::readBytes(raw);
    d.frames = d.rgb.size() / (640 * 480 * 3);
    // The division above drops a remainder, so this check catches a partial last frame or a
    // picture of another size.
    EXPECT_EQ(d.rgb.size() % (640 * 480 * 3), 0u);
    return d;
}

TEST_F(ExternalReaders, GStreamerShowsTheFourColouredQuadrants) {
    for (const ab::PacketLayout& l : {ab::PacketLayout{}, layout(false, {2, 0, 2, 1, 3, 1, 2})}) {
        const Decoded d =
            decodeWithGStreamer(write(compositeSpec(l), "solid.asf"), dir_.file("solid.rgb"));
        ASSERT_EQ(d.frames, 60u);
        const std::size_t frameBytes = 640 * 480 * 3;
        // The first and the last frame, so a picture that decays or shifts during the clip is
        // noticed too.
        for (const std::size_t frame : {std::size_t{0}, std::size_t{59}}) {
            // Centres as x, y in the order of colours(): top left, top right, bottom left, bottom
            // right.
            const int centres[4][2] = {{160, 120}, {480, 120}, {160, 360}, {480, 360}};
            for (int q = 0; q < 4; ++q) {
                const ab::Rgb want = colours()[q];
                for (int dy = -20; dy <= 20; dy += 10) {
                    for (int dx = -20; dx <= 20; dx += 10) {
                        // The byte of the red sample, rows first: the centre of quadrant 0 in
                        // frame 0 is (120 * 640 + 160) * 3 = 230880. Green and blue follow it.
                        const std::size_t at = frame * frameBytes +
                                               (static_cast<std::size_t>(centres[q][1] + dy) * 640 +
                                                static_cast<std::size_t>(centres[q][0] + dx)) *
                                                   3;
                        // H.264 coding and the conversion between YUV and RGB are lossy, so the
                        // colours are compared within 12 steps. The points keep within 20 pixels
                        // of the centre, away from the edges between quadrants.
                        EXPECT_NEAR(d.rgb[at], want.r, 12) << "quadrant " << q;
                        EXPECT_NEAR(d.rgb[at + 1], want.g, 12) << "quadrant " << q;
                        EXPECT_NEAR(d.rgb[at + 2], want.b, 12) << "quadrant " << q;
                    }
                }
            }
        }
    }
}

TEST_F(ExternalReaders, GStreamerPlaysMovingPatterns) {
    ab::CompositeOptions options;
    options.durationMs = 1000;
    options.picture = ab::CompositePicture::MovingPatterns;
    ab::RecordingPlan plan = syntheticSpec();
    plan.durationMs = 1000;
    plan.video = ab::encodeCompositeH264(options);
    const Decoded d = decodeWithGStreamer(write(plan, "patterns.asf"), dir_.file("patterns.rgb"));
    ASSERT_EQ(d.frames, 30u);
    const std::size_t frameBytes = 640 * 480 * 3;
    // The first and the last frame must differ, which shows that the patterns move without fixing
    // what they look like.
    EXPECT_NE(slice(d.rgb, 0, frameBytes), slice(d.rgb, 29 * frameBytes, frameBytes));
}

// ---------------------------------------------------------------------------------------------

const std::string kCli = std::string(KESTROVA_BINARY_DIR) + "/tools/asfbuild/kestrova-asfbuild";

TEST(Cli, WritesTheAskedRecording) {
    const kestrova::test::ScratchDir dir;
    const std::string out = dir.file("cli.asf").string();
    const auto result = kestrova::test::run(
        {kCli, "--out", out, "--duration-ms", "3000", "--video", "synthetic:4000", "--creation",
         "2024-12-31 00:00:01", "--single-payload", "--declared-packets", "0", "--damage",
         "2:0x92:0", "--scramble-key", "A1B2C3D4"},
        true);
    ASSERT_EQ(result.exitCode, 0);
    EXPECT_EQ(result.output, "");
    const std::vector<std::uint8_t> b = kestrova::test::readBytes(out);
    EXPECT_EQ(le(b, 78, 8), 133800768010000000ull);
    EXPECT_EQ(le(b, 94, 8), 30000000u);
    // The header's size is also the offset of the Data Object; the low four bytes of the eight are
    // enough for a header of this size.
    const std::size_t h = le(b, 16, 4);
    EXPECT_EQ(le(b, h + 40, 8), 0u);
    EXPECT_EQ(b.at(h + 50 + 2 * 3200), 0x92);
    // The packet before the damaged one keeps its normal first byte, so the damage hit the asked
    // index.
    EXPECT_EQ(b.at(h + 50 + 3200), 0x82);
    // Decodes packet 0 alone, since packet 2 has been damaged on request.
    const auto first = kestrova::test::decodePacket(b, h + 50);
    EXPECT_FALSE(first.multiple);
    ASSERT_EQ(first.payloads.front().stream, 1);
    ASSERT_TRUE(first.payloads.front().key);
    // The key is applied to the start code 00 00 00 01, so the first three bytes are those of the
    // key and the last is 0x01 ^ 0xD4 = 0xD5.
    EXPECT_EQ(slice(first.payloads.front().data, 0, 4), guidBytes({0xA1, 0xB2, 0xC3, 0xD5}));
}

TEST(Cli, RefusesBadArgumentsWithAMessage) {
    const kestrova::test::ScratchDir dir;
    const std::string out = dir.file("bad.asf").string();
    // In turn: no output file, a day that doesn't exist, a key that is not hex, a packet length in
    // one byte, an unknown video source, a damage value above 0xFF, an unknown option, an unknown
    // event, two colours instead of four, a latitude without a longitude, and a picture that would
    // start when the clip is over.
    const std::vector<std::vector<std::string>> cases = {
        {"--duration-ms", "1000"},
        {"--out", out, "--creation", "2023-02-30 00:00:00"},
        {"--out", out, "--scramble-key", "XYZ"},
        {"--out", out, "--length-types", "1,0,2,1,3,1,2"},
        {"--out", out, "--video", "cinema"},
        {"--out", out, "--damage", "1:0x100:0"},
        {"--out", out, "--frobnicate"},
        {"--out", out, "--g-event", "swerve@1000"},
        {"--out", out, "--colours", "000000,FFFFFF"},
        {"--out", out, "--position", "35.6"},
        {"--out", out, "--duration-ms", "1000", "--video-from-ms", "1000"},
    };
    for (const auto& args : cases) {
        std::vector<std::string> argv{kCli};
        argv.insert(argv.end(), args.begin(), args.end());
        const auto result = kestrova::test::run(argv, true);
        // Exit code 1 together with the program's name in the output tells a reported refusal from
        // a crash or a program that could not be started.
        EXPECT_EQ(result.exitCode, 1) << args.back();
        EXPECT_NE(result.output.find("kestrova-asfbuild:"), std::string::npos) << args.back();
    }
}

// The stream order of the header and a picture that starts after the sound, as ffprobe reads
// them: streams are listed in the order their Stream Properties Objects come, and stream numbers
// (video 1, sound 2) stay whatever that order.
TEST_F(ExternalReaders, CliWritesTheSoundFirstAndALatePictureAsAsked) {
    struct Case {
        std::vector<std::string> options;
        bool audioFirst;
        std::string firstVideoTime;  // ffprobe's first video packet time, seconds
        // A picture from 700 ms in a 2000 ms clip runs for 1300 ms, 1.3 * 30 = 39 frames.
        std::size_t videoFrames;     // 30 fps over the time the picture runs
    };
    const Case cases[] = {
        {{}, false, "0.000000", 60},
        {{"--audio-first"}, true, "0.000000", 60},
        {{"--video-from-ms", "700"}, false, "0.700000", 39},
        {{"--audio-first", "--video-from-ms", "700"}, true, "0.700000", 39},
    };
    for (const Case& c : cases) {
        std::string shown;
        for (const std::string& o : c.options) shown += o + " ";
        SCOPED_TRACE(shown);
        const std::string out = dir_.file("order.asf").string();
        std::vector<std::string> argv{kCli,  "--out",    out,  "--duration-ms", "2000", "--width",
                                      "160", "--height", "120"};
        argv.insert(argv.end(), c.options.begin(), c.options.end());
        ASSERT_EQ(kestrova::test::run(argv, true).exitCode, 0);
        auto v = probe(out);
        // ffprobe numbers streams from 0 by their place in the header, so the picture and the
        // sound swap indexes when the sound comes first. Telemetry stays third.
        const std::string video = c.audioFirst ? "streams.stream.1." : "streams.stream.0.";
        const std::string audio = c.audioFirst ? "streams.stream.0." : "streams.stream.1.";
        EXPECT_EQ(v["format.nb_streams"], "3");
        EXPECT_EQ(v[video + "codec_type"], "video");
        EXPECT_EQ(v[video + "codec_name"], "h264");
        EXPECT_EQ(v[video + "nb_read_frames"], std::to_string(c.videoFrames));
        EXPECT_EQ(v[audio + "codec_type"], "audio");
        EXPECT_EQ(v[audio + "codec_name"], "pcm_s16le");
        EXPECT_EQ(v[audio + "nb_read_frames"], "20");  // 100 ms objects
        EXPECT_EQ(v["streams.stream.2.codec_type"], "data");
        // Asks for the times of the picture's packets without the section name, so the first
        // output line is the bare time of the first one.
        const auto times =
            kestrova::test::run({"ffprobe", "-v", "error", "-select_streams", "v", "-show_entries",
                                 "packet=dts_time", "-of", "csv=p=0", out});
        ASSERT_EQ(times.exitCode, 0);
        EXPECT_EQ(times.output.substr(0, times.output.find('\n')), c.firstVideoTime);
        // Payload stream numbers: the picture in 1, the sound in 2.
        const auto streams =
            kestrova::test::joinObjects(kestrova::test::decodeFile(kestrova::test::readBytes(out)));
        EXPECT_EQ(streams.at(1).size(), c.videoFrames);
        EXPECT_EQ(streams.at(2).size(), 20u);
        // A late picture does not delay the sound, which still starts at 0.
        EXPECT_EQ(streams.at(2).front().ptsMs, 0u);
    }
}

TEST(SyntheticVideo, MinuteOfFramesWithRegularKeyFrames) {
    const auto frames = ab::syntheticVideo(60000, 30, 33000, 30);
    ASSERT_EQ(frames.size(), 1800u);
    std::uint64_t bytes = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        bytes += frames[i].data.size();
        EXPECT_EQ(frames[i].keyFrame, i % 30 == 0);
        // A start code and then the NAL unit header, whose low five bits are the type: 0x65 is
        // type 5, an IDR slice, and 0x41 is type 1, a slice of another picture.
        EXPECT_EQ(slice(frames[i].data, 0, 5),
                  guidBytes({0, 0, 0, 1, frames[i].keyFrame ? 0x65 : 0x41}));
    }
    // Frame 1799 lies at 1799 * 1000 / 30 = 59966.67 ms, rounded to 59967.
    EXPECT_EQ(frames.back().ptsMs, 59967u);
    // The requested size is checked over the whole minute, so single frames may be larger or
    // smaller as long as they average 33000 bytes.
    EXPECT_EQ(bytes, 1800u * 33000u);
}

}  // namespace
