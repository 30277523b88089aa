// Feeds arbitrary bytes to the CP932 conversions: as 8-bit text and as UTF-16 text.
#include "FuzzSupport.h"
#include "platform/Codepage.h"

#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

using kestrova::fuzz::check;
using kestrova::platform::fromAnsi;
using kestrova::platform::toAnsi;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string_view bytes = kestrova::fuzz::asText(data, size);

    // 8-bit text: every byte gives at most one character.
    const QString text = fromAnsi(bytes);
    check(static_cast<std::size_t>(text.size()) <= bytes.size(), "one byte, at most one character");
    // Written back, each character takes at most two bytes.
    const std::string back = toAnsi(text);
    check(back.size() <= 2 * static_cast<std::size_t>(text.size()),
          "at most two bytes a character");
    // What was written back reads as the same text, but for the characters CP932 lacks.
    const QString again = fromAnsi(back);
    QString expected = text;
    expected.replace(QChar(0xFFFD), QLatin1Char('?'));
    check(again == expected, "8-bit text written back reads the same");

    // UTF-16 text of the same bytes, lone surrogates included.
    std::u16string units(size / 2, u'\0');
    for (std::size_t i = 0; i < units.size(); ++i) {
        units[i] = static_cast<char16_t>(data[2 * i] | (data[2 * i + 1] << 8));
    }
    const QString wide = QString::fromUtf16(units.data(), static_cast<qsizetype>(units.size()));
    const std::string narrow = toAnsi(wide);
    check(narrow.size() <= 2 * static_cast<std::size_t>(wide.size()), "at most two bytes a unit");
    return 0;
}
