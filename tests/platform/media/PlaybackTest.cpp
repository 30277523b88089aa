// Real GStreamer playback of builder recordings through the player's chain.
#include <gst/app/gstappsink.h>
#include <gst/video/video.h>
#include <gtest/gtest.h>

#include <QCryptographicHash>
#include <QFile>
#include <atomic>
#include <mutex>

#include "MediaFixtures.h"
#include "catalogue/FileList.h"
#include "platform/media/GraphNotify.h"
#include "platform/media/VideoSurface.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace {

using namespace kestrova::media;
using kestrova::test::PlayerChain;
using kestrova::test::TestRecordings;

constexpr long kLongWait = 30000;  // ms; generous, never a measure of speed
// One frame at 30 frames per second in units of 100 ns, about 33.3 ms.
constexpr REFERENCE_TIME kFrame = 333333;

// Checks the channels separately, so a failure names the one that is off. With a wanted value of
// 200, anything from 184 to 216 passes.
void ExpectNear(const QColor& got, const kestrova::asfbuild::Rgb& want) {
    constexpr int kTolerance = 16;  // colour conversion of a lossy encoding
    EXPECT_NEAR(got.red(), want.r, kTolerance);
    EXPECT_NEAR(got.green(), want.g, kTolerance);
    EXPECT_NEAR(got.blue(), want.b, kTolerance);
}

TEST(Playback, PlainRecordingShowsItsQuadrantsWhenCued) {
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->Open(TestRecordings().plain), S_OK);
    REFERENCE_TIME duration = 0;
    EXPECT_EQ(chain->graph->GetDuration(&duration), S_OK);
    // Graph times count units of 100 ns, 10000 to the millisecond: 2000 ms is 20000000.
    EXPECT_EQ(duration, 2000 * 10000);
    // Cueing decodes and shows the first picture, yet the graph reports itself as stopped, which
    // the state check below relies on.
    ASSERT_TRUE(SUCCEEDED(chain->graph->StopWhenReady()));
    ASSERT_TRUE(chain->WaitFrame(0));
    // Starts with a value other than the expected one, so a GetState that leaves it untouched
    // cannot pass.
    FILTER_STATE state = State_Running;
    EXPECT_EQ(chain->graph->GetState(kLongWait, &state), S_OK);
    EXPECT_EQ(state, State_Stopped);

    QImage image;
    ASSERT_EQ(chain->windowless->GetCurrentImage(image), S_OK);
    ASSERT_EQ(image.size(), QSize(320, 240));
    const kestrova::asfbuild::CompositeOptions defaults;
    // The middle of each 160x120 quarter of the picture, well away from the edges where the
    // encoding blurs neighbouring colours. The order must follow that of the colours array: top
    // left, top right, bottom left, bottom right.
    const QPoint centres[] = {{80, 60}, {240, 60}, {80, 180}, {240, 180}};
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        ExpectNear(image.pixelColor(centres[q]), defaults.colours[q]);
    }
    long w = 0, h = 0;
    EXPECT_EQ(chain->windowless->GetNativeVideoSize(&w, &h, nullptr, nullptr), S_OK);
    EXPECT_EQ(w, 320);
    EXPECT_EQ(h, 240);
}

// Collects the MD5 of every I420 frame the decoder puts out, packed as ffmpeg's framemd5 has it.
struct FrameHashes {
    // Guards the hashes, since samples arrive on a GStreamer streaming thread while the test
    // thread reads the list.
    std::mutex mutex;
    std::vector<std::string> hashes;

