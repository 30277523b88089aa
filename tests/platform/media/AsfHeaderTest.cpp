#include <gtest/gtest.h>

#include <QTemporaryDir>

#include "MediaFixtures.h"
#include "platform/media/AsfHeader.h"
#include "tests/platform/FifoWatchdog.h"

namespace {

using namespace kestrova::media;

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
    EXPECT_EQ(facts->playDuration100ns, 2000 * 10000);
}

TEST(AsfHeader, RefusesWhatIsNoRecording) {
    const auto good = kestrova::test::readBytes(kestrova::test::TestRecordings().plain);
    std::vector<std::vector<std::uint8_t>> bad{
        {},
        {good.begin(), good.begin() + 29},
        {good.begin(), good.begin() + 200},  // header size beyond the bytes
    };
    auto wrongGuid = good;
    wrongGuid[3] ^= 0xFF;
    bad.push_back(wrongGuid);
    auto hugeObject = good;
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
    const kestrova::testing::FifoWatchdog watchdog(fifo);
    EXPECT_FALSE(ReadAsfHeader(fifo.toStdString()));
    EXPECT_FALSE(watchdog.fired());
}

}  // namespace
