/*
 * Produces the raw streams an ASF file is built from: H.264 frames, PCM samples and the final
 * write to disk. Real pictures come from an ffmpeg child process that writes an Annex B file,
 * which is read back whole and cut into frames at its access unit delimiters. Synthetic frames
 * skip the encoder and share the same frame count and time stamp arithmetic, so both kinds of
 * video are timed alike. The encoder arguments and the splitter depend on one another: without the
 * inserted delimiters and the ban on B-frames, the cutting and the time stamps would be wrong.
 */
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "tools/asfbuild/AsfBuilder.h"
#include "tools/asfbuild/Process.h"

namespace kestrova::asfbuild {

namespace {

constexpr std::uint8_t kNalIdr = 5;
constexpr std::uint8_t kNalAccessUnitDelimiter = 9;

// Six significant digits without trailing zeros: 30.0 becomes "30" and 30000/1001 becomes "29.97".
std::string number(double v) {
    char text[32];
    std::snprintf(text, sizeof text, "%.6g", v);
    return text;
}

std::string hexColour(const Rgb& c) {
    char text[16];
    std::snprintf(text, sizeof text, "0x%02X%02X%02X", c.r, c.g, c.b);
    return text;
}

// The filter graph in encoderArguments refers to inputs 0 to 3, so four sources are needed, in the
// order top left, top right, bottom left, bottom right. A 1280x720 picture asks for quadrants of
// 640x360.
std::vector<std::string> quadrantSources(const CompositeOptions& o) {
    const std::string size =
        "s=" + std::to_string(o.width / 2) + "x" + std::to_string(o.height / 2);
    const std::string rate = ":r=" + number(o.fps);
    if (o.picture == CompositePicture::SolidColours) {
        std::vector<std::string> sources;
        for (const Rgb& c : o.colours)
            sources.push_back("color=c=" + hexColour(c) + ":" + size + rate);
        return sources;
    }
    return {"testsrc2=" + size + rate, "testsrc=" + size + rate, "mandelbrot=" + size + rate,
            "life=" + size + rate + ":mold=10:ratio=0.2:life_color=#40C060:death_color=#102040"};
}

std::vector<std::string> encoderArguments(const CompositeOptions& o, std::size_t frames,
                                          const std::string& output) {
    // -nostdin keeps ffmpeg from reading the console of the calling program, and -y lets it
    // overwrite without asking.
    std::vector<std::string> args{o.ffmpeg, "-nostdin", "-hide_banner", "-loglevel", "error", "-y"};
    for (const std::string& source : quadrantSources(o)) {
        args.insert(args.end(), {"-f", "lavfi", "-i", source});
    }
    const std::string key = std::to_string(o.keyInterval);
    // The generated sources are endless, so -frames:v is what ends the encoding. With -bf 0 the
    // decoding order is the display order, which lets splitAccessUnits derive times from the
    // index. -sc_threshold 0 stops extra key frames at scene changes, and aud=insert supplies the
    // delimiters the splitter cuts at.
    args.insert(args.end(), {"-filter_complex",
                             "[0:v][1:v]hstack=inputs=2[t];[2:v][3:v]hstack=inputs=2[b];"
                             "[t][b]vstack=inputs=2,format=yuv420p[v]",
                             "-map",
                             "[v]",
                             "-frames:v",
                             std::to_string(frames),
                             "-c:v",
                             "libx264",
                             "-preset",
                             "veryfast",
                             "-bf",
                             "0",
                             "-g",
                             key,
                             "-keyint_min",
                             key,
                             "-sc_threshold",
                             "0",
                             "-bsf:v",
                             "h264_metadata=aud=insert",
                             "-f",
                             "h264",
                             output});
    return args;
}

std::vector<std::uint8_t> readAll(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) throw std::runtime_error("cannot read " + path.string());
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

struct Nal {
    std::size_t start;   ///< first byte of its start code
    std::size_t header;  ///< NAL header byte
};

/// NAL units of an Annex B stream, each with the start of its start code (a zero byte in front
/// of 00 00 01 counts as part of it).
std::vector<Nal> findNals(const std::vector<std::uint8_t>& s) {
    std::vector<Nal> nals;
    // The bound leaves room for the header byte, so a start code at the very end of the stream is
    // ignored and header is a valid index for the entries returned.
    for (std::size_t i = 0; i + 3 < s.size(); ++i) {
        if (s[i] == 0 && s[i + 1] == 0 && s[i + 2] == 1) {
            const std::size_t start = (i > 0 && s[i - 1] == 0) ? i - 1 : i;
            nals.push_back({start, i + 3});
            i += 2;
        }
    }
    return nals;
}

/// Cuts the stream at its access unit delimiters; frames in decoding order (no B-frames).
std::vector<VideoFrame> splitAccessUnits(const std::vector<std::uint8_t>& s, double fps) {
    std::vector<VideoFrame> frames;
    const std::vector<Nal> nals = findNals(s);
    for (std::size_t n = 0; n < nals.size(); ++n) {
        // The low five bits of the header are the NAL unit type: 0x65 & 0x1F gives 5, an IDR
        // slice.
        const std::uint8_t type = s[nals[n].header] & 0x1F;
        if (type == kNalAccessUnitDelimiter) {
            frames.push_back({});
            frames.back().ptsMs = framePtsMs(frames.size() - 1, fps);
            // The distance is 3 for 00 00 01 and 4 for 00 00 00 01. In the short case the frame
            // starts with one zero and the three bytes are appended below, so frames begin alike.
            if (nals[n].header - nals[n].start != 4)
                frames.back().data = {0};  // widen a 3-byte start code to 00 00 00 01
        }
        // Reached when the first NAL is not a delimiter; there would be no frame to append to.
        if (frames.empty()) throw std::runtime_error("H.264 stream without access unit delimiter");
        if (type == kNalIdr) frames.back().keyFrame = true;
        // A NAL runs up to the start code of its successor, the last one to the end of the stream,
        // so the frames together keep the bytes from the first start code on.
        const std::size_t end = n + 1 < nals.size() ? nals[n + 1].start : s.size();
        frames.back().data.insert(frames.back().data.end(), s.begin() + nals[n].start,
                                  s.begin() + end);
    }
    return frames;
}

}  // namespace

// Rounds to the nearest frame: 60000 ms at 29.97 fps is 1798.2, hence 1798 frames.
std::size_t frameCount(std::uint32_t durationMs, double fps) {
    return static_cast<std::size_t>(std::llround(durationMs * fps / 1000.0));
}

// Computed from the index rather than by adding a rounded step, so errors don't pile up: at 30 fps
// the times are 0, 33, 67, 100.
std::uint32_t framePtsMs(std::size_t index, double fps) {
    return static_cast<std::uint32_t>(std::llround(static_cast<double>(index) * 1000.0 / fps));
}

std::vector<VideoFrame> encodeCompositeH264(const CompositeOptions& options) {
    // Multiples of 4 give quadrants with even sides, which suits the halved chroma planes of
    // yuv420p.
    if (options.width % 4 != 0 || options.height % 4 != 0 || options.width == 0 ||
        options.height == 0)
        throw std::invalid_argument("picture sides must be non-zero multiples of 4");
    if (options.fps <= 0 || options.keyInterval < 1)
        throw std::invalid_argument("bad frame rate or key interval");
    const std::size_t frames = frameCount(options.durationMs, options.fps);
    if (frames == 0) return {};
    const TempDir dir;
    const std::filesystem::path output = dir.path() / "composite.h264";
    if (runProcess(encoderArguments(options, frames, output.string())) != 0)
        throw std::runtime_error("ffmpeg failed to encode the composite picture");
    std::vector<VideoFrame> result = splitAccessUnits(readAll(output), options.fps);
    // Time stamps follow from the position in the list, so a lost or extra frame would shift the
    // picture against the sound.
    if (result.size() != frames)
        throw std::runtime_error("encoder returned an unexpected frame count");
    return result;
}

// Frames have the outer form of H.264, a start code and a slice header byte, followed by noise;
// they serve for container work, not for decoding. The minimum of 5 bytes is exactly that prefix.
std::vector<VideoFrame> syntheticVideo(std::uint32_t durationMs, double fps,
                                       std::size_t bytesPerFrame, int keyInterval) {
    if (fps <= 0 || keyInterval < 1 || bytesPerFrame < 5)
        throw std::invalid_argument("bad synthetic video");
    const std::size_t count = frameCount(durationMs, fps);
    std::vector<VideoFrame> frames(count);
    // The seed is fixed, so equal arguments give equal bytes. It must not be zero, because
    // xorshift would then stay at zero; the state runs on from frame to frame.
    std::uint32_t state = 0x2545F491u;  // xorshift32
    for (std::size_t i = 0; i < count; ++i) {
        VideoFrame& f = frames[i];
        f.keyFrame = i % static_cast<std::size_t>(keyInterval) == 0;
        f.ptsMs = framePtsMs(i, fps);
        f.data.resize(bytesPerFrame);
        f.data[0] = 0;
        f.data[1] = 0;
        f.data[2] = 0;
        f.data[3] = 1;
        f.data[4] = f.keyFrame ? 0x65 : 0x41;
        for (std::size_t j = 5; j < bytesPerFrame; ++j) {
            state ^= state << 13;
            state ^= state >> 17;
            state ^= state << 5;
            f.data[j] = static_cast<std::uint8_t>(state);
        }
    }
    return frames;
}

std::vector<std::int16_t> toneAudio(std::uint32_t durationMs, std::uint32_t rate) {
    constexpr double kPi = 3.14159265358979323846;
    // Widened before the product: 600000 ms at 8000 Hz is 4.8 billion, too much for 32 bits. A
    // rate of 0 gives no samples, so the division in the loop isn't reached.
    const std::size_t count = std::size_t{durationMs} * rate / 1000;
    std::vector<std::int16_t> samples(count);
    for (std::size_t i = 0; i < count; ++i)
        samples[i] =
            static_cast<std::int16_t>(std::lround(1200.0 * std::sin(2 * kPi * 440.0 * i / rate)));
    return samples;
}

bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()),
              static_cast<std::streamsize>(bytes.size()));
    // Closing flushes the buffer, so a full disk shows in the stream state tested next. A failed
    // open also ends up as false.
    out.close();
    return static_cast<bool>(out);
}

}  // namespace kestrova::asfbuild
