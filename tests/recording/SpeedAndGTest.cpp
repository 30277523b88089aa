// The lean walk of the speed and G values against the full walk that makes the telemetry
// records, on the same files: the same result code, the same G values and times, the same speeds
// as the records' texts read back, and the same log lines.
#include "LogCapture.h"
#include "frame/Utils.h"
#include "recording/Getgpsfromasf.h"
#include "recording/SpeedAndG.h"
#include "tests/support/ExternalTools.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <gtest/gtest.h>
#include <QDir>
#include <QString>

#include <cmath>
#include <cstdint>
#include <filesystem>
#include <limits>
#include <string>
#include <vector>

namespace ab = kestrova::asfbuild;
namespace fs = std::filesystem;

namespace {

// Speed limits around a speed: where the comparison could tip.
std::vector<std::int32_t> limitsAround(double speed) {
    // The fixed limits cover a negative one, small ones and the largest possible. Those added
    // below sit next to the speed itself.
    std::vector<std::int32_t> limits = {-1, 1, 60, 100, std::numeric_limits<std::int32_t>::max()};
    // Keeps the cast and whole + 1 within 32 bits, whose largest value is 2147483647. Infinity and
    // NaN fail the comparison too and get just the fixed limits.
    if (std::fabs(speed) < 2e9) {
        // trunc cuts towards zero: 41.5 adds the limits 40, 41 and 42, and -3.25 adds -4, -3 and
        // -2.
        const auto whole = static_cast<std::int32_t>(std::trunc(speed));
        limits.insert(limits.end(), {whole - 1, whole, whole + 1});
    }
    return limits;
}

// Both walks of one file; returns the number of G values and speeds compared.
std::size_t expectSameBothWays(const QString& path, const std::string& label) {
    // The full walk's result is the reference for the lean walk. Differences are reported with
    // EXPECT, so one run shows all that differ in a file, each with its label.
    TAsfFileInfo info;
    kestrova::recording::SpeedAndG values;
    int fullCode = -1;
    int leanCode = -1;
    std::vector<std::string> fullLog;
    std::vector<std::string> leanLog;
    {
        // Each walk gets a log of its own in its own block. The first must be gone before the
        // second is made, because LogCapture installs itself in globals and clears them at its
        // end.
        const LogCapture log;
        TGetGPSFromASF reader;
        fullCode = reader.GetGpsInfo(path, info);
        fullLog = log.texts();
    }
    {
        const LogCapture log;
        TGetGPSFromASF reader;
        leanCode = reader.GetSpeedAndG(path, values);
        // A fresh reader as well, so nothing the full walk left in its reader can influence this
        // one.
        leanLog = log.texts();
    }
    EXPECT_EQ(leanCode, fullCode) << label;
    // texts() drops the time stamps, so lines written at different moments can be equal.
    EXPECT_EQ(leanLog, fullLog) << label;
    const auto gCount = static_cast<std::size_t>(info.GSensorInfoList->Count());
    const auto gpsCount = static_cast<std::size_t>(info.GpsInfoList->Count());
    EXPECT_EQ(values.G.size(), gCount) << label;
    EXPECT_EQ(values.Speeds.size(), gpsCount) << label;
    // Bounded by both sizes: a difference in count has been reported above, but the test goes on
    // and must not index past the shorter list.
    for (std::size_t i = 0; i < gCount && i < values.G.size(); ++i) {
        const TGSensorInfo& g = *info.GSensorInfoList->Get(static_cast<int>(i));
        EXPECT_EQ(values.G[i].Time, g.Time) << label << " G " << i;
        EXPECT_EQ(values.G[i].GY, g.GY) << label << " G " << i;
        EXPECT_EQ(values.G[i].GZ, g.GZ) << label << " G " << i;
    }
    for (std::size_t i = 0; i < gpsCount && i < values.Speeds.size(); ++i) {
        const TGpsInfo& gps = *info.GpsInfoList->Get(static_cast<int>(i));
        // The record holds its speed as text, so the reference is that text read back, with
        // whatever digits the formatting dropped.
        const double speed = StrToFloatSafe(gps.Speed);
        EXPECT_EQ(values.Speeds[i].Time, gps.Time) << label << " GPS " << i;
        // Compared exactly, without a tolerance: the lean walk has to give the very double that
        // the text gives.
        EXPECT_EQ(values.Speeds[i].Kmh(), speed) << label << " GPS " << i << " " << gps.Speed;
        for (const std::int32_t limit : limitsAround(speed)) {
            EXPECT_EQ(values.Speeds[i].Above(limit), speed > limit)
                << label << " GPS " << i << " " << gps.Speed << " limit " << limit;
        }
    }
    // Counts what the full walk found. Callers add it up to make sure that files without values do
    // not let a test pass on nothing.
    return gCount + gpsCount;
}

// Every file under the folder, in a fixed order.
std::vector<fs::path> filesUnder(const fs::path& folder) {
    std::vector<fs::path> files;
    for (const auto& entry : fs::recursive_directory_iterator(folder)) {
        if (entry.is_regular_file()) files.push_back(entry.path());
    }
    // Directory iteration has no specified order; sorting makes failures appear in the same order
    // on each run.
    std::sort(files.begin(), files.end());
    return files;
}

QString qpath(const fs::path& path) { return QString::fromStdString(path.string()); }

const std::string builder = KESTROVA_BINARY_DIR "/tools/asfbuild/kestrova-asfbuild";

}  // namespace

