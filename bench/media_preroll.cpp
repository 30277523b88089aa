// Opening a recording to its first frame through the media layer, and a frame step (+0.2 s on
// the paused graph) through the layer's MoveForward, against the plainest program doing the
// same on a bare GStreamer pipeline that is built once and reused for every round, as the
// layer reuses its graph: the pipeline taken to READY and prerolled again, an accurate
// flushing seek to the same position, and a step event over the same frames. Runs without a
// display (offscreen). Run by hand.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "platform/media/FilterRegistry.h"
#include "platform/media/VideoSurface.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;
using namespace kestrova::media;
using Clock = std::chrono::steady_clock;

namespace {

constexpr int kRounds = 15;
constexpr int kStepRounds = 3;
constexpr std::uint32_t kDurationMs = 10000;
constexpr REFERENCE_TIME kStep = 2000000;  // 0.2 s
constexpr int kFramesPerStep = 6;          // 0.2 s at 30 fps

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The bare pipeline: the layer's elements without the layer, the picture into an appsink of
// the same format, sound into a synchronised fake sink behind a queue without limits (while
// the paused picture steps on, the sound waits prerolled, and the demuxer feeds both).
class Bare {
public:
    explicit Bare(std::string file) : file_(std::move(file)) {
        const std::string description =
            std::string("queue name=qv ! h264parse ! avdec_h264 ! queue ! videoconvert ! ") +
            kPictureFormatCaps +
            " ! appsink name=v sync=true queue name=qa max-size-time=0 max-size-buffers=0 "
            "max-size-bytes=0 ! audioconvert ! audioresample ! "
            "fakesink sync=true";
        GError* error = nullptr;
        pipeline_ = gst_parse_launch(description.c_str(), &error);
        if (error != nullptr) {
            std::fprintf(stderr, "bare pipeline: %s\n", error->message);
            g_error_free(error);
        }
        if (pipeline_ == nullptr) return;
        sink_ = gst_bin_get_by_name(GST_BIN(pipeline_), "v");
        GstAppSinkCallbacks callbacks{};
        callbacks.new_preroll = &Bare::OnPreroll;
        callbacks.new_sample = &Bare::OnSample;
        gst_app_sink_set_callbacks(GST_APP_SINK(sink_), &callbacks, this, nullptr);
    }
    ~Bare() {
        if (pipeline_ == nullptr) return;
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(sink_);
        gst_object_unref(pipeline_);
    }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    [[nodiscard]] bool Ok() const { return pipeline_ != nullptr && sink_ != nullptr; }

    // A new source on the file into the prerolled branches, to the first frame prerolled: as
    // the layer does, the decoders and sinks stay and only file source and demuxer are new.
    double Preroll() {
        gst_element_set_state(pipeline_, GST_STATE_READY);
        gst_element_get_state(pipeline_, nullptr, nullptr, 10 * GST_SECOND);
        for (GstElement*& element : {std::ref(source_), std::ref(demux_)}) {
            if (element == nullptr) continue;
            gst_element_set_state(element, GST_STATE_NULL);
            gst_bin_remove(GST_BIN(pipeline_), element);
            element = nullptr;
        }
        const auto start = Clock::now();
        source_ = gst_element_factory_make("filesrc", nullptr);
        demux_ = gst_element_factory_make("asfdemux", nullptr);
        g_object_set(source_, "location", file_.c_str(), nullptr);
        gst_bin_add_many(GST_BIN(pipeline_), source_, demux_, nullptr);
        gst_element_link(source_, demux_);
        g_signal_connect(demux_, "pad-added", G_CALLBACK(&Bare::OnPadAdded), pipeline_);
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        gst_element_get_state(pipeline_, nullptr, nullptr, 10 * GST_SECOND);
        return Ms(Clock::now() - start);
    }
    double Seek(REFERENCE_TIME to) {
        const auto start = Clock::now();
        gst_element_seek(pipeline_, 1.0, GST_FORMAT_TIME,
                         static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                         GST_SEEK_TYPE_SET, static_cast<gint64>(to) * 100, GST_SEEK_TYPE_NONE,
                         GST_CLOCK_TIME_NONE);
        gst_element_get_state(pipeline_, nullptr, nullptr, 10 * GST_SECOND);
        return Ms(Clock::now() - start);
    }
    double Step(int frames) {
        std::unique_lock lock(mutex_);
        const std::uint64_t seen = frames_;
        lock.unlock();  // the sink's streaming thread takes it for the new frame
        const auto start = Clock::now();
        gst_element_send_event(
            sink_,
            gst_event_new_step(GST_FORMAT_BUFFERS, static_cast<guint64>(frames), 1.0, TRUE, FALSE));
        lock.lock();
        arrived_.wait_for(lock, std::chrono::seconds(10), [&] { return frames_ > seen; });
        return Ms(Clock::now() - start);
    }

private:
    static void OnPadAdded(GstElement* /*demux*/, GstPad* pad, gpointer pipeline) {
        const std::string name = GST_PAD_NAME(pad);
        const char* queue = name == "video_0" ? "qv" : name == "audio_0" ? "qa" : nullptr;
        if (queue == nullptr) return;
        GstElement* element = gst_bin_get_by_name(GST_BIN(pipeline), queue);
        GstPad* input = gst_element_get_static_pad(element, "sink");
        gst_pad_link(pad, input);
        gst_object_unref(input);
        gst_object_unref(element);
    }
    static GstFlowReturn Take(GstSample* sample, gpointer self) {
        if (sample != nullptr) gst_sample_unref(sample);
        auto& me = *static_cast<Bare*>(self);
        const std::lock_guard lock(me.mutex_);
        ++me.frames_;
        me.arrived_.notify_all();
        return GST_FLOW_OK;
    }
    static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer self) {
        return Take(gst_app_sink_pull_preroll(sink), self);
    }
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self) {
        return Take(gst_app_sink_pull_sample(sink), self);
    }
    const std::string file_;
    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;
    GstElement* source_ = nullptr;
    GstElement* demux_ = nullptr;
    std::mutex mutex_;
    std::condition_variable arrived_;
    std::uint64_t frames_ = 0;
};

