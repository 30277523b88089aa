#include "catalogue/AviConvert.h"

#include "../recording/LogCapture.h"
#include "Fixtures.h"
#include "JobFixtures.h"
#include "catalogue/SafeFile.h"
#include "frame/InstallSettings.h"
#include "recording/Keyframes.h"
#include "tests/support/ExternalTools.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>
#include <algorithm>
#include <iterator>

namespace kestrova::catalogue {

namespace {

namespace ab = kestrova::asfbuild;
using kestrova::test::run;
using libtest::FakeProgress;
using libtest::FakeRows;
using libtest::ScriptedMessages;

// An encoder stand-in: records its arguments (NUL after each), each run and the mode of its
// input's folder, prints to both channels, writes the smallest whole AVI file (one empty RIFF
// chunk) to its output, sleeps FAKE_SLEEP seconds, leaves a marker and exits with FAKE_EXIT.
const char* const FakeEncoder = R"SH(#!/bin/sh
printf '%s\0' "$@" > "$FAKE_LOG"
echo run >> "$FAKE_LOG.runs"
for a; do out="$a"; done
in="$4"
stat -c %a "$(dirname "${in#file:}")" > "$FAKE_LOG.mode"
echo "fake encoder line"
echo "fake encoder error line" >&2
printf 'frame=    1 q=0.0\rframe=   40 q=31.0\rframe= 1089 q=31.0 Lsize=1024kB\r\n'
printf 'size=1kB\rsize=2kB\rsize=3kB last\r' >&2
printf 'RIFF\004\000\000\000AVI ' > "${out#file:}"
sleep "${FAKE_SLEEP:-0}"
echo finished > "$FAKE_LOG.done"
exit "${FAKE_EXIT:-0}"
)SH";

// Splits the fake encoder's log at its NULs, the one byte an argument cannot contain, so spaces,
// quotes and line breaks inside an argument survive. An unreadable log gives an empty list, which
// the callers' size checks then catch.
QStringList readArguments(const QString& log) {
    QFile file(log);
    if (!file.open(QIODevice::ReadOnly)) return {};
    QStringList arguments;
    for (const QByteArray& part : file.readAll().split('\0')) arguments << QString::fromUtf8(part);
    // Each argument ends in a NUL, so the split yields one empty piece too many: "a\0b\0" becomes
    // "a", "b" and "".
    if (!arguments.isEmpty()) arguments.removeLast();  // after the last NUL
    return arguments;
}

// The 88 bytes with a data bitrate and an average time per frame, little-endian.
avi::ExtStreamProp properties(std::uint32_t bitrate, std::uint64_t timePerFrame) {
    avi::ExtStreamProp bytes{};
    // The lowest byte goes first: 2000000 is 0x1E8480, so bytes 40 to 43 become 80 84 1E 00.
    for (int i = 0; i < 4; ++i) bytes[40 + i] = static_cast<std::uint8_t>(bitrate >> (8 * i));
    for (int i = 0; i < 8; ++i) bytes[76 + i] = static_cast<std::uint8_t>(timePerFrame >> (8 * i));
    return bytes;
}

// The bitrate is cut to whole thousands and the time per frame, in units of 100 ns, is turned into
// frames per second: 10000000 / 400000 = 25. Values that give no usable rate fall back to 1024 and
// 20, each on its own, so a bad frame time leaves a good bitrate alone.
TEST(AviConvert, RatesFromTheStreamProperties) {
    struct Case {
        std::uint32_t bitrate;
        std::uint64_t timePerFrame;
        int bitrateK;
        int frameRate;
    };
    const Case cases[] = {
        {1000000, 333333, 1000, 30},   {1000000, 400000, 1000, 25}, {2000000, 1000000, 2000, 10},
        {0, 333333, 1024, 30},         {999, 333333, 1024, 30},     {2000000, 0, 2000, 20},
        {2000000, 20000000, 2000, 20}, {2000000, 1, 2000, 20},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.bitrate) + " " + std::to_string(c.timePerFrame));
        const avi::Rates rates = avi::RatesOf(properties(c.bitrate, c.timePerFrame));
        EXPECT_EQ(rates.bitrateK, c.bitrateK);
        EXPECT_EQ(rates.frameRate, c.frameRate);
    }
    const avi::ExtStreamProp full = properties(2000000, 400000);
    // One byte short of the structure, both defaults apply, although the bitrate field lies wholly
    // inside the 87 bytes and holds 2000000.
    const avi::Rates shortRates = avi::RatesOf(std::span(full).first(87));
    EXPECT_EQ(shortRates.bitrateK, 1024);
    EXPECT_EQ(shortRates.frameRate, 20);
}

