/*
 * Builds small ASF recordings from a plan, writes them to a temporary folder and lets
 * TGetGPSFromASF::GetGpsInfo walk them, then checks the returned code and the collected samples. A
 * test shapes its recording either through the plan before buildRecording or by damaging or
 * cutting the built bytes afterwards. Expected values come from parsing the plan's own texts
 * directly, so a mismatch points at the walk and not at the parser. The codes seen here are 0 for
 * a finished walk, 1 for a path that cannot be opened, 2 for a file that ends early, 12 to 14 for
 * a damaged packet head and 18 for a refused file operation. Two tests need ffmpeg and
 * gst-launch-1.0 on the machine.
 */
#include "LogCapture.h"
#include "recording/Getgpsfromasf.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <gtest/gtest.h>

#include <cstdlib>
#include <sys/stat.h>
#include <string>
#include <vector>

namespace ab = kestrova::asfbuild;

namespace {

// A short drive: 3 s of telemetry with small synthetic video and sound around it.
ab::RecordingPlan drivePlan(std::uint32_t durationMs = 3000) {
    ab::RecordingPlan plan;
    plan.durationMs = durationMs;
    plan.creationFileTime = ab::fileTimeFromCivil({});
    // Frames of 5,000 bytes are larger than a 3,200-byte packet, so pictures run across packets
    // and the telemetry is mixed in between their pieces.
    plan.video = ab::syntheticVideo(durationMs, 10, 5000, 10);
    plan.fps = 10;
    plan.audio = ab::toneAudio(durationMs, 8000);
    ab::DriveOptions drive;
    // The drive has a duration of its own, which must follow the plan's, or the telemetry would
    // cover another span than picture and sound.
    drive.durationMs = durationMs;
    plan.telemetry = ab::driveTelemetry(drive);
    return plan;
}

// The code starts at -1, which no test expects, so a walk that was never run cannot pass for a
// good one. The unique_ptr lets a Walk be returned by value, but it can be moved and not copied.
struct Walk {
    int code = -1;
    std::unique_ptr<TAsfFileInfo> info = std::make_unique<TAsfFileInfo>();
};

// Each test gets its own folder, removed with the fixture. Recordings written without a name share
// clip.asf, so a later write replaces the earlier one; walk an older path before writing the next
// recording.
class TelemetryWalk : public ::testing::Test {
protected:
    QString write(const ab::BuiltRecording& built, const char* name = "clip.asf") {
        const QString path = QDir(dir_.path()).filePath(name);
        EXPECT_TRUE(ab::writeFile(path.toStdString(), built.bytes));
        return path;
    }
    Walk walk(const QString& path) {
        Walk w;
        // A new reader for each walk, so no state is carried from one recording to the next.
        // AppendsWithoutClearing covers the reuse of a single reader.
        TGetGPSFromASF reader;
        w.code = reader.GetGpsInfo(path, *w.info);
        return w;
    }
    Walk walk(const ab::BuiltRecording& built) { return walk(write(built)); }

