/*
 * Reads the telemetry stream of an ASF recording and turns its text samples into GPS and G-sensor
 * records. A public load resets the gathering state, opens the file and hands a sink to
 * walkPackets, which finds the packets and passes telemetry payloads to takeTelemetry. That
 * gathers the pieces of an object in SampleBuffer and gives the whole to the sink, whose parser
 * makes the records. The two loads differ only in the sink: one fills a TAsfFileInfo with full
 * records, the other keeps just speeds and two G axes, and both must accept and refuse the same
 * samples. Failures inside become logged result codes.
 */
#include "recording/Getgpsfromasf.h"

#include "frame/Mylog.h"
#include "frame/Utils.h"
#include "platform/Codepage.h"
#include "platform/CommaText.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "recording/AsfPacket.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <optional>
#include <string>

using kestrova::platform::Exception;
using kestrova::platform::FileStream;

namespace {

// Moves the decimal point between degrees and minutes: 4807.038 / 100 gives 48.07038, and the
// fraction times 100 gives the minutes 7.038 back.
constexpr double DegreeDivisor = 100.0;
constexpr double MinutesPerDegree = 60.0;
constexpr double KmhPerKnot = 1.852;
// Scales a signed byte: 16 counts give 1.008.
constexpr double GPerCount = 0.063;
constexpr std::size_t CourseField = 8;  // the last field of "$GPRMC" that is read

void logFailure(const char* operation, const std::string& message) {
    kestrova::frame::LogErrorLine(std::string("TGetGPSFromASF::") + operation +
                                  " ERROR:" + message);
}

// "0x" + field as the class library reads it: hexadecimal digits only, at most 32 bits.
std::uint32_t hexField(const std::string& field) {
    std::uint64_t value = 0;
    bool any = false;
    for (const char c : field) {
        int digit = -1;
        if (c >= '0' && c <= '9') {
            digit = c - '0';
        } else if (c >= 'a' && c <= 'f') {
            digit = c - 'a' + 10;
        } else if (c >= 'A' && c <= 'F') {
            digit = c - 'A' + 10;
        }
        // The 64-bit value stays below 2^36 before the comparison, so it cannot wrap. Leading
        // zeros do no harm, while an empty field, a foreign character or a value above 0xFFFFFFFF
        // ends in the exception below.
        if (digit < 0 || (value = value * 16 + static_cast<unsigned>(digit)) > 0xFFFFFFFFULL) {
            any = false;
            break;
        }
        any = true;
    }
    if (!any) {
        throw kestrova::platform::EConvertError("'0x" + field + "' is not a valid integer value");
    }
    return static_cast<std::uint32_t>(value);
}

// ddmm.mmmm (or dddmm.mmmm) as signed decimal degrees text.
std::string degreesText(const std::string& field, bool positive) {
    const double v = StrToFloatSafe(field) / DegreeDivisor;
    // Keeps the cast to a 64-bit integer within range, where a larger value would be undefined
    // behaviour. The negated comparison also catches NaN.
    if (!(std::fabs(v) < 9.2e18)) {
        throw Exception("Invalid floating point operation");
    }
    // The cast cuts off the fraction, leaving whole degrees. For 4807.038, v is 48.07038 and d is
    // 48; the rest, 0.07038 * 100 / 60, is 0.1173, so the text stands for 48.1173.
    const auto d = static_cast<double>(static_cast<std::int64_t>(v));
    std::string text =
        kestrova::platform::floatToText(d + (v - d) * DegreeDivisor / MinutesPerDegree);
    // The sign is applied to the number read back from the text, so both hemispheres start from
    // the same positive text.
    if (!positive) {
        text = kestrova::platform::floatToText(-StrToFloatSafe(text));
    }
    return text;
}

int hexDigit(std::uint8_t c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// The recorder's own G line, "$GX,hh,$GY,hh,$GZ,hh" with one to eight hexadecimal digits a
// value and nothing after it but blanks and control characters (up to a NUL, where the text
// ends), read without splitting it. For such a line the comma-text rule gives exactly these six
// fields; any other text is left to the general parse (false).
bool quickGLine(const std::uint8_t* bytes, std::size_t count, std::uint32_t (&values)[3]) {
    // The labels carry the commas around the values, so matching ",$GY," also proves that the X
    // value ended where it should. "$GX,10,$GY,FE,$GZ,3F" gives 0x10, 0xFE and 0x3F.
    static constexpr std::string_view labels[3] = {"$GX,", ",$GY,", ",$GZ,"};
    std::size_t p = 0;
    for (int axis = 0; axis < 3; ++axis) {
        const std::string_view label = labels[axis];
        // p never passes count, so the unsigned subtraction cannot wrap.
        if (count - p < label.size()) {
            return false;
        }
        for (const char c : label) {
            if (bytes[p++] != static_cast<std::uint8_t>(c)) {
                return false;
            }
        }
        std::uint32_t value = 0;
        std::size_t digits = 0;
        // More than eight digits make the unsigned value wrap, which does no harm because the
        // digit count then rejects the line.
        for (int d; p < count && (d = hexDigit(bytes[p])) >= 0; ++p, ++digits) {
            value = value * 16 + static_cast<std::uint32_t>(d);
        }
        if (digits == 0 || digits > 8) {
            return false;
        }
        // Earlier axes are already stored when a later one fails, so values may be used only after
        // a true result.
        values[axis] = value;
    }
    for (; p < count && bytes[p] != 0; ++p) {
        if (bytes[p] > 32) {
            return false;
        }
    }
    return true;
}

// Takes the low byte as a signed count and drops the higher bits: 0xF0 is -16 and gives -1.008,
// and 0x1F0 gives the same.
float gOf(std::uint32_t raw) {
    const auto count8 = static_cast<std::int8_t>(static_cast<std::uint8_t>(raw & 0xFF));
    return static_cast<float>(static_cast<double>(count8) * GPerCount);
}

// StrToFloatSafe of a field.
double floatSafe(std::string_view text) {
    if (text.empty() || text == "0") {
        return 0;
    }
    // Text that is not a number counts as 0 and does not fail the sample.
    return kestrova::platform::textToFloat(text).value_or(0);
}

// True when degreesText takes the field without failing: its value / 100 is below 9.2e18 in
// size. Without an exponent a number of at most 18 characters is always below 1e18.
bool degreesReadable(std::string_view field) {
    // parseSpeedAndG makes no position texts, yet must refuse the samples that degreesText would
    // refuse; the length test spares most fields the conversion.
    if (field.size() <= 18 && field.find_first_of("eE") == std::string_view::npos) {
        return true;
    }
    return std::fabs(floatSafe(field) / DegreeDivisor) < 9.2e18;
}

// The fields of a sample in the recorder's own plain form, split at its commas: no quote, blank
// or control character before its end, then nothing but blanks and control characters (up to a
// NUL, where the text ends), and no comma at its end. For such a text the comma-text rule gives
// exactly these fields. count is the number of fields; the first ones are kept. False for any
// other text, which is left to the general split.
template <std::size_t Kept>
bool plainFields(const std::uint8_t* bytes, std::size_t count,
                 std::array<std::string_view, Kept>& fields, std::size_t& fieldCount) {
    std::size_t end = 0;
    while (end < count && bytes[end] > 32) {
        if (bytes[end] == '"') {
            return false;
        }
        ++end;
    }
    // An empty text and one that ends in a comma go to the general split.
    if (end == 0 || bytes[end - 1] == ',') {
        return false;
    }
    for (std::size_t p = end; p < count && bytes[p] != 0; ++p) {
        if (bytes[p] > 32) {
            return false;
        }
    }
    const auto* text = reinterpret_cast<const char*>(bytes);
    std::size_t n = 0;
    std::size_t start = 0;
    // The loop runs one step past the last character so that the last field is closed without a
    // comma. "$GX,10,$GY" thus counts three fields.
    for (std::size_t p = 0; p <= end; ++p) {
        if (p == end || text[p] == ',') {
            if (n < Kept) {
                // The fields are views into the caller's bytes and hold only as long as those stay
                // unchanged.
                fields[n] = std::string_view(text + start, p - start);
            }
            // Fields beyond Kept are still counted, so the caller can test the real number of
            // fields.
            ++n;
            start = p + 1;
        }
    }
    fieldCount = n;
    return true;
}

}  // namespace

TGetGPSFromASF::TGetGPSFromASF() = default;

TGetGPSFromASF::~TGetGPSFromASF() = default;

int TGetGPSFromASF::Open(const QString& path) {
    return open(path, {}, FileStream::Mode::ReadSequential);
}

int TGetGPSFromASF::open(const QString& path, const std::string& nativePath,
                         kestrova::platform::FileStream::Mode mode) {
    try {
        // Opening while a file is open closes that file and returns Failed; the reader is then
        // closed and can be opened again.
        if (FileStream) {
            FileStream.reset();
            freeBuffer();
            throw Exception("Asf file open error.");
        }
        std::string error;
        // A native path takes precedence and is used uncut; path is then not used for opening.
        if (!nativePath.empty()) {
            FileStream = kestrova::platform::FileStream::openNative(nativePath, mode, error);
        } else {
            // The name ends at the first carriage return: "a.asf\rb" opens "a.asf".
            const qsizetype cr = path.indexOf(QChar(u'\r'));
            const QString name = cr >= 0 ? path.left(cr) : path;
            FileStream = kestrova::platform::FileStream::open(name, mode, error);
        }
        if (!FileStream) {
            logFailure("Open", kestrova::platform::toAnsi(QString::fromStdString(error)));
            return OpenFailed;
        }
        return Ok;
    } catch (const std::exception& e) {
        logFailure("Open", e.what());
        return Failed;
    }
}

int TGetGPSFromASF::Seek(std::int32_t offset, std::uint16_t origin) {
    try {
        if (!FileStream) {
            throw Exception("Asf file isn't opening.");
        }
        // Origin 1 counts from the current position; every other value counts from the start of
        // the file.
        const auto from = origin == 1 ? FileStream::Origin::Current : FileStream::Origin::Begin;
        if (!FileStream->seek(offset, from)) {
            throw Exception(FileStream->error());
        }
        return Ok;
    } catch (const std::exception& e) {
        logFailure("Seek", e.what());
        return Failed;
    }
}

int TGetGPSFromASF::Read(std::int32_t size) {
    freeBuffer();
    try {
        if (!FileStream) {
            throw Exception("Asf file isn't opening.");
        }
        // Tested before the casts below, which would turn a negative size into a huge one.
        if (size < 1) {
            throw Exception("Parameter [Size] error");
        }
        try {
            if (ReadBuffer.size() != static_cast<std::size_t>(size)) {
                ReadBuffer.assign(static_cast<std::size_t>(size), 0);
            }
        } catch (const std::bad_alloc&) {
            logFailure("Read", "Memory error");
            return OutOfMemory;
        }
        const std::int64_t got = FileStream->read(ReadBuffer.data(), ReadBuffer.size());
        if (got < 0) {
            throw Exception(FileStream->error());
        }
        // A short read is reported with its own code, so callers can tell the end of the file from
        // a failed read. ReadSize is set here only when all bytes have arrived.
        if (got < size) {
            logFailure("Read", "Reached the end of the file.");
            return ShortRead;
        }
        ReadSize = size;
        return Ok;
    } catch (const std::exception& e) {
        logFailure("Read", e.what());
        return Failed;
    }
}

int TGetGPSFromASF::Close() {
    try {
        FileStream.reset();
        freeBuffer();
        return Ok;
    } catch (const std::exception& e) {
        logFailure("Close", e.what());
        return Failed;
    }
}

namespace {

// Where the walk's samples go: the telemetry records of GetGpsInfo, with the earliest picture or
// sound time (the player's times start there).
struct RecordSink {
    RecordSink(TGetGPSFromASF& r, TAsfFileInfo& i) : reader(r), info(i) {}

