// A move forward on a paused graph, by frame steps where they are proved to land right, shows
// the very frame that an accurate seek to the same position shows.
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <algorithm>
#include <optional>
#include <string>

#include "MediaFixtures.h"
#include "platform/media/AsfHeader.h"
#include "platform/media/VideoSurface.h"

namespace {

using namespace kestrova::media;
using kestrova::test::PlayerChain;
using kestrova::test::TestRecordings;

constexpr long kLongWait = 30000;  // ms; generous, never a measure of speed
constexpr REFERENCE_TIME kStep = 2000000;
constexpr REFERENCE_TIME kMs = 10000;

// MD5 of the picture's colours (the fourth byte of each pixel is padding).
std::string Checksum(const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QCryptographicHash md5(QCryptographicHash::Md5);
    for (int y = 0; y < rgb.height(); ++y)
        md5.addData(QByteArrayView(reinterpret_cast<const char*>(rgb.constScanLine(y)),
                                   static_cast<qsizetype>(rgb.width()) * 3));
    return md5.result().toHex().toStdString();
}

struct Shown {
    std::string checksum;
    REFERENCE_TIME time = -1;
    REFERENCE_TIME position = -1;
};

class Paused {
public:
    Paused() : chain_(PlayerChain::Build()) {
        if (!chain_ || chain_->Open(TestRecordings().moving) != S_OK) {
            chain_.reset();
            return;
        }
        chain_->graph->StopWhenReady();
        chain_->WaitFrame(0);
        Settle();
    }
    [[nodiscard]] bool Ok() const { return chain_ != nullptr; }

    Shown Seek(REFERENCE_TIME target) {
        chain_->graph->SetPositions(&target, AM_SEEKING_AbsolutePositioning, nullptr,
                                    AM_SEEKING_NoPositioning);
        return Settle();
    }
    Shown Move(REFERENCE_TIME target, bool& stepped) {
        EXPECT_EQ(chain_->graph->MoveForward(target, &stepped), S_OK);
        return Settle();
    }

private:
    Shown Settle() {
        FILTER_STATE state = State_Running;
        EXPECT_EQ(chain_->graph->GetState(kLongWait, &state), S_OK);
        Shown shown;
        shown.checksum = Checksum(chain_->windowless->Frames()->Current());
        shown.time = chain_->windowless->Frames()->CurrentTime();
        chain_->graph->GetCurrentPosition(&shown.position);
        return shown;
    }
    std::unique_ptr<PlayerChain> chain_;
};

TEST(FrameStep, EachMoveForwardShowsTheFrameTheSeekShows) {
    Paused stepping;
    Paused seeking;
    ASSERT_TRUE(stepping.Ok());
    ASSERT_TRUE(seeking.Ok());
    // The moving recording: 3 s at 30 fps, a key frame every 0.5 s. From each start, one step
    // of 0.2 s; within the last two frames before the end the move is a seek.
    struct Case {
        REFERENCE_TIME from;
        bool steps;
    };
    const Case cases[] = {
        {0, true},                    // first frame
        {400 * kMs, true},            // across the key frame at 0.5 s
        {350 * kMs, true},            // between two frames' starts
        {1817 * kMs, true},           // a hair before a frame's end, across 2.0 s
        {2100 * kMs, true},           // to 2.3 s
        {2700 * kMs, true},           // to 2.9 s: two frames before the end
        {2750 * kMs, false},          // to 2.95 s: the last frames, by the seek
        {2799 * kMs, false},          // to 2.999 s
        {3000 * kMs - kStep, false},  // to the end itself
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.from);
        stepping.Seek(c.from);
        seeking.Seek(c.from);
        bool stepped = false;
        const Shown moved = stepping.Move(c.from + kStep, stepped);
        const Shown sought = seeking.Seek(c.from + kStep);
        EXPECT_EQ(stepped, c.steps);
        EXPECT_EQ(moved.checksum, sought.checksum);
        EXPECT_LE(moved.time, c.from + kStep);
        EXPECT_EQ(moved.position, c.from + kStep);
    }
}

TEST(FrameStep, StepAfterStepFollowsTheSeeksToTheEnd) {
    Paused stepping;
    Paused seeking;
    ASSERT_TRUE(stepping.Ok());
    ASSERT_TRUE(seeking.Ok());
    // 0.2 s at a time from the first frame through every key frame to the last step that fits.
    int steps = 0;
    for (REFERENCE_TIME target = kStep; target <= 3000 * kMs; target += kStep) {
        SCOPED_TRACE(target);
        bool stepped = false;
        const Shown moved = stepping.Move(target, stepped);
        const Shown sought = seeking.Seek(target);
        steps += stepped ? 1 : 0;
        EXPECT_EQ(moved.checksum, sought.checksum);
        EXPECT_LE(moved.time, target);
        EXPECT_EQ(moved.position, target);
    }
    EXPECT_GE(steps, 13);  // all but the move to the end itself
}

