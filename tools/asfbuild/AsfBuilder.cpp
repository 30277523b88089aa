/*
 * Builds a complete ASF recording in memory from a RecordingPlan. buildRecording turns video,
 * sound and telemetry into media objects, sorts them by time, writes the header with zeros where
 * totals belong, has the Packetizer append the packets and finally patches the totals in.
 * HeaderWriter remembers the offsets of its placeholders, so write must run before finish. Two
 * further functions alter a finished recording without updating its header.
 */
#include "tools/asfbuild/AsfBuilder.h"

#include <algorithm>
#include <cmath>
#include <stdexcept>

#include "tools/asfbuild/ByteWriter.h"
#include "tools/asfbuild/Packetizer.h"

namespace kestrova::asfbuild {

namespace {

// Object sizes include this head: a 16-byte GUID and an 8-byte size. The sizes below go into the
// file before the bodies they describe, so each must match what its writer emits; File Properties
// is 24 + 80 = 104.
constexpr std::size_t kObjectHead = 24;
constexpr std::size_t kFilePropertiesSize = 104;
constexpr std::size_t kHeaderExtensionHead = 46;
constexpr std::size_t kExtStreamPropsSize = 88;
constexpr std::size_t kDataObjectHead = 50;
constexpr std::uint32_t kFlagSeekable = 0x02;
// Written in both File Properties and the Data Object, where the two copies must agree.
constexpr std::string_view kFileId = "6B657374-726F-7661-8000-617366627569";

// Bits per second: 1000 bytes over 2000 ms give 4000. A zero duration gives 0 instead of dividing
// by zero, and larger results are capped at the 32-bit maximum.
std::uint32_t averageBitrate(std::uint64_t bytes, std::uint32_t durationMs) {
    if (durationMs == 0) return 0;
    return static_cast<std::uint32_t>(
        std::min<std::uint64_t>(bytes * 8 * 1000 / durationMs, 0xFFFFFFFFu));
}

struct StreamFacts {
    std::uint8_t number;
    std::uint32_t bitrate;
    std::uint32_t maxObjectSize;
    std::uint64_t timePerFrame100ns;
};

class HeaderWriter {
public:
    HeaderWriter(const RecordingPlan& plan, std::vector<std::uint8_t>& out)
        : spec_(plan), w_(out) {}

    /// Writes the whole Header Object; returns the offsets to patch once packets exist.
    void write(const std::vector<StreamFacts>& streams) {
        w_.guid(guids::kHeader);
        headerSize_ = w_.position();
        w_.u64(0);
        // Counts the top-level objects: File Properties, Padding, Header Extension and one Stream
        // Properties per stream, so 6 for three streams. The extended properties sit inside the
        // Header Extension and are not counted.
        w_.u32(3 + static_cast<std::uint32_t>(streams.size()));
        w_.u8(0x01);
        w_.u8(0x02);
        fileProperties();
        padTo(kHeaderExtensionOffset);
        headerExtension(streams);
        // Swaps only the order of these two objects; stream numbers and the order in the Header
        // Extension stay the same.
        if (spec_.audioFirst) {
            audioStreamProperties();
            videoStreamProperties();
        } else {
            videoStreamProperties();
            audioStreamProperties();
        }
        telemetryStreamProperties();
        // The position equals the header's size because the header starts at byte 0 of the output.
        w_.patch64(headerSize_, w_.position());
    }

    /// Fills in the sizes, counts and bit rate known after the packets are written.
    void finish(std::vector<std::uint8_t>& out, std::uint64_t packetCount) const {
        // Must run after the last byte is appended, since the file size is taken from the vector.
        // The bit rate written as the maximum is the average over the whole file, header included.
        ByteWriter p(out);
        p.patch64(fileSize_, out.size());
        p.patch64(packetCount_, packetCount);
        p.patch32(maxBitrate_, averageBitrate(out.size(), spec_.durationMs));
    }

private:
    void objectHead(std::string_view guid, std::uint64_t size) {
        w_.guid(guid);
        w_.u64(size);
    }

