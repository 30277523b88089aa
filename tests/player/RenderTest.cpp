// Rendering a recording or the dummy recording into the player's graph and cueing it.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>

#include "tests/platform/media/FinaliseWatch.h"
#include "tests/support/PlayerFixture.h"

using namespace kestrova::media;

namespace kestrova::test {
namespace {

// Opens recordings and the dummy recording on a real player that has no main window, then checks
// what each opening leaves behind: the returned code, MediaDuration, the cued position and
// picture, and the filters in the graph. SetUp makes a new player for each test, and the tests
// read the outcome through Media() and the MediaDuration and PlayState globals. Where a picture
// matters, the frame count is read first and WaitFrame then waits for a later one.
class RenderTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        MakePlayer();
        // A fatal failure in SetUp keeps the test body from running, so no test goes on with a
        // player whose making ended the application.
        ASSERT_FALSE(App().Terminated());
    }
};

// The two codes are part of the player's interface: their values stay.
static_assert(TPlayControl::NoRecordingFile == -9900 && TPlayControl::NotARecording == -9901);

TEST_F(RenderTest, FailuresGiveTheirCodes) {
    // A folder standing where a recording was listed is no file either.
    QTemporaryDir folders;
    // The folder bears a recording's name, so only its kind on disk can tell it from a file.
    const QString folder = folders.filePath(QStringLiteral("20230501_073000.asf"));
    ASSERT_TRUE(QDir().mkpath(folder));
    struct Case {
        const char* name;
        QString path;
        int result;
        bool loadedAfter;
    };
    // These cases run before anything has been opened, so for a missing file false is just the
    // starting value; the successful opening further down shows that true is kept as well.
    const Case cases[] = {
        {"missing file", Path(TestRecordings().plain) + ".gone", TPlayControl::NoRecordingFile,
         false},
        {"no path", QString(), TPlayControl::NoRecordingFile, false},
        {"a folder", folder, TPlayControl::NoRecordingFile, false},
        {"not a recording", Path(TestRecordings().notAsf), TPlayControl::NotARecording, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(player->PrepareMedia(c.path), c.result);
        EXPECT_EQ(player->Media().FileLoaded, c.loadedAfter);
        EXPECT_EQ(player->Media().SourceFilter, nullptr);
        EXPECT_FALSE(player->Media().MediaPrepared);
    }
    // A missing file leaves FileLoaded as it was.
    ASSERT_GE(player->PrepareMedia(Path(TestRecordings().plain)), 0);
    EXPECT_TRUE(player->Media().FileLoaded);
    EXPECT_EQ(player->PrepareMedia(Path(TestRecordings().plain) + ".gone"),
              TPlayControl::NoRecordingFile);
    EXPECT_TRUE(player->Media().FileLoaded);
    // The failed opening has still dropped the earlier source, so FileLoaded being true does not
    // prove that a source is in the graph.
    EXPECT_EQ(player->Media().SourceFilter, nullptr);
}

TEST_F(RenderTest, RecordingIsCuedAtItsFirstFrame) {
    // Taken before the opening, because the cued frame may arrive before PrepareMedia returns and
    // would then be waited for in vain.
    const std::uint64_t seen = Frames();
    ASSERT_GE(player->PrepareMedia(Path(TestRecordings().plain)), 0);
    EXPECT_TRUE(player->Media().MediaPrepared);
    EXPECT_TRUE(player->Media().FileLoaded);
    // Times are in units of 100 ns: the step is 0.2 s and the length 2 s.
    EXPECT_EQ(player->Media().FrameStep, 2000000);
    EXPECT_EQ(MediaDuration, 20000000);
    ASSERT_TRUE(WaitFrame(seen));
    EXPECT_EQ(player->Media().WindowlessControl->Frames()->CurrentTime(), 0);
    EXPECT_EQ(PlayState, 0);
    // The builder's top-left quadrant colour (200, 32, 32), within the codec's rounding.
    QImage image;
    ASSERT_EQ(player->Media().WindowlessControl->GetCurrentImage(image), S_OK);
    // A quarter of the way in on both axes is the middle of the top-left quadrant, far from the
    // edges where neighbouring colours blend.
    const QColor pixel = image.pixelColor(image.width() / 4, image.height() / 4);
    EXPECT_NEAR(pixel.red(), 200, 12);
    EXPECT_NEAR(pixel.green(), 32, 12);
    EXPECT_NEAR(pixel.blue(), 32, 12);
}

TEST_F(RenderTest, OpenAtEndCuesOneStepBeforeTheEnd) {
    player->Media().OpenAtEnd = true;
    ASSERT_GE(player->PrepareMedia(Path(TestRecordings().plain)), 0);
    REFERENCE_TIME position = -1;
    player->Media().MediaSeeking->GetCurrentPosition(&position);
    // 2 s less the 0.2 s step gives 18000000, so the position is 1.8 s.
    EXPECT_EQ(position, 20000000 - 2000000);
}

TEST_F(RenderTest, SecondRecordingConnectsOnlyTheSourceLinks) {
    ASSERT_GE(player->PrepareMedia(Path(TestRecordings().plain)), 0);
    MediaPin* teeIn = player->Media().TeeFilter->FindPin("Input", PINDIR_INPUT);
    MediaPin* decoderOut = teeIn->ConnectedTo();
    ASSERT_NE(decoderOut, nullptr);
    // Holding the first source keeps it alive after the player lets go of it, so its Graph() can
    // still be asked and its address cannot be reused by the second source.
    const FilterPtr first = player->Media().SourceFilter;
    ASSERT_GE(player->PrepareMedia(Path(TestRecordings().shortA)), 0);
    EXPECT_NE(player->Media().SourceFilter, first);
    EXPECT_EQ(first->Graph(), nullptr);
    // The same decoder output still feeds the tee, so the links behind the decoder outlived the
    // change of source.
    EXPECT_EQ(teeIn->ConnectedTo(), decoderOut);
    EXPECT_EQ(
        player->Media().VideoDecoder->FindPin("In", PINDIR_INPUT)->ConnectedTo()->Filter().Graph(),
        player->Media().Graph.get());
    EXPECT_EQ(MediaDuration, 10000000);
}

TEST_F(RenderTest, EarlierRecordingsLeaveNothingBehind) {
    const auto cue = [&](const std::filesystem::path& file) {
        const std::uint64_t seen = Frames();
        return player->PlayFile(Path(file)) && WaitFrame(seen);
    };
    ASSERT_TRUE(cue(TestRecordings().plain));
    // A weak pointer, since a strong one held here would itself keep the source alive and the
    // expiry check below could not pass.
    const std::weak_ptr<MediaFilter> firstSource = player->Media().SourceFilter;
    GstBin* pipeline = GST_BIN(player->Media().Graph->Pipeline());
    FinaliseWatch watch;
    watch.WatchChildren(pipeline);
    for (const auto* file : {&TestRecordings().shortA, &TestRecordings().shortB,
                             &TestRecordings().silent, &TestRecordings().plain})
        ASSERT_TRUE(cue(*file));
    EXPECT_TRUE(firstSource.expired());
    // The first recording's file source, demuxer and its two streams' queues, and the sound
    // decoder's chain made for its sound; the rest of the graph is the same elements again.
    EXPECT_EQ(watch.Factories(true),
              (std::vector<std::string>{"asfdemux", "audioconvert", "audioresample", "filesrc",
                                        "queue", "queue"}));
    EXPECT_EQ(watch.AliveOutside(pipeline), std::vector<std::string>{});
}

TEST_F(RenderTest, RecordingWithoutSoundPlays) {
    // Its sound stream carries no data: the picture must not wait for sound.
    ASSERT_GE(player->PrepareMedia(Path(TestRecordings().silent)), 0);
    // Read after the cueing, and more than 10 further frames are asked for, so a late cued frame
    // alone cannot pass for playing.
    const std::uint64_t seen = Frames();
    ASSERT_TRUE(SUCCEEDED(player->Media().MediaControl->Run()));
    ASSERT_TRUE(RunUntil([&] { return Frames() > seen + 10; }));
    player->Media().MediaControl->Stop();
}

TEST_F(RenderTest, DummyRecordingIsCuedWithNoDuration) {
    // A real recording goes first, so the zero duration, the cleared FileLoaded and the dark
    // picture must come from the dummy replacing it.
    ASSERT_GE(player->PrepareMedia(Path(TestRecordings().plain)), 0);
    const std::uint64_t seen = Frames();
    EXPECT_GE(player->PrepareDummyMedia(), 0);
    EXPECT_EQ(MediaDuration, 0);
    EXPECT_FALSE(player->Media().FileLoaded);
    ASSERT_NE(player->Media().SourceFilter, nullptr);
    ASSERT_TRUE(WaitFrame(seen));
    QImage image;
    ASSERT_EQ(player->Media().WindowlessControl->GetCurrentImage(image), S_OK);
    const QColor pixel = image.pixelColor(image.width() / 2, image.height() / 2);
    // The sum leaves room for rounding near black: (9, 9, 9) gives 27 and passes, (10, 10, 10)
    // gives 30 and does not.
    EXPECT_LT(pixel.red() + pixel.green() + pixel.blue(), 30);
}

TEST_F(RenderTest, DriveGoneReturnsAtOnce) {
    volumes.present = false;
    EXPECT_EQ(player->RenderWMFile(Path(TestRecordings().plain)), E_FAIL);
    EXPECT_EQ(player->RenderDummyFile(TPlayControl::DummyFilePath()), E_FAIL);
    EXPECT_EQ(player->RenderOutputPins(player->Media().GraphBuilder.get(), nullptr), E_FAIL);
    // Unlike the render calls above, the two prepare calls return 0 here, which a caller testing
    // for >= 0 takes as success; the null SourceFilter is what shows that nothing was opened.
    EXPECT_EQ(player->PrepareMedia(Path(TestRecordings().plain)), 0);
    EXPECT_EQ(player->PrepareDummyMedia(), 0);
    EXPECT_EQ(player->Media().SourceFilter, nullptr);
    volumes.present = true;
}

TEST_F(RenderTest, DummyFolderIsFoundInEitherSpelling) {
    ASSERT_TRUE(QDir(appPath).rename("FFDShow", "ffdshow"));
    EXPECT_EQ(TPlayControl::DummyFilePath(), appPath + "/ffdshow/DummyFile.ASF");
    // The player from SetUp was made under the old folder name, so it and the forms go first and a
    // second one is made against the renamed folder.
    player.reset();
    App().DestroyForms();
    MakePlayer();
    EXPECT_FALSE(App().Terminated());
    EXPECT_TRUE(boxes.texts.empty());
}

}  // namespace
}  // namespace kestrova::test
