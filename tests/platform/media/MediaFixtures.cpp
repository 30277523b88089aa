/*
 * Makes the material for media tests: small ASF recordings written once into a scratch folder,
 * reference hashes and frame times read from ffmpeg and ffprobe, and a filter graph that runs from
 * a source to the video and sound renderers. Build creates the graph with its lasting filters;
 * Open then adds the source for one file and joins the pins through Link. The key transform is set
 * for the whole process and must fit the key the scrambled recording was written with. Both tool
 * readers return an empty list when the program fails.
 */
#include "MediaFixtures.h"

#include <algorithm>
#include <chrono>
#include <sstream>

#include "frame/InstallSettings.h"
#include "platform/media/VideoDecoderFilter.h"
#include "platform/media/VideoRenderer.h"
#include "platform/media/VideoSurface.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;
using namespace kestrova::media;

namespace kestrova::test {

namespace {
constexpr std::array<std::uint8_t, 4> kBase{0x5A, 0xC3, 0x17, 0x9E};
constexpr std::array<std::uint8_t, 4> kMask{0x21, 0x0F, 0xB4, 0x66};
}  // namespace

// The scrambled recording is written with this XOR of the two parts, while the decoder uses what
// RecordingKey() gives once the same parts are installed. Change the parts only through kBase and
// kMask, so that both sides keep the same key.
kestrova::recording::Key TestKey() {
    kestrova::recording::Key key{};
    for (int i = 0; i < 4; ++i) key[i] = kBase[i] ^ kMask[i];
    return key;
}

void InstallTestKey() {
    kestrova::frame::InstallSettings settings;
    settings.recordingKeyBase = kBase;
    settings.recordingKeyMask = kMask;
    // Must come before the transform is made: the lambda's capture calls RecordingKey() once, at
    // its creation, and later frames use that stored key.
    kestrova::frame::SetInstallSettings(settings);
    // The decoder unscrambles key frames with the installation's key, as the player sets it up.
    SetKeyFrameTransform(
        [key = kestrova::recording::RecordingKey()](std::span<std::uint8_t> frame) {
            kestrova::recording::UnscrambleKeyFrame(frame, key);
        });
}

QApplication& App() {
    // QApplication keeps references to argc and argv, so they are static and outlive the call.
    static int argc = 1;
    static char name[] = "media_tests";
    static char* argv[] = {name, nullptr};
    static QApplication app(argc, argv);
    return app;
}

const Recordings& TestRecordings() {
    // Declared before the recordings so that it is destroyed after them.
    static ScratchDir dir;
    static const Recordings recordings = [] {
        Recordings r;
        ab::CompositeOptions solid;
        solid.durationMs = 2000;
        solid.width = 320;
        solid.height = 240;
        solid.keyInterval = 15;
        const std::vector<ab::VideoFrame> frames = ab::encodeCompositeH264(solid);
        // One plan is changed step by step between the writes, so a setting meant for one file has
        // to be undone before the next is built.
        ab::RecordingPlan plan;
        plan.durationMs = solid.durationMs;
        plan.width = solid.width;
        plan.height = solid.height;
        plan.video = frames;
        plan.audio = ab::toneAudio(solid.durationMs, plan.audioRate);
        r.plain = dir.file("plain.asf");
        ab::writeFile(r.plain.string(), ab::buildRecording(plan).bytes);
        plan.audioFirst = true;
        r.audioFirst = dir.file("audiofirst.asf");
        ab::writeFile(r.audioFirst.string(), ab::buildRecording(plan).bytes);
        // Back to the video-first order, so the scrambled file differs from the plain one only in
        // its key.
        plan.audioFirst = false;
        plan.scrambleKey = TestKey();
        r.scrambled = dir.file("scrambled.asf");
        ab::writeFile(r.scrambled.string(), ab::buildRecording(plan).bytes);
        plan.scrambleKey.reset();
        plan.audio.clear();
        r.silent = dir.file("silent.asf");
        ab::writeFile(r.silent.string(), ab::buildRecording(plan).bytes);

        ab::CompositeOptions moving = solid;
        moving.durationMs = 3000;
        moving.picture = ab::CompositePicture::MovingPatterns;
        // Duration, video and sound are replaced together; the picture size stays, since the
        // moving options are a copy of the solid ones.
        plan.durationMs = moving.durationMs;
        plan.video = ab::encodeCompositeH264(moving);
        plan.audio = ab::toneAudio(moving.durationMs, plan.audioRate);
        r.moving = dir.file("moving.asf");
        ab::writeFile(r.moving.string(), ab::buildRecording(plan).bytes);

        r.notAsf = dir.file("notasf.asf");
        const std::string text = "RIFF this is not a recording at all, just some text bytes";
        ab::writeFile(r.notAsf.string(), {text.begin(), text.end()});
        return r;
    }();
    return recordings;
}

std::vector<std::string> FfmpegFrameHashes(const std::filesystem::path& file,
                                           const std::string& pixelFormat) {
    // Passthrough keeps ffmpeg from repeating or dropping frames to even out the rate, so there is
    // one hash for each decoded frame.
    const RunResult r =
        run({"ffmpeg", "-v", "error", "-i", file.string(), "-map", "0:v:0", "-fps_mode",
             "passthrough", "-pix_fmt", pixelFormat, "-f", "framemd5", "-"});
    std::vector<std::string> hashes;
    if (r.exitCode != 0) return hashes;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        if (line.empty() || line[0] == '#') continue;
        // The hash is the last field of a framemd5 line: in "0, 0, 0, 1, 115200, <hash>" the text
        // from two characters past the last comma is taken.
        const auto comma = line.rfind(", ");
        if (comma != std::string::npos) hashes.push_back(line.substr(comma + 2));
    }
    return hashes;
}

