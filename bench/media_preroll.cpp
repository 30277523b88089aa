// The media layer against the plainest program doing the same on a bare GStreamer pipeline that
// is built once and reused, as the layer reuses its graph (decoder with its default threads, the
// picture into an appsink of the same format and onto a plain widget at the same size):
//   - a knob drop: the layer's calls of a drop on a paused player (state read, StopWhenReady,
//     Pause, the seek) against a bare accurate flushing seek to the same times;
//   - a frame step of +0.2 s on the paused graph (the layer's MoveForward after the frame step's
//     state read and Pause) against a bare step event over the same six frames;
//   - opening a recording (a new source on the reused graph, cued) against the bare pipeline
//     taken to READY and prerolled again on a new file source and demuxer.
// Each is timed until the new picture has been painted on its widget; the two sides alternate,
// each figure is the median. Runs without a display (offscreen). Run by hand.
#include <gst/app/gstappsink.h>
#include <gst/gst.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEvent>
#include <QPainter>
#include <QWidget>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include "bench/Harness.h"
#include "bench/Recordings.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/VideoRenderer.h"
#include "platform/media/VideoSurface.h"
#include "platform/media/WindowlessVideoControl.h"

using namespace kestrova::bench;
using namespace kestrova::media;

namespace {

constexpr int kRounds = 15;
constexpr int kStepRounds = 3;
constexpr int kDrops = 45;
constexpr std::uint32_t kDurationMs = 10000;
constexpr REFERENCE_TIME kStep = 2000000;  // 0.2 s
constexpr int kFramesPerStep = 6;          // 0.2 s at 30 fps
constexpr int kWidth = 640, kHeight = 480;

// Runs events until the count passes `seen`; false after 10 s.
bool PaintedBeyond(const std::atomic<std::uint64_t>& painted, std::uint64_t seen) {
    QElapsedTimer clock;
    clock.start();
    while (painted.load() <= seen) {
        if (clock.elapsed() > 10000) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    }
    return true;
}

// Counts the paints of the layer's surface that showed a new frame, each once it has finished.
class PaintCounter final : public QObject {
public:
    PaintCounter(QWidget& surface, const FrameStore& frames) : surface_(surface), frames_(frames) {
        surface_.installEventFilter(this);
    }
    std::atomic<std::uint64_t> painted{0};

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != &surface_ || event->type() != QEvent::Paint) return false;
        const std::uint64_t frame = frames_.Count();
        surface_.removeEventFilter(this);
        QCoreApplication::sendEvent(&surface_, event);  // the surface's own paint, now
        surface_.installEventFilter(this);
        if (frame != lastFrame_) {
            lastFrame_ = frame;
            ++painted;
        }
        return true;
    }

private:
    QWidget& surface_;
    const FrameStore& frames_;
    std::uint64_t lastFrame_ = 0;
};

// The bare program's picture: the sink's buffer mapped, held with its sample, painted scaled.
class BareView final : public QWidget {
public:
    BareView() {
        setAttribute(Qt::WA_OpaquePaintEvent);
        resize(kWidth, kHeight);
    }
    void Take(GstSample* sample) {
        GstBuffer* buffer = gst_sample_get_buffer(sample);
        GstVideoInfoHolder* holder = new GstVideoInfoHolder{sample, {}};
        if (buffer == nullptr || !gst_buffer_map(buffer, &holder->map, GST_MAP_READ)) {
            gst_sample_unref(sample);
            delete holder;
            return;
        }
        const GstStructure* s = gst_caps_get_structure(gst_sample_get_caps(sample), 0);
        int w = 0, h = 0;
        gst_structure_get_int(s, "width", &w);
        gst_structure_get_int(s, "height", &h);
        QImage image(holder->map.data, w, h, w * 4, QImage::Format_RGB32, &Release, holder);
        {
            const std::lock_guard lock(mutex_);
            frame_ = std::move(image);
            ++frames_;
        }
        QMetaObject::invokeMethod(
            this, [this] { update(); }, Qt::QueuedConnection);
    }
    std::atomic<std::uint64_t> painted{0};
    [[nodiscard]] std::uint64_t Frames() const {
        const std::lock_guard lock(mutex_);
        return frames_;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QImage frame;
        std::uint64_t count = 0;
        {
            const std::lock_guard lock(mutex_);
            frame = frame_;
            count = frames_;
        }
        QPainter painter(this);
        painter.fillRect(rect(), Qt::black);
        if (!frame.isNull()) {
            painter.setRenderHint(QPainter::SmoothPixmapTransform);
            painter.drawImage(QRectF(rect()), frame, QRectF(frame.rect()));
        }
        if (count != lastPainted_) {
            lastPainted_ = count;
            ++painted;
        }
    }

private:
    struct GstVideoInfoHolder {
        GstSample* sample;
        GstMapInfo map;
    };
    static void Release(void* data) {
        auto* holder = static_cast<GstVideoInfoHolder*>(data);
        gst_buffer_unmap(gst_sample_get_buffer(holder->sample), &holder->map);
        gst_sample_unref(holder->sample);
        delete holder;
    }
    mutable std::mutex mutex_;
    QImage frame_;
    std::uint64_t frames_ = 0;
    std::uint64_t lastPainted_ = 0;
};