    void fileProperties() {
        // Times are in 100 ns units, so 2000 ms become 20,000,000. A playDuration100ns in the plan
        // replaces the computed value here only; the extended stream properties keep using
        // durationMs.
        const std::uint64_t duration =
            spec_.playDuration100ns.value_or(std::uint64_t{spec_.durationMs} * 10000);
        objectHead(guids::kFileProperties, kFilePropertiesSize);
        w_.guid(kFileId);
        fileSize_ = w_.position();
        w_.u64(0);
        w_.u64(spec_.creationFileTime);
        packetCount_ = w_.position();
        w_.u64(0);
        w_.u64(duration);  // play duration
        w_.u64(duration);  // send duration
        w_.u64(0);         // preroll in ms
        w_.u32(kFlagSeekable);
        // Equal minimum and maximum sizes declare that packets have a fixed size.
        w_.u32(kPacketSize);
        w_.u32(kPacketSize);
        maxBitrate_ = w_.position();
        w_.u32(0);
    }

    void padTo(std::uint64_t offset) {
        // The size covers the padding object's own 24-byte head, so the offset must lie at least
        // 24 bytes past the current position.
        const std::uint64_t size = offset - w_.position();
        objectHead(guids::kPadding, size);
        w_.zeros(size - kObjectHead);
    }

    void headerExtension(const std::vector<StreamFacts>& streams) {
        const std::uint32_t dataSize =
            static_cast<std::uint32_t>(streams.size() * kExtStreamPropsSize);
        objectHead(guids::kHeaderExtension, kHeaderExtensionHead + dataSize);
        w_.guid(guids::kHeaderExtensionReserved);
        w_.u16(6);
        w_.u32(dataSize);
        // Only the first entry lands on this fixed offset, so streamFacts must list video first.
        // The check fails if a change to the preceding bytes moves it.
        if (w_.position() != kVideoExtStreamPropsOffset) throw std::logic_error("ESP misplaced");
        for (const StreamFacts& s : streams) extendedStreamProperties(s);
    }

    void extendedStreamProperties(const StreamFacts& s) {
        const std::uint64_t endTime = std::uint64_t{spec_.durationMs} * 10000;
        objectHead(guids::kExtStreamProperties, kExtStreamPropsSize);
        w_.u64(0);
        w_.u64(endTime);
        w_.u32(s.bitrate);
        w_.u32(s.bitrate);  // buffer size: one second
        w_.u32(0);
        w_.u32(s.bitrate);
        w_.u32(s.bitrate);
        w_.u32(0);
        w_.u32(s.maxObjectSize);
        w_.u32(kFlagSeekable);
        w_.u16(s.number);
        w_.u16(0);
        w_.u64(s.timePerFrame100ns);
        w_.u16(0);  // stream names
        w_.u16(0);  // payload extension systems
    }

    void streamPropertiesHead(std::string_view type, std::uint8_t number,
                              std::uint32_t specificSize) {
        // 78 is the 24-byte head plus the 54 bytes written below. The caller must follow with
        // exactly specificSize bytes.
        objectHead(guids::kStreamProperties, 78 + specificSize);
        w_.guid(type);
        w_.guid(guids::kNoErrorCorrection);
        w_.u64(0);  // time offset
        w_.u32(specificSize);
        w_.u32(0);  // error correction data
        w_.u16(number);
        w_.u32(0);
    }

    void videoStreamProperties() {
        constexpr std::uint32_t kBitmapInfoHeader = 40;
        // The 11 bytes are width, height, one flag byte and the two-byte length of the bitmap
        // header, making 51 bytes of specific data.
        streamPropertiesHead(guids::kVideoMedia, kVideoStream, 11 + kBitmapInfoHeader);
        w_.u32(spec_.width);
        w_.u32(spec_.height);
        w_.u8(2);
        w_.u16(kBitmapInfoHeader);
        w_.u32(kBitmapInfoHeader);
        w_.u32(spec_.width);
        w_.u32(spec_.height);
        w_.u16(1);   // planes
        w_.u16(24);  // bits per pixel
        w_.u8('H');
        w_.u8('2');
        w_.u8('6');
        w_.u8('4');
        // Image size at three bytes per pixel: 640 x 480 gives 921600.
        w_.u32(spec_.width * spec_.height * 3);
        w_.zeros(16);
    }

