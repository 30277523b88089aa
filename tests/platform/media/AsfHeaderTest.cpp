#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <limits>

#include "MediaFixtures.h"
#include "platform/media/AsfHeader.h"
#include "tests/platform/FifoWatchdog.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace {

using namespace kestrova::media;
namespace ab = kestrova::asfbuild;

// A small builder recording (synthetic video, sound, telemetry) as bytes.
std::vector<std::uint8_t> SmallRecording(bool audioFirst) {
    ab::RecordingPlan plan;
    plan.durationMs = 2000;
    plan.video = ab::syntheticVideo(plan.durationMs, 10, 200, 10);
    plan.audio = ab::toneAudio(plan.durationMs, plan.audioRate);
    plan.audioFirst = audioFirst;
    return ab::buildRecording(plan).bytes;
}

// Writes the low bytes of value in little-endian order, as ASF stores its integers: value 0x0102
// with size 2 becomes 02 01. Size may be at most 8, since a shift by 64 bits or more is undefined.
// A position past the end throws from at() instead of growing the bytes.
void PutLe(std::vector<std::uint8_t>& bytes, std::size_t at, int size, std::uint64_t value) {
    for (int i = 0; i < size; ++i) bytes.at(at + i) = static_cast<std::uint8_t>(value >> (8 * i));
}

TEST(AsfHeader, StreamsAndDurationOfARecording) {
    const auto facts = ReadAsfHeader(kestrova::test::TestRecordings().plain.string());
    ASSERT_TRUE(facts);
    ASSERT_EQ(facts->streams.size(), 2u);  // the telemetry stream is neither video nor sound
    const AsfStream& video = facts->streams[0];
    EXPECT_EQ(video.kind, AsfStreamKind::Video);
    EXPECT_EQ(video.number, 1);
    EXPECT_EQ(video.indexInHeader, 0);
    EXPECT_EQ(video.width, 320u);
    EXPECT_EQ(video.height, 240u);
    EXPECT_EQ(StreamCapsText(video), "video/x-h264, stream-format=(string)byte-stream");
    const AsfStream& audio = facts->streams[1];
    EXPECT_EQ(audio.kind, AsfStreamKind::Audio);
    EXPECT_EQ(audio.number, 2);
    EXPECT_EQ(audio.indexInHeader, 1);
    EXPECT_EQ(audio.codec, 1u);
    EXPECT_EQ(audio.sampleRate, 8000u);
    // 2000 ms in units of 100 ns, 10000 to the millisecond: 20000000.
    EXPECT_EQ(facts->playDuration100ns, 2000 * 10000);
}

TEST(AsfHeader, OutputsAreNumberedByStreamNumberWhateverTheHeaderOrder) {
    // The builder puts video in stream 1 and sound in stream 2, described in either order.
    struct Case {
        bool audioFirst;
        int videoInHeader, audioInHeader;
    };
    // The header order may change indexInHeader alone. With sound described first, video moves to
    // header index 1 but keeps stream number 1 and output 0, and sound keeps stream number 2 and
    // output 1.
    for (const Case& c : {Case{false, 0, 1}, Case{true, 1, 0}}) {
        SCOPED_TRACE(c.audioFirst);
        const auto facts = ParseAsfHeader(SmallRecording(c.audioFirst));
        ASSERT_TRUE(facts);
        ASSERT_EQ(facts->streams.size(), 2u);
        for (const AsfStream& s : facts->streams) {
            const bool video = s.kind == AsfStreamKind::Video;
            SCOPED_TRACE(video ? "video" : "sound");
            EXPECT_EQ(s.number, video ? 1 : 2);
            EXPECT_EQ(s.outputNumber, video ? 0 : 1);
            EXPECT_EQ(s.indexInHeader, video ? c.videoInHeader : c.audioInHeader);
            // Counted within its own kind, so both the single video and the single sound stream
            // have 0.
            EXPECT_EQ(s.indexOfKind, 0);
        }
    }
}

