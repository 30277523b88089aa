// kestrova-asfbuild: writes one recorder-shaped ASF file. Silent on success; on failure a
// message on stderr and exit status 1.
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <stdexcept>
#include <string>
#include <vector>

#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;

namespace {

// Printed after the message for any exception that reaches main, including those from encoding and
// writing.
constexpr const char* kUsage =
    "usage: kestrova-asfbuild --out FILE [--duration-ms N] [--video "
    "composite|patterns|synthetic:BYTES|none]\n"
    "  [--width W] [--height H] [--fps F] [--key-interval N] [--single-payload]\n"
    "  [--length-types PL,SEQ,PAD,REP,OFF,OBJ,PAYLOAD] [--fragment N] [--telemetry-replicated N]\n"
    "  [--preamble TEXT | --no-preamble] [--no-telemetry] [--no-audio] [--long-sample BYTES]\n"
    "  [--scramble-key HEX8] [--creation \"YYYY-MM-DD hh:mm:ss\"] [--play-duration-100ns N]\n"
    "  [--declared-packets N] [--damage PACKET:BYTE0:BYTE1] [--truncate BYTES]\n"
    "  [--gps-start \"YYYY-MM-DD hh:mm:ss\"] [--position LAT,LON] [--speed-kmh V] [--course DEG]\n"
    "  [--winding-from-ms N] [--g-event brake|accel|left|right@MS]...\n"
    "  [--colours RRGGBB,RRGGBB,RRGGBB,RRGGBB] [--silent] [--video-from-ms N] [--audio-first]";

// stoull stops at the first character it can't use and would turn "-1" into 2^64-1, hence the
// checks on the used length and the minus sign: "12x" is refused. Numbers too large for 64 bits
// make stoull itself throw.
std::uint64_t unsignedValue(const std::string& text, int base = 10) {
    std::size_t used = 0;
    const unsigned long long v = std::stoull(text, &used, base);
    if (used != text.size() || text.empty() || text[0] == '-')
        throw std::invalid_argument("bad number: " + text);
    return v;
}

/// A byte in decimal or, with 0x, hexadecimal.
std::uint8_t byteValue(const std::string& text) {
    // Base 0 takes the base from the prefix: 0x82 is 130, 82 is 82, and a leading 0 means octal,
    // so 010 is 8.
    const std::uint64_t v = unsignedValue(text, 0);
    if (v > 0xFF) throw std::invalid_argument("not a byte: " + text);
    return static_cast<std::uint8_t>(v);
}

// Keeps empty parts, so callers can check the number of fields: "a,,b" gives three parts, "a,"
// two, and an empty text one empty part.
std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts(1);
    for (const char c : text) {
        if (c == separator)
            parts.emplace_back();
        else
            parts.back() += c;
    }
    return parts;
}

// The seven values go into the layout in the order given on the command line. This checks the
// range of single values; whether the layout as a whole is acceptable is left to validateLayout in
// parse.
ab::PacketLayout lengthTypes(const std::string& text, bool multiple) {
    const std::vector<std::string> parts = split(text, ',');
    if (parts.size() != 7) throw std::invalid_argument("--length-types needs seven values");
    std::uint8_t t[7];
    for (int i = 0; i < 7; ++i) {
        const std::uint64_t v = unsignedValue(parts[i]);
        if (v > 3) throw std::invalid_argument("length types are 0..3");
        t[i] = static_cast<std::uint8_t>(v);
    }
    return {multiple, t[0], t[1], t[2], t[3], t[4], t[5], t[6]};
}

// Two digits per byte, first pair first: "0A0B0C0D" gives 0x0A at index 0. The length check comes
// first so that substr stays within the text.
std::array<std::uint8_t, 4> scrambleKey(const std::string& hex) {
    if (hex.size() != 8) throw std::invalid_argument("--scramble-key needs eight hex digits");
    std::array<std::uint8_t, 4> key{};
    for (int i = 0; i < 4; ++i)
        key[i] = static_cast<std::uint8_t>(unsignedValue(hex.substr(2 * i, 2), 16));
    return key;
}

// The command line as read by parse. The plan and the drive are filled only in part here; run adds
// the duration, picture size and media streams, so durationMs is the one length that the parts are
// derived from.
struct Options {
    std::string out;
    std::uint32_t durationMs = 60000;
    std::string video = "composite";
    std::uint32_t videoFromMs = 0;  ///< the picture starts this late; the sound from 0
    ab::CompositeOptions composite;
    bool audio = true;
    bool silent = false;
    bool telemetry = true;
    std::size_t longSample = 0;
    // Kept as text until the loop in parse is over, since the layout also depends on whether
    // --single-payload was given.
    std::string lengthTypes;
    struct Damage {
        std::uint64_t packet;
        std::uint8_t byte0, byte1;
    };
    std::optional<Damage> damage;
    std::optional<std::uint64_t> truncateAt;
    ab::RecordingPlan plan;
    ab::DriveOptions drive;
};

