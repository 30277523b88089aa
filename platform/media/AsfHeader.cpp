#include "platform/media/AsfHeader.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::media {

namespace {

using Guid = std::array<std::uint8_t, 16>;

// GUIDs in file byte order.
constexpr Guid kHeaderObject{0x30, 0x26, 0xB2, 0x75, 0x8E, 0x66, 0xCF, 0x11,
                             0xA6, 0xD9, 0x00, 0xAA, 0x00, 0x62, 0xCE, 0x6C};
constexpr Guid kFileProperties{0xA1, 0xDC, 0xAB, 0x8C, 0x47, 0xA9, 0xCF, 0x11,
                               0x8E, 0xE4, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kStreamProperties{0x91, 0x07, 0xDC, 0xB7, 0xB7, 0xA9, 0xCF, 0x11,
                                 0x8E, 0xE6, 0x00, 0xC0, 0x0C, 0x20, 0x53, 0x65};
constexpr Guid kAudioMedia{0x40, 0x9E, 0x69, 0xF8, 0x4D, 0x5B, 0xCF, 0x11,
                           0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};
constexpr Guid kVideoMedia{0xC0, 0xEF, 0x19, 0xBC, 0x4D, 0x5B, 0xCF, 0x11,
                           0xA8, 0xFD, 0x00, 0x80, 0x5F, 0x5C, 0x44, 0x2B};

constexpr std::size_t kObjectHead = 24;
constexpr std::size_t kHeaderHead = 30;
constexpr std::uint64_t kLargestHeader = 16u << 20;
constexpr std::uint64_t kBroadcastFlag = 0x01;
constexpr std::uint64_t k100nsPerMs = 10000;
// Data packets read from the end of a file for the last frame of a stream.
constexpr std::uint64_t kLastPackets = 64;
constexpr std::size_t kDataHead = 50;
constexpr auto kLongestTime = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());

// A window from begin up to end on borrowed bytes, which must outlive it. Offsets count from
// begin, and the end is cut to the size of the buffer.
class Reader {
public:
    Reader(std::span<const std::uint8_t> bytes, std::size_t begin, std::size_t end)
        : bytes_(bytes), begin_(begin), end_(std::min(end, bytes.size())) {}