// Takes the properties from a built file instead of hand-made bytes. The 25 frames per second
// differ from the default of 20, so the check cannot pass on a fallback.
TEST(AviConvert, StreamPropertiesOfARecording) {
    QTemporaryDir dir;
    ab::RecordingPlan plan;
    plan.durationMs = 2000;
    plan.fps = 25;
    plan.video = ab::syntheticVideo(plan.durationMs, plan.fps, 300, 5);
    const QString path = dir.path() + "/r.asf";
    ASSERT_TRUE(libtest::writeBytes(path, ab::buildRecording(plan).bytes));
    avi::ExtStreamProp bytes{};
    ASSERT_TRUE(avi::GetVideoExtStreamProp(safefile::ToNative(path), bytes));
    EXPECT_EQ(avi::RatesOf(bytes).frameRate, 25);
    EXPECT_FALSE(avi::GetVideoExtStreamProp(safefile::ToNative(dir.path() + "/none"), bytes));
}

// Every path is one argument, absolute and behind "file:", whatever its characters.
TEST(AviConvert, EncoderArgumentsKeepEachPathWhole) {
    const char* const names[] = {"a b.asf", "it's \"q\".asf",   "x$(touch pwned).asf",
                                 "-i.asf",  "日本語の録画.asf", "file:x.asf"};
    for (const char* utf8 : names) {
        const QString name = QString::fromUtf8(utf8);
        SCOPED_TRACE(utf8);
        const QStringList arguments =
            avi::EncoderArguments("/in dir/" + name, "/out/" + name + ".AVI", {2000, 30});
        // The order matters beyond this test: the script takes its input from the fourth argument
        // and its output from the last, and the job tests read the same two as indexes 3 and 12.
        EXPECT_EQ(arguments, (QStringList{"-nostdin", "-n", "-i", "file:/in dir/" + name, "-vcodec",
                                          "wmv2", "-vb", "2000k", "-r", "30", "-f", "avi",
                                          "file:/out/" + name + ".AVI"}));
    }
    // A relative path is completed with the current folder before "file:" goes in front.
    EXPECT_EQ(avi::EncoderArguments("rel.asf", "o.AVI", {}).at(3),
              "file:" + QDir::currentPath() + "/rel.asf");
}

// The date must have two-digit month and day; "2023/5/17" gives an empty name, not a guessed
// folder. The extension is replaced whatever its case.
TEST(AviConvert, DayFolderFromTheDateAndNameFromTheFile) {
    EXPECT_EQ(avi::DayFolderName("2023/05/17 12:00:00"), "AVI_20230517");
    EXPECT_EQ(avi::DayFolderName("2023/5/17"), "");
    EXPECT_EQ(avi::AviFileName("20230517_120000.asf"), "20230517_120000.AVI");
    EXPECT_EQ(avi::AviFileName("clip_SAVE.ASF"), "clip_SAVE.AVI");
}

class ConvertJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        data_ = dir_.path() + "/data";
        out_ = dir_.path() + "/out";
        tmp_ = dir_.path() + "/tmp";
        bin_ = dir_.path() + "/bin";
        for (const QString& folder : {data_, out_, tmp_, bin_}) ASSERT_TRUE(QDir().mkpath(folder));
        savedPath_ = qgetenv("PATH");
        savedTmp_ = qgetenv("TMPDIR");
        qputenv("TMPDIR", QFile::encodeName(tmp_));
        log_ = dir_.path() + "/args";
        qputenv("FAKE_LOG", QFile::encodeName(log_));
        qputenv("FAKE_EXIT", "0");
        qputenv("FAKE_SLEEP", "0");
    }
    void TearDown() override {
        kestrova::frame::SetInstallSettings(kestrova::frame::InstallSettings{});
        qputenv("PATH", savedPath_);
        if (savedTmp_.isEmpty()) {
            qunsetenv("TMPDIR");
        } else {
            qputenv("TMPDIR", savedTmp_);
        }
    }
    void useFakeEncoder() {
        QFile script(bin_ + "/ffmpeg");
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(FakeEncoder);
        script.close();
        script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        qputenv("PATH", QFile::encodeName(bin_) + ":/usr/bin:/bin");
    }
    QString recording(const QString& name) {
        const QString path = data_ + "/" + name;
        EXPECT_TRUE(libtest::writeBytes(path, libtest::recording({{20, 0, 0}}).bytes));
        return path;
    }
    ConvertExit convert(RowSelection selection = RowSelection::Checked) {
        return RunConvertJob(rows_, selection, safefile::ToNative(out_),
                             CountSelected(rows_, selection), lastTarget_, [this] { ++repaints_; });
    }
    QStringList filesIn(const QString& folder) const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }
    // Real H.264 at fps, 320 x 240, key frames scrambled with the installation's key (which the
    // test sets for its length).
    ab::RecordingPlan scrambledPlan(
        std::uint32_t durationMs, double fps,
        ab::CompositePicture picture = ab::CompositePicture::SolidColours) {
        kestrova::frame::InstallSettings settings;
        settings.recordingKeyBase = Key;
        settings.recordingKeyMask = {0, 0, 0, 0};
        kestrova::frame::SetInstallSettings(settings);
        ab::CompositeOptions options;
        options.durationMs = durationMs;
        options.width = 320;
        options.height = 240;
        options.fps = fps;
        options.keyInterval = 5;
        options.picture = picture;
        ab::RecordingPlan plan;
        plan.creationFileTime = 133274223070000000ULL;
        plan.durationMs = options.durationMs;
        plan.fps = options.fps;
        plan.width = options.width;
        plan.height = options.height;
        plan.video = ab::encodeCompositeH264(options);
        plan.scrambleKey = Key;
        return plan;
    }

    static constexpr kestrova::recording::Key Key{0x3C, 0x91, 0x0F, 0xA5};
    QTemporaryDir dir_;
    QString data_, out_, tmp_, bin_, log_;
    QByteArray savedPath_, savedTmp_;
    FakeRows rows_;
    FakeProgress progress_;
    ScriptedMessages messages_;
    QString lastTarget_;
    int repaints_ = 0;
};

// The day folder comes from the row's date, the name from its file; the encoder gets the
// unscrambled copy in a private temporary folder, which is gone afterwards.
TEST_F(ConvertJobTest, ConvertsIntoDayFoldersThroughAPrivateCopy) {
    useFakeEncoder();
    rows_.add(recording("20230517_120000.asf"), "2023/05/17 12:00:00", true);
    // Date and file name disagree on purpose: the folder must follow 2023/05/18 and the name
    // 20230101_000000.
    rows_.add(recording("20230101_000000.asf"), "2023/05/18 09:00:00", true);
    EXPECT_EQ(convert(), ConvertExit::Done);
    EXPECT_EQ(filesIn(out_ + "/AVI_20230517"), QStringList{"20230517_120000.AVI"});
    EXPECT_EQ(filesIn(out_ + "/AVI_20230518"), QStringList{"20230101_000000.AVI"});
    EXPECT_EQ(messages_.shown, std::vector<int>{42});
    EXPECT_EQ(repaints_, 1);
    // The last report still says 1 of 2: no step follows the second conversion.
    EXPECT_EQ(progress_.steps.back(), (std::pair<int, int>{1, 2}));
    QFile mode(log_ + ".mode");
    ASSERT_TRUE(mode.open(QIODevice::ReadOnly));
    EXPECT_EQ(mode.readAll().trimmed(), QByteArray("700"));
    EXPECT_TRUE(QDir(tmp_).isEmpty());
    // Each encoder run overwrites the log, so these are the second row's arguments, hence the
    // folder of the 18th.
    const QStringList arguments = readArguments(log_);
    ASSERT_EQ(arguments.size(), 13);
    EXPECT_TRUE(arguments[3].startsWith("file:" + tmp_ + "/")) << arguments[3].toStdString();
    EXPECT_TRUE(arguments[12].startsWith("file:" + out_ + "/AVI_20230518/"));
}