// The bare pipeline: the layer's elements without the layer, sound into a synchronised fake
// sink behind a queue without limits (while the paused picture steps on, the sound waits
// prerolled, and the demuxer feeds both).
class Bare {
public:
    explicit Bare(std::string file) : file_(std::move(file)) {
        const std::string description =
            std::string("queue name=qv ! h264parse ! avdec_h264 ! queue ! videoconvert ! ") +
            kPictureFormatCaps +
            " ! appsink name=v sync=true max-buffers=2 enable-last-sample=false "
            "queue name=qa max-size-time=0 max-size-buffers=0 max-size-bytes=0 ! audioconvert ! "
            "audioresample ! fakesink sync=true";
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
        view.show();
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

    // A new source on the file into the prerolled branches, to the first frame painted: as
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
        const std::uint64_t seen = view.painted.load();
        const Timer timer;
        source_ = gst_element_factory_make("filesrc", nullptr);
        demux_ = gst_element_factory_make("asfdemux", nullptr);
        g_object_set(source_, "location", file_.c_str(), nullptr);
        gst_bin_add_many(GST_BIN(pipeline_), source_, demux_, nullptr);
        gst_element_link(source_, demux_);
        g_signal_connect(demux_, "pad-added", G_CALLBACK(&Bare::OnPadAdded), pipeline_);
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        PaintedBeyond(view.painted, seen);
        return timer.Milliseconds();
    }
    double Seek(REFERENCE_TIME to) {
        const std::uint64_t seen = view.painted.load();
        const Timer timer;
        gst_element_seek(pipeline_, 1.0, GST_FORMAT_TIME,
                         static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH | GST_SEEK_FLAG_ACCURATE),
                         GST_SEEK_TYPE_SET, static_cast<gint64>(to) * 100, GST_SEEK_TYPE_NONE,
                         GST_CLOCK_TIME_NONE);
        PaintedBeyond(view.painted, seen);
        return timer.Milliseconds();
    }
    double Step(int frames) {
        const std::uint64_t seen = view.painted.load();
        const Timer timer;
        gst_element_send_event(
            sink_,
            gst_event_new_step(GST_FORMAT_BUFFERS, static_cast<guint64>(frames), 1.0, TRUE, FALSE));
        PaintedBeyond(view.painted, seen);
        return timer.Milliseconds();
    }
    void Settle() { gst_element_get_state(pipeline_, nullptr, nullptr, 10 * GST_SECOND); }

    BareView view;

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
    static GstFlowReturn OnPreroll(GstAppSink* sink, gpointer self) {
        if (GstSample* sample = gst_app_sink_pull_preroll(sink))
            static_cast<Bare*>(self)->view.Take(sample);
        return GST_FLOW_OK;
    }
    static GstFlowReturn OnSample(GstAppSink* sink, gpointer self) {
        if (GstSample* sample = gst_app_sink_pull_sample(sink))
            static_cast<Bare*>(self)->view.Take(sample);
        return GST_FLOW_OK;
    }
    const std::string file_;
    GstElement* pipeline_ = nullptr;
    GstElement* sink_ = nullptr;
    GstElement* source_ = nullptr;
    GstElement* demux_ = nullptr;
};

