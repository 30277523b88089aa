// Feeds arbitrary bytes to the player's ASF header reader, from memory and from a file, and to
// the reader of the last frame's start in the packets after the header.
#include "FuzzSupport.h"
#include "platform/media/AsfHeader.h"

#include <QFile>
#include <cstddef>
#include <cstdint>
#include <vector>

using kestrova::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::vector<std::uint8_t> bytes(data, data + size);
    const auto parsed = kestrova::media::ParseAsfHeader(bytes);
    if (parsed) {
        check(parsed->playDuration100ns >= 0, "the play duration is never negative");
        for (const auto& stream : parsed->streams) {
            check(stream.number >= 0 && stream.number <= 127, "stream numbers have 7 bits");
            check(!kestrova::media::StreamCapsText(stream).empty(), "every stream has caps");
        }
    }

    static const QString path = kestrova::fuzz::scratchFolder() + QStringLiteral("/header.asf");
    if (!kestrova::fuzz::writeBytes(path, kestrova::fuzz::asText(data, size))) {
        return 0;
    }
    const auto read = kestrova::media::ReadAsfHeader(QFile::encodeName(path).toStdString());
    // The file holds nothing but these bytes: reading it finds what parsing them finds.
    check(read.has_value() == parsed.has_value(), "file and memory agree on readability");
    if (read && parsed) {
        check(read->streams.size() == parsed->streams.size(), "file and memory agree on streams");
        check(read->playDuration100ns == parsed->playDuration100ns,
              "file and memory agree on the duration");
        // The last packets after this header: whatever they hold, a time found is a time of play.
        for (const auto& stream : read->streams) {
            const auto last = kestrova::media::ReadLastFrameStart(
                QFile::encodeName(path).toStdString(), *read, stream.number);
            check(!last || *last >= 0, "a last frame starts within play");
        }
    }
    return 0;
}