    // Runs once for each sample the appsink hands out. A missing sample, unreadable caps or a
    // failed mapping returns an error, which ends the stream instead of leaving a gap in the list.
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self) {
        const SampleRef sample(gst_app_sink_pull_sample(sink));
        GstVideoInfo info;
        if (!sample || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get())))
            return GST_FLOW_ERROR;
        GstVideoFrame frame;
        if (!gst_video_frame_map(&frame, &info, gst_sample_get_buffer(sample.get()), GST_MAP_READ))
            return GST_FLOW_ERROR;
        QCryptographicHash md5(QCryptographicHash::Md5);
        // I420 has one component in each plane, so the plane number also serves as the component
        // number for the width and height.
        for (guint p = 0; p < GST_VIDEO_FRAME_N_PLANES(&frame); ++p) {
            const auto* data = static_cast<const char*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, p));
            const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, p);
            // Only the visible bytes of a row are hashed, as the stride may include padding that
            // ffmpeg's packed frames lack. At 320x240 that is 240 rows of 320 bytes, then twice
            // 120 rows of 160, 115200 bytes in all.
            const int rowBytes =
                GST_VIDEO_FRAME_COMP_WIDTH(&frame, p) * GST_VIDEO_FRAME_COMP_PSTRIDE(&frame, p);
            for (int y = 0; y < GST_VIDEO_FRAME_COMP_HEIGHT(&frame, p); ++y)
                md5.addData(QByteArrayView(data + y * stride, rowBytes));
        }
        gst_video_frame_unmap(&frame);
        // The lock is taken only after the hashing, so it is held just for the append.
        auto& me = *static_cast<FrameHashes*>(self);
        const std::lock_guard lock(me.mutex);
        me.hashes.push_back(md5.result().toHex().toStdString());
        return GST_FLOW_OK;
    }
};

std::vector<std::string> DecodedFrameHashes(const std::filesystem::path& file) {
    // Set before the graph runs, since the decoder needs the key for the scrambled recording; this
    // function does not go through PlayerChain::Build, which would install it.
    kestrova::test::InstallTestKey();
    const auto graph = FilterGraph::Create();
    const FilterPtr decoder = FilterRegistry::Instance().Create(kVideoDecoderName);
    // The appsink takes the place of the display half of the chain. Without clock sync the frames
    // come as fast as they decode and none is dropped for being late, and the caps fix the layout
    // to the I420 that the hashes are compared in.
    const auto sink = ChainFilter::Create(
        "Frame hashes", {"In", {}},
        {{"appsink",
          {{"sync", "false"}, {"wait-on-eos", "false"}, {"caps", "video/x-raw,format=I420"}}}});
    if (!graph || !decoder || !sink) return {};
    FrameHashes hashes;
    GstAppSinkCallbacks callbacks{};
    // Only new samples are handled; the other callbacks stay null through the empty initialiser.
    callbacks.new_sample = &FrameHashes::OnSample;
    // The sink gets a bare pointer to the local hashes, which are destroyed before the graph. The
    // graph therefore has to be stopped before this function returns once it has run.
    gst_app_sink_set_callbacks(GST_APP_SINK(sink->Element(0)), &callbacks, &hashes, nullptr);
    FilterPtr source;
    graph->AddFilter(decoder, kVideoDecoderName);
    graph->AddFilter(sink, "Frame hashes");
    if (FAILED(graph->AddSourceFilter(QString::fromStdString(file.string()), "ASF Reader", source)))
        return {};
    graph->ConnectDirect(source->FindPin("Raw Video 0", PINDIR_OUTPUT),
                         decoder->FindPin("In", PINDIR_INPUT), nullptr);
    graph->ConnectDirect(decoder->FindPin("Out", PINDIR_OUTPUT), sink->FindPin("In", PINDIR_INPUT),
                         nullptr);
    graph->Run();
    long code = 0;
    std::intptr_t p1 = 0, p2 = 0;
    // Blocks until the end of the stream is reported or the long wait runs out.
    const HRESULT got = graph->GetEvent(&code, &p1, &p2, kLongWait);
    graph->Stop();
    graph->RemoveFilter(source.get());
    // Judged only after the graph is stopped and the source removed, so the failing path cleans up
    // as well. A run that ended in anything but completion gives no hashes, not a partial list.
    if (FAILED(got) || code != EC_COMPLETE) return {};
    const std::lock_guard lock(hashes.mutex);
    return hashes.hashes;
}

TEST(Playback, ScrambledAndPlainDecodeToTheFramesFfmpegDecodes) {
    const std::vector<std::string> expected =
        kestrova::test::FfmpegFrameHashes(TestRecordings().plain, "yuv420p");
    // Two seconds at 30 frames per second. The fixed count also keeps two empty lists, from a
    // failed ffmpeg and a failed graph, from comparing as equal.
    ASSERT_EQ(expected.size(), 60u);
    // Both files are held against ffmpeg's frames of the plain one: unscrambling must give back
    // the very same pictures, bit for bit.
    for (const auto& file : {TestRecordings().plain, TestRecordings().scrambled}) {
        SCOPED_TRACE(file.filename().string());
        EXPECT_EQ(DecodedFrameHashes(file), expected);
    }
}