// The player's graph with every stand-in, the picture on a surface.
struct Layer {
    std::shared_ptr<FilterGraph> graph;
    FilterPtr decoder, audio, sound, tee, avi, colour, source;
    std::shared_ptr<VideoRenderer> renderer;
    std::shared_ptr<WindowlessVideoControl> control;
    QWidget window;
    std::unique_ptr<PaintCounter> paints;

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
        window.resize(kWidth, kHeight);
        control->SetVideoClippingWindow(&window);
        paints = std::make_unique<PaintCounter>(*control->Surface(), *control->Frames());
        window.show();
    }
    void Link(MediaFilter& a, const char* out, MediaFilter& b, const char* in) {
        MediaPin* o = a.FindPin(out, PINDIR_OUTPUT);
        MediaPin* i = b.FindPin(in, PINDIR_INPUT);
        if (o->ConnectedTo() == nullptr || i->ConnectedTo() == nullptr)
            graph->ConnectDirect(o, i, nullptr);
    }
    // Open and cue as the player does, until the first frame is painted.
    double Open(const std::string& file) {
        if (source) {
            graph->Stop();
            graph->RemoveFilter(source.get());
        }
        const std::uint64_t seen = paints->painted.load();
        const Timer timer;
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
        PaintedBeyond(paints->painted, seen);
        return timer.Milliseconds();
    }
    void Cue(REFERENCE_TIME to) {
        graph->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        FILTER_STATE state{};
        graph->GetState(10000, &state);
        QCoreApplication::processEvents();
    }
    // What a knob drop on the paused player asks of the graph, until the picture is painted.
    double Drop(REFERENCE_TIME to) {
        const std::uint64_t seen = paints->painted.load();
        const Timer timer;
        FILTER_STATE state = State_Paused;
        graph->GetState(10, &state);
        graph->StopWhenReady();
        graph->Pause();
        graph->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        PaintedBeyond(paints->painted, seen);
        return timer.Milliseconds();
    }
    // The player's forward frame step, until the new frame is painted.
    double Step(REFERENCE_TIME to, int& stepped) {
        const std::uint64_t seen = paints->painted.load();
        const Timer timer;
        FILTER_STATE state{};
        graph->GetState(1000, &state);
        graph->Pause();
        bool byStep = false;
        graph->MoveForward(to, &byStep);
        PaintedBeyond(paints->painted, seen);
        stepped += byStep ? 1 : 0;
        return timer.Milliseconds();
    }
};

}  // namespace

int main(int argc, char** argv) {
    OffscreenUnlessSet();
    QApplication app(argc, argv);
    if (!InitialiseMedia()) return 1;

    const auto plan =
        CompositePlan({.durationMs = kDurationMs,
                       .width = 1280,
                       .height = 960,
                       .picture = kestrova::asfbuild::CompositePicture::MovingPatterns});
    const std::string file =
        (std::filesystem::temp_directory_path() / "kestrova-bench-preroll.asf").string();
    WritePlan(file, plan);

    Bare bare(file);
    if (!bare.Ok()) return 1;
    Layer layer;
    bare.Preroll();  // warm the plugin and file caches
    layer.Open(file);
    const Sides opens = Alternate(
        kRounds, [&](int) { return bare.Preroll(); }, [&](int) { return layer.Open(file); });

    // Knob drops: times spread over the recording, at every distance from a key frame; the
    // layer's drop first at each time, then the bare seek.
    const auto dropTime = [](int round) {
        return 3000000 + REFERENCE_TIME{round} * 5730000 % 90000000;
    };
    const Sides drops = Alternate(
        kDrops, [&](int round) { return bare.Seek(dropTime(round)); },
        [&](int round) { return layer.Drop(dropTime(round)); }, Turns::MeasuredFirst);

    // Steps of 0.2 s from the first frame to the last that fits, a few times over, the two
    // sides one after the other at each position.
    Sides steps;
    int stepped = 0;
    const REFERENCE_TIME last = REFERENCE_TIME{kDurationMs} * 10000 - 2 * kStep;
    for (int round = 0; round < kStepRounds; ++round) {
        layer.Cue(0);
        bare.Seek(0);
        bare.Settle();
        for (REFERENCE_TIME to = kStep; to <= last; to += kStep) {
            const double step = layer.Step(to, stepped);
            steps.Add(bare.Step(kFramesPerStep), step);
        }
    }
    const double b = opens.Yardstick(), o = opens.Measured();
    const double drop = drops.Measured(), seek = drops.Yardstick();
    const double step = steps.Measured(), event = steps.Yardstick();
    std::printf("recording: 1280x960, 30 fps, key frame every 30, 10 s, sound; picture %dx%d\n",
                kWidth, kHeight);
    std::printf(
        "yardstick: bare pipeline (asfdemux ! h264parse ! avdec_h264 ! videoconvert ! "
        "appsink, sound to a synchronised fakesink), built once and reused, painted on a widget\n");
    std::printf("bare pipeline, new source to the first picture: %7.2f ms (median of %d)\n", b,
                kRounds);
    std::printf("media layer open to the first picture:          %7.2f ms\n", o);
    std::printf("knob drop to the picture, media layer:          %7.2f ms (median of %zu)\n", drop,
                drops.measured.size());
    std::printf("bare accurate flushing seek to the picture:     %7.2f ms\n", seek);
    std::printf(
        "frame step +0.2 s to the picture, media layer:  %7.2f ms (median of %zu, %d by "
        "steps)\n",
        step, steps.measured.size(), stepped);
    std::printf("bare step event over %d frames to the picture:   %7.2f ms\n", kFramesPerStep,
                event);
    std::filesystem::remove(file);
    PrintRatio("open_vs_bare_preroll", opens.RatioOfMedians());
    PrintRatio("seek_vs_bare_seek", drops.RatioOfMedians());
    PrintRatio("frame_step_vs_step_event", steps.RatioOfMedians());
    return 0;
}