    void audioStreamProperties() {
        streamPropertiesHead(guids::kAudioMedia, kAudioStream, 18);
        w_.u16(1);  // WAVE_FORMAT_PCM
        // One channel of 16-bit samples, hence two bytes per block and twice the sample rate in
        // bytes per second: 16000 at 8000 Hz.
        w_.u16(1);
        w_.u32(spec_.audioRate);
        w_.u32(spec_.audioRate * 2);
        w_.u16(2);
        w_.u16(16);
        w_.u16(0);
    }

    void telemetryStreamProperties() {
        streamPropertiesHead(guids::kCommandMedia, kTelemetryStream, 0);
    }

    const RecordingPlan& spec_;
    ByteWriter w_;
    std::size_t headerSize_ = 0;
    std::size_t fileSize_ = 0;
    std::size_t packetCount_ = 0;
    std::size_t maxBitrate_ = 0;
};

void scramble(std::vector<std::uint8_t>& data, const std::array<std::uint8_t, 4>& key) {
    // XOR with the repeating key keeps the length, and a second pass with the same key restores
    // the data.
    for (std::size_t j = 0; j < data.size(); ++j) data[j] ^= key[j % 4];
}

void addVideo(const RecordingPlan& plan, std::vector<MediaObject>& objects) {
    std::uint32_t number = 0;
    for (const VideoFrame& frame : plan.video) {
        MediaObject o{kVideoStream, frame.keyFrame, number++, frame.ptsMs + plan.videoStartMs, 8, 0,
                      frame.data};
        // Only key frames are scrambled, and only in the object's copy, so the plan keeps the
        // plain bytes.
        if (frame.keyFrame && plan.scrambleKey) scramble(o.data, *plan.scrambleKey);
        objects.push_back(std::move(o));
    }
}

void addAudio(const RecordingPlan& plan, std::vector<MediaObject>& objects) {
    // Samples per object: 8000 Hz and 100 ms give 800. Zero is refused because the loop below
    // would never advance.
    const std::size_t perObject = std::size_t{plan.audioRate} * plan.audioObjectMs / 1000;
    if (perObject == 0 && !plan.audio.empty())
        throw std::invalid_argument("sound objects too short");
    std::uint32_t number = 0;
    for (std::size_t first = 0; first < plan.audio.size(); first += perObject) {
        // The last object may hold fewer samples than the others.
        const std::size_t count = std::min(perObject, plan.audio.size() - first);
        MediaObject o{kAudioStream, true, number, number * plan.audioObjectMs, 8, 0, {}};
        ByteWriter w(o.data);
        for (std::size_t i = 0; i < count; ++i)
            w.u16(static_cast<std::uint16_t>(plan.audio[first + i]));
        objects.push_back(std::move(o));
        ++number;
    }
}

void addTelemetry(const RecordingPlan& plan, std::vector<MediaObject>& objects) {
    std::uint32_t number = 0;
    auto add = [&](const std::string& text, std::uint32_t ptsMs) {
        objects.push_back({kTelemetryStream,
                           true,
                           number++,
                           ptsMs,
                           plan.telemetryReplicatedLength,
                           plan.telemetryMaxFragment,
                           {text.begin(), text.end()}});
    };
    // A preamble takes object number 0 at time 0 and the samples count on from 1; without one, the
    // first sample is number 0.
    if (plan.telemetryPreamble && !plan.telemetryPreamble->empty()) add(*plan.telemetryPreamble, 0);
    for (const TelemetrySample& s : plan.telemetry) add(s.text, s.ptsMs);
}

std::vector<StreamFacts> streamFacts(const RecordingPlan& plan) {
    std::uint64_t videoBytes = 0;
    std::uint32_t maxFrame = 0;
    for (const VideoFrame& f : plan.video) {
        videoBytes += f.data.size();
        maxFrame = std::max(maxFrame, static_cast<std::uint32_t>(f.data.size()));
    }
    std::uint64_t telemetryBytes = 0;
    std::uint32_t maxSample = 0;
    for (const TelemetrySample& s : plan.telemetry) {
        telemetryBytes += s.text.size();
        maxSample = std::max(maxSample, static_cast<std::uint32_t>(s.text.size()));
    }
    // Frame time in 100 ns units, so 25 fps gives 400000; an unset or negative rate gives 0.
    const auto timePerFrame =
        static_cast<std::uint64_t>(plan.fps > 0 ? std::llround(1e7 / plan.fps) : 0);
    // Sound figures follow from the format, not the samples: at 8000 Hz with 100 ms objects,
    // 128000 bits per second and 1600 bytes per object.
    return {{kVideoStream, averageBitrate(videoBytes, plan.durationMs), maxFrame, timePerFrame},
            {kAudioStream, plan.audioRate * 16, plan.audioRate * 2 * plan.audioObjectMs / 1000, 0},
            {kTelemetryStream, averageBitrate(telemetryBytes, plan.durationMs), maxSample, 0}};
}

}  // namespace

// Constructs a Packetizer and drops it, so a layout that its constructor rejects throws here
// without building a recording.
void validateLayout(const PacketLayout& layout) { const Packetizer check(layout); }

BuiltRecording buildRecording(const RecordingPlan& plan) {
    const Packetizer packetizer(plan.layout);
    std::vector<MediaObject> objects;
    // The order of these three calls decides ties, because the sort below is stable.
    addVideo(plan, objects);
    addAudio(plan, objects);
    addTelemetry(plan, objects);
    // Presentation-time order; at equal times video, then sound, then telemetry in given order.
    std::stable_sort(objects.begin(), objects.end(),
                     [](const MediaObject& a, const MediaObject& b) { return a.ptsMs < b.ptsMs; });

    BuiltRecording result;
    // The header keeps offsets rather than pointers, so they stay valid when the vector
    // reallocates as packets are added.
    HeaderWriter header(plan, result.bytes);
    header.write(streamFacts(plan));
    result.dataObjectOffset = result.bytes.size();
    ByteWriter w(result.bytes);
    w.guid(guids::kData);
    w.u64(0);
    w.guid(kFileId);
    w.u64(0);
    w.u8(0x01);
    w.u8(0x01);
    result.firstPacketOffset = result.bytes.size();
    result.packets = packetizer.write(objects, result.bytes);
    result.packetCount = result.packets.size();
    // Offset 16 is the size field after the GUID, and offset 40 the packet count after the file
    // id. The size includes the 50-byte head.
    w.patch64(result.dataObjectOffset + 16, kDataObjectHead + result.packetCount * kPacketSize);
    // A declared count in the plan changes only this field; File Properties gets the real number
    // from finish.
    w.patch64(result.dataObjectOffset + 40, plan.declaredPacketCount.value_or(result.packetCount));
    header.finish(result.bytes, result.packetCount);
    return result;
}

void damagePacketHead(BuiltRecording& recording, std::uint64_t packet, std::uint8_t byte0,
                      std::uint8_t byte1) {
    if (packet >= recording.packets.size()) throw std::out_of_range("no such packet");
    const std::uint64_t at = recording.packets[packet].offset;
    // The packet list keeps its entries after truncate, so the index check alone does not prove
    // the bytes still exist; at() throws if they are gone.
    recording.bytes.at(at) = byte0;
    recording.bytes.at(at + 1) = byte1;
}

void truncate(BuiltRecording& recording, std::uint64_t size) {
    // Only shrinks. Header totals and the packet list go on describing the full recording, as in a
    // file that was cut off.
    if (size < recording.bytes.size()) recording.bytes.resize(size);
}

}  // namespace kestrova::asfbuild
