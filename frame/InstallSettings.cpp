#include "frame/InstallSettings.h"

#include <QDir>
#include <optional>
#include <string_view>

#include "platform/IniFile.h"

namespace kestrova::frame {

namespace {

using kestrova::platform::IniFile;

constexpr std::string_view section = "INSTALL";
constexpr std::string_view defaultPasswordKey = "default_password";
constexpr std::string_view passwordKeyKey = "password_key";
constexpr std::string_view recordingKeyBaseKey = "recording_key_base";
constexpr std::string_view recordingKeyMaskKey = "recording_key_mask";
constexpr std::size_t scrambleKeyLength = 20;

InstallSettings& current() {
    static InstallSettings settings;
    return settings;
}

QString filePath(const QString& appPath) { return appPath + QStringLiteral("/Icon/install"); }

// Returns -1 for a character that is no hex digit; fourBytes then rejects the whole text.
int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

// Exactly eight hex digits, two per byte in byte order.
std::optional<std::array<std::uint8_t, 4>> fourBytes(std::string_view text) {
    // Checked first, so the index 2 * i + 1 below, at most 7, stays inside the text.
    if (text.size() != 8) return std::nullopt;
    std::array<std::uint8_t, 4> bytes{};
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        const int high = hexDigit(text[2 * i]);
        const int low = hexDigit(text[2 * i + 1]);
        if (high < 0 || low < 0) return std::nullopt;
        // The first digit is the high half: "1F" gives 1 * 16 + 15 = 31.
        bytes[i] = static_cast<std::uint8_t>(high * 16 + low);
    }
    return bytes;
}

std::string hexText(const std::array<std::uint8_t, 4>& bytes) {
    static constexpr char digits[] = "0123456789ABCDEF";
    std::string text;
    for (const std::uint8_t byte : bytes) {
        // High half first, as fourBytes reads it: 0x3C becomes "3C". Leading zeros are kept, so
        // the result has exactly eight characters.
        text += digits[byte >> 4];
        text += digits[byte & 0x0F];
    }
    return text;
}

// Texts are written in double quotes, which the reader removes, so blanks at either end stay.
std::string quoted(const std::string& text) { return '"' + text + '"'; }

}  // namespace

bool InstallSettingsValid(const InstallSettings& settings) {
    if (settings.defaultPassword.empty()) return false;
    if (settings.passwordScrambleKey.size() != scrambleKeyLength) return false;
    for (const char c : settings.passwordScrambleKey) {
        // Bytes from 0x80 up fail either way: where char is signed they are negative and below
        // 0x20, elsewhere they are above 0x7E.
        if (c < 0x20 || c > 0x7E) return false;
    }
    return true;
}

bool LoadInstallSettings(const QString& appPath, InstallSettings& settings) {
    settings = InstallSettings{};
    try {
        const IniFile file(filePath(appPath));
        for (const std::string_view key :
             {defaultPasswordKey, passwordKeyKey, recordingKeyBaseKey, recordingKeyMaskKey}) {
            // Tells a missing key from an empty one, which readString's "" default could not do.
            if (!file.valueExists(section, key)) return false;
        }
        InstallSettings read;
        read.defaultPassword = file.readString(section, defaultPasswordKey, "");
        read.passwordScrambleKey = file.readString(section, passwordKeyKey, "");
        const auto base = fourBytes(file.readString(section, recordingKeyBaseKey, ""));
        const auto mask = fourBytes(file.readString(section, recordingKeyMaskKey, ""));
        // Both optionals must hold a value before they are dereferenced below.
        if (!base || !mask || !InstallSettingsValid(read)) return false;
        read.recordingKeyBase = *base;
        read.recordingKeyMask = *mask;
        // The caller's struct is filled only here, after every check, so it never holds half a
        // file.
        settings = std::move(read);
        return true;
    } catch (...) {
        settings = InstallSettings{};
        return false;
    }
}

bool WriteInstallSettings(const QString& appPath, const InstallSettings& settings) {
    try {
        if (!QDir().mkpath(appPath + QStringLiteral("/Icon"))) return false;
        IniFile file(filePath(appPath));
        // The && chain stops at the first failed write and leaves the later keys unattempted. The
        // values are written as given; InstallSettingsValid is not applied here.
        return file.writeString(section, defaultPasswordKey, quoted(settings.defaultPassword)) &&
               file.writeString(section, passwordKeyKey, quoted(settings.passwordScrambleKey)) &&
               file.writeString(section, recordingKeyBaseKey, hexText(settings.recordingKeyBase)) &&
               file.writeString(section, recordingKeyMaskKey, hexText(settings.recordingKeyMask));
    } catch (...) {
        return false;
    }
}

const InstallSettings& GetInstallSettings() { return current(); }

void SetInstallSettings(const InstallSettings& settings) { current() = settings; }

}  // namespace kestrova::frame