    // Subtracts from end_ once the start is known to lie inside, so a large size cannot wrap the
    // sum.
    [[nodiscard]] bool Has(std::size_t offset, std::size_t size) const {
        return begin_ + offset <= end_ && size <= end_ - (begin_ + offset);
    }
    // Little-endian number, built from its last byte down: the bytes 10 27 give 0x2710, or 10000.
    // It checks no bounds, so the caller must have covered the field with Has.
    [[nodiscard]] std::uint64_t U(std::size_t offset, std::size_t size) const {
        std::uint64_t v = 0;
        for (std::size_t i = size; i-- > 0;) v = (v << 8) | bytes_[begin_ + offset + i];
        return v;
    }
    [[nodiscard]] bool IsGuid(std::size_t offset, const Guid& guid) const {
        return Has(offset, guid.size()) &&
               std::equal(guid.begin(), guid.end(), bytes_.begin() + begin_ + offset);
    }

private:
    std::span<const std::uint8_t> bytes_;
    std::size_t begin_, end_;
};

// The play time of the File Properties Object (play duration less preroll, in 100 ns); nullopt
// when its values cannot describe a recording. Ranges are checked before any arithmetic.
std::optional<std::int64_t> PlayTime(const Reader& properties) {
    // Play duration 64 (100 ns), preroll 80 (ms), flags 88.
    const std::uint64_t playDuration = properties.U(64, 8);
    const std::uint64_t prerollMs = properties.U(80, 8);
    const bool broadcast = (properties.U(88, 4) & kBroadcastFlag) != 0;
    // Keeps prerollMs * k100nsPerMs within 64 bits: the largest preroll let through is
    // 922337203685477 ms.
    if (prerollMs > kLongestTime / k100nsPerMs) return std::nullopt;
    // A broadcast has no play duration: the field is not valid and the time is unknown.
    if (broadcast) return 0;
    // The play duration takes in the preroll, so it is never the shorter of the two.
    if (playDuration > kLongestTime || prerollMs > playDuration / k100nsPerMs) return std::nullopt;
    // A play duration of 50000000 with a preroll of 3000 ms gives 50000000 - 30000000 = 20000000,
    // two seconds.
    return static_cast<std::int64_t>(playDuration - prerollMs * k100nsPerMs);
}

// Output numbers: the streams ranked by stream number (header order among equal numbers).
void NumberOutputs(std::vector<AsfStream>& streams) {
    // Sorting pointers leaves the vector itself in header order: streams numbered 2 and 1 there
    // get outputs 1 and 0.
    std::vector<AsfStream*> order;
    for (AsfStream& s : streams) order.push_back(&s);
    std::stable_sort(order.begin(), order.end(),
                     [](const AsfStream* a, const AsfStream* b) { return a->number < b->number; });
    for (std::size_t i = 0; i < order.size(); ++i) order[i]->outputNumber = static_cast<int>(i);
}

void ParseStream(const Reader& o, int indexInHeader, AsfHeaderFacts& facts) {
    // Stream type 24, error correction type 40, time offset 56, type-specific length 64,
    // error correction length 68, flags 72, reserved 74, type-specific data 78.
    if (!o.Has(kObjectHead, 54)) return;
    AsfStream s;
    s.indexInHeader = indexInHeader;
    // The low seven bits hold the stream number, so a flags field of 0x8002 gives stream 2.
    s.number = static_cast<int>(o.U(72, 2) & 0x7F);
    const std::size_t data = 78;
    if (o.IsGuid(24, kVideoMedia)) {
        s.kind = AsfStreamKind::Video;
        // width 4, height 4, flags 1, format size 2, then BITMAPINFOHEADER (compression at 16).
        if (!o.Has(data, 11 + 20)) return;
        s.width = static_cast<std::uint32_t>(o.U(data, 4));
        s.height = static_cast<std::uint32_t>(o.U(data + 4, 4));
        s.codec = static_cast<std::uint32_t>(o.U(data + 11 + 16, 4));
    } else if (o.IsGuid(24, kAudioMedia)) {
        s.kind = AsfStreamKind::Audio;
        if (!o.Has(data, 16)) return;
        s.codec = static_cast<std::uint32_t>(o.U(data, 2));
        s.channels = static_cast<std::uint32_t>(o.U(data + 2, 2));
        s.sampleRate = static_cast<std::uint32_t>(o.U(data + 4, 4));
        s.bitsPerSample = static_cast<std::uint32_t>(o.U(data + 14, 2));
    } else {
        // Streams of other types stay out of facts, though the caller has already counted them for
        // indexInHeader.
        return;
    }
    // Counted before the push, so the first stream kept of a kind gets 0.
    s.indexOfKind = static_cast<int>(
        std::count_if(facts.streams.begin(), facts.streams.end(),
                      [&](const AsfStream& other) { return other.kind == s.kind; }));
    facts.streams.push_back(s);
}

// The greatest presentation time (ms, preroll included) of the stream's payloads in one data
// packet, or -1. The packet's fields are walked as the payload parsing information describes
// them; a field that would reach past the packet ends the walk.
std::int64_t LatestPresentation(const Reader& packet, std::size_t size, int streamNumber) {
    std::size_t at = 0;
    const auto field = [&](unsigned type, std::uint64_t& value) {
        const std::size_t bytes = type == 3 ? 4 : type;
        if (!packet.Has(at, bytes)) return false;
        value = packet.U(at, bytes);
        at += bytes;
        return true;
    };
    if (!packet.Has(0, 1)) return -1;
    if ((packet.U(0, 1) & 0x80) != 0) at = 1 + (packet.U(0, 1) & 0x0F);  // error correction data
    if (!packet.Has(at, 2)) return -1;
    const auto lengthFlags = static_cast<unsigned>(packet.U(at, 1));
    const auto propertyFlags = static_cast<unsigned>(packet.U(at + 1, 1));
    at += 2;
    std::uint64_t packetLength = 0, sequence = 0, padding = 0;
    if (!field((lengthFlags >> 5) & 3, packetLength) || !field((lengthFlags >> 1) & 3, sequence) ||
        !field((lengthFlags >> 3) & 3, padding))
        return -1;
    at += 6;  // send time, duration
    const bool multiple = (lengthFlags & 1) != 0;
    std::uint64_t count = 1;
    unsigned payloadLengthType = 0;
    if (multiple) {
        if (!packet.Has(at, 1)) return -1;
        count = packet.U(at, 1) & 0x3F;
        payloadLengthType = static_cast<unsigned>(packet.U(at, 1) >> 6);
        ++at;
    }
    const std::uint64_t end = packetLength != 0 && packetLength < size ? packetLength : size;
    std::int64_t latest = -1;
    for (std::uint64_t i = 0; i < count; ++i) {
        if (!packet.Has(at, 1)) break;
        const int stream = static_cast<int>(packet.U(at, 1) & 0x7F);
        ++at;
        std::uint64_t object = 0, offset = 0, replicated = 0, length = 0;
        if (!field((propertyFlags >> 4) & 3, object) || !field((propertyFlags >> 2) & 3, offset) ||
            !field(propertyFlags & 3, replicated) || !packet.Has(at, replicated))
            break;
        // Replicated data of 8 bytes or more: object size, then the presentation time; a
        // compressed payload (1 byte) has it in the offset field.
        std::int64_t presentation = -1;
        if (replicated >= 8)
            presentation = static_cast<std::int64_t>(packet.U(at + 4, 4));
        else if (replicated == 1)
            presentation = static_cast<std::int64_t>(offset);
        at += replicated;
        if (multiple) {
            if (!field(payloadLengthType, length)) break;
        } else {
            if (end < at + padding) break;
            length = end - at - padding;
        }
        if (!packet.Has(at, length)) break;
        at += length;
        if (stream == streamNumber) latest = std::max(latest, presentation);
    }
    return latest;
}

}  // namespace