// A destination whose name holds shell and option characters reaches the encoder whole.
TEST_F(ConvertJobTest, ArgumentsReachTheEncoderWhole) {
    useFakeEncoder();
    out_ = dir_.path() + QString::fromUtf8("/x $(touch pwned) 'q\" -n 日本");
    ASSERT_TRUE(QDir().mkpath(out_));
    rows_.add(recording("-i.asf"), "2023/05/17 12:00:00", true);
    EXPECT_EQ(convert(), ConvertExit::Done);
    const QStringList arguments = readArguments(log_);
    ASSERT_EQ(arguments.size(), 13);
    EXPECT_TRUE(arguments[12].startsWith("file:" + out_ + "/AVI_20230517/"));
    EXPECT_EQ(filesIn(out_ + "/AVI_20230517"), QStringList{"-i.AVI"});
    // If a shell had expanded the name, touch would have left this file in the folder the encoder
    // ran in.
    EXPECT_FALSE(QFileInfo::exists(QDir::currentPath() + "/pwned"));
    EXPECT_FALSE(QFileInfo::exists(dir_.path() + "/pwned"));
}

// A non-zero exit is reported (9) and not counted, leaves no partial file, and an old target
// that the user agreed to replace stays as it was.
TEST_F(ConvertJobTest, FailedEncoderIsReportedNotCounted) {
    useFakeEncoder();
    // The script writes "partial" to its output before it exits with 3, so there is a file for the
    // job to remove.
    qputenv("FAKE_EXIT", "3");
    QDir().mkpath(out_ + "/AVI_20230517");
    {
        QFile old(out_ + "/AVI_20230517/b.AVI");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old avi");
    }
    rows_.add(recording("a.asf"), "2023/05/17 12:00:00", true);
    rows_.add(recording("b.asf"), "2023/05/17 12:01:00", true);
    messages_.answers[10] = 1;
    EXPECT_EQ(convert(), ConvertExit::Done);
    // In order: a.asf fails (9), b.AVI exists and is asked about (10), b.asf fails (9), the run
    // completes (42).
    EXPECT_EQ(messages_.shown, (std::vector<int>{9, 10, 9, 42}));
    EXPECT_EQ(filesIn(out_ + "/AVI_20230517"), QStringList{"b.AVI"});
    QFile old(out_ + "/AVI_20230517/b.AVI");
    ASSERT_TRUE(old.open(QIODevice::ReadOnly));
    EXPECT_EQ(old.readAll(), QByteArray("old avi"));
    EXPECT_EQ(progress_.steps.back().first, 0);
}

// An old AVI file that cannot be replaced (a folder of that name) after "実行": message 11, the
// row is skipped without running the encoder, the run goes on.
TEST_F(ConvertJobTest, OldTargetThatCannotBeReplacedSkipsOnlyItsRow) {
    useFakeEncoder();
    const QString blocked = out_ + "/AVI_20230517/a.AVI";
    ASSERT_TRUE(QDir().mkpath(blocked));
    rows_.add(recording("a.asf"), "2023/05/17 12:00:00", true);
    rows_.add(recording("b.asf"), "2023/05/17 12:01:00", true);
    messages_.answers[10] = 1;
    EXPECT_EQ(convert(), ConvertExit::Done);
    EXPECT_EQ(messages_.shown, (std::vector<int>{10, 11, 42}));
    EXPECT_EQ(lastTarget_, blocked);
    EXPECT_TRUE(QFileInfo(blocked).isDir());
    EXPECT_EQ(filesIn(out_ + "/AVI_20230517"), QStringList{"b.AVI"});
    QFile runs(log_ + ".runs");
    ASSERT_TRUE(runs.open(QIODevice::ReadOnly));
    EXPECT_EQ(runs.readAll(), QByteArray("run\n"));  // for b only
    EXPECT_TRUE(readArguments(log_).at(12).startsWith("file:" + out_ + "/AVI_20230517/.kestrova-"));
}