struct Notifications {
    // Atomic because the graph may call the sink from a thread other than the one that polls these
    // values.
    std::atomic<int> posts{0};
    std::atomic<unsigned> message{0};
    std::atomic<std::intptr_t> param{0};
    GraphNotifySink Sink() {
        return [this](unsigned m, std::intptr_t p) {
            message = m;
            param = p;
            // Raised last, so a reader that sees the new count also sees the message and parameter
            // that belong to it.
            ++posts;
        };
    }
};

TEST(Playback, SilentRecordingPlaysToItsEnd) {
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    Notifications notes;
    chain->graph->SetNotifyWindow(notes.Sink(), 0x8001, 7);
    // Open succeeds although the file has no sound stream: the first sound link fails unnoticed,
    // while the one from decoder to sound renderer is still made, as the last check shows.
    ASSERT_EQ(chain->Open(TestRecordings().silent), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain->graph->Run()));
    long code = 0;
    std::intptr_t p1 = 0, p2 = 0;
    ASSERT_EQ(chain->graph->GetEvent(&code, &p1, &p2, kLongWait), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_GE(notes.posts.load(), 1);
    EXPECT_EQ(notes.message.load(), 0x8001u);
    EXPECT_EQ(notes.param.load(), 7);
    // Cueing alone shows a single frame. Playing shows close to 60, and the lower bound leaves
    // room for frames dropped on a slow machine.
    EXPECT_GE(chain->Frames(), 50u);  // played, not only cued
    // A time-out of zero only looks at the queue; E_ABORT means that the completion was the one
    // event in it.
    EXPECT_EQ(chain->graph->GetEvent(&code, &p1, &p2, 0), E_ABORT);
    // The sound branch never joined: the sink got no data and preroll did not wait for it.
    EXPECT_EQ(chain->soundRenderer->FindPin("Audio Input pin (rendered)", PINDIR_INPUT)
                  ->ConnectedTo()
                  ->Filter()
                  .FriendlyName(),
              kAudioDecoderName);
}

TEST(Playback, EndOfStreamOfAReplacedSourceIsDropped) {
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    Notifications notes;
    chain->graph->SetNotifyWindow(notes.Sink(), 0x8001, 0);
    ASSERT_EQ(chain->Open(TestRecordings().silent), S_OK);
    // 1.9 s into a recording of 2 s, so the end comes after about a tenth of a second of playing.
    REFERENCE_TIME nearEnd = 19000000;
    chain->graph->SetPositions(&nearEnd, AM_SEEKING_AbsolutePositioning, nullptr,
                               AM_SEEKING_NoPositioning);
    ASSERT_TRUE(SUCCEEDED(chain->graph->Run()));
    // Waits up to 300 times 100 ms, 30 s, on the notification alone. Calling GetEvent here would
    // take the event out of the queue, and the test needs it still pending when the source is
    // replaced.
    for (int i = 0; i < 300 && notes.posts.load() == 0; ++i) g_usleep(100000);
    ASSERT_GE(notes.posts.load(), 1);
    // Opening the next recording before the message was drained.
    ASSERT_EQ(chain->Open(TestRecordings().plain), S_OK);
    long code = 0;
    std::intptr_t p1 = 0, p2 = 0;
    // The event was queued for the old source. If it were delivered now, the player would take the
    // newly opened recording for finished.
    EXPECT_EQ(chain->graph->GetEvent(&code, &p1, &p2, 0), E_ABORT);
}