TEST(AsfHeader, ImpossibleTimesInTheFilePropertiesAreRefused) {
    // File Properties Object at 30: play duration (100 ns) at 94, preroll (ms) at 110, flags at
    // 118. Limits from Python: (2**63 - 1) // 10000 = 922337203685477 ms is the longest preroll
    // with a 64-bit reference time; 2**63 - 1 less that many 100 ns is 5807.
    constexpr std::uint64_t kMaxTime = std::numeric_limits<std::int64_t>::max();
    constexpr std::uint64_t kSeekable = 2, kBroadcast = 1;
    struct Case {
        const char* name;
        std::uint64_t playDuration, prerollMs, flags;
        std::optional<std::int64_t> playTime;  // nullopt: refused
    };
    // The expected play time is the play duration less the preroll times 10000. One second of
    // preroll leaves 20000000 - 1000 * 10000 = 10000000; 2000 ms leave exactly 0, which is still
    // accepted; 2001 ms would give -10000 and are refused. For a broadcast the subtraction does
    // not apply: 3000 ms of preroll against a duration of 0 still give 0, yet a preroll too large
    // for a 64-bit time is refused there too.
    const Case cases[] = {
        {"the recorder's", 20000000, 0, kSeekable, 20000000},
        {"one second of preroll", 20000000, 1000, kSeekable, 10000000},
        {"preroll as long as the play", 20000000, 2000, kSeekable, 0},
        {"preroll longer than the play", 20000000, 2001, kSeekable, std::nullopt},
        {"longest preroll", kMaxTime, 922337203685477, kSeekable, 5807},
        {"preroll past 64-bit times", kMaxTime, 922337203685478, kSeekable, std::nullopt},
        {"largest signed preroll", 20000000, 0x7FFFFFFFFFFFFFFF, kSeekable, std::nullopt},
        {"largest preroll", 20000000, 0xFFFFFFFFFFFFFFFF, kSeekable, std::nullopt},
        {"longest play duration", kMaxTime, 0, kSeekable, kMaxTime},
        {"play duration past 64-bit times", kMaxTime + 1, 0, kSeekable, std::nullopt},
        {"everything at its largest", ~0ull, ~0ull, kSeekable, std::nullopt},
        {"a broadcast's play duration is not valid", 0, 3000, kBroadcast, 0},
        {"a broadcast's preroll past 64-bit times", 0, 0x7FFFFFFFFFFFFFFF, kBroadcast,
         std::nullopt},
    };
    const std::vector<std::uint8_t> good = SmallRecording(false);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh copy for each case, so no patched field carries over into the next one.
        std::vector<std::uint8_t> bytes = good;
        PutLe(bytes, 94, 8, c.playDuration);
        PutLe(bytes, 110, 8, c.prerollMs);
        PutLe(bytes, 118, 4, c.flags);
        const auto facts = ParseAsfHeader(bytes);
        EXPECT_EQ(facts.has_value(), c.playTime.has_value());
        // Both must hold a value before either is dereferenced; a mismatch has already been
        // reported by the line above.
        if (facts && c.playTime) {
            EXPECT_EQ(facts->playDuration100ns, *c.playTime);
            EXPECT_EQ(facts->prerollMs, c.prerollMs);
        }
    }
}

TEST(AsfHeader, RefusesWhatIsNoRecording) {
    const auto good = kestrova::test::readBytes(kestrova::test::TestRecordings().plain);
    // No bytes at all, then 29 bytes, one short of the 30 that come before the first object, then
    // a cut inside the objects.
    std::vector<std::vector<std::uint8_t>> bad{
        {},
        {good.begin(), good.begin() + 29},
        {good.begin(), good.begin() + 200},  // header size beyond the bytes
    };
    auto wrongGuid = good;
    // The file begins with the GUID of the header object; flipping one byte of it makes the object
    // unknown.
    wrongGuid[3] ^= 0xFF;
    bad.push_back(wrongGuid);
    auto hugeObject = good;
    // The first object starts at 30 with a 16-byte GUID and then an 8-byte little-endian size, so
    // this is the size's highest byte.
    hugeObject[30 + 16 + 7] = 0x7F;  // first object's size far past the header
    bad.push_back(hugeObject);
    for (std::size_t i = 0; i < bad.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(ParseAsfHeader(bad[i]));
    }
    EXPECT_FALSE(ReadAsfHeader(kestrova::test::TestRecordings().notAsf.string()));
    EXPECT_FALSE(ReadAsfHeader("/nonexistent/file.asf"));

    // A FIFO named like a recording is no recording, and reading it never waits for a writer.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString fifo = dir.filePath(QStringLiteral("0001.ASF"));
    ASSERT_TRUE(kestrova::testing::makeFifo(fifo));
    // Opening a FIFO for reading normally blocks until a writer comes, so the watchdog has to be
    // in place before the read.
    const kestrova::testing::FifoWatchdog watchdog(fifo);
    EXPECT_FALSE(ReadAsfHeader(fifo.toStdString()));
    EXPECT_FALSE(watchdog.fired());
}

