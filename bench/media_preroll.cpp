// Time from opening a recording to its first frame on the surface through the media layer,
// against a bare GStreamer pipeline prerolling the same file, and the latency of a frame step.
// Prints the figures; run by hand.
#include <gst/gst.h>

#include <QApplication>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "platform/media/FilterRegistry.h"
#include "platform/media/VideoSurface.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;
using namespace kestrova::media;
using Clock = std::chrono::steady_clock;

namespace {

// Odd on purpose: Median takes index 15 / 2 = 7 of the sorted rounds, which has seven values on
// either side.
constexpr int kRounds = 15;

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

// Sorts its own copy, so the caller's order stays. It needs at least one value, and for an even
// count it takes the upper middle one: for the 20 frame steps that is index 10, with no averaging.
double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double BarePreroll(const std::string& file) {
    // Each branch starts with a queue and so runs on a thread of its own. Without them the
    // demuxer's one thread would block in the first sink to preroll and the other sink would never
    // get its buffer.
    const std::string description =
        "filesrc location=\"" + file +
        "\" ! asfdemux name=d d.video_0 ! queue ! h264parse ! avdec_h264 ! queue ! videoconvert ! "
        "video/x-raw,format=RGB ! appsink sync=true d.audio_0 ! queue ! audioconvert ! "
        "audioresample ! fakesink sync=true";
    // Started before parsing, so creating and linking the elements counts towards the figure.
    const auto start = Clock::now();
    GError* error = nullptr;
    GstElement* pipeline = gst_parse_launch(description.c_str(), &error);
    if (pipeline == nullptr) {
        std::fprintf(stderr, "bare pipeline: %s\n", error != nullptr ? error->message : "?");
        if (error != nullptr) g_error_free(error);
        return -1;
    }
    gst_element_set_state(pipeline, GST_STATE_PAUSED);
    // Blocks until the change to PAUSED is complete, which takes a first buffer at both sinks, or
    // until 10 s have passed.
    gst_element_get_state(pipeline, nullptr, nullptr, 10 * GST_SECOND);
    const double ms = Ms(Clock::now() - start);
    // An element has to be back in NULL before its last reference goes. The time was taken above,
    // so the teardown is not in it.
    gst_element_set_state(pipeline, GST_STATE_NULL);
    gst_object_unref(pipeline);
    return ms;
}

// The graph and its filters from the decoder onwards are built once. Each Open replaces only the
// source, so repeat opens measure a graph that is already standing.
struct Layer {
    std::shared_ptr<FilterGraph> graph;
    FilterPtr decoder, audio, sound, tee, avi, colour, source;
    std::shared_ptr<VideoRenderer> renderer;
    std::shared_ptr<WindowlessVideoControl> control;
    QWidget window;

    Layer() {
        FilterRegistry& registry = FilterRegistry::Instance();
        // Has to precede the Create of the same name below. A fakesink with sync=true ends the
        // sound branch just as in the bare pipeline and needs no sound device.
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
        // Skips the pair only when both pins are taken, so links left between the kept filters by
        // an earlier Open stay, while the pins of a new source are connected.
        if (o->ConnectedTo() == nullptr || i->ConnectedTo() == nullptr)
            graph->ConnectDirect(o, i, nullptr);
    }
    // Open and cue; the time until the first frame is in the store.
    double Open(const std::string& file) {
        // The old source is stopped and removed before the clock starts, so only the opening is
        // timed.
        if (source) {
            graph->Stop();
            graph->RemoveFilter(source.get());
        }
        // Read before anything can deliver a picture. Read later, it could already include the new
        // frame, and WaitBeyond would then wait for one more.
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
    // The target is an absolute position in 100 ns units, and the count is again read before the
    // seek.
    double Step(REFERENCE_TIME to) {
        const std::uint64_t seen = control->Frames()->Count();
        const auto start = Clock::now();
        graph->SetPositions(&to, AM_SEEKING_AbsolutePositioning, nullptr, AM_SEEKING_NoPositioning);
        control->Frames()->WaitBeyond(seen, std::chrono::seconds(10));
        return Ms(Clock::now() - start);
    }
};

}  // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    // Comes first because BarePreroll calls GStreamer without initialising it.
    if (!InitialiseMedia()) return 1;

    ab::CompositeOptions options;
    options.durationMs = 10000;
    options.picture = ab::CompositePicture::MovingPatterns;
    ab::RecordingPlan plan;
    plan.durationMs = options.durationMs;
    plan.video = ab::encodeCompositeH264(options);
    plan.audio = ab::toneAudio(options.durationMs, plan.audioRate);
    const std::string file =
        (std::filesystem::temp_directory_path() / "kestrova-bench-preroll.asf").string();
    ab::writeFile(file, ab::buildRecording(plan).bytes);

    std::vector<double> bare, ours, steps;
    BarePreroll(file);  // warm the plugin and file caches
    Layer layer;
    // Also a warm-up: this open makes every link, and its time is dropped.
    layer.Open(file);
    // The two kinds alternate, so a change in machine load falls on both.
    for (int i = 0; i < kRounds; ++i) {
        bare.push_back(BarePreroll(file));
        ours.push_back(layer.Open(file));
    }
    // 2000000 units of 100 ns are 0.2 s, so the targets run from 0.2 s to 4.0 s, well inside the
    // 10 s recording.
    for (int i = 1; i <= 20; ++i) steps.push_back(layer.Step(REFERENCE_TIME{2000000} * i));
    const double b = Median(bare), o = Median(ours);
    std::printf("recording: 640x480, 30 fps, 10 s, sound; median of %d rounds\n", kRounds);
    std::printf("bare pipeline preroll:          %8.2f ms\n", b);
    std::printf("media layer open to first frame: %8.2f ms\n", o);
    std::printf("ratio layer / bare:              %8.2f\n", o / b);
    std::printf("frame step (0.2 s) latency:      %8.2f ms (median of %zu)\n", Median(steps),
                steps.size());
    std::filesystem::remove(file);
    return 0;
}