TEST(Playback, SeeksAndFrameStepsMoveThePictureAndKeepTheLogicalState) {
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->Open(TestRecordings().moving), S_OK);
    ASSERT_TRUE(SUCCEEDED(chain->graph->StopWhenReady()));
    ASSERT_TRUE(chain->WaitFrame(0));
    FILTER_STATE state = State_Running;
    // Lets the cue settle before the first picture is kept for comparison.
    chain->graph->GetState(kLongWait, &state);
    const QImage first = chain->windowless->Frames()->Current();
    EXPECT_EQ(chain->windowless->Frames()->CurrentTime(), 0);

    // Seek, then two frame steps of 0.2 s on the paused graph.
    REFERENCE_TIME previousTime = -1;
    QImage previous = first;
    for (const REFERENCE_TIME target : {10000000LL, 12000000LL, 14000000LL}) {
        SCOPED_TRACE(target);
        // Counted before the seek, so the wait below ends only on a picture that came after it.
        const std::uint64_t seen = chain->Frames();
        // SetPositions takes a pointer to a value it may write, so it gets a copy and the target
        // stays fit for the checks.
        REFERENCE_TIME to = target;
        ASSERT_EQ(chain->graph->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr,
                                             AM_SEEKING_NoPositioning),
                  S_OK);
        ASSERT_TRUE(chain->WaitFrame(seen));
        EXPECT_EQ(chain->graph->GetState(kLongWait, &state), S_OK);
        EXPECT_EQ(state, State_Stopped);
        const REFERENCE_TIME shown = chain->windowless->Frames()->CurrentTime();
        // The picture shown must be the one on display at the target: it starts at the target or
        // less than one frame before. For 12000000 that means a start above 11666667 and up to
        // 12000000.
        EXPECT_LE(shown, target);
        EXPECT_GT(shown, target - kFrame);
        EXPECT_GT(shown, previousTime);
        const QImage now = chain->windowless->Frames()->Current();
        EXPECT_NE(now, previous);
        previous = now;
        previousTime = shown;
        REFERENCE_TIME position = 0;
        chain->graph->GetCurrentPosition(&position);
        // The position is the time asked for, not the start of the frame shown, so repeated steps
        // do not drift back to frame edges.
        EXPECT_EQ(position, target);
    }

    // Past the last frame: the position is the target, the last picture stays.
    REFERENCE_TIME beyond = 50000000;
    chain->graph->SetPositions(&beyond, AM_SEEKING_AbsolutePositioning, nullptr,
                               AM_SEEKING_NoPositioning);
    chain->graph->GetState(kLongWait, &state);
    REFERENCE_TIME position = 0;
    chain->graph->GetCurrentPosition(&position);
    EXPECT_EQ(position, beyond);
    EXPECT_FALSE(chain->windowless->Frames()->Current().isNull());

    // Run and pause: paused is its own state, and the position moved on from the seek target.
    REFERENCE_TIME start = 0;
    chain->graph->SetPositions(&start, AM_SEEKING_AbsolutePositioning, nullptr,
                               AM_SEEKING_NoPositioning);
    ASSERT_TRUE(SUCCEEDED(chain->graph->Run()));
    const std::uint64_t seen = chain->Frames();
    // Waits until more than five further frames have been shown, so the position has surely left
    // the start when the graph is paused.
    ASSERT_TRUE(chain->WaitFrame(seen + 5));
    ASSERT_TRUE(SUCCEEDED(chain->graph->Pause()));
    chain->graph->GetState(kLongWait, &state);
    EXPECT_EQ(state, State_Paused);
    chain->graph->GetCurrentPosition(&position);
    EXPECT_GT(position, 0);
    EXPECT_EQ(chain->graph->Stop(), S_OK);
    chain->graph->GetState(kLongWait, &state);
    EXPECT_EQ(state, State_Stopped);
    // Stopping keeps the last picture on the surface.
    EXPECT_FALSE(chain->windowless->Frames()->Current().isNull());
}

TEST(Playback, NextRecordingReconnectsOnlyTheSourceLinks) {
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->Open(TestRecordings().plain), S_OK);
    MediaPin* teeIn = chain->tee->FindPin("Input", PINDIR_INPUT);
    // Kept to compare by address later: the same pin at the tee's input means that the link was
    // left in place.
    MediaPin* decoderOut = teeIn->ConnectedTo();
    ASSERT_TRUE(SUCCEEDED(chain->graph->StopWhenReady()));
    ASSERT_TRUE(chain->WaitFrame(0));
    // Opened on a cued graph, so Open has to stop it and remove the old source first.
    ASSERT_EQ(chain->Open(TestRecordings().moving), S_OK);
    EXPECT_EQ(teeIn->ConnectedTo(), decoderOut);
    // Taken after Open, so the frame waited for comes from the new recording and not from the
    // earlier cue.
    const std::uint64_t seen = chain->Frames();
    ASSERT_TRUE(SUCCEEDED(chain->graph->StopWhenReady()));
    ASSERT_TRUE(chain->WaitFrame(seen));
    REFERENCE_TIME duration = 0;
    chain->graph->GetDuration(&duration);
    EXPECT_EQ(duration, 3000 * 10000);
}

}  // namespace