// The player's graph with every stand-in, the picture on a surface.
struct Layer {
    std::shared_ptr<FilterGraph> graph;
    FilterPtr decoder, audio, sound, tee, avi, colour, source;
    std::shared_ptr<VideoRenderer> renderer;
    std::shared_ptr<WindowlessVideoControl> control;
    QWidget window;

    Layer() {
        FilterRegistry& registry = FilterRegistry::Instance();
        registry.Register(kSoundRendererName,
                          SoundRendererFactory({"fakesink", {{"sync", "true"}}}));
        graph = FilterGraph::Create();
        const auto add = [&](const QString& name) {
            FilterPtr f = registry.Create(name);
            graph->AddFilter(f, name);
            return f;
        };
        decoder = add(kVideoDecoderName);
        audio = add(kAudioDecoderName);
        sound = add(kSoundRendererName);
        tee = add(kTeeName);
        avi = add(kAviDecompressorName);
        colour = add(kColourConverterName);
        renderer = std::dynamic_pointer_cast<VideoRenderer>(add(kVideoRendererName));
        renderer->SetRenderingMode(VMR9Mode_Windowless);
        control = renderer->WindowlessControl(renderer);
        window.resize(640, 480);
        control->SetVideoClippingWindow(&window);
    }
    void Link(MediaFilter& a, const char* out, MediaFilter& b, const char* in) {
        MediaPin* o = a.FindPin(out, PINDIR_OUTPUT);
        MediaPin* i = b.FindPin(in, PINDIR_INPUT);
        if (o->ConnectedTo() == nullptr || i->ConnectedTo() == nullptr)
            graph->ConnectDirect(o, i, nullptr);
    }
    // Open and cue; the time until the first frame is in the store.
    double Open(const std::string& file) {
        if (source) {
            graph->Stop();
            graph->RemoveFilter(source.get());
        }
        const std::uint64_t seen = control->Frames()->Count();
        const auto start = Clock::now();
        graph->AddSourceFilter(QString::fromStdString(file), "ASF Reader", source);
        Link(*source, "Raw Video 0", *decoder, "In");
        Link(*decoder, "Out", *tee, "Input");
        Link(*tee, "Output1", *avi, "XForm In");
        Link(*avi, "XForm Out", *colour, "Input");
        Link(*colour, "XForm Out", *renderer, "VMR Input0");
        Link(*source, "Raw Audio 1", *audio, "In");
        Link(*audio, "Out", *sound, "Audio Input pin (rendered)");
        REFERENCE_TIME zero = 0;
        graph->StopWhenReady();
        graph->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr,
                            AM_SEEKING_NoPositioning);
        graph->StopWhenReady();
        control->Frames()->WaitBeyond(seen, std::chrono::seconds(10));
        return Ms(Clock::now() - start);
    }
    void Cue(REFERENCE_TIME to) {
        graph->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        FILTER_STATE state{};
        graph->GetState(10000, &state);
    }
    // The layer's accurate seek, which a frame step was before steps.
    double Seek(REFERENCE_TIME to) {
        const auto start = Clock::now();
        Cue(to);
        return Ms(Clock::now() - start);
    }
    // The player's forward frame step: until the new frame is in the store.
    double Step(REFERENCE_TIME to, int& stepped) {
        const auto start = Clock::now();
        bool byStep = false;
        graph->MoveForward(to, &byStep);
        FILTER_STATE state{};
        graph->GetState(10000, &state);
        stepped += byStep ? 1 : 0;
        return Ms(Clock::now() - start);
    }
};

}  // namespace