std::vector<std::int64_t> FfprobeFrameStarts(const std::filesystem::path& file) {
    const RunResult r = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "frame=best_effort_timestamp_time", "-of", "csv=p=0", file.string()});
    std::vector<std::int64_t> starts;
    if (r.exitCode != 0) return starts;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        // Seconds with six decimals ("14.967000"): read as whole microseconds.
        const auto dot = line.find('.');
        // Six digits must follow the dot. "14.967000" has its dot at 2 and a length of 9, which
        // just passes, and gives 14967000 microseconds or 14967000000 ns; "N/A" has no dot and is
        // skipped.
        if (dot == std::string::npos || line.size() < dot + 7) continue;
        const std::int64_t seconds = std::stoll(line.substr(0, dot));
        const std::int64_t micro = std::stoll(line.substr(dot + 1, 6));
        starts.push_back((seconds * 1000000 + micro) * 1000);
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

std::unique_ptr<PlayerChain> PlayerChain::Build(const ElementRecipe& soundSink) {
    InstallTestKey();
    FilterRegistry& registry = FilterRegistry::Instance();
    registry.Reset();
    // Registered before the filters are created, so that the sound renderer made below plays into
    // the sink asked for.
    registry.Register(kSoundRendererName, SoundRendererFactory(soundSink));
    auto chain = std::make_unique<PlayerChain>();
    chain->graph = FilterGraph::Create();
    if (!chain->graph) return nullptr;
    const auto add = [&](const QString& name) {
        FilterPtr filter = registry.Create(name);
        if (filter) chain->graph->AddFilter(filter, name);
        return filter;
    };
    chain->videoDecoder = add(kVideoDecoderName);
    chain->audioDecoder = add(kAudioDecoderName);
    chain->soundRenderer = add(kSoundRendererName);
    chain->tee = add(kTeeName);
    chain->aviDecompressor = add(kAviDecompressorName);
    chain->colour = add(kColourConverterName);
    chain->renderer = std::dynamic_pointer_cast<VideoRenderer>(add(kVideoRendererName));
    // The audio decoder and sound renderer are not required: without them the chain is still
    // built, and Open leaves out the sound links.
    if (!chain->videoDecoder || !chain->tee || !chain->aviDecompressor || !chain->colour ||
        !chain->renderer)
        return nullptr;
    chain->renderer->SetRenderingMode(VMR9Mode_Windowless);
    chain->windowless = chain->renderer->WindowlessControl(chain->renderer);
    // Qt needs the application object before the first widget is constructed.
    App();
    chain->window = std::make_unique<QWidget>();
    chain->window->resize(320, 240);
    chain->windowless->SetVideoClippingWindow(chain->window.get());
    return chain;
}

// Pins that both have a peer are left as they are, which keeps the links behind the decoder when
// another file is opened. If only one end is taken, it is freed first, because a pin holds one
// connection.
HRESULT PlayerChain::Link(MediaFilter& from, const char* out, MediaFilter& to, const char* in) {
    MediaPin* output = from.FindPin(out, PINDIR_OUTPUT);
    MediaPin* input = to.FindPin(in, PINDIR_INPUT);
    if (output == nullptr || input == nullptr) return E_FAIL;
    if (output->ConnectedTo() != nullptr && input->ConnectedTo() != nullptr) return S_OK;
    if (input->ConnectedTo() != nullptr) graph->Disconnect(input);
    if (output->ConnectedTo() != nullptr) graph->Disconnect(output);
    return graph->ConnectDirect(output, input, nullptr);
}

HRESULT PlayerChain::Open(const std::filesystem::path& file) {
    if (source) {
        graph->Stop();
        graph->RemoveFilter(source.get());
        source.reset();
    }
    // The path's own bytes: a file name need not be valid text.
    const HRESULT added = graph->AddNativeSourceFilter(file.string(), "ASF Reader", source);
    if (FAILED(added)) return added;
    // The list is filled from top to bottom, so all five links are tried even after a failure; the
    // loop then returns the first failure.
    const HRESULT links[] = {
        Link(*source, "Raw Video 0", *videoDecoder, "In"),
        Link(*videoDecoder, "Out", *tee, "Input"),
        Link(*tee, "Output1", *aviDecompressor, "XForm In"),
        Link(*aviDecompressor, "XForm Out", *colour, "Input"),
        Link(*colour, "XForm Out", *renderer, "VMR Input0"),
    };
    for (const HRESULT r : links)
        if (FAILED(r)) return r;
    // The results of the sound links are not looked at, so a recording without sound still opens.
    if (audioDecoder && soundRenderer) {
        Link(*source, "Raw Audio 1", *audioDecoder, "In");
        Link(*audioDecoder, "Out", *soundRenderer, "Audio Input pin (rendered)");
    }
    return S_OK;
}

// Read Frames() before the action that should bring a picture and pass that count here; a frame
// that arrives before the wait begins then still counts.
bool PlayerChain::WaitFrame(std::uint64_t seen) const {
    return windowless->Frames()->WaitBeyond(seen, std::chrono::seconds(20));
}

std::uint64_t PlayerChain::Frames() const { return windowless->Frames()->Count(); }

}  // namespace kestrova::test