TEST(SpeedAndGWalk, SameAsTheFullWalkOnTheDemoCard) {
    const kestrova::test::ScratchDir scratch;
    const fs::path card = scratch.file("card");
    const auto made = kestrova::test::run(
        {"bash", KESTROVA_SOURCE_DIR "/tools/democard.sh", card.string(), KESTROVA_BINARY_DIR},
        true);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::size_t recordings = 0;
    std::size_t compared = 0;
    for (const fs::path& file : filesUnder(card)) {
        std::string extension = file.extension().string();
        for (char& c : extension)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        // Compared in lower case, so names ending in .ASF count too. Other files on the card are
        // passed over.
        if (extension != ".asf") continue;
        ++recordings;
        compared += expectSameBothWays(qpath(file), file.filename().string());
    }
    // An exact number, so a recording that the script stops making, or that the filter misses,
    // fails the test instead of going unseen.
    EXPECT_EQ(recordings, 9U);  // eight clips and the player's dummy recording
    EXPECT_GT(compared, 8U * 600U);
}

TEST(SpeedAndGWalk, SameAsTheFullWalkOnTheFuzzSeeds) {
    const kestrova::test::ScratchDir scratch;
    const fs::path seeds = scratch.file("seeds");
    const auto made = kestrova::test::run(
        {"bash", KESTROVA_SOURCE_DIR "/fuzz/seeds.sh", seeds.string(), builder}, true);
    ASSERT_EQ(made.exitCode, 0) << made.output;
    std::size_t files = 0;
    for (const char* target : {"packet_walk", "scan_header", "asf_header"}) {
        // The seeds are taken whatever their extension and whether or not they can be read: for a
        // broken one the two walks must agree on the result code and the log.
        for (const fs::path& file : filesUnder(seeds / target)) {
            ++files;
            expectSameBothWays(qpath(file), std::string(target) + "/" + file.filename().string());
        }
    }
    // Files are counted here rather than values, since a seed may hold no telemetry at all.
    EXPECT_GE(files, 15U);
}