int main(int argc, char** argv) {
    if (std::getenv("QT_QPA_PLATFORM") == nullptr) setenv("QT_QPA_PLATFORM", "offscreen", 1);
    QApplication app(argc, argv);
    if (!InitialiseMedia()) return 1;

    ab::CompositeOptions options;
    options.durationMs = kDurationMs;
    options.width = 1280;
    options.height = 960;
    options.picture = ab::CompositePicture::MovingPatterns;
    ab::RecordingPlan plan;
    plan.durationMs = options.durationMs;
    plan.width = options.width;
    plan.height = options.height;
    plan.video = ab::encodeCompositeH264(options);
    plan.audio = ab::toneAudio(options.durationMs, plan.audioRate);
    const std::string file =
        (std::filesystem::temp_directory_path() / "kestrova-bench-preroll.asf").string();
    ab::writeFile(file, ab::buildRecording(plan).bytes);

    Bare bare(file);
    if (!bare.Ok()) return 1;
    Layer layer;
    bare.Preroll();  // warm the plugin and file caches
    layer.Open(file);
    std::vector<double> barePreroll, ours;
    for (int i = 0; i < kRounds; ++i) {
        barePreroll.push_back(bare.Preroll());
        ours.push_back(layer.Open(file));
    }

    // Steps of 0.2 s from the first frame to the last that fits, a few times over.
    std::vector<double> steps, seeks, events, layerSeeks;
    int stepped = 0;
    const REFERENCE_TIME last = REFERENCE_TIME{kDurationMs} * 10000 - 2 * kStep;
    for (int round = 0; round < kStepRounds; ++round) {
        layer.Cue(0);
        bare.Seek(0);
        for (REFERENCE_TIME to = kStep; to <= last; to += kStep) {
            steps.push_back(layer.Step(to, stepped));
            seeks.push_back(bare.Seek(to));
        }
        bare.Seek(0);
        for (REFERENCE_TIME to = kStep; to <= last; to += kStep)
            events.push_back(bare.Step(kFramesPerStep));
        for (REFERENCE_TIME to = kStep; to <= last; to += kStep)
            layerSeeks.push_back(layer.Seek(to));
    }
    const double b = Median(barePreroll), o = Median(ours);
    const double step = Median(steps), seek = Median(seeks), event = Median(events);
    std::printf("recording: 1280x960, 30 fps, key frame every 30, 10 s, sound\n");
    std::printf(
        "yardstick: bare pipeline (asfdemux ! h264parse ! avdec_h264 ! videoconvert ! "
        "appsink, sound to a synchronised fakesink), built once and reused\n");
    std::printf("bare pipeline, new source prerolled: %7.2f ms (median of %d)\n", b, kRounds);
    std::printf("media layer open to first frame:    %8.2f ms\n", o);
    std::printf("frame step +0.2 s, media layer:     %8.2f ms (median of %zu, %d by steps)\n", step,
                steps.size(), stepped);
    std::printf("media layer accurate seek there:    %8.2f ms (the step without step events)\n",
                Median(layerSeeks));
    std::printf("bare accurate flushing seek:        %8.2f ms\n", seek);
    std::printf("bare step event over %d frames:      %8.2f ms\n", kFramesPerStep, event);
    std::printf("ratio open_vs_bare_preroll %.3f\n", o / b);
    std::printf("ratio frame_step_vs_seek %.3f\n", step / seek);
    std::printf("ratio frame_step_vs_step_event %.3f\n", step / event);
    std::filesystem::remove(file);
    return 0;
}
