/*
 * Stateless helpers that turn text, numbers, times and files into plain values. Bad input mostly
 * yields 0 or "0" instead of an error; only MSecToDateTime throws.
 */
#include "frame/Utils.h"

#include <sys/stat.h>

#include <QFile>
#include <charconv>
#include <cmath>
#include <optional>

#include "platform/Exception.h"
#include "platform/NumberText.h"

double StrToFloatSafe(const std::string& text) {
    if (text == "0" || text.empty()) return 0;
    const std::optional<double> value = kestrova::platform::textToFloat(text);
    return value.value_or(0);
}

std::string FloatToRoundStr(double value) {
    // nearbyint rounds in the default mode, to nearest with halves to the even neighbour.
    double rounded = std::nearbyint(value);
    if (rounded == 0) rounded = 0;  // -0.4 rounds to -0, which is written "0"
    // The longest finite double has 309 digits and a sign, so it fits. to_chars writes no
    // terminating zero, hence the string ends at result.ptr.
    char buf[400];
    const auto result = std::to_chars(buf, buf + sizeof buf, rounded, std::chars_format::fixed, 0);
    if (result.ec != std::errc()) return "0";
    return std::string(buf, result.ptr);
}

double MSecToDateTime(std::uint32_t ms) {
    constexpr std::uint32_t msPerDay = 86'400'000;
    if (ms >= msPerDay) throw kestrova::platform::EConvertError("Invalid argument to time encode");
    const std::uint32_t hours = ms / 3'600'000;
    const std::uint32_t minutes = (ms % 3'600'000) / 60'000;
    const std::uint32_t seconds = (ms % 60'000) / 1000;
    const std::uint32_t millis = ms % 1000;
    // The parts add up to ms again, so the result is ms / 86,400,000: 21,600,000 ms gives 0.25.
    const std::uint32_t total = hours * 3'600'000 + minutes * 60'000 + seconds * 1000 + millis;
    return static_cast<double>(total) / msPerDay;
}

std::int32_t GetFileSizeByPath(const QString& path) {
    if (path.isEmpty()) return 0;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return 0;
    // A folder entry has no size of its own.
    if (S_ISDIR(info.st_mode)) return 0;
    // Sizes from 2 GiB up wrap: 3 GiB comes back as -1,073,741,824 and exactly 4 GiB as 0, so 0
    // alone does not prove a missing or empty file.
    return static_cast<std::int32_t>(
        static_cast<std::uint32_t>(static_cast<std::uint64_t>(info.st_size) & 0xFFFFFFFFu));
}
