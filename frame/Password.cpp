#include "frame/Password.h"

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

#include "frame/InstallSettings.h"

namespace {

constexpr std::string_view section = "SYSTEM";
constexpr std::string_view key = "p_m";
constexpr std::uint8_t offset = 0x30;

// Values written by the delivering side for the configured default password: start-up and the
// main window each had one of their own; both are recognised everywhere.
constexpr std::array<std::string_view, 2> defaultPasswordMarkers = {"IxkcDiwpDjei", "RxqrMjiwMzxh"};

std::uint8_t keyByte(const std::string& scrambleKey, std::size_t index) {
    // Also keeps the modulo below from dividing by zero.
    if (scrambleKey.empty()) return 0;
    return static_cast<std::uint8_t>(scrambleKey[index % scrambleKey.size()]);
}

}  // namespace

// XOR first, then the offset, wrapping at 256: 0x41 with key byte 0x20 gives 0x61, stored as 0x91.
std::string ScramblePassword(const std::string& text, const std::string& scrambleKey) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        out[i] =
            static_cast<char>(static_cast<std::uint8_t>((byte ^ keyByte(scrambleKey, i)) + offset));
    }
    return out;
}

// Undoes the steps in reverse order: 0x91 - 0x30 = 0x61, and XOR 0x20 gives 0x41 again.
std::string UnscramblePassword(const std::string& text, const std::string& scrambleKey) {
    std::string out(text.size(), '\0');
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<std::uint8_t>(text[i]);
        out[i] =
            static_cast<char>(static_cast<std::uint8_t>(byte - offset) ^ keyByte(scrambleKey, i));
    }
    return out;
}

std::string ScramblePassword(const std::string& text) {
    return ScramblePassword(text, kestrova::frame::GetInstallSettings().passwordScrambleKey);
}

std::string UnscramblePassword(const std::string& text) {
    return UnscramblePassword(text, kestrova::frame::GetInstallSettings().passwordScrambleKey);
}

namespace kestrova::frame {

std::string StoredPasswordText(const platform::IniFile& settings) {
    std::vector<std::uint8_t> bytes;
    if (!settings.readBinary(section, key, bytes)) return {};
    std::string text;
    for (const std::uint8_t byte : bytes) {
        if (byte == 0) break;
        text += static_cast<char>(byte);
    }
    return text;
}

std::string ReadStoredPassword(const platform::IniFile& settings) {
    const std::string stored = StoredPasswordText(settings);
    if (stored.empty()) return {};
    for (const std::string_view marker : defaultPasswordMarkers) {
        if (stored == marker) return GetInstallSettings().defaultPassword;
    }
    return UnscramblePassword(stored);
}

std::vector<std::uint8_t> StoredPasswordBytes(const std::string& password) {
    std::vector<std::uint8_t> bytes;
    for (const char c : ScramblePassword(password)) {
        // A byte becomes zero when its XOR result is 0xD0, as 0xD0 + 0x30 wraps to 0.
        // StoredPasswordText stops at a zero as well.
        if (c == '\0') break;
        bytes.push_back(static_cast<std::uint8_t>(c));
    }
    return bytes;
}

bool WriteStoredPassword(platform::IniFile& settings, const std::string& password) {
    return settings.writeBinary(section, key, StoredPasswordBytes(password));
}

}  // namespace kestrova::frame