// Signs and fractions are welcome here, as for a southern latitude of -33.9. stod throws by itself
// when no number is found or it is out of range.
double realValue(const std::string& text) {
    std::size_t used = 0;
    const double v = std::stod(text, &used);
    if (used != text.size()) throw std::invalid_argument("bad number: " + text);
    return v;
}

// "brake@5000" is a braking event 5000 ms into the recording. Exactly one @ is accepted, so the
// time can't be left out.
ab::GEvent gEvent(const std::string& text) {
    const std::vector<std::string> parts = split(text, '@');
    if (parts.size() != 2) throw std::invalid_argument("--g-event needs KIND@MS");
    ab::GEvent e;
    if (parts[0] == "brake")
        e.kind = ab::GEvent::Kind::Braking;
    else if (parts[0] == "accel")
        e.kind = ab::GEvent::Kind::Acceleration;
    else if (parts[0] == "left")
        e.kind = ab::GEvent::Kind::SteeringLeft;
    else if (parts[0] == "right")
        e.kind = ab::GEvent::Kind::SteeringRight;
    else
        throw std::invalid_argument("unknown event kind " + parts[0]);
    e.atMs = static_cast<std::uint32_t>(unsignedValue(parts[1]));
    return e;
}

Options parse(int argc, char** argv) {
    Options o;
    // The default time stands unless --creation replaces it in the loop.
    o.plan.creationFileTime = ab::fileTimeFromCivil(ab::CivilTime{});
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        // Takes the next argument and moves i past it, so a branch must call it once. Whatever
        // follows is taken as the value, even if it looks like an option.
        auto value = [&]() -> std::string {
            if (i + 1 >= argc) throw std::invalid_argument(arg + " needs a value");
            return argv[++i];
        };
        if (arg == "--out")
            o.out = value();
        else if (arg == "--duration-ms")
            o.durationMs = static_cast<std::uint32_t>(unsignedValue(value()));
        else if (arg == "--video")
            o.video = value();
        else if (arg == "--video-from-ms")
            o.videoFromMs = static_cast<std::uint32_t>(unsignedValue(value()));
        else if (arg == "--audio-first")
            o.plan.audioFirst = true;
        else if (arg == "--width")
            o.composite.width = static_cast<std::uint32_t>(unsignedValue(value()));
        else if (arg == "--height")
            o.composite.height = static_cast<std::uint32_t>(unsignedValue(value()));
        else if (arg == "--fps")
            o.composite.fps = std::stod(value());
        else if (arg == "--key-interval")
            o.composite.keyInterval = static_cast<int>(unsignedValue(value()));
        else if (arg == "--single-payload")
            o.plan.layout.multiplePayloads = false;
        else if (arg == "--length-types")
            o.lengthTypes = value();
        else if (arg == "--fragment")
            o.plan.telemetryMaxFragment = unsignedValue(value());
        else if (arg == "--telemetry-replicated")
            o.plan.telemetryReplicatedLength = static_cast<std::uint32_t>(unsignedValue(value()));
        else if (arg == "--preamble")
            o.plan.telemetryPreamble = value();
        else if (arg == "--no-preamble")
            o.plan.telemetryPreamble.reset();
        else if (arg == "--no-telemetry")
            o.telemetry = false;
        else if (arg == "--no-audio")
            o.audio = false;
        else if (arg == "--silent")
            o.silent = true;
        else if (arg == "--colours") {
            const std::vector<std::string> parts = split(value(), ',');
            if (parts.size() != 4) throw std::invalid_argument("--colours needs four RRGGBB");
            for (std::size_t q = 0; q < 4; ++q) {
                if (parts[q].size() != 6) throw std::invalid_argument("bad colour " + parts[q]);
                // Six hex digits fill 24 bits: FFA31B splits into FF, A3 and 1B. The shift binds
                // tighter than the mask in the middle term.
                const auto rgb = unsignedValue(parts[q], 16);
                o.composite.colours[q] = {static_cast<std::uint8_t>(rgb >> 16),
                                          static_cast<std::uint8_t>(rgb >> 8 & 0xFF),
                                          static_cast<std::uint8_t>(rgb & 0xFF)};
            }
        } else if (arg == "--long-sample")
            o.longSample = unsignedValue(value());
        else if (arg == "--scramble-key")
            o.plan.scrambleKey = scrambleKey(value());
        else if (arg == "--creation") {
            const auto civil = ab::parseCivil(value());
            if (!civil) throw std::invalid_argument("--creation needs \"YYYY-MM-DD hh:mm:ss\"");
            o.plan.creationFileTime = ab::fileTimeFromCivil(*civil);
        } else if (arg == "--play-duration-100ns")
            o.plan.playDuration100ns = unsignedValue(value());
        else if (arg == "--declared-packets")
            o.plan.declaredPacketCount = unsignedValue(value());
        else if (arg == "--damage") {
            const std::vector<std::string> parts = split(value(), ':');
            if (parts.size() != 3) throw std::invalid_argument("--damage needs PACKET:BYTE0:BYTE1");
            o.damage =
                Options::Damage{unsignedValue(parts[0]), byteValue(parts[1]), byteValue(parts[2])};
        } else if (arg == "--truncate")
            o.truncateAt = unsignedValue(value());
        else if (arg == "--gps-start") {
            const auto civil = ab::parseCivil(value());
            if (!civil) throw std::invalid_argument("--gps-start needs \"YYYY-MM-DD hh:mm:ss\"");
            o.drive.start = *civil;
        } else if (arg == "--position") {
            const std::vector<std::string> parts = split(value(), ',');
            if (parts.size() != 2) throw std::invalid_argument("--position needs LAT,LON");
            o.drive.latitude = realValue(parts[0]);
            o.drive.longitude = realValue(parts[1]);
        } else if (arg == "--speed-kmh")
            o.drive.speedKmh = realValue(value());
        else if (arg == "--course")
            o.drive.courseDeg = realValue(value());
        else if (arg == "--winding-from-ms") {
            // Giving the option turns winding on, even with a value of 0.
            o.drive.winding = true;
            o.drive.routeOffsetMs = static_cast<std::uint32_t>(unsignedValue(value()));
        } else if (arg == "--g-event")
            o.drive.events.push_back(gEvent(value()));
        else
            throw std::invalid_argument("unknown option " + arg);
    }
    if (o.out.empty()) throw std::invalid_argument("--out is required");
    // video subtracts the two unsigned values, which would wrap to a huge duration if the start
    // lay beyond the end. A start of 0 is let through, so a recording of zero length remains
    // possible.
    if (o.videoFromMs > 0 && o.videoFromMs >= o.durationMs)
        throw std::invalid_argument("--video-from-ms must be below the duration");
    // Done after the loop so that --single-payload counts whether it stands before or after
    // --length-types.
    if (!o.lengthTypes.empty())
        o.plan.layout = lengthTypes(o.lengthTypes, o.plan.layout.multiplePayloads);
    // The default layout is checked too, and a bad one is reported before the slow encoding
    // starts.
    ab::validateLayout(o.plan.layout);
    return o;
}

