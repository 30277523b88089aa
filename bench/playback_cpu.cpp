// CPU seconds per second of playing one 1280 x 960, 30 fps recording at 1 x through the media
// layer and the picture surface, against the plainest player of the same recording: a bare
// GStreamer pipeline (filesrc ! asfdemux ! queue ! h264parse ! avdec_h264 ! videoconvert !
// ximagesink, sound decoded into a synchronised fake sink), built once and reused for every
// round. Both paint the picture at its native size on the same X display; the layer's sound
// goes to the same fake sink. The CPU of the X server is counted for both when this program
// started it (Xvfb, when there is no display). Run by hand.
#include <gst/gst.h>

#include <signal.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QElapsedTimer>
#include <QEventLoop>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "platform/media/FilterRegistry.h"
#include "platform/media/VideoSurface.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;
using namespace kestrova::media;

namespace {

constexpr int kRounds = 3;
constexpr double kPlaySeconds = 8.0;
constexpr int kWidth = 1280;
constexpr int kHeight = 960;

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

double OwnCpuSeconds() {
    rusage usage{};
    getrusage(RUSAGE_SELF, &usage);
    const auto seconds = [](const timeval& t) { return t.tv_sec + t.tv_usec / 1e6; };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

// User and system time of another process (0 when it cannot be read).
double ProcessCpuSeconds(pid_t pid) {
    if (pid <= 0) return 0;
    std::ifstream stat("/proc/" + std::to_string(pid) + "/stat");
    std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
    const auto close = text.rfind(')');
    if (close == std::string::npos) return 0;
    std::istringstream fields(text.substr(close + 2));
    std::string field;
    unsigned long long utime = 0, stime = 0;
    for (int i = 3; i <= 15 && fields >> field; ++i) {
        if (i == 14) utime = std::stoull(field);
        if (i == 15) stime = std::stoull(field);
    }
    return static_cast<double>(utime + stime) / static_cast<double>(sysconf(_SC_CLK_TCK));
}

// An X server of our own when there is no display; its process id, 0 when none was started.
pid_t EnsureDisplay() {
    const char* display = std::getenv("DISPLAY");
    if (display != nullptr && *display != '\0') return 0;
    const int number = 90 + static_cast<int>(getpid() % 100);
    const std::string name = ":" + std::to_string(number);
    const pid_t pid = fork();
    if (pid == 0) {
        execlp("Xvfb", "Xvfb", name.c_str(), "-screen", "0", "1920x1200x24", "-nolisten", "tcp",
               static_cast<char*>(nullptr));
        _exit(127);
    }
    const std::string socket = "/tmp/.X11-unix/X" + std::to_string(number);
    for (int i = 0; i < 100 && !std::filesystem::exists(socket); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
    setenv("DISPLAY", name.c_str(), 1);
    return pid;
}

struct Cost {
    double own = 0;     // CPU seconds per second of play, this process
    double server = 0;  // the same for the X server (when ours)
};

class Bare {
public:
    explicit Bare(const std::string& file) {
        const std::string description =
            "filesrc location=\"" + file +
            "\" ! asfdemux name=d d.video_0 ! queue ! h264parse ! avdec_h264 ! videoconvert ! "
            "ximagesink d.audio_0 ! queue ! audioconvert ! audioresample ! fakesink sync=true";
        GError* error = nullptr;
        pipeline_ = gst_parse_launch(description.c_str(), &error);
        if (error != nullptr) {
            std::fprintf(stderr, "bare pipeline: %s\n", error->message);
            g_error_free(error);
        }
    }
    ~Bare() {
        if (pipeline_ == nullptr) return;
        gst_element_set_state(pipeline_, GST_STATE_NULL);
        gst_object_unref(pipeline_);
    }
    Bare(const Bare&) = delete;
    Bare& operator=(const Bare&) = delete;
    [[nodiscard]] bool Ok() const { return pipeline_ != nullptr; }

    Cost Play(pid_t server) {
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        gst_element_get_state(pipeline_, nullptr, nullptr, 10 * GST_SECOND);
        gst_element_seek_simple(pipeline_, GST_FORMAT_TIME,
                                static_cast<GstSeekFlags>(GST_SEEK_FLAG_FLUSH), 0);
        gst_element_get_state(pipeline_, nullptr, nullptr, 10 * GST_SECOND);
        const double own0 = OwnCpuSeconds(), server0 = ProcessCpuSeconds(server);
        QElapsedTimer wall;
        wall.start();
        gst_element_set_state(pipeline_, GST_STATE_PLAYING);
        std::this_thread::sleep_for(std::chrono::duration<double>(kPlaySeconds));
        const double own1 = OwnCpuSeconds(), server1 = ProcessCpuSeconds(server);
        const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        gst_element_set_state(pipeline_, GST_STATE_PAUSED);
        return {(own1 - own0) / seconds, (server1 - server0) / seconds};
    }

private:
    GstElement* pipeline_ = nullptr;
};

// The player's graph with every stand-in, the picture on a surface in its own window.
class Layer {
public:
    Layer(const std::string& file, QSize window) {
        FilterRegistry& registry = FilterRegistry::Instance();
        registry.Register(kSoundRendererName,
                          SoundRendererFactory({"fakesink", {{"sync", "true"}}}));
        graph_ = FilterGraph::Create();
        const auto add = [&](const QString& name) {
            FilterPtr f = registry.Create(name);
            graph_->AddFilter(f, name);
            return f;
        };
        decoder_ = add(kVideoDecoderName);
        audio_ = add(kAudioDecoderName);
        sound_ = add(kSoundRendererName);
        tee_ = add(kTeeName);
        avi_ = add(kAviDecompressorName);
        colour_ = add(kColourConverterName);
        renderer_ = std::dynamic_pointer_cast<VideoRenderer>(add(kVideoRendererName));
        renderer_->SetRenderingMode(VMR9Mode_Windowless);
        control_ = renderer_->WindowlessControl(renderer_);
        window_.resize(window);
        window_.show();
        control_->SetVideoClippingWindow(&window_);
        graph_->AddSourceFilter(QString::fromStdString(file), "ASF Reader", source_);
        Link(*source_, "Raw Video 0", *decoder_, "In");
        Link(*decoder_, "Out", *tee_, "Input");
        Link(*tee_, "Output1", *avi_, "XForm In");
        Link(*avi_, "XForm Out", *colour_, "Input");
        Link(*colour_, "XForm Out", *renderer_, "VMR Input0");
        Link(*source_, "Raw Audio 1", *audio_, "In");
        Link(*audio_, "Out", *sound_, "Audio Input pin (rendered)");
    }

    Cost Play(pid_t server) {
        REFERENCE_TIME zero = 0;
        graph_->StopWhenReady();
        graph_->SetPositions(&zero, AM_SEEKING_AbsolutePositioning, nullptr,
                             AM_SEEKING_NoPositioning);
        FILTER_STATE state{};
        graph_->GetState(10000, &state);
        QApplication::processEvents();
        const double own0 = OwnCpuSeconds(), server0 = ProcessCpuSeconds(server);
        QElapsedTimer wall;
        wall.start();
        graph_->Run();
        QEventLoop loop;  // the program's own way of waiting: paints as frames arrive
        QTimer::singleShot(static_cast<int>(kPlaySeconds * 1000), &loop, &QEventLoop::quit);
        loop.exec();
        const double own1 = OwnCpuSeconds(), server1 = ProcessCpuSeconds(server);
        const double seconds = static_cast<double>(wall.nsecsElapsed()) / 1e9;
        graph_->Pause();
        return {(own1 - own0) / seconds, (server1 - server0) / seconds};
    }
    [[nodiscard]] std::uint64_t Frames() const { return control_->Frames()->Count(); }

private:
    void Link(MediaFilter& a, const char* out, MediaFilter& b, const char* in) {
        graph_->ConnectDirect(a.FindPin(out, PINDIR_OUTPUT), b.FindPin(in, PINDIR_INPUT), nullptr);
    }
    std::shared_ptr<FilterGraph> graph_;
    FilterPtr decoder_, audio_, sound_, tee_, avi_, colour_, source_;
    std::shared_ptr<VideoRenderer> renderer_;
    std::shared_ptr<WindowlessVideoControl> control_;
    QWidget window_;
};

}  // namespace

int main(int argc, char** argv) {
    const pid_t server = EnsureDisplay();
    setenv("QT_QPA_PLATFORM", "xcb", 1);
    int result = 0;
    {
        QApplication app(argc, argv);
        if (!InitialiseMedia()) return 1;

        ab::CompositeOptions options;
        options.durationMs = 10000;
        options.width = kWidth;
        options.height = kHeight;
        options.picture = ab::CompositePicture::MovingPatterns;
        ab::RecordingPlan plan;
        plan.durationMs = options.durationMs;
        plan.width = options.width;
        plan.height = options.height;
        plan.video = ab::encodeCompositeH264(options);
        plan.audio = ab::toneAudio(options.durationMs, plan.audioRate);
        const std::string file =
            (std::filesystem::temp_directory_path() / "kestrova-bench-playback.asf").string();
        ab::writeFile(file, ab::buildRecording(plan).bytes);

        Bare bare(file);
        Layer native(file, QSize(kWidth, kHeight));
        Layer half(file, QSize(kWidth / 2, kHeight / 2));
        if (!bare.Ok()) {
            result = 1;
        } else {
            std::vector<double> bareOwn, bareAll, oursOwn, oursAll, halfOwn, halfAll;
            for (int i = 0; i < kRounds; ++i) {
                const Cost b = bare.Play(server);
                const Cost o = native.Play(server);
                const Cost h = half.Play(server);
                bareOwn.push_back(b.own);
                bareAll.push_back(b.own + b.server);
                oursOwn.push_back(o.own);
                oursAll.push_back(o.own + o.server);
                halfOwn.push_back(h.own);
                halfAll.push_back(h.own + h.server);
            }
            std::printf("recording: %dx%d, 30 fps, sound; %.0f s of play at 1x, median of %d\n",
                        kWidth, kHeight, kPlaySeconds, kRounds);
            std::printf(
                "yardstick: bare pipeline (asfdemux ! h264parse ! avdec_h264 ! "
                "videoconvert ! ximagesink, sound to a synchronised fakesink), reused\n");
            std::printf("X server CPU counted: %s\n", server != 0 ? "yes (own Xvfb)" : "no");
            std::printf("                       this process   with X server  (CPU s per s)\n");
            std::printf("bare pipeline          %12.3f   %12.3f\n", Median(bareOwn),
                        Median(bareAll));
            std::printf("layer, native size     %12.3f   %12.3f\n", Median(oursOwn),
                        Median(oursAll));
            std::printf("layer, half size       %12.3f   %12.3f\n", Median(halfOwn),
                        Median(halfAll));
            std::printf("frames on the surfaces: %llu, %llu\n",
                        static_cast<unsigned long long>(native.Frames()),
                        static_cast<unsigned long long>(half.Frames()));
            std::printf("ratio playback_cpu_vs_bare %.3f\n", Median(oursAll) / Median(bareAll));
        }
        std::filesystem::remove(file);
    }
    if (server != 0) {
        kill(server, SIGTERM);
        waitpid(server, nullptr, 0);
    }
    return result;
}