    QTemporaryDir dir_;
};

// What the walk must deliver: every sample of the plan once, with its own time, in file order.
void expectAllSamples(const ab::RecordingPlan& plan, const TAsfFileInfo& info,
                      const std::string& label, bool withTimes = true) {
    std::vector<std::uint32_t> gpsTimes;
    std::vector<std::uint32_t> gTimes;
    TAsfFileInfo direct;
    TGetGPSFromASF parser;
    for (const auto& sample : plan.telemetry) {
        if (sample.text.rfind("$GPRMC", 0) == 0) {
            gpsTimes.push_back(withTimes ? sample.ptsMs : 0);
        } else if (sample.text.rfind("$GX", 0) == 0) {
            gTimes.push_back(withTimes ? sample.ptsMs : 0);
        }
        // Parsed with time 0, because this list supplies just the values; the expected times are
        // collected apart from it, from the plan. Both lists follow the plan's order, so one index
        // fits the walk's records and these.
        parser.ParseToGpsInfo(reinterpret_cast<const std::uint8_t*>(sample.text.data()),
                              static_cast<std::int32_t>(sample.text.size()), direct, 0);
    }
    // The counts must agree before the loops, which index the expected lists by the walk's count.
    // A failed ASSERT leaves this helper only; the calling test goes on.
    ASSERT_EQ(info.GpsInfoList->Count(), static_cast<int>(gpsTimes.size())) << label;
    ASSERT_EQ(info.GSensorInfoList->Count(), static_cast<int>(gTimes.size())) << label;
    for (int i = 0; i < info.GpsInfoList->Count(); ++i) {
        EXPECT_EQ(info.GpsInfoList->Get(i)->Time, gpsTimes[static_cast<std::size_t>(i)]) << label;
        EXPECT_EQ(info.GpsInfoList->Get(i)->Latitude, direct.GpsInfoList->Get(i)->Latitude) << label;
        EXPECT_EQ(info.GpsInfoList->Get(i)->Speed, direct.GpsInfoList->Get(i)->Speed) << label;
    }
    for (int i = 0; i < info.GSensorInfoList->Count(); ++i) {
        EXPECT_EQ(info.GSensorInfoList->Get(i)->Time, gTimes[static_cast<std::size_t>(i)]) << label;
        EXPECT_EQ(info.GSensorInfoList->Get(i)->GZ, direct.GSensorInfoList->Get(i)->GZ) << label;
    }
}

TEST_F(TelemetryWalk, ReadsEverySampleWhateverThePacketLayout) {
    struct Case {
        const char* label;
        ab::PacketLayout layout;
        std::size_t fragment;
    };
    std::vector<Case> cases = {
        {"multiple payloads", {}, 0},
        {"fragments of 7 bytes", {}, 7},
        {"fragments of 64 bytes", {}, 64},
        {"byte-sized payload lengths", {.payloadLengthType = 1}, 0},
        {"dword payload lengths", {.payloadLengthType = 3}, 0},
    };
    // Every length type of every field the walk skips or reads.
    for (std::uint8_t t = 0; t < 4; ++t) {
        // The two-bit length types of ASF are 0 for an absent field, 1 for a byte, 2 for a word
        // and 3 for a double word. One value is used for all fields at once, so the four rounds
        // cover each type in each field, apart from the two replacements below.
        ab::PacketLayout l;
        l.sequenceType = t;
        l.paddingLengthType = t;
        l.offsetType = t;
        l.objectNumberType = t;
        // Type 0 would leave out the replicated data length, and with it the object size and time
        // that the expected samples depend on.
        l.replicatedLengthType = t == 0 ? 1 : t;
        // A byte holds at most 255 and cannot express a packet length of 3,200, so type 1 becomes
        // a word here.
        l.packetLengthType = t == 1 ? 2 : t;
        cases.push_back({"length types", l, 0});
    }
    const ab::RecordingPlan base = drivePlan();
    for (const auto& c : cases) {
        ab::RecordingPlan plan = base;
        plan.layout = c.layout;
        plan.telemetryMaxFragment = c.fragment;
        // The first telemetry payload is passed over whole, so it must hold the whole preamble.
        plan.telemetryPreamble = "$K\r\n";
        // The preamble is four bytes long, so it fits into one payload even with fragments of 7
        // bytes. A longer one would be split there, and its later pieces would no longer be passed
        // over.
        const auto built = ab::buildRecording(plan);
        const Walk w = walk(built);
        EXPECT_EQ(w.code, 0) << c.label;
        // The four length type cases share one label; the offset type in the message tells them
        // apart.
        expectAllSamples(plan, *w.info, std::string(c.label) + " type " +
                                            std::to_string(c.layout.offsetType));
    }
}

// In a packet with a single payload the packet's padding counts as payload data, so a telemetry
// sample alone in its packet is larger than the sample buffer and is dropped.
TEST_F(TelemetryWalk, SinglePayloadPacketsCarryPaddingIntoTheSample) {
    ab::RecordingPlan plan = drivePlan();
    plan.layout.multiplePayloads = false;
    const Walk w = walk(ab::buildRecording(plan));
    // Dropping a sample is no error, so the code stays 0 even though nothing was collected. A G
    // line of some 20 bytes followed by padding up to the end of a 3,200-byte packet is far above
    // the 1,024 bytes the buffer takes.
    EXPECT_EQ(w.code, 0);
    EXPECT_EQ(w.info->GpsInfoList->Count(), 0);
    EXPECT_EQ(w.info->GSensorInfoList->Count(), 0);
}

TEST_F(TelemetryWalk, SamplesWithoutObjectSizeAreParsedPerFragmentWithTimeZero) {
    // The replicated data begins with a four-byte object size, followed by a four-byte time. With
    // 0 bytes both are missing, with 4 bytes the time is, and in either case the samples come out
    // with time 0.
    for (const std::uint32_t replicated : {0U, 4U}) {
        ab::RecordingPlan plan = drivePlan();
        plan.telemetryReplicatedLength = replicated;
        const auto built = ab::buildRecording(plan);
        const Walk w = walk(built);
        EXPECT_EQ(w.code, 0);
        // This overwrites clip.asf, which is harmless here because the recording under test has
        // already been walked.
        const Walk sized = walk(ab::buildRecording(drivePlan()));
        // A sample split at a packet boundary is parsed as two pieces and lost; all others count.
        const int expected = sized.info->GSensorInfoList->Count();
        EXPECT_LE(w.info->GSensorInfoList->Count(), expected);
        // A packet boundary can cut at most one telemetry object, so no more samples are lost than
        // there are packets.
        EXPECT_GE(w.info->GSensorInfoList->Count(), expected - static_cast<int>(built.packetCount));
        EXPECT_GT(w.info->GpsInfoList->Count(), 0);
        for (const auto& g : *w.info->GSensorInfoList) {
            EXPECT_EQ(g->Time, 0U);
        }
        for (const auto& gps : *w.info->GpsInfoList) {
            EXPECT_EQ(gps->Time, 0U);
        }
    }
    // Split samples are then parsed piece by piece and yield nothing whole.
    ab::RecordingPlan plan = drivePlan();
    plan.telemetryReplicatedLength = 0;
    // Ten bytes of a line such as $GX,01,$GY,02,$GZ,03 end after "$GX,01,$GY", three of the six
    // fields a sample needs, so no piece can pass for a whole line.
    plan.telemetryMaxFragment = 10;
    const Walk w = walk(ab::buildRecording(plan));
    EXPECT_EQ(w.code, 0);
    EXPECT_EQ(w.info->GpsInfoList->Count(), 0);
    EXPECT_EQ(w.info->GSensorInfoList->Count(), 0);
}

TEST_F(TelemetryWalk, FirstTelemetryObjectIsNeverASample) {
    ab::RecordingPlan plan = drivePlan();
    // The preamble is itself a readable G line. If it were taken as a sample, the G list would be
    // one longer than the plan's and the count check would fail.
    plan.telemetryPreamble = "$GX,01,$GY,01,$GZ,01\r\n";
    const Walk w = walk(ab::buildRecording(plan));
    EXPECT_EQ(w.code, 0);
    expectAllSamples(plan, *w.info, "preamble");
    // Without a preamble the first real sample is the one that is passed over.
    plan.telemetryPreamble.reset();
    const Walk w2 = walk(ab::buildRecording(plan));
    EXPECT_EQ(w2.code, 0);
    // The lists are added up because the sample that is lost may be of either kind.
    EXPECT_EQ(w2.info->GpsInfoList->Count() + w2.info->GSensorInfoList->Count(),
              w.info->GpsInfoList->Count() + w.info->GSensorInfoList->Count() - 1);
}

TEST_F(TelemetryWalk, OversizedSampleIsDropped) {
    ab::RecordingPlan plan = drivePlan();
    // 21 bytes of fields, 1,100 of filler and the line end make 1,123, above the 1,024-byte limit.
    // The six leading fields are readable, so the length alone is the reason for dropping the
    // line.
    const std::string longText = "$GX,7F,$GY,7F,$GZ,7F," + std::string(1100, 'x') + "\r\n";
    plan.telemetry.insert(plan.telemetry.begin() + 3, {longText, plan.telemetry[3].ptsMs});
    const Walk w = walk(ab::buildRecording(plan));
    EXPECT_EQ(w.code, 0);
    // Taking the long line out of the plan again leaves what the walk should deliver: the samples
    // before and after it, undisturbed.
    plan.telemetry.erase(plan.telemetry.begin() + 3);
    expectAllSamples(plan, *w.info, "oversized");
}

TEST_F(TelemetryWalk, RecordingWithoutTelemetry) {
    ab::RecordingPlan plan = drivePlan();
    plan.telemetry.clear();
    // The preamble has to go as well, since it would be written to the telemetry stream even with
    // no samples.
    plan.telemetryPreamble.reset();
    const Walk w = walk(ab::buildRecording(plan));
    EXPECT_EQ(w.code, 0);
    EXPECT_EQ(w.info->GpsInfoList->Count(), 0);
    EXPECT_EQ(w.info->GSensorInfoList->Count(), 0);
}

TEST_F(TelemetryWalk, DeclaredPacketCountIsObeyed) {
    const ab::RecordingPlan plan = drivePlan();
    const auto full = ab::buildRecording(plan);
    // Enough packets that half of them still hold some G samples, while the other half has samples
    // to miss.
    ASSERT_GT(full.packetCount, 4U);

    // Fewer packets declared than written: only those are read.
    ab::RecordingPlan fewer = plan;
    fewer.declaredPacketCount = full.packetCount / 2;
    const Walk half = walk(ab::buildRecording(fewer));
    EXPECT_EQ(half.code, 0);
    EXPECT_GT(half.info->GSensorInfoList->Count(), 0);
    EXPECT_LT(half.info->GSensorInfoList->Count(), walk(full).info->GSensorInfoList->Count());

    // N = 0: the first packet is still read; a file that ends before it gives 2.
    ab::RecordingPlan none = plan;
    none.declaredPacketCount = 0;
    auto zero = ab::buildRecording(none);
    EXPECT_EQ(walk(zero).code, 0);
    // Cut 100 bytes into the first packet: the headers are whole, so the code 2 comes from the
    // packet that is read even with a declared count of 0.
    ab::truncate(zero, zero.firstPacketOffset + 100);
    EXPECT_EQ(walk(zero).code, 2);
}

TEST_F(TelemetryWalk, DamagedPacketHeadEndsTheWalk) {
    const LogCapture log;
    const ab::RecordingPlan plan = drivePlan();
    const Walk whole = walk(ab::buildRecording(plan));
    struct Case {
        std::uint8_t b0, b1;
        int code;
    };
    // Two different byte pairs give 14, so the code names the kind of damage and not the exact
    // bytes.
    const Case cases[] = {{0x92, 0, 12}, {0xA2, 0, 13}, {0x81, 0, 14}, {0x82, 5, 14}};
    for (const auto& c : cases) {
        // Built anew for each case, because damagePacketHead changes the recording in place.
        auto built = ab::buildRecording(plan);
        // A packet in the middle has samples on both sides, which the two comparisons below rely
        // on: some were read, but fewer than in the whole recording.
        const std::uint64_t k = built.packetCount / 2;
        ab::damagePacketHead(built, k, c.b0, c.b1);
        const QString path = write(built, "damaged.asf");
        const Walk w = walk(path);
        EXPECT_EQ(w.code, c.code);
        // What was read before the damaged packet stays.
        EXPECT_GT(w.info->GSensorInfoList->Count(), 0);
        EXPECT_LT(w.info->GSensorInfoList->Count(), whole.info->GSensorInfoList->Count());
        EXPECT_TRUE(log.contains("[Debug]  <GPS> File:" + path.toStdString() +
                                 " Error:" + std::to_string(c.code)));
    }
}

TEST_F(TelemetryWalk, FileCutInsideItsPacketsKeepsWhatWasRead) {
    const ab::RecordingPlan plan = drivePlan();
    auto built = ab::buildRecording(plan);
    const Walk whole = walk(built);
    // The cut falls 1,234 bytes into the middle packet, so that packet is incomplete while those
    // before it are whole.
    ab::truncate(built, built.packets[built.packetCount / 2].offset + 1234);
    const Walk w = walk(built);
    EXPECT_EQ(w.code, 2);
    EXPECT_GT(w.info->GSensorInfoList->Count(), 0);
    EXPECT_LT(w.info->GSensorInfoList->Count(), whole.info->GSensorInfoList->Count());
    // Cut inside the headers.
    ab::truncate(built, 20);
    // An ASF file opens with a 16-byte GUID and an 8-byte size, so 20 bytes end before even the
    // first object's size is complete. The code is the same 2 as for a cut among the packets.
    EXPECT_EQ(walk(built).code, 2);
}

TEST_F(TelemetryWalk, AppendsWithoutClearing) {
    const auto built = ab::buildRecording(drivePlan());
    const QString path = write(built);
    TAsfFileInfo info;
    TGetGPSFromASF reader;
    ASSERT_EQ(reader.GetGpsInfo(path, info), 0);
    const int once = info.GSensorInfoList->Count();
    // The second walk can succeed only if the first one closed its file, since Open on a reader
    // that is still open returns 18. A caller who wants each sample once must pass an empty
    // TAsfFileInfo.
    ASSERT_EQ(reader.GetGpsInfo(path, info), 0);  // the reader can walk again
    EXPECT_EQ(info.GSensorInfoList->Count(), 2 * once);
}

TEST_F(TelemetryWalk, PathIsCutAtItsFirstCarriageReturn) {
    const QString path = write(ab::buildRecording(drivePlan()));
    // Without the cut the path would name no existing file and the walk would return 1.
    const Walk w = walk(path + "\rtrailing text");
    EXPECT_EQ(w.code, 0);
    EXPECT_GT(w.info->GpsInfoList->Count(), 0);
}

TEST_F(TelemetryWalk, FileOperationFailures) {
    const LogCapture log;
    TGetGPSFromASF reader;
    TAsfFileInfo info;
    EXPECT_EQ(reader.GetGpsInfo(QDir(dir_.path()).filePath("missing.asf"), info), 1);
    EXPECT_TRUE(log.contains("TGetGPSFromASF::Open ERROR:"));
    EXPECT_EQ(reader.GetGpsInfo(dir_.path(), info), 1);  // a folder is no recording

    // The failed walks above left no file open, so Read and Seek are refused with 18 rather than
    // working on an old handle.
    EXPECT_EQ(reader.Read(30), 18);
    EXPECT_TRUE(log.contains("TGetGPSFromASF::Read ERROR:Asf file isn't opening."));
    EXPECT_EQ(reader.Seek(0, 0), 18);
    EXPECT_TRUE(log.contains("TGetGPSFromASF::Seek ERROR:Asf file isn't opening."));

    const QString path = write(ab::buildRecording(drivePlan()));
    ASSERT_EQ(reader.Open(path), 0);
    // Here the file is open, and it is the size of 0 that is refused. The code is again 18; the
    // log text tells the two reasons apart.
    EXPECT_EQ(reader.Read(0), 18);
    EXPECT_TRUE(log.contains("TGetGPSFromASF::Read ERROR:Parameter [Size] error"));
    EXPECT_EQ(reader.Open(path), 18);  // open while open closes the open one
    EXPECT_TRUE(log.contains("TGetGPSFromASF::Open ERROR:Asf file open error."));
    // Shows that the refused second Open really closed the file: a read of 30 bytes now fails as
    // it did before the first Open. Close with nothing open still returns 0.
    EXPECT_EQ(reader.Read(30), 18);
    EXPECT_EQ(reader.Close(), 0);
}

TEST_F(TelemetryWalk, FifoIsNeverOpened) {
    const QString path = QDir(dir_.path()).filePath("pipe.asf");
    // Opening a FIFO for reading normally blocks until a writer appears, so a reader that tried
    // would hang the test. The pipe exists and its owner may read it, so the 1 does not come from
    // a missing file or a lack of rights.
    ASSERT_EQ(::mkfifo(path.toLocal8Bit().constData(), 0600), 0);
    TGetGPSFromASF reader;
    TAsfFileInfo info;
    EXPECT_EQ(reader.GetGpsInfo(path, info), 1);
}

// A recording muxed by ffmpeg's own ASF muxer with 3200-byte packets: no stream 3.
TEST_F(TelemetryWalk, FfmpegMuxedFileIsWalkedToTheEnd) {
    const QString path = QDir(dir_.path()).filePath("ffmpeg.asf");
    const std::string command =
        "ffmpeg -v error -y -f lavfi -i testsrc=duration=2:size=320x240:rate=15 "
        "-f lavfi -i sine=frequency=440:duration=2 -c:v mpeg4 -c:a pcm_s16le "
        "-packet_size 3200 -f asf '" + path.toStdString() + "'";
    // A machine without ffmpeg fails here, as the shell then returns a nonzero status; the test is
    // not skipped.
    ASSERT_EQ(std::system(command.c_str()), 0);
    const Walk w = walk(path);
    EXPECT_EQ(w.code, 0);
    EXPECT_EQ(w.info->GpsInfoList->Count(), 0);
    EXPECT_EQ(w.info->GSensorInfoList->Count(), 0);
}

} // namespace