// Stop while the encoder runs (and prints nothing more): it is killed and reaped, no partial
// target stays, and the run ends without message 42 but with the repaint.
TEST_F(ConvertJobTest, StopKillsTheEncoder) {
    useFakeEncoder();
    qputenv("FAKE_SLEEP", "30");
    rows_.add(recording("a.asf"), "2023/05/17 12:00:00", true);
    rows_.add(recording("b.asf"), "2023/05/17 12:01:00", true);
    // The timer fires only if the job handles events while it waits for the encoder; a blocking
    // wait would sit out the 30 seconds and end as Done.
    QTimer::singleShot(500, [this] { progress_.stopNow = true; });
    EXPECT_EQ(convert(), ConvertExit::Stopped);
    EXPECT_TRUE(filesIn(out_ + "/AVI_20230517").isEmpty());
    // The script writes this marker after its sleep, so its absence shows that the script did not
    // run to its end.
    EXPECT_FALSE(QFileInfo::exists(log_ + ".done"));
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(repaints_, 1);
    EXPECT_TRUE(QDir(tmp_).isEmpty());
}

// Of the encoder's progress printed over itself with carriage returns, the log keeps the text
// after the last one, in a line of its own with its time stamp.
TEST_F(ConvertJobTest, FailedEncodersProgressIsLoggedAsLastShown) {
    useFakeEncoder();
    qputenv("FAKE_EXIT", "1");
    const LogCapture log;
    rows_.add(recording("a.asf"), "2023/05/17 12:00:00", true);
    EXPECT_EQ(convert(), ConvertExit::Done);
    EXPECT_EQ(messages_.shown, (std::vector<int>{9, 42}));
    EXPECT_TRUE(log.contains("encoder failed (exit 1)"));
    EXPECT_TRUE(log.contains(" [E  R  R  O  R]     frame= 1089 q=31.0 Lsize=1024kB"));
    EXPECT_TRUE(log.contains(" [E  R  R  O  R]     size=3kB last"));
    for (const char* overwritten : {"frame=    1", "frame=   40", "size=1kB", "size=2kB"}) {
        EXPECT_FALSE(log.contains(overwritten)) << overwritten;
    }
}

// Quitting the program ends every event loop, the encoder's too: the encoder is stopped and
// this is logged as a stop, not as a failed encoder; the run ends there without message 42.
TEST_F(ConvertJobTest, QuitDuringTheEncoderIsAStop) {
    useFakeEncoder();
    qputenv("FAKE_SLEEP", "30");
    const LogCapture log;
    rows_.add(recording("a.asf"), "2023/05/17 12:00:00", true);
    rows_.add(recording("b.asf"), "2023/05/17 12:01:00", true);
    QTimer::singleShot(500, [] { QCoreApplication::exit(0); });
    const ConvertExit exit = convert();
    // The quit is over: loops of this process run again after the application loop ran once.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_EQ(exit, ConvertExit::Stopped);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_TRUE(filesIn(out_ + "/AVI_20230517").isEmpty());
    EXPECT_FALSE(QFileInfo::exists(log_ + ".done"));
    EXPECT_TRUE(log.contains("AVI conversion stopped, nothing written: " +
                             safefile::ToNative(out_) + "/AVI_20230517/a.AVI"));
    EXPECT_FALSE(log.contains("encoder failed"));
    EXPECT_TRUE(QDir(tmp_).entryList({"KestrovaTemp*"}, QDir::AllEntries | QDir::Hidden).isEmpty());
}

// Stop during the last row's encoder: no completion message either.
TEST_F(ConvertJobTest, StopInTheLastRowReportsNoCompletion) {
    useFakeEncoder();
    qputenv("FAKE_SLEEP", "30");
    // With a single row no later row exists at which the stop could be noticed, so the job has to
    // look again after the encoder ends.
    rows_.add(recording("a.asf"), "2023/05/17 12:00:00", true);
    QTimer::singleShot(500, [this] { progress_.stopNow = true; });
    EXPECT_EQ(convert(), ConvertExit::Stopped);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_TRUE(filesIn(out_ + "/AVI_20230517").isEmpty());
    EXPECT_EQ(repaints_, 1);
}