// Works on a copy, so the picture kind and shortened duration don't leak into the options. With
// 60000 ms of recording and a start at 5000 ms, 55000 ms of picture are made, and picture and
// sound end together.
std::vector<ab::VideoFrame> video(const Options& o) {
    ab::CompositeOptions c = o.composite;
    c.durationMs = o.durationMs - o.videoFromMs;
    if (o.video == "composite") return ab::encodeCompositeH264(c);
    if (o.video == "patterns") {
        c.picture = ab::CompositePicture::MovingPatterns;
        return ab::encodeCompositeH264(c);
    }
    // rfind with position 0 tests for the prefix only; 10 is the length of "synthetic:", and the
    // rest is the number of bytes per frame.
    if (o.video.rfind("synthetic:", 0) == 0)
        return ab::syntheticVideo(c.durationMs, c.fps, unsignedValue(o.video.substr(10)),
                                  c.keyInterval);
    if (o.video == "none") return {};
    throw std::invalid_argument("unknown --video " + o.video);
}

// Fills the plan, builds the file in memory, then applies the requested damage and cut before
// writing. Nothing is written to the output path until the last step, so an earlier failure leaves
// an existing file there as it was.
void run(Options& o) {
    ab::RecordingPlan& plan = o.plan;
    plan.durationMs = o.durationMs;
    plan.width = o.composite.width;
    plan.height = o.composite.height;
    plan.fps = o.composite.fps;
    plan.video = video(o);
    plan.videoStartMs = o.videoFromMs;
    // Sound covers the full duration from 0, even when the picture starts later.
    if (o.audio) plan.audio = ab::toneAudio(o.durationMs, plan.audioRate);
    // Keeps the number of samples and sets them to zero, so the recording still carries sound
    // data; --no-audio instead adds no samples to the plan.
    if (o.audio && o.silent) plan.audio.assign(plan.audio.size(), 0);
    if (o.telemetry) {
        ab::DriveOptions drive = o.drive;
        drive.durationMs = o.durationMs;
        plan.telemetry = ab::driveTelemetry(drive);
    }
    // Appended after the drive's samples but with time 0, and also when --no-telemetry is given. A
    // size of 3 makes "$LONG,xxx" plus CR LF, 11 bytes, so the option counts the filler and not
    // the whole sample.
    if (o.longSample > 0)
        plan.telemetry.push_back({"$LONG," + std::string(o.longSample, 'x') + "\r\n", 0});
    ab::BuiltRecording built = ab::buildRecording(plan);
    // Damage comes before the cut, so the packet number refers to the complete recording.
    if (o.damage) ab::damagePacketHead(built, o.damage->packet, o.damage->byte0, o.damage->byte1);
    if (o.truncateAt) ab::truncate(built, *o.truncateAt);
    if (!ab::writeFile(o.out, built.bytes)) throw std::runtime_error("cannot write " + o.out);
}

}  // namespace

// Parsing, encoding and writing report failure by exception, and this is the one place that turns
// it into a message and exit status 1.
int main(int argc, char** argv) {
    try {
        Options options = parse(argc, argv);
        run(options);
        return 0;
    } catch (const std::exception& e) {
        std::fprintf(stderr, "kestrova-asfbuild: %s\n%s\n", e.what(), kUsage);
        return 1;
    }
}
