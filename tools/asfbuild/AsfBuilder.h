// Builder of ASF recordings shaped like the drive recorder's: 3200-byte data packets, H.264 video
// in stream 1, PCM sound in stream 2 and a text telemetry stream in stream 3. Used by tests,
// benchmarks and the fuzzer corpus; it only writes files, it never reads them.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::asfbuild {

inline constexpr std::uint32_t kPacketSize = 3200;
inline constexpr std::uint8_t kVideoStream = 1;
inline constexpr std::uint8_t kAudioStream = 2;
inline constexpr std::uint8_t kTelemetryStream = 3;
/// File offsets fixed by the recorder's header layout.
inline constexpr std::uint64_t kHeaderExtensionOffset = 264;
inline constexpr std::uint64_t kVideoExtStreamPropsOffset = 310;

struct VideoFrame {
    std::vector<std::uint8_t> data;  ///< one access unit (Annex B) or synthetic bytes
    bool keyFrame = false;
    std::uint32_t ptsMs = 0;
};

struct TelemetrySample {
    std::string text;
    std::uint32_t ptsMs = 0;
};

/// Length types of the packet and payload fields: 0 absent, 1 byte, 2 word, 3 dword.
/// Values that do not fit their field are stored modulo the field's range (media object number,
/// offset into media object, sequence), except:
///  - packetLengthType 1 is refused (3200 does not fit a byte);
///  - payloadLengthType 0 is refused with multiple payloads; type 1 limits fragments to 255 bytes;
///  - replicatedLengthType 0 means no payload carries replicated data (no object size, no time),
///    which only the recorder's own readers can live with;
///  - a padding that does not fit its field (type 0: any padding, type 1: above 255) is still
///    zero-filled at the packet's end, but the field then holds the largest value it can (or is
///    absent), so demuxers that trust the padding length misread that packet.
struct PacketLayout {
    bool multiplePayloads = true;
    std::uint8_t packetLengthType = 2;
    std::uint8_t sequenceType = 0;
    std::uint8_t paddingLengthType = 2;
    std::uint8_t replicatedLengthType = 1;
    std::uint8_t offsetType = 3;
    std::uint8_t objectNumberType = 1;
    std::uint8_t payloadLengthType = 2;  ///< used with multiple payloads only
};

struct RecordingPlan {
    std::uint64_t creationFileTime = 0;  ///< 100 ns units since 1601-01-01 (no time zone)
    std::uint32_t durationMs = 0;        ///< play duration, unless playDuration100ns is given
    std::optional<std::uint64_t> playDuration100ns;
    std::uint32_t width = 640;
    std::uint32_t height = 480;
    double fps = 30;
    std::vector<VideoFrame> video;
    /// Video frames are presented this much later than their ptsMs (sound starts at 0).
    std::uint32_t videoStartMs = 0;
    std::vector<std::int16_t> audio;  ///< 16-bit mono samples
    std::uint32_t audioRate = 8000;
    std::uint32_t audioObjectMs = 100;  ///< length of one sound media object
    /// First stream-3 object of the file, written before any other telemetry; none when empty.
    std::optional<std::string> telemetryPreamble = std::string("$KESTROVA,ASFBUILD,1\r\n");
    std::vector<TelemetrySample> telemetry;
    PacketLayout layout;
    /// Replicated data length of telemetry payloads; below 8 the object size and time are cut
    /// off (4: size only, 0: nothing). Video and sound payloads always carry 8 bytes.
    std::uint32_t telemetryReplicatedLength = 8;
    std::size_t telemetryMaxFragment = 0;  ///< largest telemetry payload; 0: no limit
    /// Key-frame objects of stream 1 are XORed with key[j mod 4], j the byte index in the object.
    std::optional<std::array<std::uint8_t, 4>> scrambleKey;
    std::optional<std::uint64_t> declaredPacketCount;  ///< Data Object's N; default the real count
    /// The sound stream's Stream Properties Object comes before the video stream's (stream
    /// numbers and the Header Extension stay as they are).
    bool audioFirst = false;
};

struct PacketInfo {
    std::uint64_t offset = 0;   ///< file offset of the packet
    std::uint32_t padding = 0;  ///< zero bytes at its end (declared or not, see PacketLayout)
    std::uint8_t payloads = 0;
};