// No encoder on the PATH: message 9 and nothing else.
TEST_F(ConvertJobTest, MissingEncoder) {
    // bin_ is empty here and is the whole PATH, so an installed ffmpeg cannot be found either.
    qputenv("PATH", QFile::encodeName(bin_));
    rows_.add(recording("a.asf"), "2023/05/17 12:00:00", true);
    EXPECT_EQ(convert(), ConvertExit::NoEncoder);
    EXPECT_EQ(messages_.shown, std::vector<int>{9});
    // The encoder is looked for before the progress display starts and before a day folder is
    // made.
    EXPECT_TRUE(progress_.title.empty());
    EXPECT_FALSE(QFileInfo::exists(out_ + "/AVI_20230517"));
}

// A row whose unscrambled copy fails (the file is gone, a packet head is damaged) is skipped
// with message 9, as a failed encoder is; the others are converted.
TEST_F(ConvertJobTest, RowWithoutACopyIsSkipped) {
    useFakeEncoder();
    ab::RecordingPlan plan;
    plan.durationMs = 2000;
    plan.fps = 10;
    plan.video = ab::syntheticVideo(plan.durationMs, plan.fps, 300, 5);
    ab::BuiltRecording damaged = ab::buildRecording(plan);
    ab::damagePacketHead(damaged, 2, 0x00, 0x00);
    ASSERT_TRUE(libtest::writeBytes(data_ + "/damaged.asf", damaged.bytes));
    rows_.add(data_ + "/gone.asf", "2023/05/17 12:00:00", true);
    rows_.add(recording("b.asf"), "2023/05/17 12:01:00", true);
    rows_.add(data_ + "/damaged.asf", "2023/05/17 12:02:00", true);
    EXPECT_EQ(convert(), ConvertExit::Done);
    EXPECT_EQ(filesIn(out_ + "/AVI_20230517"), QStringList{"b.AVI"});
    EXPECT_EQ(messages_.shown, (std::vector<int>{9, 9, 42}));
    EXPECT_EQ(progress_.steps.back().first, 1);
    EXPECT_TRUE(QDir(tmp_).isEmpty());
}

// The decoded frames of a file, one checksum line each, as ffmpeg gives them.
std::vector<std::string> frameSums(const QString& path) {
    const auto sums = run({"ffmpeg", "-nostdin", "-v", "error", "-i",
                           QFile::encodeName(path).toStdString(), "-f", "framemd5", "-"},
                          true);
    EXPECT_EQ(sums.exitCode, 0) << sums.output;
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (start < sums.output.size()) {
        std::size_t end = sums.output.find('\n', start);
        if (end == std::string::npos) end = sums.output.size();
        const std::string line = sums.output.substr(start, end - start);
        if (!line.empty() && line[0] != '#') lines.push_back(line);
        start = end + 1;
    }
    return lines;
}

