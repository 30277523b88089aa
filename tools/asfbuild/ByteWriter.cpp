/*
 * Appends integers lowest byte first, GUIDs in ASF byte order and fields whose width follows a
 * 2-bit length type. Appending goes through one shared output vector, while the patch methods
 * rewrite bytes already in it, so a size can be filled in once it is known.
 */
#include "tools/asfbuild/ByteWriter.h"

#include <stdexcept>
#include <string>

namespace kestrova::asfbuild {

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    throw std::invalid_argument("bad GUID digit");
}

}  // namespace

Guid guidFromText(std::string_view text) {
    std::array<std::uint8_t, 16> plain{};  // bytes in text order
    std::size_t n = 0;
    // Dashes are skipped between digit pairs only; one inside a pair reaches hexDigit and throws.
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '-') continue;
        if (i + 1 >= text.size() || n >= plain.size()) throw std::invalid_argument("bad GUID");
        plain[n++] = static_cast<std::uint8_t>(hexDigit(text[i]) * 16 + hexDigit(text[i + 1]));
        ++i;
    }
    if (n != plain.size()) throw std::invalid_argument("bad GUID length");
    // 75B22630-668E becomes 30 26 B2 75 8E 66; the last eight bytes keep their text order.
    const Guid guid{plain[3],  plain[2],  plain[1],  plain[0], plain[5],  plain[4],
                    plain[7],  plain[6],  plain[8],  plain[9], plain[10], plain[11],
                    plain[12], plain[13], plain[14], plain[15]};
    return guid;
}

void ByteWriter::guid(std::string_view text) {
    const Guid g = guidFromText(text);
    bytes(g.data(), g.size());
}

// Higher bytes are dropped, so 300 written with count 1 leaves 44.
void ByteWriter::little(std::uint64_t v, int count) {
    for (int i = 0; i < count; ++i) out_.push_back(static_cast<std::uint8_t>(v >> (8 * i)));
}

void ByteWriter::sized(std::uint8_t lengthType, std::uint32_t value) {
    little(value, static_cast<int>(fieldWidth(lengthType)));
}

// The four bytes must exist already: at() throws std::out_of_range instead of growing the vector.
void ByteWriter::patch32(std::size_t at, std::uint32_t v) {
    for (int i = 0; i < 4; ++i) out_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

void ByteWriter::patch64(std::size_t at, std::uint64_t v) {
    for (int i = 0; i < 8; ++i) out_.at(at + i) = static_cast<std::uint8_t>(v >> (8 * i));
}

std::size_t fieldWidth(std::uint8_t lengthType) {
    static constexpr std::array<std::size_t, 4> widths{0, 1, 2, 4};
    if (lengthType > 3) throw std::invalid_argument("length type above 3");
    return widths[lengthType];
}

std::uint64_t fieldMax(std::uint8_t lengthType) {
    const std::size_t width = fieldWidth(lengthType);
    // The shift is done in 64 bits because type 3 needs 1 << 32 before the subtraction.
    return width == 0 ? 0 : (std::uint64_t{1} << (8 * width)) - 1;
}

}  // namespace kestrova::asfbuild