// Samples of every shape the full walk treats in its own way, in the packet layouts and with the
// file edges that change what reaches the parse.
TEST(SpeedAndGWalk, SameAsTheFullWalkOnOddSamplesAndLayouts) {
    using namespace std::string_literals;
    // Entries with a NUL inside need the s suffix; as plain literals they would end at the NUL.
    // The speed field of a GPRMC sentence is in knots, 1.852 km/h each: 9.7067e307 gives about
    // 1.79768e308 and just fits a double, while 1e308 gives 1.852e308 and does not.
    const std::vector<std::string> texts = {
        "$GPRMC,123519,A,4807.038,N,01131.000,E,022.4,084.4,230394,003.1,W*6A\r\n",
        ab::nmeaSentence("GPRMC,000000.000,A,3539.5149,N,13944.7260,E,18.4,20.0,010523,,,A"),
        "$GPRMC,123519,V,4807.038,N,01131.000,E,022.4,084.4,230394,,\r\n",  // not valid
        "$GPRMC,1,A,4807.038,N\r\n",                                        // five fields
        "$GPRMC,1,A,4807.038,N,01131.000,E\r\n",                            // no speed field
        "$GPRMC,1,A,4807.038,S,01131.000,W,022.4\r\n",                      // no course field
        "$GPRMC,1,A,4807.038,S,01131.000,W,022.4,084.4",                    // nothing after course
        "$GPRMC,1,A,4807.038,N,01131.000,E,022.4,\r\n",                     // comma, then CR LF
        "$GPRMC,1,A,4807.038,N,01131.000,E,022.4,",                         // comma at the end
        "$GPRMC,1,A,1e30,N,01131.000,E,022.4,084.4,x\r\n",                  // latitude too large
        "$GPRMC,1,A,4807.038,N,9.2e20,E,022.4,084.4,x\r\n",    // longitude at the limit
        "$GPRMC,1,A,9.19e20,N,01131.000,E,022.4,084.4,x\r\n",  // just below it
        "$GPRMC,1,A,12345678901234567890,N,1234567890123456789012,E,1,1,x\r\n",
        "$GPRMC,1,A,4807.038,N,01131.000,E,0,084.4,x\r\n",  // speed "0"
        "$GPRMC,1,A,4807.038,N,01131.000,E,0.0,0,x\r\n",
        "$GPRMC,1,A,4807.038,N,01131.000,E,,,x\r\n",
        "$GPRMC,1,A,4807.038,N,01131.000,E,abc,x,x\r\n",
        "$GPRMC,1,A,4807.038,N,01131.000,E,-5,x,x\r\n",
        "$GPRMC,1,A,4807.038,N,01131.000,E,1e308,x,x\r\n",  // km/h beyond range
        "$GPRMC,1,A,4807.038,N,01131.000,E,9.7067e307,x,x\r\n",
        "$GPRMC,1,A,4807.038,N,01131.000,E,1e-320,x,x\r\n",
        "$GPRMC,1,A,4807.038,N,01131.000,E,32.39740820734341,x,x\r\n",  // 60 km/h, nearly
        "$GPRMC,1,A,4807.038,N,01131.000,E,32.397408207343414,x,x\r\n",
        "$GPRMC,1,A,4807.038,N,01131.000,E,32.3974082073434,x,x\r\n",
        "$GPRMC,1,A,4807.038,N,01131.000,E,54.535637149028078,x,x\r\n",         // 101 km/h, nearly
        "$GPRMC,\"1\",\"A\",\"4807.038\",N,01131.000,E,\"022.4\",084.4,x\r\n",  // quoted fields
        "$GPRMC, 1 ,A,4807.038,N,01131.000,E, 022.4 ,084.4\r\n",                // blanks in fields
        "  $GPRMC,1,A,4807.038,N,01131.000,E,022.4,084.4\r\n",                  // leading blanks
        "$GPRMC,1,A,4807.038,N,01131.000,E,022.4,084.4\0junk"s,                 // NUL inside
        "$GPRMC,1,A,4807.038,N,01131.000,E,022.4\0,084.4"s,
        "$gprmc,1,A,4807.038,N,01131.000,E,022.4,084.4\r\n",  // another kind
        "$GX,1F,$GY,FF,$GZ,180\r\n",
        "$GX,00,$GY,7F,$GZ,80",
        "$GX,FFFFFFFF,$GY,ffffff81,$GZ,0\r\n\r\n",
        "$GX,123456789,$GY,1,$GZ,1\r\n",  // beyond 32 bits
        "$GX,zz,$GY,00,$GZ,00\r\n",       // not hexadecimal
        "$GX,,$GY,00,$GZ,00\r\n",         // empty
        "$GX, 1F ,$GY,FF,$GZ,01\r\n",
        "$GX,1F,X,FF,Y,01\r\n",  // other labels
        "\"$GX\",01,a,02,b,03\r\n",
        "$GX,1,2,3\r\n",                  // four fields
        "$GX,1F,\x83\x5C,FF,$GZ,01\r\n",  // CP932 bytes
        "$GX,1F,$GY,FF,$GZ,01,\r\n",
        "$GX,1F,$GY,FF,$GZ,01x\r\n",
        "$GX,1F,$GY,FF,$GZ,01\0x"s,
        "$K\r\n",
        "\r\n",
        ",,,,,,,,,",
    };
    ab::RecordingPlan base;
    base.durationMs = 3000;
    base.creationFileTime = ab::fileTimeFromCivil({});
    base.fps = 10;
    base.video = ab::syntheticVideo(base.durationMs, base.fps, 900, 10);
    base.audio = ab::toneAudio(base.durationMs, 8000);
    for (std::size_t i = 0; i < texts.size(); ++i) {
        // One sample every 40 ms, starting at 7 ms. The drive below begins at 2000 ms, so up to 50
        // texts fit before it: the fiftieth gets 40 * 49 + 7 = 1967.
        base.telemetry.push_back({texts[i], static_cast<std::uint32_t>(40 * i + 7)});
    }
    // A long drive after them, so that a window of samples follows.
    ab::DriveOptions drive;
    drive.durationMs = 2000;
    drive.events.push_back({});
    // Taken by value, so that its time can be shifted before it is added to the plan.
    for (ab::TelemetrySample sample : ab::driveTelemetry(drive)) {
        sample.ptsMs += 2000;
        base.telemetry.push_back(sample);
    }

    // change alters the plan before the recording is built, damage alters the finished bytes; null
    // means no damage. The lambdas capture nothing, which is what lets them convert to plain
    // function pointers.
    struct Case {
        const char* label;
        void (*change)(ab::RecordingPlan&);
        void (*damage)(ab::BuiltRecording&);
    };
    const std::vector<Case> cases = {
        {"multiple payloads", [](ab::RecordingPlan&) {}, nullptr},
        {"fragments of 7 bytes", [](ab::RecordingPlan& p) { p.telemetryMaxFragment = 7; }, nullptr},
        {"single payloads", [](ab::RecordingPlan& p) { p.layout.multiplePayloads = false; },
         nullptr},
        {"no object sizes", [](ab::RecordingPlan& p) { p.telemetryReplicatedLength = 0; }, nullptr},
        {"object size only", [](ab::RecordingPlan& p) { p.telemetryReplicatedLength = 4; },
         nullptr},
        {"dword lengths",
         [](ab::RecordingPlan& p) {
             // In the ASF length types 3 stands for a 32-bit field and 1 for an 8-bit field, so
             // this case has fields of different widths next to each other.
             p.layout.payloadLengthType = 3;
             p.layout.offsetType = 1;
             p.layout.objectNumberType = 3;
         },
         nullptr},
        {"no preamble", [](ab::RecordingPlan& p) { p.telemetryPreamble.reset(); }, nullptr},
        {"three packets declared", [](ab::RecordingPlan& p) { p.declaredPacketCount = 3; },
         nullptr},
        {"no packets declared", [](ab::RecordingPlan& p) { p.declaredPacketCount = 0; }, nullptr},
        {"more packets declared than written",
         [](ab::RecordingPlan& p) { p.declaredPacketCount = 100000; }, nullptr},
        {"cut inside a packet", [](ab::RecordingPlan&) {},
         [](ab::BuiltRecording& b) { b.bytes.resize(b.bytes.size() - 5000); }},
        {"damaged packet head", [](ab::RecordingPlan&) {},
         [](ab::BuiltRecording& b) { ab::damagePacketHead(b, b.packetCount / 2, 0x12, 0); }},
    };
    const kestrova::test::ScratchDir scratch;
    std::size_t compared = 0;
    for (const Case& c : cases) {
        // A copy for each case, so that one case's change does not carry over into the next.
        ab::RecordingPlan plan = base;
        c.change(plan);
        ab::BuiltRecording built = ab::buildRecording(plan);
        if (c.damage != nullptr) c.damage(built);
        // Every case writes to the same name and replaces the previous file, so the label is what
        // tells the cases apart in a failure.
        const fs::path file = scratch.file("odd.asf");
        ASSERT_TRUE(ab::writeFile(file.string(), built.bytes));
        compared += expectSameBothWays(qpath(file), c.label);
    }
    // A sum over all cases, because a single one, such as the one declaring no packets, may
    // rightly yield few values or none.
    EXPECT_GT(compared, 100U);
}