namespace {

// The demuxer shifts every time by the smallest first presentation time of the streams it
// announces (video and sound, not telemetry): video stored from 700 ms plays from 0 when there
// is no sound, and from 700 ms after sound from 0.
TEST(Playback, TimesStartAtTheFirstDemuxedPayload) {
    namespace ab = kestrova::asfbuild;
    kestrova::test::ScratchDir dir;
    ab::CompositeOptions options;
    options.durationMs = 1000;
    options.width = 160;
    options.height = 120;
    // Encoded once for both cases; the frames' own times do not contain the late start, which the
    // plan adds through videoStartMs.
    const std::vector<ab::VideoFrame> frames = ab::encodeCompositeH264(options);
    struct Case {
        bool sound;
        // In units of 100 ns: with sound from 0 the picture keeps its 700 ms, 7000000; without
        // sound the 700 ms are shifted away and it starts at 0.
        REFERENCE_TIME expected;  // time of the first frame shown
    } cases[] = {{false, 0}, {true, 7000000}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sound);
        ab::RecordingPlan plan;
        // The late start of 700 ms plus 1000 ms of video, so the sound lasts until the picture
        // ends.
        plan.durationMs = 1700;
        plan.width = options.width;
        plan.height = options.height;
        plan.video = frames;
        plan.videoStartMs = 700;
        if (c.sound) plan.audio = ab::toneAudio(1700, plan.audioRate);
        const auto file = dir.file(c.sound ? "late-video-sound.asf" : "late-video.asf");
        ab::writeFile(file.string(), ab::buildRecording(plan).bytes);
        auto chain = PlayerChain::Build();
        ASSERT_TRUE(chain);
        ASSERT_EQ(chain->Open(file), S_OK);
        chain->graph->StopWhenReady();
        ASSERT_TRUE(chain->WaitFrame(0));
        const REFERENCE_TIME shown = chain->windowless->Frames()->CurrentTime();
        EXPECT_EQ(shown, c.expected);
    }
}

// Cues the graph as the player opens a recording (cue, seek, cue again) and waits until every
// sink holds its data; false when that does not come.
bool CueAt(PlayerChain& chain, REFERENCE_TIME position) {
    chain.graph->StopWhenReady();
    chain.graph->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                              AM_SEEKING_NoPositioning);
    chain.graph->StopWhenReady();
    FILTER_STATE state = State_Running;
    // S_OK says that the state change is complete, within the long wait; the state starts as
    // running, so a value left untouched counts as failure.
    return chain.graph->GetState(kLongWait, &state) == S_OK && state == State_Stopped;
}

// A picture that starts later than the sound, by less and by more than a second: each
// branch holds back its data until the other's first picture or sound arrives, so the
// demuxer must not stop on the first branch's read-ahead. How many frames the decoder takes
// before its first picture depends on the machine, so each is opened and cued many times.
TEST(Playback, PictureStartingAfterTheSoundIsShownWhenCuedAtItsFirstAndLastFrame) {
    namespace ab = kestrova::asfbuild;
    kestrova::test::ScratchDir dir;
    // One chain serves all the rounds, so reopening a file on a used graph is tested along with
    // the cueing.
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    constexpr int kRounds = 10;
    // One start below and one above a second, the two sides of the read-ahead that could stall a
    // branch.
    for (const std::uint32_t videoFromMs : {700u, 1500u}) {
        SCOPED_TRACE(videoFromMs);
        ab::CompositeOptions options;
        options.durationMs = 1000;
        options.width = 160;
        options.height = 120;
        options.picture = ab::CompositePicture::MovingPatterns;
        ab::RecordingPlan plan;
        plan.durationMs = videoFromMs + options.durationMs;
        plan.width = options.width;
        plan.height = options.height;
        plan.video = ab::encodeCompositeH264(options);
        plan.videoStartMs = videoFromMs;
        plan.audio = ab::toneAudio(plan.durationMs, plan.audioRate);
        const auto file = dir.file("late" + std::to_string(videoFromMs) + ".asf");
        ab::writeFile(file.string(), ab::buildRecording(plan).bytes);
        // The demuxer starts the times at the sound's first payload, at 0.
        const REFERENCE_TIME first = REFERENCE_TIME{plan.video.front().ptsMs + videoFromMs} * 10000;
        // Stored frame time plus late start, turned into units of 100 ns: a frame stored at 400 ms
        // with a start of 1500 ms is expected at 19000000.
        const REFERENCE_TIME last = REFERENCE_TIME{plan.video.back().ptsMs + videoFromMs} * 10000;
        for (int round = 0; round < kRounds; ++round) {
            SCOPED_TRACE(round);
            ASSERT_EQ(chain->Open(file), S_OK);
            // At 0 there is sound but no picture yet, so the first frame must be shown though it
            // lies later than the position; at the last frame's time that very frame must be
            // shown.
            for (const REFERENCE_TIME at : {REFERENCE_TIME{0}, last}) {
                SCOPED_TRACE(at);
                const std::uint64_t seen = chain->Frames();
                ASSERT_TRUE(CueAt(*chain, at));
                // CueAt may succeed with an old picture still on the surface, so the count proves
                // that a new one arrived.
                EXPECT_GT(chain->Frames(), seen);
                EXPECT_EQ(chain->windowless->Frames()->CurrentTime(), at == 0 ? first : last);
            }
        }
    }
}