// GStreamer's time of the first picture of the file (ms), read from gst-launch's fakesink.
std::int64_t FirstPictureTimeInGStreamer(const QString& path) {
    QProcess gst;
    // The arguments go to the program as a list without a shell, so the path needs no quotes. With
    // silent=false and -v the sink prints a line for each buffer, and num-buffers=1 ends the run
    // after the first picture.
    gst.start(QStringLiteral("gst-launch-1.0"),
              {QStringLiteral("-v"), QStringLiteral("filesrc"), QStringLiteral("location=") + path,
               QStringLiteral("!"), QStringLiteral("asfdemux"), QStringLiteral("name=d"),
               QStringLiteral("d.video_0"), QStringLiteral("!"), QStringLiteral("fakesink"),
               QStringLiteral("silent=false"), QStringLiteral("num-buffers=1")});
    // False after 30 seconds and also when the program could not be started. The -1 is caught by
    // the caller's check for a time of at least 0.
    if (!gst.waitForFinished(30000)) return -1;
    // GStreamer prints nanoseconds; the pattern takes the first three decimals, so the time is cut
    // to whole milliseconds, not rounded.
    const QRegularExpressionMatch m =
        QRegularExpression(QStringLiteral(R"(chain .*pts: (\d+):(\d+):(\d+)\.(\d{3}))"))
            .match(QString::fromUtf8(gst.readAllStandardOutput()));
    if (!m.hasMatch()) return -1;
    // Hours, minutes and seconds are folded into seconds first: 1:02:03.450 gives 3,723 s and then
    // 3,723,450 ms.
    return ((m.captured(1).toLongLong() * 60 + m.captured(2).toLongLong()) * 60 +
            m.captured(3).toLongLong()) *
               1000 +
           m.captured(4).toLongLong();
}

