// Recordings made once per test run by the builder, and the player's chain put together the
// way the player connects it.
#pragma once

#include <QApplication>
#include <QWidget>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "platform/media/FilterGraph.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/VideoRenderer.h"
#include "recording/Keyframes.h"
#include "tests/support/ExternalTools.h"

namespace kestrova::test {

// The installation key of the tests (set into the installation settings) and its parts.
kestrova::recording::Key TestKey();
void InstallTestKey();

// A QApplication for widget tests (offscreen).
QApplication& App();

struct Recordings {
    std::filesystem::path plain;       // solid quadrants, sound, plain key frames
    std::filesystem::path scrambled;   // the same with scrambled key frames
    std::filesystem::path silent;      // no sound
    std::filesystem::path moving;      // moving patterns, 3 s, sound
    std::filesystem::path audioFirst;  // as plain, the sound stream described before the video
    std::filesystem::path notAsf;
};
// Built on first use into a scratch folder that lives for the whole run.
const Recordings& TestRecordings();

// MD5 of every decoded frame, as ffmpeg's framemd5 gives them (hex).
std::vector<std::string> FfmpegFrameHashes(const std::filesystem::path& file,
                                           const std::string& pixelFormat);

// The start of every video frame in ns, in presentation order, as ffprobe reads them.
std::vector<std::int64_t> FfprobeFrameStarts(const std::filesystem::path& file);

// The player's graph: every stand-in added, chains connected link by link.
struct PlayerChain {
    std::shared_ptr<media::FilterGraph> graph;
    media::FilterPtr videoDecoder, audioDecoder, soundRenderer, tee, aviDecompressor, colour;
    std::shared_ptr<media::VideoRenderer> renderer;
    std::shared_ptr<media::WindowlessVideoControl> windowless;
    media::FilterPtr source;
    std::unique_ptr<QWidget> window;

    // Builds the graph with the sound renderer on the given sink, a synchronised fake sink
    // unless told otherwise.
    static std::unique_ptr<PlayerChain> Build(const media::ElementRecipe& soundSink = {
                                                  "fakesink", {{"sync", "true"}}});
    // Replaces the source and connects the chain; the HRESULT of the source or of the first
    // failing video link.
    media::HRESULT Open(const std::filesystem::path& file);
    // Connects output pin to input pin by name.
    media::HRESULT Link(media::MediaFilter& from, const char* out, media::MediaFilter& to,
                        const char* in);
    // Waits for the next frame on the surface after `seen`; generous time-out.
    bool WaitFrame(std::uint64_t seen) const;
    [[nodiscard]] std::uint64_t Frames() const;
};

}  // namespace kestrova::test
