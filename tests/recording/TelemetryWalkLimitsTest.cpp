// The telemetry walk at its limits: a sample of exactly the sample buffer's size and one byte
// more, and recordings long enough to be read in several blocks, with a declared packet count
// above the real one, a damaged packet head and samples split across packets far into the file.
// What each walk must deliver comes from the recording's own plan and from the packets' payload
// heads read here in the builder's default layout, never from the reader under test.
#include "recording/Getgpsfromasf.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QTemporaryDir>

#include <cstdint>
#include <string>
#include <vector>

namespace ab = kestrova::asfbuild;

namespace {

constexpr std::size_t PacketSize = 3200;
// The walk reads 320 packets at a time: a recording of 1,100 packets spans four reads.
constexpr std::uint64_t PacketsPerRead = 320;

ab::RecordingPlan drivePlan(std::uint32_t durationMs, std::size_t videoFrameBytes) {
    ab::RecordingPlan plan;
    plan.durationMs = durationMs;
    plan.creationFileTime = ab::fileTimeFromCivil({});
    plan.video = ab::syntheticVideo(durationMs, 10, videoFrameBytes, 10);
    plan.fps = 10;
    plan.audio = ab::toneAudio(durationMs, 8000);
    ab::DriveOptions drive;
    drive.durationMs = durationMs;
    plan.telemetry = ab::driveTelemetry(drive);
    return plan;
}

// A long drive: a minute of small frames and G lines padded to 900 bytes (their trailing field
// is not read), some 1,100 packets of which about a fifth is telemetry, so telemetry objects
// often run from one packet into the next.
ab::RecordingPlan longPlan(std::size_t videoFrameBytes = 3000) {
    ab::RecordingPlan plan = drivePlan(60000, videoFrameBytes);
    for (ab::TelemetrySample& sample : plan.telemetry) {
        if (sample.text.rfind("$GX", 0) != 0) continue;
        const std::size_t end = sample.text.size() - 2;  // before CR LF
        sample.text.insert(end, "," + std::string(900 - sample.text.size() - 1, 'p'));
    }
    return plan;
}

std::uint32_t le(const std::vector<std::uint8_t>& b, std::size_t at, unsigned bytes) {
    std::uint32_t value = 0;
    for (unsigned i = 0; i < bytes; ++i) value |= std::uint32_t{b[at + i]} << (8 * i);
    return value;
}

// One payload head of a packet in the builder's default layout: multiple payloads; packet length
// and padding as words, no sequence (16 bytes of packet head with the payload flags); per
// payload the stream, a one-byte object number, a four-byte offset into the object, a one-byte
// replicated data length, the replicated data and a two-byte payload length.
struct PayloadHead {
    int stream = 0;
    std::uint32_t offset = 0;      // into its media object
    std::uint32_t objectSize = 0;  // from the replicated data
    std::uint32_t length = 0;
};
std::vector<PayloadHead> payloadHeads(const ab::BuiltRecording& built, std::uint64_t packet) {
    const auto& b = built.bytes;
    const auto start = static_cast<std::size_t>(built.packets.at(packet).offset);
    std::vector<PayloadHead> heads;
    const unsigned count = b[start + 15] & 0x3F;
    std::size_t pos = start + 16;
    for (unsigned i = 0; i < count; ++i) {
        PayloadHead h;
        h.stream = b[pos] & 0x7F;
        h.offset = le(b, pos + 2, 4);
        const std::uint32_t replicated = b[pos + 6];
        h.objectSize = replicated >= 4 ? le(b, pos + 7, 4) : 0;
        h.length = le(b, pos + 7 + replicated, 2);
        pos += 7 + replicated + 2 + h.length;
        EXPECT_LE(pos, start + PacketSize);
        heads.push_back(h);
    }
    return heads;
}

// The telemetry objects (the preamble included) whose last byte lies in the first `packets`.
std::size_t completedTelemetryObjects(const ab::BuiltRecording& built, std::uint64_t packets) {
    std::size_t done = 0;
    for (std::uint64_t p = 0; p < packets; ++p) {
        for (const PayloadHead& h : payloadHeads(built, p)) {
            if (h.stream == 3 && h.offset + h.length == h.objectSize) ++done;
        }
    }
    return done;
}

// A packet whose first payload carries the rest of a telemetry object begun in the packet before.
bool telemetrySplitBefore(const ab::BuiltRecording& built, std::uint64_t packet) {
    const std::vector<PayloadHead> heads = payloadHeads(built, packet);
    return !heads.empty() && heads.front().stream == 3 && heads.front().offset > 0;
}

struct Walk {
    int code = -1;
    std::unique_ptr<TAsfFileInfo> info = std::make_unique<TAsfFileInfo>();
};

class TelemetryWalkLimits : public ::testing::Test {
protected:
    Walk walk(const ab::BuiltRecording& built) {
        const QString path = QDir(dir_.path()).filePath("clip.asf");
        EXPECT_TRUE(ab::writeFile(path.toStdString(), built.bytes));
        Walk w;
        TGetGPSFromASF reader;
        w.code = reader.GetGpsInfo(path, *w.info);
        return w;
    }
    QTemporaryDir dir_;
};

// The first `count` samples of the plan, each once with its own time, in file order; the values
// are those of the sample's own text parsed alone.
void expectSamples(const ab::RecordingPlan& plan, std::size_t count, const TAsfFileInfo& info) {
    std::vector<std::uint32_t> gpsTimes;
    std::vector<std::uint32_t> gTimes;
    TAsfFileInfo direct;
    TGetGPSFromASF parser;
    for (std::size_t i = 0; i < count; ++i) {
        const ab::TelemetrySample& sample = plan.telemetry.at(i);
        if (sample.text.rfind("$GPRMC", 0) == 0) gpsTimes.push_back(sample.ptsMs);
        if (sample.text.rfind("$GX", 0) == 0) gTimes.push_back(sample.ptsMs);
        parser.ParseToGpsInfo(reinterpret_cast<const std::uint8_t*>(sample.text.data()),
                              static_cast<std::int32_t>(sample.text.size()), direct, 0);
    }
    ASSERT_EQ(info.GpsInfoList->Count(), static_cast<int>(gpsTimes.size()));
    ASSERT_EQ(info.GSensorInfoList->Count(), static_cast<int>(gTimes.size()));
    for (int i = 0; i < info.GpsInfoList->Count(); ++i) {
        EXPECT_EQ(info.GpsInfoList->Get(i)->Time, gpsTimes[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(info.GpsInfoList->Get(i)->Latitude, direct.GpsInfoList->Get(i)->Latitude) << i;
    }
    for (int i = 0; i < info.GSensorInfoList->Count(); ++i) {
        EXPECT_EQ(info.GSensorInfoList->Get(i)->Time, gTimes[static_cast<std::size_t>(i)]) << i;
        EXPECT_EQ(info.GSensorInfoList->Get(i)->GX, direct.GSensorInfoList->Get(i)->GX) << i;
        EXPECT_EQ(info.GSensorInfoList->Get(i)->GZ, direct.GSensorInfoList->Get(i)->GZ) << i;
    }
}

TEST_F(TelemetryWalkLimits, SampleOfExactlyTheBufferSizeIsKeptAndOneByteMoreDropped) {
    for (const std::size_t size : {1023U, 1024U, 1025U}) {
        SCOPED_TRACE(size);
        ab::RecordingPlan plan = drivePlan(3000, 5000);
        const std::string head = "$GX,7F,$GY,01,$GZ,81,";
        std::string text = head + std::string(size - head.size() - 2, 'x') + "\r\n";
        ASSERT_EQ(text.size(), size);
        plan.telemetry.insert(plan.telemetry.begin() + 3, {text, plan.telemetry[3].ptsMs});
        const Walk w = walk(ab::buildRecording(plan));
        EXPECT_EQ(w.code, 0);
        if (size > 1024) plan.telemetry.erase(plan.telemetry.begin() + 3);
        expectSamples(plan, plan.telemetry.size(), *w.info);
        if (size <= 1024) {
            // Its place among the G lines: after those of the three samples before it.
            int index = 0;
            for (int i = 0; i < 3; ++i) {
                if (plan.telemetry[static_cast<std::size_t>(i)].text.rfind("$GX", 0) == 0) ++index;
            }
            ASSERT_GT(w.info->GSensorInfoList->Count(), index);
            // 0x7F = 127 and 0x81 = -127 counts of 0.063 G.
            EXPECT_FLOAT_EQ(w.info->GSensorInfoList->Get(index)->GX, 8.001F);
            EXPECT_FLOAT_EQ(w.info->GSensorInfoList->Get(index)->GZ, -8.001F);
        }
    }
}

TEST_F(TelemetryWalkLimits, LongRecordingIsReadWholeAcrossItsReads) {
    const ab::RecordingPlan plan = longPlan();
    const auto built = ab::buildRecording(plan);
    ASSERT_GT(built.packetCount, 3 * PacketsPerRead);
    const Walk w = walk(built);
    EXPECT_EQ(w.code, 0);
    ASSERT_EQ(completedTelemetryObjects(built, built.packetCount), plan.telemetry.size() + 1);
    expectSamples(plan, plan.telemetry.size(), *w.info);
}

// A sample begun in the last packet of one read and ended in the first of the next.
TEST_F(TelemetryWalkLimits, SampleSplitAcrossTheSeamOfTwoReads) {
    for (const std::uint64_t seam : {PacketsPerRead, 2 * PacketsPerRead}) {
        SCOPED_TRACE(seam);
        // Frames of slightly different sizes move the samples until one straddles the seam.
        bool found = false;
        for (std::size_t frame = 3000; frame < 3400 && !found; frame += 7) {
            const ab::RecordingPlan plan = longPlan(frame);
            const auto built = ab::buildRecording(plan);
            if (built.packetCount <= seam || !telemetrySplitBefore(built, seam)) continue;
            found = true;
            const Walk w = walk(built);
            EXPECT_EQ(w.code, 0);
            expectSamples(plan, plan.telemetry.size(), *w.info);
        }
        EXPECT_TRUE(found);
    }
}

TEST_F(TelemetryWalkLimits, DeclaredPacketCountAtAndAboveTheRealOne) {
    const ab::RecordingPlan plan = longPlan();
    const std::uint64_t real = ab::buildRecording(plan).packetCount;
    ASSERT_GT(real, PacketsPerRead);
    struct Case {
        std::uint64_t declared;
        int code;
    };
    // Above the real count the file ends before the packets it declares.
    const Case cases[] = {{real, 0}, {real + 1, 2}, {real + 500, 2}, {real * 4, 2}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.declared);
        ab::RecordingPlan declared = plan;
        declared.declaredPacketCount = c.declared;
        const Walk w = walk(ab::buildRecording(declared));
        EXPECT_EQ(w.code, c.code);
        expectSamples(plan, plan.telemetry.size(), *w.info);
    }
    // Below it: exactly the declared packets, also when they end inside a later read.
    for (const std::uint64_t declaredCount :
         {PacketsPerRead - 1, PacketsPerRead, PacketsPerRead + 1, real - 1}) {
        SCOPED_TRACE(declaredCount);
        ab::RecordingPlan declared = plan;
        declared.declaredPacketCount = declaredCount;
        const auto built = ab::buildRecording(declared);
        const Walk w = walk(built);
        EXPECT_EQ(w.code, 0);
        const std::size_t done = completedTelemetryObjects(built, declaredCount);
        ASSERT_GT(done, 1U);
        expectSamples(plan, done - 1, *w.info);
    }
}

TEST_F(TelemetryWalkLimits, DamagedPacketHeadInALaterRead) {
    const ab::RecordingPlan plan = longPlan();
    for (const std::uint64_t damaged : {PacketsPerRead, PacketsPerRead + 77, 3 * PacketsPerRead}) {
        SCOPED_TRACE(damaged);
        auto built = ab::buildRecording(plan);
        ASSERT_GT(built.packetCount, damaged);
        const std::size_t done = completedTelemetryObjects(built, damaged);
        ab::damagePacketHead(built, damaged, 0x92, 0);
        const Walk w = walk(built);
        EXPECT_EQ(w.code, 12);
        ASSERT_GT(done, 1U);
        expectSamples(plan, done - 1, *w.info);
    }
}

}  // namespace