std::optional<AsfHeaderFacts> ParseAsfHeader(std::span<const std::uint8_t> bytes) {
    const Reader head(bytes, 0, bytes.size());
    if (!head.IsGuid(0, kHeaderObject) || !head.Has(0, kHeaderHead)) return std::nullopt;
    const std::uint64_t headerSize = head.U(16, 8);
    if (headerSize < kHeaderHead || headerSize > bytes.size()) return std::nullopt;
    const std::uint64_t count = head.U(24, 4);
    AsfHeaderFacts facts;
    std::size_t at = kHeaderHead;
    int streamIndex = 0;
    bool haveProperties = false;
    for (std::uint64_t i = 0; i < count && at + kObjectHead <= headerSize; ++i) {
        const Reader probe(bytes, at, headerSize);
        const std::uint64_t size = probe.U(16, 8);
        if (size < kObjectHead || size > headerSize - at) return std::nullopt;
        const Reader object(bytes, at, at + size);
        if (object.IsGuid(0, kFileProperties) && object.Has(0, 104)) {
            const std::optional<std::int64_t> playTime = PlayTime(object);
            if (!playTime) return std::nullopt;
            facts.prerollMs = object.U(80, 8);
            // Minimum and maximum data packet size (92, 96): equal when every packet has it.
            if (object.U(92, 4) == object.U(96, 4))
                facts.packetSize = static_cast<std::uint32_t>(object.U(92, 4));
            facts.playDuration100ns = *playTime;
            haveProperties = true;
        } else if (object.IsGuid(0, kStreamProperties)) {
            ParseStream(object, streamIndex++, facts);
        }
        at += size;
    }
    if (!haveProperties) return std::nullopt;
    facts.headerSize = headerSize;
    NumberOutputs(facts.streams);
    return facts;
}

