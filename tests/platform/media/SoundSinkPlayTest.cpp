// The player's chain on the standard sound sink (autoaudiosink) of a real sound server: a private
// PulseAudio and a private PipeWire with its PulseAudio server, each with a null sink whose
// monitor this process captures. A recording cued and left standing, then run, must start at
// once: a frame past the cued one and the tone on the monitor within 0.3 s of the run, however
// long it stood cued (a stream that sat paused must not hold play back by that time), and sound
// and picture in step within 40 ms after 30 s of play (seconds 27 to 31). The same holds when speed
// play (a brief run, then seeks while paused) returns to normal play, and for the next recording
// after an end of stream.
#include <gst/app/gstappsink.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdlib>
#include <mutex>
#include <thread>

#include "MediaFixtures.h"
#include "platform/media/ElementRecipe.h"
#include "platform/media/VideoSurface.h"
#include "tests/support/SoundServer.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace {

using namespace kestrova::media;
using kestrova::test::PlayerChain;
namespace ab = kestrova::asfbuild;

constexpr std::int64_t kMs = 1000000;  // ns
constexpr std::int64_t kStartLimit = 300 * kMs;
constexpr std::int64_t kStepLimit = 40 * kMs;
constexpr std::uint32_t kRate = 8000;
constexpr std::uint32_t kDurationMs = 33000;

std::int64_t Now() { return g_get_monotonic_time() * 1000; }

// A 440 Hz beep in the first half of every second of the recording, silence in the second.
std::vector<std::int16_t> Beeps(std::uint32_t durationMs) {
    std::vector<std::int16_t> samples(static_cast<std::size_t>(durationMs) * kRate / 1000);
    for (std::size_t i = 0; i < samples.size(); ++i)
        if (i % kRate < kRate / 2)
            samples[i] = static_cast<std::int16_t>(
                std::lround(8000 * std::sin(2 * M_PI * 440.0 * double(i) / kRate)));
    return samples;
}

const std::filesystem::path& BeepRecording() {
    static kestrova::test::ScratchDir dir;
    static const std::filesystem::path path = [] {
        ab::CompositeOptions video;
        video.durationMs = kDurationMs;
        video.width = 160;
        video.height = 120;
        video.picture = ab::CompositePicture::MovingPatterns;
        ab::RecordingPlan plan;
        plan.durationMs = video.durationMs;
        plan.width = video.width;
        plan.height = video.height;
        plan.video = ab::encodeCompositeH264(video);
        plan.audioRate = kRate;
        plan.audio = Beeps(video.durationMs);
        const auto file = dir.file("beeps.asf");
        ab::writeFile(file.string(), ab::buildRecording(plan).bytes);
        return file;
    }();
    return path;
}

// The sink's monitor captured in this process on the system clock: every sample with the
// monotonic time it was captured at.
class MonitorTap {
public:
    static constexpr int kTapRate = 48000;
    MonitorTap(const std::string& server, const std::string& device)
        : pipeline_(gst_pipeline_new(nullptr)) {
        GstElement* src = gst_element_factory_make("pulsesrc", nullptr);
        g_object_set(src, "server", server.c_str(), "device", device.c_str(), "latency-time",
                     gint64(5000), "buffer-time", gint64(100000), nullptr);
        GstElement* filter = gst_element_factory_make("capsfilter", nullptr);
        GstCaps* caps = gst_caps_from_string("audio/x-raw,format=S16LE,rate=48000,channels=1");
        g_object_set(filter, "caps", caps, nullptr);
        gst_caps_unref(caps);
        GstElement* sink = gst_element_factory_make("appsink", nullptr);
        g_object_set(sink, "sync", FALSE, nullptr);
        gst_bin_add_many(GST_BIN(pipeline_), src, filter, sink, nullptr);
        gst_element_link_many(src, filter, sink, nullptr);
        GstAppSinkCallbacks callbacks{};
        callbacks.new_sample = &MonitorTap::OnSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink), &callbacks, this, nullptr);
        GstClock* clock = gst_system_clock_obtain();
        gst_pipeline_use_clock(GST_PIPELINE(pipeline_), clock);
        gst_object_unref(clock);
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
    }
    ~MonitorTap() {
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    MonitorTap(const MonitorTap&) = delete;
    MonitorTap& operator=(const MonitorTap&) = delete;

    bool WaitStarted() const {
        for (int i = 0; i < 100; ++i) {
            {
                const std::lock_guard lock(mutex_);
                if (samples_.size() > kTapRate / 10) return true;
            }
            g_usleep(50000);
        }
        return false;
    }
    // The time of the first loud sample at or after `from`; -1 when none.
    std::int64_t FirstLoud(std::int64_t from) const {
        const std::lock_guard lock(mutex_);
        for (const auto& [t, v] : samples_)
            if (t >= from && std::abs(v) > kLoud) return t;
        return -1;
    }
    // The first loud sample after `from` that follows at least 100 ms of quiet.
    std::int64_t Onset(std::int64_t from) const {
        const std::lock_guard lock(mutex_);
        std::int64_t lastLoud = from;
        for (const auto& [t, v] : samples_) {
            if (t < from || std::abs(v) <= kLoud) continue;
            if (t - lastLoud > 100 * kMs) return t;
            lastLoud = t;
        }
        return -1;
    }

private:
    static constexpr int kLoud = 2000;
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self) {
        auto& me = *static_cast<MonitorTap*>(self);
        GstSample* sample = gst_app_sink_pull_sample(sink);
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstMapInfo map;
        if (buffer != nullptr && GST_BUFFER_PTS_IS_VALID(buffer) &&
            gst_buffer_map(buffer, &map, GST_MAP_READ)) {
            const auto* s = reinterpret_cast<const std::int16_t*>(map.data);
            const std::int64_t first = static_cast<std::int64_t>(
                gst_element_get_base_time(me.pipeline_) + GST_BUFFER_PTS(buffer));
            const std::lock_guard lock(me.mutex_);
            for (std::size_t i = 0; i < map.size / 2; ++i)
                me.samples_.emplace_back(
                    first + static_cast<std::int64_t>(i) * GST_SECOND / kTapRate, s[i]);
            gst_buffer_unmap(buffer, &map);
        }
        gst_sample_unref(sample);
        return GST_FLOW_OK;
    }
    GstElement* pipeline_;
    mutable std::mutex mutex_;
    std::vector<std::pair<std::int64_t, std::int16_t>> samples_;
};