// Each bound of the header reader at its value and one past: the Header Object's size against
// the bytes given, an object's size against the Header Object's end, the File Properties
// Object's 104 bytes, and a header of 16 MiB read from a file.
TEST(AsfHeader, EveryBoundAtItsValueAndOnePast) {
    const std::vector<std::uint8_t> good = SmallRecording(false);
    // The builder writes the File Properties Object (104 bytes) first, at 30.
    std::vector<std::uint8_t> properties(good.begin() + 30, good.begin() + 30 + 104);
    ASSERT_EQ(properties[16], 104);
    const auto expected = ParseAsfHeader(good);
    ASSERT_TRUE(expected);
    // A header of the 30-byte head and the File Properties Object of the given size (its bytes
    // past 104 are zeros), declaring headerSize; bytes are the first `given` of it.
    const auto header = [&](std::size_t objectSize, std::uint64_t headerSize, std::size_t given) {
        std::vector<std::uint8_t> bytes(30 + objectSize, 0);
        for (std::size_t i = 0; i < 30; ++i) bytes[i] = good[i];
        for (std::size_t i = 0; i < std::min<std::size_t>(objectSize, 104); ++i)
            bytes[30 + i] = properties[i];
        PutLe(bytes, 16, 8, headerSize);
        PutLe(bytes, 24, 4, 1);
        PutLe(bytes, 30 + 16, 8, objectSize);
        bytes.resize(given, 0);
        return bytes;
    };
    struct Case {
        const char* name;
        std::size_t objectSize;
        std::uint64_t headerSize;
        std::size_t given;
        bool read;
    };
    const Case cases[] = {
        {"header to the last byte given", 104, 134, 134, true},
        {"header one byte past the bytes", 104, 134, 133, false},
        {"bytes after the header", 104, 134, 135, true},
        {"object to the header's end", 105, 135, 135, true},
        {"object one byte past the header's end", 104, 133, 134, false},
        {"File Properties Object one byte short", 103, 133, 133, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto facts = ParseAsfHeader(header(c.objectSize, c.headerSize, c.given));
        ASSERT_EQ(facts.has_value(), c.read);
        if (facts) {
            EXPECT_TRUE(facts->streams.empty());
            EXPECT_EQ(facts->playDuration100ns, expected->playDuration100ns);
        }
    }

    // From a file: a Header Object of exactly 16 MiB (the File Properties Object and one object
    // of no known kind filling the rest) is read; one byte more is not.
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const std::uint64_t size : {std::uint64_t{16777216}, std::uint64_t{16777217}}) {
        SCOPED_TRACE(size);
        std::vector<std::uint8_t> bytes = header(104, size, 134);
        PutLe(bytes, 24, 4, 2);
        bytes.resize(static_cast<std::size_t>(size), 0);
        PutLe(bytes, 134 + 16, 8, size - 134);  // the filler's size, its GUID all zeros
        const QString path = dir.filePath(QStringLiteral("big.asf"));
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(reinterpret_cast<const char*>(bytes.data()),
                             static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
        file.close();
        ASSERT_TRUE(ParseAsfHeader(bytes));  // sound, only long
        EXPECT_EQ(ReadAsfHeader(QFile::encodeName(path).toStdString()).has_value(),
                  size == 16777216);
    }
}

}  // namespace