// A recording whose name is no valid UTF-8 (byte 0xFF): the scan lists it and the media layer
// opens it by the bytes the scan keeps.
TEST(Playback, RecordingWhoseNameIsNoTextIsScannedAndOpened) {
    kestrova::test::ScratchDir dir;
    const std::string folder = dir.file("DATA").string();
    ASSERT_TRUE(std::filesystem::create_directory(folder));
    // The hex escape ends at the dot, which is no hex digit, so exactly one byte 0xFF goes into
    // the name.
    const std::string file = folder + "/20230501_073000\xff.asf";
    std::filesystem::copy_file(TestRecordings().plain, file);
    // A global counter, set to zero so that earlier scans in this process have no part in this
    // one.
    ScanFileCount = 0;
    TFileList list;
    list.CreateList(QFile::decodeName(folder.c_str()), 2);
    ASSERT_EQ(list.Count(), 1);
    const TFindData& record = *list.Get(0);
    // Compared as bytes: a trip through text would have replaced the 0xFF and the file could not
    // be found again.
    EXPECT_EQ(record.NativePath, file);
    EXPECT_EQ(record.PlayDuration, 2000u * 10000u);

    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->Open(record.NativePath), S_OK);
    ASSERT_TRUE(CueAt(*chain, 0));
    EXPECT_GT(chain->Frames(), 0u);
    // The name as text gives other bytes: no such file.
    FilterPtr none;
    EXPECT_EQ(chain->graph->AddSourceFilter(record.FullPath, "ASF Reader", none), E_FILE_NOT_FOUND);
}

// The sound stream described before the video stream: the source's pins are numbered by stream
// number all the same, so the player's links find the picture and the sound.
// The span of sound times that reached a pad.
struct SoundSpan {
    // The probe runs on a streaming thread, so both times are read and written under this lock.
    std::mutex mutex;
    // GStreamer's "no time" is the largest 64-bit value, so the first buffer's time replaces it in
    // std::min.
    GstClockTime first = GST_CLOCK_TIME_NONE;
    GstClockTime end = 0;

    static GstPadProbeReturn OnBuffer(GstPad*, GstPadProbeInfo* info, gpointer self) {
        const GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
        auto& me = *static_cast<SoundSpan*>(self);
        const std::lock_guard lock(me.mutex);
        // Smallest start and largest end. Cueing, seeking and running can send the same sound more
        // than once, and these two values are not changed by repeats.
        me.first = std::min(me.first, GST_BUFFER_PTS(buffer));
        me.end = std::max(me.end, GST_BUFFER_PTS(buffer) + GST_BUFFER_DURATION(buffer));
        return GST_PAD_PROBE_OK;
    }
};

