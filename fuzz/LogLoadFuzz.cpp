// Feeds arbitrary bytes to the log as the log file it finds at start-up, then writes a line.
#include "FuzzSupport.h"
#include "frame/AppGlobals.h"
#include "frame/Mylog.h"

#include <QDir>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

using kestrova::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    // Static, so the address handed to setVolumes stays valid for later inputs.
    static kestrova::fuzz::ScratchVolumes volumes;
    static const QString logPath = [] {
        kestrova::platform::setVolumes(&volumes);
        AppPath = kestrova::fuzz::scratchFolder();
        QDir().mkpath(AppPath + QStringLiteral("/Icon"));
        return AppPath + QStringLiteral("/Icon/Log.log");
    }();
    // Truncating the file also drops what an earlier input's log left there.
    if (!kestrova::fuzz::writeBytes(logPath, kestrova::fuzz::asText(data, size))) {
        return 0;
    }

    TMyLogModule log;
    const int slot = log.nextIndex();
    const std::size_t loaded = log.lines().size();
    check(slot >= 0 && slot < TMyLogModule::RingSize, "the next slot lies in the ring");
    check(static_cast<std::size_t>(slot) <= loaded, "the next slot follows a loaded line");

    log.LogError("fuzz line");
    const std::vector<std::string> lines = log.lines();
    // Holds for the last slot too: from RingSize - 1 the index must become RingSize, not 0.
    check(log.nextIndex() == slot + 1, "a line takes one slot");
    // With 5 lines loaded, slot 2 is overwritten and 5 remain; slot 5 appends a sixth.
    check(lines.size() == (static_cast<std::size_t>(slot) < loaded ? loaded : loaded + 1),
          "a line replaces one or is appended");
    const std::string& line = lines[static_cast<std::size_t>(slot)];
    // Only the ending is compared, 9 being the length of "fuzz line"; the log must put at least
    // one character before it.
    check(line.size() > 9 && line.compare(line.size() - 9, 9, "fuzz line") == 0,
          "the line is in its slot");
    return 0;
}