// Every frame the picture renderer shows: the monotonic time it came and its start.
class FrameWatch {
public:
    explicit FrameWatch(std::shared_ptr<FrameStore> frames) : frames_(std::move(frames)) {
        thread_ = std::thread([this] {
            std::uint64_t seen = frames_->Count();
            while (!stop_) {
                if (!frames_->WaitBeyond(seen, std::chrono::milliseconds(20))) continue;
                const std::int64_t t = Now();
                seen = frames_->Count();
                const std::lock_guard lock(mutex_);
                shown_.emplace_back(t, frames_->CurrentSpan().start);
            }
        });
    }
    ~FrameWatch() {
        stop_ = true;
        thread_.join();
    }
    FrameWatch(const FrameWatch&) = delete;
    FrameWatch& operator=(const FrameWatch&) = delete;

    // When the first frame starting at or after `start` came, at or after `from`; -1 none.
    std::int64_t ShownAt(std::int64_t from, std::int64_t start) const {
        const std::lock_guard lock(mutex_);
        for (const auto& [t, s] : shown_)
            if (t >= from && s >= start) return t;
        return -1;
    }
    // The longest time without a new frame from `from` to `until`.
    std::int64_t LongestStill(std::int64_t from, std::int64_t until) const {
        const std::lock_guard lock(mutex_);
        std::int64_t last = from;
        std::int64_t longest = 0;
        for (const auto& [t, s] : shown_) {
            if (t < from || t > until) continue;
            longest = std::max(longest, t - last);
            last = t;
        }
        return std::max(longest, until - last);
    }

private:
    std::shared_ptr<FrameStore> frames_;
    std::atomic<bool> stop_{false};
    mutable std::mutex mutex_;
    std::vector<std::pair<std::int64_t, std::int64_t>> shown_;
    std::thread thread_;
};

bool Seek(FilterGraph& graph, REFERENCE_TIME at) {
    graph.SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
    FILTER_STATE state = State_Running;
    return graph.GetState(20000, &state) == S_OK;
}

// Cued as the player opens a recording.
bool Cue(PlayerChain& chain) {
    chain.graph->StopWhenReady();
    const bool sought = Seek(*chain.graph, 0);
    chain.graph->StopWhenReady();
    FILTER_STATE state = State_Running;
    return sought && chain.graph->GetState(20000, &state) == S_OK && state == State_Stopped;
}

enum class Before {
    Cued,         // cued, then left standing
    SpeedPlay,    // a run paused at once, then a step of 0.8 s every 200 ms (x4 speed play)
    EndOfStream,  // played to the end, then the next recording cued
};

struct Case {
    const char* name;
    Before before;
    int waitSeconds;
    bool playLong;  // 30 s of play, then sound and picture compared
};

constexpr Case kCases[] = {
    {"cued 0 s", Before::Cued, 0, false},
    {"cued 5 s", Before::Cued, 5, false},
    {"cued 20 s, then 30 s of play", Before::Cued, 20, true},
    {"5 s of speed play", Before::SpeedPlay, 5, false},
    {"end of stream", Before::EndOfStream, 0, false},
};

