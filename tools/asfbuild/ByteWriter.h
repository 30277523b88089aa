// Little-endian writer into a growing byte vector, with ASF GUIDs.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>
#include <vector>

namespace kestrova::asfbuild {

using Guid = std::array<std::uint8_t, 16>;

/// "75B22630-668E-11CF-A6D9-00AA0062CE6C" in ASF byte order (first three groups little-endian).
Guid guidFromText(std::string_view text);

namespace guids {
inline constexpr std::string_view kHeader = "75B22630-668E-11CF-A6D9-00AA0062CE6C";
inline constexpr std::string_view kData = "75B22636-668E-11CF-A6D9-00AA0062CE6C";
inline constexpr std::string_view kFileProperties = "8CABDCA1-A947-11CF-8EE4-00C00C205365";
inline constexpr std::string_view kStreamProperties = "B7DC0791-A9B7-11CF-8EE6-00C00C205365";
inline constexpr std::string_view kHeaderExtension = "5FBF03B5-A92E-11CF-8EE3-00C00C205365";
inline constexpr std::string_view kHeaderExtensionReserved = "ABD3D211-A9BA-11CF-8EE6-00C00C205365";
inline constexpr std::string_view kExtStreamProperties = "14E6A5CB-C672-4332-8399-A96952065B5A";
inline constexpr std::string_view kPadding = "1806D474-CADF-4509-A4BA-9AABCB96AAE8";
inline constexpr std::string_view kVideoMedia = "BC19EFC0-5B4D-11CF-A8FD-00805F5C442B";
inline constexpr std::string_view kAudioMedia = "F8699E40-5B4D-11CF-A8FD-00805F5C442B";
inline constexpr std::string_view kCommandMedia = "59DACFC0-59E6-11D0-A3AC-00A0C90348F6";
inline constexpr std::string_view kNoErrorCorrection = "20FB5700-5B55-11CF-A8FD-00805F5C442B";
}  // namespace guids

class ByteWriter {
public:
    explicit ByteWriter(std::vector<std::uint8_t>& out) : out_(out) {}

    std::size_t position() const { return out_.size(); }
    void u8(std::uint8_t v) { out_.push_back(v); }
    void u16(std::uint16_t v) { little(v, 2); }
    void u32(std::uint32_t v) { little(v, 4); }
    void u64(std::uint64_t v) { little(v, 8); }
    void guid(std::string_view text);
    void zeros(std::size_t count) { out_.insert(out_.end(), count, 0); }
    void bytes(const std::uint8_t* data, std::size_t count) {
        out_.insert(out_.end(), data, data + count);
    }
    /// Field of a 2-bit length type: absent, 1, 2 or 4 bytes; the value is taken modulo its range.
    void sized(std::uint8_t lengthType, std::uint32_t value);
    void patch32(std::size_t at, std::uint32_t v);
    void patch64(std::size_t at, std::uint64_t v);

private:
    void little(std::uint64_t v, int count);
    std::vector<std::uint8_t>& out_;
};

/// Bytes of a field of the given length type (0, 1, 2, 4).
std::size_t fieldWidth(std::uint8_t lengthType);
/// Largest value a field of the given length type holds.
std::uint64_t fieldMax(std::uint8_t lengthType);

}  // namespace kestrova::asfbuild
