/*
 * Writes small recordings into a temporary folder and checks which Japanese event text
 * EventClassifier returns for them. The fixture tests share one classifier whose threshold source
 * reads a fixture field, so a test can change a limit between two calls. The cache test depends on
 * its order of calls, because the hit and miss counters add up from step to step. The last two
 * tests build their own classifier, one with a source that throws and one that reads the settings
 * file.
 */
#include "Fixtures.h"
#include "catalogue/EventClassifier.h"
#include "tests/recording/LogCapture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <stdexcept>

namespace kestrova::catalogue {

namespace {

using libtest::CountRun;
using libtest::recording;
using libtest::writeBytes;

class Classifier : public ::testing::Test {
protected:
    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    QString write(const char* name, const kestrova::asfbuild::BuiltRecording& built) {
        const QString p = path(name);
        EXPECT_TRUE(writeBytes(p, built.bytes));
        return p;
    }
    // Sets access and modification time alike. A failed assertion leaves only this helper, and the
    // calling test goes on.
    static void setMtime(const QString& p, long seconds) {
        const timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0), 0);
    }

    QTemporaryDir dir_;
    EventThresholds limits_;  // what the classifier under test reads
    // The lambda reads limits_ through this at call time, so a test changes thresholds by
    // assigning to the field, without building a new classifier.
    EventClassifier classifier_{[this] { return limits_; }};
};

// Counts of 0.063 G: 8 is 0.504 G, above the default 0.45; 7 is 0.441 G, below it.
TEST_F(Classifier, RecordingsAndDamagedFiles) {
    struct Case {
        const char* name;
        std::vector<std::uint8_t> bytes;
        const char16_t* text;
    };
    auto cut = recording({{150, 0, 8}});
    // Ends the file 9,700 bytes after firstPacketOffset. The uncut recording is the one that gives
    // braking in the first row.
    kestrova::asfbuild::truncate(cut, cut.firstPacketOffset + 3200 * 3 + 100);
    std::vector<std::uint8_t> garbage(20000);
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 37 + 11);
    const Case cases[] = {
        {"brake.asf", recording({{150, 0, 8}}).bytes, u"急ブレーキ"},
        {"below.asf", recording({{150, 7, 7}}).bytes, u""},
        {"accel_left.asf", recording({{150, 0, -8}, {150, -8, 0}}).bytes, u"急加速・急ハンドル"},
        {"none.asf", recording({}).bytes, u""},
        {"cut.asf", cut.bytes, u""},  // the reader stops with a short read
        {"garbage.asf", garbage, u""},
        {"tiny.asf", std::vector<std::uint8_t>(10, 0x30), u""},
    };
    for (const Case& c : cases) {
        const QString p = path(c.name);
        ASSERT_TRUE(writeBytes(p, c.bytes));
        EXPECT_EQ(classifier_.GetEvent(p), QString::fromUtf16(c.text)) << c.name;
        // The static call must agree with the instance without going through its counters or
        // threshold source.
        EXPECT_EQ(EventClassifier::Classify(p, limits_), QString::fromUtf16(c.text)) << c.name;
    }
    EXPECT_EQ(classifier_.GetEvent(path("missing.asf")), QString());
}

TEST_F(Classifier, CacheAnswersUnchangedFilesOnly) {
    const QString p = write("a_SAVE.asf", recording({{150, 0, 8}}));
    setMtime(p, 1'700'000'000);
    EXPECT_EQ(classifier_.GetEvent(p), QStringLiteral(u"急ブレーキ"));
    EXPECT_EQ(classifier_.GetEvent(p), QStringLiteral(u"急ブレーキ"));
    EXPECT_EQ(classifier_.CacheHits(), 1U);
    EXPECT_EQ(classifier_.CacheMisses(), 1U);

    // Same size, other content and other time: acceleration instead of braking.
    const auto accel = recording({{150, 0, -8}});
    // Equal sizes matter here: otherwise the miss below could come from the size and would prove
    // nothing about the time.
    ASSERT_EQ(accel.bytes.size(), recording({{150, 0, 8}}).bytes.size());
    write("a_SAVE.asf", accel);
    setMtime(p, 1'700'000'100);
    EXPECT_EQ(classifier_.GetEvent(p), QStringLiteral(u"急加速"));
    EXPECT_EQ(classifier_.CacheMisses(), 2U);

    // Other size, the time put back: steering.
    write("a_SAVE.asf", recording({{160, 8, 0}}));
    // Same modification time as the step before, so that time alone cannot cause the next miss;
    // 160 samples instead of 150 change the size.
    setMtime(p, 1'700'000'100);
    EXPECT_EQ(classifier_.GetEvent(p), QStringLiteral(u"急ハンドル"));
    EXPECT_EQ(classifier_.CacheMisses(), 3U);

    // Thresholds changed: steering now needs more than 0.6 G.
    limits_.Handle = 0.6;
    // The file is untouched since the last call, so this miss comes from the threshold alone;
    // 0.504 G is now below 0.6.
    EXPECT_EQ(classifier_.GetEvent(p), QString());
    EXPECT_EQ(classifier_.CacheMisses(), 4U);
    // The speed limit plays no part in the list's result and keeps the entry.
    limits_.SpeedBeyond = 50;
    // The second hit in total, which also shows that an empty result is cached.
    EXPECT_EQ(classifier_.GetEvent(p), QString());
    EXPECT_EQ(classifier_.CacheHits(), 2U);
}

TEST(ClassifierFailure, ExceptionIsLoggedAndGivesTheEmptyText) {
    const LogCapture log;
    EventClassifier classifier(
        []() -> EventThresholds { throw std::runtime_error("no settings"); });
    EXPECT_EQ(classifier.GetEvent(QStringLiteral("/nowhere/x_SAVE.asf")), QString());
    EXPECT_TRUE(log.contains("TListControl::GetEvent ERROR:no settings"));
}

TEST(ClassifierSettings, ThresholdsAreReadAfreshAtEveryCall) {
    const LogCapture program;  // AppPath with its "Icon" folder
    QTemporaryDir dir;
    const QString p = dir.filePath(QStringLiteral("x_SAVE.asf"));
    ASSERT_TRUE(writeBytes(p, recording({{150, 0, 8}}).bytes));
    EventClassifier classifier;
    EXPECT_EQ(classifier.GetEvent(p), QStringLiteral(u"急ブレーキ"));
    {
        // The inner block destroys the QFile, which closes and flushes it before the classifier
        // reads the settings again.
        QFile file(EventSettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write("[SYSTEM]\r\nBREAK=0.6\r\n");
    }
    // Same classifier and same recording: 0.504 G passed the default 0.45 but stays below the 0.6
    // just written.
    EXPECT_EQ(classifier.GetEvent(p), QString());
}

}  // namespace

}  // namespace kestrova::catalogue