    TGetGPSFromASF& reader;
    TAsfFileInfo& info;
    std::optional<std::uint32_t> mediaStart;

    // The parser's result is dropped on purpose of the walk: a refused sample does not stop the
    // samples after it.
    void sample(const std::uint8_t* bytes, std::int32_t count, std::uint32_t timeMs) {
        reader.ParseToGpsInfo(bytes, count, info, timeMs);
    }
    void media(std::uint32_t timeMs) {
        // Takes the minimum, not the first value, so the result does not depend on the order of
        // the payloads.
        if (!mediaStart || timeMs < *mediaStart) {
            mediaStart = timeMs;
        }
    }
    // Writing in the destructor covers each way out of the walk, including the error codes. With
    // no picture or sound the start is 0, and a time above the signed range is clamped: 3000000000
    // becomes 2147483647.
    ~RecordSink() {
        info.MediaStartMs = mediaStart ? static_cast<std::int32_t>(std::min<std::uint32_t>(
                                             *mediaStart, std::numeric_limits<std::int32_t>::max()))
                                       : 0;
    }
    RecordSink(const RecordSink&) = delete;
    RecordSink& operator=(const RecordSink&) = delete;
};

}  // namespace

// The speed and G values of GetSpeedAndG. Declared outside the anonymous namespace: the reader's
// private parse is its friend.
struct SpeedAndGSink {
    TGetGPSFromASF& reader;
    kestrova::recording::SpeedAndG& values;