// A speed compares as the record's text (15 significant digits) reads back.
TEST(SpeedValue, ComparesAsItsTextReadsBack) {
    struct Case {
        double kmh;
        double readBack;  // the 15-digit text of kmh, read back
        std::int32_t limit;
        bool above;
    };
    // At 15 digits 60.000000000000014 becomes 60 and is not above 60, though the raw double is.
    // 60.00000000000007 becomes 60.0000000000001 and stays above. 59.99999999999999 rounds up to
    // 60, so it is above 59 but not above 60.
    const Case cases[] = {
        {0, 0, 60, false},
        {0, 0, -1, true},
        {60.000000000000014, 60, 60, false},  // the text is "60"
        {60.00000000000007, 60.0000000000001, 60, true},
        {59.99999999999999, 60, 59, true},
        {59.99999999999999, 60, 60, false},
        {61.5, 61.5, 60, true},
        {-3.25, -3.25, -4, true},
        {1e-320, 1e-320, 0, true},
        {1.7976931348623157e308, 0, 1, false},  // "1.79769313486232E308" is beyond range
        {1e300, 1e300, 60, true},
    };
    for (const Case& c : cases) {
        const kestrova::recording::SpeedValue value(0, c.kmh);
        EXPECT_EQ(value.Kmh(), c.readBack) << c.kmh;
        // Checked besides Kmh(), so that the comparison and the value read back cannot drift
        // apart. The largest double shows it: its text reads back as 0, so it is not even above 1.
        EXPECT_EQ(value.Above(c.limit), c.above) << c.kmh << " " << c.limit;
    }
}