// The demuxer starts its times at the earliest picture or sound payload, so the player's
// position 0 is not always time 0 of the telemetry: the walk notes where it lies. Expected: the
// first picture's time in the file less the time GStreamer gives it.
TEST_F(TelemetryWalk, NotesWhereThePlayersTimesStart) {
    struct Case {
        const char* name;
        std::uint32_t videoStartMs;
        bool sound;
    };
    const Case cases[] = {
        {"picture and sound from 0", 0, true},
        {"the picture later than the sound", 700, true},
        {"a late picture without sound", 700, false},
        {"a picture more than a second late without sound", 1500, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ab::RecordingPlan plan = drivePlan();
        plan.videoStartMs = c.videoStartMs;
        if (!c.sound) plan.audio.clear();
        const QString path = write(ab::buildRecording(plan), "start.asf");
        const Walk w = walk(path);
        ASSERT_EQ(w.code, TGetGPSFromASF::Ok);
        const std::int64_t shown = FirstPictureTimeInGStreamer(path);
        ASSERT_GE(shown, 0);
        // The plan's picture times do not include videoStartMs, so it is added here. For a first
        // picture at 700 ms, sound from 0 keeps the demuxer's start at 0, the picture shows at 700
        // and the difference is 0. Without sound the picture itself is the start, shows at 0, and
        // the difference is 700.
        const std::int64_t inFile = std::int64_t{plan.video.front().ptsMs} + c.videoStartMs;
        EXPECT_EQ(w.info->MediaStartMs, inFile - shown);
    }
}
