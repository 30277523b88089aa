// Feeds arbitrary bytes to the report file reader as if they were a report file from elsewhere.
#include "reports/ReportFile.h"

#include <cstddef>
#include <cstdint>
#include <string_view>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes(reinterpret_cast<const char*>(data), size);
    const kestrova::reports::ReportReadResult read = kestrova::reports::ReadReportBytes(bytes);
    // Records come in file order and never more than the file holds.
    if (read.strips.size() > kestrova::reports::ReportStripRecords ||
        read.texts.size() > kestrova::reports::ReportTextRecords ||
        (!read.texts.empty() && read.strips.size() != kestrova::reports::ReportStripRecords) ||
        (read.failure.has_value() == (read.texts.size() == kestrova::reports::ReportTextRecords))) {
        __builtin_trap();
    }
    for (const QImage& strip : read.strips) {
        if (!strip.isNull() && (strip.width() > kestrova::reports::MaxStripSide ||
                                strip.height() > kestrova::reports::MaxStripSide)) {
            __builtin_trap();
        }
    }
    return 0;
}
