#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <vector>

// What the source filter needs to know of a recording before any demuxer runs: the streams of
// the Header Object's Stream Properties Objects and the play duration.
namespace kestrova::media {

enum class AsfStreamKind { Video, Audio };

struct AsfStream {
    AsfStreamKind kind = AsfStreamKind::Video;
    int number = 0;         // ASF stream number (1..127)
    int indexInHeader = 0;  // position among all Stream Properties Objects, from 0
    int indexOfKind = 0;    // position among the header's streams of its kind, from 0
    // Position among the video and sound streams by stream number, from 0: the number of the
    // source's output pin ("Raw Video 0"), whatever order the header describes them in.
    int outputNumber = 0;
    std::uint32_t codec = 0;  // video: compression FourCC; audio: format tag
    std::uint32_t width = 0, height = 0;
    std::uint32_t sampleRate = 0, channels = 0, bitsPerSample = 0;
};

struct AsfHeaderFacts {
    std::vector<AsfStream> streams;      // video and audio streams in header order
    std::int64_t playDuration100ns = 0;  // play duration less preroll, never negative
    std::uint64_t prerollMs = 0;
    std::uint64_t headerSize = 0;  // where the Data Object starts
    std::uint32_t packetSize = 0;  // fixed size of every data packet (0: not fixed)
};

// Reads the header of the file (path in the file system's own bytes); nullopt when it cannot be
// read, is not an ASF Header Object or describes a recording that cannot be: a play duration or
// preroll beyond 64-bit reference times, or a preroll longer than the play duration of a file
// that is not a broadcast. Bounds- and range-checked throughout: the file is outside input.
std::optional<AsfHeaderFacts> ReadAsfHeader(const std::string& path);
// The same on the bytes of a header (from the file's first byte; bytes after the Header Object
// are ignored). Any bytes at all may be given.
std::optional<AsfHeaderFacts> ParseAsfHeader(std::span<const std::uint8_t> bytes);

// The presentation time of the last frame of a stream (100 ns from the start of play, preroll
// taken off), found in the file's last data packets; nullopt when none of them holds one of its
// frames or the packets cannot be read. Bounds-checked throughout.
std::optional<std::int64_t> ReadLastFrameStart(const std::string& path, const AsfHeaderFacts& facts,
                                               int streamNumber);

// Caps text of a stream as the demuxer will announce it ("video/x-h264", "audio/x-raw, ...").
std::string StreamCapsText(const AsfStream& stream);

}  // namespace kestrova::media