struct BuiltRecording {
    std::vector<std::uint8_t> bytes;
    std::uint64_t dataObjectOffset = 0;
    std::uint64_t firstPacketOffset = 0;
    std::uint64_t packetCount = 0;  ///< packets written (not the declared count)
    std::vector<PacketInfo> packets;
};

/// Throws std::invalid_argument for a layout the builder refuses (see PacketLayout).
void validateLayout(const PacketLayout& layout);

/// Throws std::invalid_argument for a layout or plan it cannot write.
BuiltRecording buildRecording(const RecordingPlan& plan);

struct Rgb {
    std::uint8_t r = 0, g = 0, b = 0;
};

enum class CompositePicture { SolidColours, MovingPatterns };

struct CompositeOptions {
    std::uint32_t durationMs = 2000;
    std::uint32_t width = 640;  ///< multiples of 4: each quadrant has even sides
    std::uint32_t height = 480;
    double fps = 30;
    int keyInterval = 30;  ///< frames from one IDR frame to the next
    CompositePicture picture = CompositePicture::SolidColours;
    /// Quadrants in reading order: top left, top right, bottom left, bottom right.
    std::array<Rgb, 4> colours{{{200, 32, 32}, {32, 176, 48}, {40, 48, 208}, {224, 208, 40}}};
    std::string ffmpeg = "ffmpeg";
};

/// Number of frames a clip of durationMs at fps holds, and the time of frame i in ms.
std::size_t frameCount(std::uint32_t durationMs, double fps);
std::uint32_t framePtsMs(std::size_t index, double fps);

/// Encodes the 2x2 composite with ffmpeg/libx264 (child process) and splits the Annex B stream
/// into access units; every key frame starts with 00 00 00 01. Throws std::runtime_error.
std::vector<VideoFrame> encodeCompositeH264(const CompositeOptions& options);

/// Patterned bytes in frames of bytesPerFrame (not decodable), every keyInterval-th a key frame
/// starting with 00 00 00 01 65; other frames start with 00 00 00 01 41.
std::vector<VideoFrame> syntheticVideo(std::uint32_t durationMs, double fps,
                                       std::size_t bytesPerFrame, int keyInterval);

/// A quiet 440 Hz sine.
std::vector<std::int16_t> toneAudio(std::uint32_t durationMs, std::uint32_t rate);

struct CivilTime {
    int year = 2023, month = 5, day = 1, hour = 13, minute = 45, second = 7;
};

/// FILETIME of a civil date and time taken as UTC.
std::uint64_t fileTimeFromCivil(const CivilTime& time);
/// Parses "YYYY-MM-DD hh:mm:ss"; nullopt when malformed or out of range.
std::optional<CivilTime> parseCivil(std::string_view text);

/// A driving event in the G-sensor samples: a smooth pulse of peakG on one axis (braking
/// positive and acceleration negative on the longitudinal axis, steering on the lateral one),
/// long and strong enough to lift the ten-second moving mean of the event detector past 0.45 g.
struct GEvent {
    enum class Kind { Braking, Acceleration, SteeringLeft, SteeringRight };
    Kind kind = Kind::Braking;
    std::uint32_t atMs = 0;  ///< start of the pulse within the clip
    std::uint32_t lengthMs = 8000;
    double peakG = 0.8;
};

struct DriveOptions {
    std::uint32_t durationMs = 60000;
    CivilTime start;  ///< UTC time of the first fix
    double latitude = 35.681236;
    double longitude = 139.767125;
    double speedKmh = 36;
    double courseDeg = 60;
    /// A winding drive instead of a straight one: speed and course vary smoothly with the time
    /// since the drive began; the clip starts routeOffsetMs into it at latitude/longitude of the
    /// drive's start, so consecutive clips of one drive join up.
    bool winding = false;
    std::uint32_t routeOffsetMs = 0;
    std::vector<GEvent> events;
};

/// "$GPRMC" once per second and "$GX" lines ten times per second along the drive.
std::vector<TelemetrySample> driveTelemetry(const DriveOptions& options);
/// "$" + body + "*" + checksum + CR LF.
std::string nmeaSentence(std::string_view body);

/// Post-processing of built bytes for damaged-file tests.
void damagePacketHead(BuiltRecording& recording, std::uint64_t packet, std::uint8_t byte0,
                      std::uint8_t byte1);
void truncate(BuiltRecording& recording, std::uint64_t size);
bool writeFile(const std::string& path, const std::vector<std::uint8_t>& bytes);

}  // namespace kestrova::asfbuild