TEST(Playback, RecordingWithItsSoundDescribedFirstPlaysWithPictureAndSound) {
    // Declared before the chain, so it outlives the graph whose probe writes into it.
    SoundSpan sound;
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    ASSERT_EQ(chain->Open(TestRecordings().audioFirst), S_OK);
    // The pin named with stream 1 must be the sound although the file describes that stream first;
    // had pins been numbered by the order of description, picture and sound would be swapped here.
    EXPECT_EQ(chain->audioDecoder->FindPin("In", PINDIR_INPUT)->ConnectedTo(),
              chain->source->FindPin("Raw Audio 1", PINDIR_OUTPUT));
    const auto renderer = std::dynamic_pointer_cast<ChainFilter>(chain->soundRenderer);
    ASSERT_TRUE(renderer);
    // The call returns a reference of its own, which GstRef holds until the end of the test.
    const GstRef<GstPad> sinkPad(gst_element_get_static_pad(renderer->Element(1), "sink"));
    // Added before the cue, because the first buffers already reach the sink while it is cued and
    // would be missed later.
    const gulong probe = gst_pad_add_probe(sinkPad.get(), GST_PAD_PROBE_TYPE_BUFFER,
                                           &SoundSpan::OnBuffer, &sound, nullptr);

    ASSERT_TRUE(CueAt(*chain, 0));
    QImage image;
    ASSERT_EQ(chain->windowless->GetCurrentImage(image), S_OK);
    const kestrova::asfbuild::CompositeOptions defaults;
    const QPoint centres[] = {{80, 60}, {240, 60}, {80, 180}, {240, 180}};
    for (int q = 0; q < 4; ++q) {
        SCOPED_TRACE(q);
        ExpectNear(image.pixelColor(centres[q]), defaults.colours[q]);
    }
    ASSERT_TRUE(SUCCEEDED(chain->graph->Run()));
    long code = 0;
    std::intptr_t p1 = 0, p2 = 0;
    ASSERT_EQ(chain->graph->GetEvent(&code, &p1, &p2, kLongWait), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
    EXPECT_GE(chain->Frames(), 50u);
    // Stopped before the probe is removed and the span is read, so no further buffer changes the
    // result.
    chain->graph->Stop();
    gst_pad_remove_probe(sinkPad.get(), probe);
    // The recording's 2 s of sound reached the sound renderer.
    const std::lock_guard lock(sound.mutex);
    EXPECT_EQ(sound.first, 0u);
    // The end is the last buffer's time plus its length, so losing even one buffer at the tail
    // would make it fall short of 2 s.
    EXPECT_EQ(sound.end, 2 * GST_SECOND);
}

}  // namespace

namespace {

// The end of stream reaches a window as the posted message, on the window's thread.
class MessageCounter final : public QObject {
public:
    // A plain int is enough: Qt delivers posted events on the thread the object lives in, the same
    // one that reads the count.
    int graphNotifies = 0;
    bool event(QEvent* e) override {
        // The type has to be tested before the cast, since the static_cast itself checks nothing.
        if (e->type() == kestrova::platform::WindowMessage::Type()) {
            const auto* m = static_cast<kestrova::platform::WindowMessage*>(e);
            // Counts only the message number and parameter this test registers; other window
            // messages are consumed uncounted.
            if (m->Msg == 0x8001 && m->LParam == 3) ++graphNotifies;
            return true;
        }
        return QObject::event(e);
    }
};

TEST(Playback, EndOfStreamIsPostedToTheWindow) {
    auto chain = PlayerChain::Build();
    ASSERT_TRUE(chain);
    MessageCounter window;
    chain->graph->SetNotifyWindow(PostToWindow(&window), 0x8001, 3);
    ASSERT_EQ(chain->Open(TestRecordings().silent), S_OK);
    REFERENCE_TIME nearEnd = 19000000;
    chain->graph->SetPositions(&nearEnd, AM_SEEKING_AbsolutePositioning, nullptr,
                               AM_SEEKING_NoPositioning);
    ASSERT_TRUE(SUCCEEDED(chain->graph->Run()));
    // Posted events are delivered only while this thread processes them, so the loop has to pump
    // as well as wait. processEvents returns at once when nothing is pending, so the sleeps set
    // the shortest wait, 300 times 10 ms or 3 s.
    for (int i = 0; i < 300 && window.graphNotifies == 0; ++i) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 100);
        g_usleep(10000);
    }
    EXPECT_GE(window.graphNotifies, 1);
    long code = 0;
    std::intptr_t p1 = 0, p2 = 0;
    // The message only announces the event, which stays queued until GetEvent fetches it; with a
    // zero time-out it must already be there.
    EXPECT_EQ(chain->graph->GetEvent(&code, &p1, &p2, 0), S_OK);
    EXPECT_EQ(code, EC_COMPLETE);
}

}  // namespace