// A recording cut short (the recorder lost power: the file ends before the packets its header
// counts, at a packet's end or within one) is converted as far as its whole packets go: as the
// plain recording cut after the same packets converts with ffmpeg alone. The run reports
// completion.
TEST_F(ConvertJobTest, RecordingCutShortIsConvertedAsFarAsItGoes) {
    const ab::RecordingPlan plan = scrambledPlan(3000, 30, ab::CompositePicture::MovingPatterns);
    ab::RecordingPlan plainPlan = plan;
    plainPlan.scrambleKey.reset();
    const ab::BuiltRecording scrambled = ab::buildRecording(plan);
    const ab::BuiltRecording plain = ab::buildRecording(plainPlan);
    ASSERT_EQ(scrambled.packets.size(), plain.packets.size());
    ASSERT_EQ(scrambled.bytes.size(), plain.bytes.size());
    // The cut falls into a packet that holds scrambled bytes (where the two files differ).
    std::uint64_t scrambledAt = scrambled.packets[scrambled.packets.size() * 6 / 10].offset;
    while (scrambledAt < scrambled.bytes.size() &&
           scrambled.bytes[scrambledAt] == plain.bytes[scrambledAt]) {
        ++scrambledAt;
    }
    ASSERT_LT(scrambledAt, scrambled.bytes.size());
    const auto cut = std::prev(std::upper_bound(
        scrambled.packets.begin(), scrambled.packets.end(), scrambledAt,
        [](std::uint64_t at, const ab::PacketInfo& packet) { return at < packet.offset; }));
    ASSERT_LT(cut->offset, scrambledAt);
    const std::uint64_t withinPacket =
        std::min<std::uint64_t>(scrambledAt + 100, cut->offset + ab::kPacketSize - 1);
    for (const std::uint64_t size : {cut->offset, withinPacket}) {
        SCOPED_TRACE(size);
        QDir(out_ + "/AVI_20230517").removeRecursively();
        rows_.rows.clear();
        messages_.shown.clear();
        ab::BuiltRecording cutScrambled = scrambled;
        ab::BuiltRecording cutPlain = plain;
        ab::truncate(cutScrambled, size);
        ab::truncate(cutPlain, cut->offset);
        const QString source = data_ + "/20230517_120000.asf";
        const QString plainSource = dir_.path() + "/plain.asf";
        ASSERT_TRUE(libtest::writeBytes(source, cutScrambled.bytes));
        ASSERT_TRUE(libtest::writeBytes(plainSource, cutPlain.bytes));
        rows_.add(source, "2023/05/17 12:00:00", true);

        EXPECT_EQ(convert(), ConvertExit::Done);
        EXPECT_EQ(messages_.shown, std::vector<int>{42});
        EXPECT_EQ(progress_.steps.back(), (std::pair<int, int>{0, 1}));
        EXPECT_TRUE(QDir(tmp_).isEmpty());

        avi::ExtStreamProp properties{};
        ASSERT_TRUE(avi::GetVideoExtStreamProp(safefile::ToNative(plainSource), properties));
        const QString reference = dir_.path() + "/reference.AVI";
        QFile::remove(reference);
        QStringList arguments =
            avi::EncoderArguments(plainSource, reference, avi::RatesOf(properties));
        std::vector<std::string> argv{"ffmpeg"};
        for (const QString& argument : arguments) argv.push_back(argument.toStdString());
        ASSERT_EQ(run(argv, true).exitCode, 0);

        const std::vector<std::string> converted =
            frameSums(out_ + "/AVI_20230517/20230517_120000.AVI");
        EXPECT_GT(converted.size(), 30u);
        EXPECT_LT(converted.size(), 90u);
        EXPECT_EQ(converted, frameSums(reference));
    }
}