std::optional<AsfHeaderFacts> ReadAsfHeader(const std::string& path) {
    // The path's own bytes (a name need not be valid text), and regular files only: opened
    // without blocking, so a FIFO in a recording's place never holds the read up.
    struct Descriptor {
        // Closes the file on each way out, the early returns included.
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // A read may deliver less than asked, so it is repeated until size is met; end of file or an
    // error before that is a failure.
    const auto readExactly = [&file](std::uint8_t* into, std::size_t size) {
        while (size > 0) {
            const ssize_t got = ::read(file.fd, into, size);
            if (got <= 0) return false;
            into += got;
            size -= static_cast<std::size_t>(got);
        }
        return true;
    };
    // These 30 bytes are enough to tell the file type and the header size before anything larger
    // is read.
    std::vector<std::uint8_t> head(kHeaderHead);
    if (!readExactly(head.data(), kHeaderHead)) return std::nullopt;
    const Reader r(head, 0, head.size());
    if (!r.IsGuid(0, kHeaderObject)) return std::nullopt;
    const std::uint64_t size = r.U(16, 8);
    if (size < kHeaderHead || size > kLargestHeader) return std::nullopt;
    head.resize(size);
    // The resize kept the 30 bytes already read, and reading goes on right behind them.
    if (!readExactly(head.data() + kHeaderHead, size - kHeaderHead)) return std::nullopt;
    return ParseAsfHeader(head);
}

std::optional<std::int64_t> ReadLastFrameStart(const std::string& path, const AsfHeaderFacts& facts,
                                               int streamNumber) {
    const std::uint64_t packet = facts.packetSize;
    if (packet == 0 || packet > (1u << 20) || facts.headerSize == 0) return std::nullopt;
    struct Descriptor {
        int fd;
        ~Descriptor() {
            if (fd >= 0) ::close(fd);
        }
    } file{::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC)};
    struct stat info {};
    if (file.fd < 0 || ::fstat(file.fd, &info) != 0 || !S_ISREG(info.st_mode)) return std::nullopt;
    // The Data Object's head: its size (16) and the number of its packets (40).
    std::vector<std::uint8_t> head(kDataHead);
    if (::pread(file.fd, head.data(), head.size(), static_cast<off_t>(facts.headerSize)) !=
        static_cast<ssize_t>(head.size()))
        return std::nullopt;
    const Reader data(head, 0, head.size());
    const auto fileSize = static_cast<std::uint64_t>(info.st_size);
    const std::uint64_t first = facts.headerSize + kDataHead;
    if (first > fileSize) return std::nullopt;
    // Packets as far as both the Data Object and the file reach.
    std::uint64_t packets = std::min(data.U(40, 8), (fileSize - first) / packet);
    if (data.U(16, 8) >= kDataHead)
        packets = std::min(
            packets, (std::min(data.U(16, 8), fileSize - facts.headerSize) - kDataHead) / packet);
    const std::uint64_t read = std::min(packets, kLastPackets);
    if (read == 0) return std::nullopt;
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(read * packet));
    const auto from = static_cast<off_t>(first + (packets - read) * packet);
    if (::pread(file.fd, bytes.data(), bytes.size(), from) != static_cast<ssize_t>(bytes.size()))
        return std::nullopt;
    std::int64_t latest = -1;
    for (std::uint64_t i = 0; i < read; ++i) {
        const auto begin = static_cast<std::size_t>(i * packet);
        const Reader one(bytes, begin, begin + static_cast<std::size_t>(packet));
        latest = std::max(latest,
                          LatestPresentation(one, static_cast<std::size_t>(packet), streamNumber));
    }
    const auto preroll = static_cast<std::int64_t>(facts.prerollMs);
    if (latest < preroll) return std::nullopt;
    return (latest - preroll) * static_cast<std::int64_t>(k100nsPerMs);
}

std::string StreamCapsText(const AsfStream& stream) {
    if (stream.kind == AsfStreamKind::Video) {
        // The first character sits in the lowest byte: 0x34363248 reads as H264.
        const auto c = [&](int shift) { return static_cast<char>((stream.codec >> shift) & 0xFF); };
        const std::string fourcc{c(0), c(8), c(16), c(24)};
        if (fourcc == "H264" || fourcc == "h264" || fourcc == "X264" || fourcc == "x264" ||
            fourcc == "AVC1" || fourcc == "avc1")
            return "video/x-h264, stream-format=(string)byte-stream";
        return "video/x-asf-fourcc, fourcc=(string)" + fourcc;
    }
    // Tags without a case keep their number: 0x2000 becomes audio/x-asf-format with tag=(int)8192.
    switch (stream.codec) {
        case 0x0001:
            return "audio/x-raw, layout=(string)interleaved";
        case 0x0006:
            return "audio/x-alaw";
        case 0x0007:
            return "audio/x-mulaw";
        case 0x0055:
            return "audio/mpeg, mpegversion=(int)1, layer=(int)3";
        case 0x0160:
            return "audio/x-wma, wmaversion=(int)1";
        case 0x0161:
            return "audio/x-wma, wmaversion=(int)2";
        default:
            return "audio/x-asf-format, tag=(int)" + std::to_string(stream.codec);
    }
}

}  // namespace kestrova::media