// The frame of a position: the last one whose start is at or before it (ns in, 100 ns out).
REFERENCE_TIME FrameAt(const std::vector<std::int64_t>& starts, REFERENCE_TIME position) {
    const auto after = std::upper_bound(starts.begin(), starts.end(), position * 100);
    return after == starts.begin() ? -1 : *(after - 1) / 100;
}

TEST(FrameStep, SeeksAndStepsShowTheLastFrameStartingAtOrBeforeTheTarget) {
    // Starts are whole milliseconds 33 or 34 ms apart, each frame 33.333 ms long in the stream:
    // a frame may seem to end just after the next one starts.
    const std::vector<std::int64_t> starts =
        kestrova::test::FfprobeFrameStarts(TestRecordings().moving);
    ASSERT_EQ(starts.size(), 90u);
    ASSERT_EQ(starts[45], 1500000000);  // a key frame
    Paused seeking;
    Paused stepping;
    ASSERT_TRUE(seeking.Ok());
    ASSERT_TRUE(stepping.Ok());
    // Every whole millisecond from 1.380 s to 1.720 s, across the key frame at 1.5 s.
    for (REFERENCE_TIME target = 1380 * kMs; target <= 1720 * kMs; target += kMs) {
        SCOPED_TRACE(target);
        const REFERENCE_TIME expected = FrameAt(starts, target);
        const Shown sought = seeking.Seek(target);
        EXPECT_EQ(sought.time, expected);
        stepping.Seek(target - kStep);
        bool stepped = false;
        const Shown moved = stepping.Move(target, stepped);
        EXPECT_TRUE(stepped);
        EXPECT_EQ(moved.time, expected);
        EXPECT_EQ(moved.checksum, sought.checksum);
    }
    // At a frame's start and one unit (100 ns) before it.
    for (const std::size_t frame : {std::size_t{50}, std::size_t{51}, std::size_t{52}}) {
        const REFERENCE_TIME start = starts[frame] / 100;
        EXPECT_EQ(seeking.Seek(start).time, start) << frame;
        EXPECT_EQ(seeking.Seek(start - 1).time, starts[frame - 1] / 100) << frame;
    }
}

TEST(FrameStep, ASeekPastTheLastFrameStartShowsTheLastFrame) {
    // The file's last packets give the last frame's start as ffprobe reads it.
    for (const auto& file : {TestRecordings().plain, TestRecordings().audioFirst,
                             TestRecordings().silent, TestRecordings().moving}) {
        SCOPED_TRACE(file.filename().string());
        const std::optional<AsfHeaderFacts> facts = ReadAsfHeader(file.string());
        ASSERT_TRUE(facts);
        const auto video =
            std::find_if(facts->streams.begin(), facts->streams.end(),
                         [](const AsfStream& s) { return s.kind == AsfStreamKind::Video; });
        ASSERT_NE(video, facts->streams.end());
        const std::vector<std::int64_t> starts = kestrova::test::FfprobeFrameStarts(file);
        ASSERT_FALSE(starts.empty());
        EXPECT_EQ(ReadLastFrameStart(file.string(), *facts, video->number), starts.back() / 100);
        EXPECT_EQ(ReadLastFrameStart(file.string(), *facts, 99), std::nullopt);
    }
    const std::vector<std::int64_t> starts =
        kestrova::test::FfprobeFrameStarts(TestRecordings().moving);
    ASSERT_EQ(starts.size(), 90u);
    const REFERENCE_TIME last = starts.back() / 100;
    Paused graph;
    ASSERT_TRUE(graph.Ok());
    // At the last start, one unit after it, a millisecond after it and one unit before the end.
    for (const REFERENCE_TIME target : {last, last + 1, last + kMs, 3000 * kMs - 1}) {
        SCOPED_TRACE(target);
        graph.Seek(1000 * kMs);
        const Shown shown = graph.Seek(target);
        EXPECT_EQ(shown.time, last);
        EXPECT_EQ(shown.position, target);
    }
    // One unit before the last start: the frame before it.
    EXPECT_EQ(graph.Seek(last - 1).time, starts[88] / 100);
}

TEST(FrameStep, BackwardStillAndFarMovesAreSeeks) {
    Paused graph;
    ASSERT_TRUE(graph.Ok());
    graph.Seek(1000 * kMs);
    // Back, to where it is, and 1.2 s ahead (as fast play moves): the seek decodes less.
    for (const REFERENCE_TIME target : {800 * kMs, 800 * kMs, 2000 * kMs}) {
        SCOPED_TRACE(target);
        bool stepped = true;
        const Shown moved = graph.Move(target, stepped);
        EXPECT_FALSE(stepped);
        EXPECT_EQ(moved.position, target);
    }
}

}  // namespace