    void sample(const std::uint8_t* bytes, std::int32_t count, std::uint32_t timeMs) {
        reader.parseSpeedAndG(bytes, count, values, timeMs);
    }
    // walkPackets calls this for payloads of the other streams; speeds and G values have no use
    // for those times.
    static void media(std::uint32_t) {}
};

int TGetGPSFromASF::GetGpsInfo(const QString& path, TAsfFileInfo& info,
                               const std::string& nativePath) {
    // A walk that stopped early may have left a half-gathered object behind, so the state is reset
    // before each load.
    PacketSize = AsfPacketSize;
    SampleFill = 0;
    collecting_ = false;
    // The walk reads its packets in large blocks of its own: no read-ahead copy in between.
    int code = open(path, nativePath, FileStream::Mode::ReadShared);
    if (code != Ok) {
        return code;
    }
    {
        // The scope ends the sink, and so sets MediaStartMs, before the file is closed and the
        // code returned.
        RecordSink sink(*this, info);
        code = walkPackets(path, sink);
    }
    // The walk's code is what counts; the result of Close is not looked at.
    Close();
    return code;
}

int TGetGPSFromASF::GetSpeedAndG(const QString& path, kestrova::recording::SpeedAndG& values,
                                 const std::string& nativePath) {
    PacketSize = AsfPacketSize;
    SampleFill = 0;
    collecting_ = false;
    int code = open(path, nativePath, FileStream::Mode::ReadShared);
    if (code != Ok) {
        return code;
    }
    // New entries are appended to values; nothing here empties it first.
    SpeedAndGSink sink{*this, values};
    code = walkPackets(path, sink);
    Close();
    return code;
}

// Reads the head of the header to find the data object, then the head of the data object to get
// the packet count, then the packets themselves. Needs an open file at its start; the callers
// close it afterwards. Samples handed to the sink before an error stay with it.
template <typename Sink>
int TGetGPSFromASF::walkPackets(const QString& path, Sink& sink) {
    int code = Read(kestrova::recording::HeaderHeadSize);
    if (code != Ok) {
        return code;
    }
    // Taken out of ReadBuffer before it is freed, since the next Read uses the same buffer.
    const std::uint32_t headerSize = kestrova::recording::dataObjectOffset(ReadBuffer.data());
    freeBuffer();
    if ((code = Seek(static_cast<std::int32_t>(headerSize), 0)) != Ok ||
        (code = Read(kestrova::recording::DataHeadSize)) != Ok) {
        return code;
    }
    const std::uint64_t packetCount = kestrova::recording::declaredPacketCount(ReadBuffer.data());
    freeBuffer();

    // Whole packets are read in blocks of PacketsPerBlock, and walked where they lie; a block
    // is never larger than what the declared packets still need.
    const auto packetSize = static_cast<std::size_t>(PacketSize);
    std::uint64_t packets = 0;
    // A declared count of 0 still has one packet read: wanted becomes 1, and after that packet the
    // walk returns Ok.
    while (packets < packetCount || packets == 0) {
        // The inner min keeps the unsigned subtraction from wrapping. With 10 packets and blocks
        // of 4, the reads would be 4, 4 and 2 packets.
        const std::uint64_t wanted = std::max<std::uint64_t>(
            1,
            std::min<std::uint64_t>(PacketsPerBlock, packetCount - std::min(packetCount, packets)));
        const std::size_t bytes = static_cast<std::size_t>(wanted) * packetSize;
        try {
            // The old block is released before the new one is allocated, so the two never exist
            // together. BlockCapacity is 0 in between, so a failed allocation leaves no capacity
            // claimed for a missing block.
            if (BlockCapacity < bytes) {
                Block.reset();
                BlockCapacity = 0;
                Block = std::make_unique_for_overwrite<std::uint8_t[]>(bytes);
                BlockCapacity = bytes;
            }
        } catch (const std::bad_alloc&) {
            logFailure("Read", "Memory error");
            return OutOfMemory;
        }
        std::int64_t got = 0;
        try {
            got = FileStream->read(Block.get(), bytes);
            if (got < 0) {
                throw Exception(FileStream->error());
            }
        } catch (const std::exception& e) {
            logFailure("Read", e.what());
            return Failed;
        }
        // Rounds down, so a packet cut off by the end of the file is not walked, while the whole
        // ones before it still are.
        const std::size_t whole = static_cast<std::size_t>(got) / packetSize;
        for (std::size_t p = 0; p < whole; ++p) {
            const std::uint8_t* packet = Block.get() + p * packetSize;
            // A bad packet head ends the walk with its code; the packets after it are not tried.
            if ((code = kestrova::recording::checkHead(packet)) != Ok) {
                kestrova::frame::LogDebugLine("<GPS> File:" + kestrova::platform::toAnsi(path) +
                                              " Error:" + std::to_string(code));
                return code;
            }
            kestrova::recording::PayloadCursor cursor(packet, packetSize);
            kestrova::recording::Payload payload;
            while (cursor.next(payload)) {
                if (payload.stream() == TelemetryStream) {
                    // The payload's offset counts from the start of its packet, and the data stays
                    // in the block until takeTelemetry copies it.
                    takeTelemetry(packet + payload.dataOffset, payload.dataLength,
                                  payload.objectSize, payload.presentationTime, sink);
                } else {
                    sink.media(payload.presentationTime);
                }
            }
            // Stops at the declared count, so whatever follows the last declared packet is not
            // read as one.
            if (++packets >= packetCount) {
                return Ok;
            }
        }
        if (whole < wanted) {
            logFailure("Read", "Reached the end of the file.");
            return ShortRead;
        }
    }
    return Ok;
}

// Joins the pieces of a telemetry object that is spread over several payloads. An object of 60
// bytes that comes as 40 and 20 is passed on after the second piece, with that piece's time.
template <typename Sink>
void TGetGPSFromASF::takeTelemetry(const std::uint8_t* data, std::size_t length,
                                   std::uint32_t objectSize, std::uint32_t timeMs, Sink& sink) {
    if (!collecting_) {
        // The recording's first telemetry object is not a sample.
        collecting_ = true;
        return;
    }
    // The sum is formed in size_t, so it cannot overflow the signed fill count. If the buffer
    // would overflow, the gathered bytes and this piece are both dropped.
    if (static_cast<std::size_t>(SampleFill) + length >
        static_cast<std::size_t>(SampleBufferSize)) {
        SampleFill = 0;
        return;
    }
    // An empty piece copies nothing but still goes through the completeness test below.
    if (length > 0) {
        std::memcpy(SampleBuffer.data() + SampleFill, data, length);
    }
    SampleFill += static_cast<std::int32_t>(length);
    if (static_cast<std::uint32_t>(SampleFill) >= objectSize) {
        sink.sample(SampleBuffer.data(), SampleFill, timeMs);
        SampleFill = 0;
    }
}

// Adds at most one record. Returns false for fewer than six fields, for an RMC sentence without
// status A and for a failed conversion; only the last of these is logged.
bool TGetGPSFromASF::ParseToGpsInfo(const std::uint8_t* bytes, std::int32_t count,
                                    TAsfFileInfo& info, std::uint32_t timeMs) {
    try {
        std::uint32_t raw[3] = {0, 0, 0};
        if (count > 0 && quickGLine(bytes, static_cast<std::size_t>(count), raw)) {
            auto g = std::make_unique<TGSensorInfo>();
            g->Time = timeMs;
            float* const targets[] = {&g->GX, &g->GY, &g->GZ};
            for (int axis = 0; axis < 3; ++axis) {
                const auto count8 =
                    static_cast<std::int8_t>(static_cast<std::uint8_t>(raw[axis] & 0xFF));
                *targets[axis] = static_cast<float>(static_cast<double>(count8) * GPerCount);
            }
            info.AddGSensorInfo(std::move(g));
            return true;
        }
        auto& fields = fields_;
        // A count of zero or less becomes an empty text.
        fields.split(std::string_view(reinterpret_cast<const char*>(bytes),
                                      static_cast<std::size_t>(count > 0 ? count : 0)));
        // Six is the length of a complete G line; RMC sentences need more and are tested again
        // further down.
        if (fields.size() < 6) {
            return false;
        }
        if (fields[0] == "$GPRMC") {
            // In an RMC sentence status A marks a valid fix. Other sentences are skipped quietly,
            // as a receiver without a fix is no error.
            if (fields[2] != "A") {
                return false;
            }
            // A sentence cut before its course has no field to read the rest from.
            if (fields.size() <= CourseField) {
                throw Exception("List index out of bounds (" + std::to_string(fields.size()) + ")");
            }
            auto gps = std::make_unique<TGpsInfo>();
            gps->Time = timeMs;
            // Only "N" and "E" give positive values; any other letter, or none, gives a negative
            // one. "4807.038" with "N" becomes 48.1173.
            gps->Latitude = degreesText(fields[3], fields[4] == "N");
            gps->Longitude = degreesText(fields[5], fields[6] == "E");
            const std::string& speed = fields[7];
            // An empty or "0" speed leaves the record's initial text. 22.4 knots become 41.4848
            // km/h.
            if (!speed.empty() && speed != "0") {
                gps->Speed = kestrova::platform::floatToText(StrToFloatSafe(speed) * KmhPerKnot);
            }
            const std::string& course = fields[CourseField];
            if (!course.empty() && course != "0") {
                gps->Direction = static_cast<float>(StrToFloatSafe(course));
            }
            info.AddGpsInfo(std::move(gps));
            return true;
        }
        if (fields[0] == "$GX") {
            auto g = std::make_unique<TGSensorInfo>();
            g->Time = timeMs;
            float* const targets[] = {&g->GX, &g->GY, &g->GZ};
            // The values stand in fields 1, 3 and 5. The labels between them are not tested here,
            // unlike in quickGLine.
            for (int axis = 0; axis < 3; ++axis) {
                const auto raw = hexField(fields[static_cast<std::size_t>(1 + 2 * axis)]);
                const auto count8 = static_cast<std::int8_t>(static_cast<std::uint8_t>(raw & 0xFF));
                *targets[axis] = static_cast<float>(static_cast<double>(count8) * GPerCount);
            }
            // The record is handed over only after all three axes were read, so a bad field leaves
            // no partial record in the list.
            info.AddGSensorInfo(std::move(g));
            return true;
        }
        // Other sentences with at least six fields count as parsed, though nothing is added.
        return true;
    } catch (const std::exception& e) {
        kestrova::frame::LogErrorLine(std::string("TGetGPSFromASF::ParseToGpsInfo ERROR:") +
                                      e.what());
        return false;
    }
}

void TGetGPSFromASF::parseSpeedAndG(const std::uint8_t* bytes, std::int32_t count,
                                    kestrova::recording::SpeedAndG& values, std::uint32_t timeMs) {
    // ParseToGpsInfo's tests in its order, with its failures and their log lines; only the
    // position texts are not made.
    try {
        const std::size_t size = static_cast<std::size_t>(count > 0 ? count : 0);
        std::uint32_t raw[3] = {0, 0, 0};
        if (size > 0 && quickGLine(bytes, size, raw)) {
            // Only the Y and Z axes are kept.
            values.G.push_back(kestrova::recording::GSample{timeMs, gOf(raw[1]), gOf(raw[2])});
            return;
        }
        // Has room up to and including the course field, which is counted but not converted here.
        std::array<std::string_view, CourseField + 1> fields{};
        std::size_t fieldCount = 0;
        if (!plainFields(bytes, size, fields, fieldCount)) {
            // The views taken below point into fields_, so they hold until its next split.
            fields_.split(std::string_view(reinterpret_cast<const char*>(bytes), size));
            fieldCount = fields_.size();
            for (std::size_t i = 0; i < fields.size() && i < fieldCount; ++i) {
                fields[i] = fields_[i];
            }
        }
        if (fieldCount < 6) {
            return;
        }
        if (fields[0] == "$GPRMC") {
            if (fields[2] != "A") {
                return;
            }
            if (fieldCount <= CourseField) {
                throw Exception("List index out of bounds (" + std::to_string(fieldCount) + ")");
            }
            // Throws the same message as degreesText, so both loads log such a sample alike.
            if (!degreesReadable(fields[3]) || !degreesReadable(fields[5])) {
                throw Exception("Invalid floating point operation");
            }
            const std::string_view speed = fields[7];
            // A standstill still adds an entry with 0.0, so the time of each valid sentence is
            // kept.
            const double kmh = speed.empty() || speed == "0" ? 0.0 : floatSafe(speed) * KmhPerKnot;
            values.Speeds.emplace_back(timeMs, kmh);
            return;
        }
        if (fields[0] == "$GX") {
            float g[3] = {0, 0, 0};
            // X is converted although it is not stored, because a bad X field must refuse the
            // sample here as it does in ParseToGpsInfo.
            for (int axis = 0; axis < 3; ++axis) {
                g[axis] =
                    gOf(hexField(std::string(fields[static_cast<std::size_t>(1 + 2 * axis)])));
            }
            values.G.push_back(kestrova::recording::GSample{timeMs, g[1], g[2]});
        }
    } catch (const std::exception& e) {
        kestrova::frame::LogErrorLine(std::string("TGetGPSFromASF::ParseToGpsInfo ERROR:") +
                                      e.what());
    }
}