// A day folder that cannot be made: 9, then 42 and the repaint.
TEST_F(ConvertJobTest, DayFolderThatCannotBeMade) {
    useFakeEncoder();
    {
        // Opening for writing creates an empty file under the day folder's name, which keeps a
        // folder from being made there.
        QFile blocker(out_ + "/AVI_20230517");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    rows_.add(recording("a.asf"), "2023/05/17 12:00:00", true);
    EXPECT_EQ(convert(), ConvertExit::Done);
    EXPECT_EQ(messages_.shown, (std::vector<int>{9, 42}));
    EXPECT_EQ(repaints_, 1);
}

// A file of the real encoder's is whole; cut short, lengthened or followed by a chunk of the
// wrong kind it is not. The OpenDML continuation (a second RIFF chunk of form "AVIX") is whole.
TEST(AviConvert, WholeAviFiles) {
    QTemporaryDir dir;
    const std::string made = QFile::encodeName(dir.path() + "/made.avi").toStdString();
    ASSERT_EQ(run({"ffmpeg", "-nostdin", "-v", "error", "-f", "lavfi", "-i",
                   "testsrc=size=64x48:rate=10", "-t", "1", "-vcodec", "wmv2", "-f", "avi", made},
                  true)
                  .exitCode,
              0);
    QFile file(QString::fromStdString(made));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray whole = file.readAll();
    ASSERT_GT(whole.size(), 1000);
    const QByteArray avix(
        "RIFF\x04\x00\x00\x00"
        "AVIX",
        12);
    const QByteArray secondAvi(
        "RIFF\x04\x00\x00\x00"
        "AVI ",
        12);
    struct Case {
        const char* name;
        QByteArray bytes;
        bool whole;
    };
    const Case cases[] = {
        {"as made", whole, true},
        {"one byte short", whole.left(whole.size() - 1), false},
        {"half", whole.left(whole.size() / 2), false},
        {"its first chunk head only", whole.left(12), false},
        {"one byte less than a chunk head", whole.left(11), false},
        {"empty", QByteArray(), false},
        {"one byte more", whole + QByteArray(1, '\0'), false},
        {"with a continuation chunk", whole + avix, true},
        {"with a second first chunk", whole + secondAvi, false},
        {"continuation cut short", whole + avix.left(11), false},
    };
    for (const Case& c : cases) {
        const QString path = dir.path() + "/" + c.name + ".avi";
        ASSERT_TRUE(
            libtest::writeBytes(path, std::vector<std::uint8_t>(c.bytes.begin(), c.bytes.end())));
        EXPECT_EQ(avi::AviFileIsWhole(QFile::encodeName(path).toStdString()), c.whole) << c.name;
    }
    EXPECT_FALSE(avi::AviFileIsWhole(QFile::encodeName(dir.path() + "/none.avi").toStdString()));
}

// The real encoder that cannot write the end of its file (the disk is full; here a file size
// limit) exits with 0 all the same and leaves a file cut short: message 9, nothing counted,
// nothing left under the target's name or beside it.
TEST_F(ConvertJobTest, EncoderThatCouldNotWriteItsEndIsReportedNotCounted) {
    const QString source = data_ + "/20230517_120000.asf";
    ASSERT_TRUE(libtest::writeBytes(
        source,
        ab::buildRecording(scrambledPlan(3000, 30, ab::CompositePicture::MovingPatterns)).bytes));
    QFile script(bin_ + "/ffmpeg");
    ASSERT_TRUE(script.open(QIODevice::WriteOnly));
    script.write("#!/bin/sh\ntrap '' XFSZ\nulimit -f 64\nexec /usr/bin/ffmpeg \"$@\"\n");
    script.close();
    script.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    qputenv("PATH", QFile::encodeName(bin_) + ":/usr/bin:/bin");
    const LogCapture log;
    rows_.add(source, "2023/05/17 12:00:00", true);
    EXPECT_EQ(convert(), ConvertExit::Done);
    EXPECT_EQ(messages_.shown, (std::vector<int>{9, 42}));
    EXPECT_TRUE(filesIn(out_ + "/AVI_20230517").isEmpty());
    EXPECT_TRUE(log.contains("encoder left an incomplete AVI file"));
    EXPECT_TRUE(log.contains("File too large")) << "the encoder's own words are logged";
}

// The real encoder on a recording scrambled with the installation's key: WMV2 video at the
// frame rate of the header, as ffprobe reads it.
TEST_F(ConvertJobTest, RealEncoderOnAScrambledRecording) {
    const ab::RecordingPlan plan = scrambledPlan(2000, 10);
    const QString source = data_ + "/20230517_120000.asf";
    ASSERT_TRUE(libtest::writeBytes(source, ab::buildRecording(plan).bytes));
    rows_.add(source, "2023/05/17 12:00:00", true);

    EXPECT_EQ(convert(), ConvertExit::Done);
    EXPECT_EQ(messages_.shown, std::vector<int>{42});
    const QString target = out_ + "/AVI_20230517/20230517_120000.AVI";
    const auto probe = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                            "stream=codec_name,r_frame_rate:format=format_name", "-of",
                            "default=nw=1", QFile::encodeName(target).toStdString()});
    EXPECT_EQ(probe.exitCode, 0);
    EXPECT_NE(probe.output.find("codec_name=wmv2"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("r_frame_rate=10/1"), std::string::npos) << probe.output;
    EXPECT_NE(probe.output.find("format_name=avi"), std::string::npos) << probe.output;
    const auto decoded = run({"ffmpeg", "-nostdin", "-v", "error", "-i",
                              QFile::encodeName(target).toStdString(), "-f", "null", "-"},
                             true);
    EXPECT_EQ(decoded.output, "");
}

}  // namespace

}  // namespace kestrova::catalogue