void PlayCases(const std::string& server, const std::string& sink) {
    setenv("PULSE_SERVER", server.c_str(), 1);
    const std::filesystem::path& recording = BeepRecording();
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.name);
        auto chain = PlayerChain::Build(ElementRecipe{"autoaudiosink", {}});
        ASSERT_TRUE(chain);
        const MonitorTap tap(server, sink + ".monitor");
        ASSERT_TRUE(tap.WaitStarted());
        ASSERT_EQ(chain->Open(recording), S_OK);
        ASSERT_TRUE(Cue(*chain));
        const std::int64_t cued = Now();
        if (c.before == Before::SpeedPlay) {
            ASSERT_TRUE(SUCCEEDED(chain->graph->Run()));
            ASSERT_TRUE(SUCCEEDED(chain->graph->Pause()));
            // As the speed timer steps: a wait for the graph, a pause, the seek.
            for (int step = 1; step <= c.waitSeconds * 5; ++step) {
                FILTER_STATE state = State_Running;
                chain->graph->GetState(1000, &state);
                chain->graph->Pause();
                REFERENCE_TIME at = step * REFERENCE_TIME{8000000};
                chain->graph->SetPositions(&at, AM_SEEKING_AbsolutePositioning, nullptr,
                                           AM_SEEKING_NoPositioning);
                g_usleep(200000);
            }
            ASSERT_TRUE(Seek(*chain->graph, c.waitSeconds * REFERENCE_TIME{40000000}));
        } else if (c.before == Before::EndOfStream) {
            ASSERT_TRUE(Seek(*chain->graph, (kDurationMs - 1500) * REFERENCE_TIME{10000}));
            ASSERT_TRUE(SUCCEEDED(chain->graph->Run()));
            long code = 0;
            std::intptr_t p1 = 0, p2 = 0;
            ASSERT_EQ(chain->graph->GetEvent(&code, &p1, &p2, 20000), S_OK);
            ASSERT_EQ(code, EC_COMPLETE);
            ASSERT_EQ(chain->Open(recording), S_OK);
            ASSERT_TRUE(Cue(*chain));
        } else {
            g_usleep(static_cast<gulong>(c.waitSeconds) * G_USEC_PER_SEC);
        }
        const FrameWatch watch(chain->windowless->Frames());
        const std::int64_t cuedFrame = chain->windowless->Frames()->CurrentSpan().start;
        const std::int64_t run = Now();
        ASSERT_TRUE(SUCCEEDED(chain->graph->Run()));
        // After an end of stream the picture of the next recording must not stand still later
        // on either (waiting for the sound server to start the new stream).
        g_usleep(c.before == Before::EndOfStream ? 5000000 : 1500000);
        const std::int64_t moved = watch.ShownAt(run, cuedFrame + 1);
        EXPECT_GE(moved, 0) << "no frame past the cued one";
        if (moved >= 0) {
            EXPECT_LE(moved - run, kStartLimit);
        }
        const std::int64_t heard = tap.FirstLoud(run);
        EXPECT_GE(heard, 0) << "no tone";
        if (heard >= 0) {
            EXPECT_LE(heard - run, kStartLimit);
        }
        EXPECT_LE(watch.LongestStill(run, Now()), kStartLimit);
        // Nothing was heard while it stood cued. The monitor's chunks carry their times only to
        // within a few milliseconds of the sink's, so a first sound a moment before the click
        // is the click's own.
        if (c.before == Before::Cued && heard >= 0) {
            EXPECT_GE(tap.FirstLoud(cued), run - 100 * kMs);
        }
        if (c.playLong) {
            std::int64_t last = -1;
            for (int i = 0; i < 400 && last < 0; ++i) {
                g_usleep(100000);
                last = watch.ShownAt(run, 31 * GST_SECOND);
            }
            ASSERT_GE(last, 0) << "the frame at 31 s never came";
            g_usleep(300000);
            // The beeps of seconds 27 to 31 against the pictures of those times; the median, so
            // that one late wake-up of this process or one glitch on a busy machine does not
            // decide.
            std::vector<std::int64_t> offsets;
            std::vector<std::int64_t> lateness;
            for (std::int64_t second = 27; second <= 31; ++second) {
                const std::int64_t shown = watch.ShownAt(run, second * GST_SECOND);
                ASSERT_GE(shown, 0);
                const std::int64_t beep = tap.Onset(shown - 300 * kMs);
                ASSERT_GE(beep, 0);
                offsets.push_back(beep - shown);
                lateness.push_back(shown - run - second * GST_SECOND);
            }
            std::sort(offsets.begin(), offsets.end());
            std::sort(lateness.begin(), lateness.end());
            EXPECT_NEAR(static_cast<double>(offsets[2]), 0.0, static_cast<double>(kStepLimit));
            EXPECT_LE(lateness[2], kStartLimit);
        }
        chain->graph->Stop();
    }
}

TEST(SoundSinkPlay, OnPulseAudioPlayStartsAtOnceAndInStep) {
    const kestrova::test::SoundServer server;
    if (!server.Running()) GTEST_SKIP() << "no PulseAudio sound server could be started";
    PlayCases("unix:" + server.Folder() + "/pulse/native", kestrova::test::SoundServer::SinkName);
}

TEST(SoundSinkPlay, OnPipeWirePlayStartsAtOnceAndInStep) {
    const kestrova::test::PipeWireServer server;
    if (!server.Running()) GTEST_SKIP() << "no PipeWire sound server could be started";
    PlayCases(server.PulseServer(), kestrova::test::PipeWireServer::SinkName);
}

}  // namespace
