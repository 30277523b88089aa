#pragma once

#include <QString>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::platform {

// A settings file with the semantics of Windows profile files (the class library's INI file):
// section and key names compare case-insensitively (ASCII); blanks around names and values are
// trimmed; a value enclosed in double quotes loses them; the first of duplicate keys wins;
// lines starting with ';' are comments. Values are 8-bit text (CP932 bytes), lines end in CR LF.
// Every write rewrites the whole file atomically and keeps every other line as it was
// (comments, other sections and keys). A missing file reads as empty.
class IniFile {
public:
    explicit IniFile(QString path);

    [[nodiscard]] const QString& path() const { return path_; }

    // Re-reads the file from disk (the constructor reads it once).
    void reload();

    [[nodiscard]] bool sectionExists(std::string_view section) const;
    [[nodiscard]] bool valueExists(std::string_view section, std::string_view key) const;
    [[nodiscard]] std::string readString(std::string_view section, std::string_view key,
                                         std::string_view defaultValue) const;
    // Decimal or "0x"/"$" hexadecimal text; the default when missing or unreadable.
    [[nodiscard]] std::int32_t readInteger(std::string_view section, std::string_view key,
                                           std::int32_t defaultValue) const;
    // Locale-free float text; the default when missing or unreadable.
    [[nodiscard]] double readFloat(std::string_view section, std::string_view key,
                                   double defaultValue) const;
    // The class library's binary form: two hex digits per byte. False when missing; a value that
    // is not hex text gives the bytes before the first bad pair.
    bool readBinary(std::string_view section, std::string_view key,
                    std::vector<std::uint8_t>& bytes) const;

    // Write one value (creating section and key as needed) and rewrite the file; false on failure
    // (the file then stays as it was).
    bool writeString(std::string_view section, std::string_view key, std::string_view value);
    bool writeInteger(std::string_view section, std::string_view key, std::int32_t value);
    bool writeFloat(std::string_view section, std::string_view key, double value);
    bool writeBinary(std::string_view section, std::string_view key,
                     const std::vector<std::uint8_t>& bytes);

private:
    QString path_;
    std::vector<std::string> lines_;  // the file as read, without line ends
};

} // namespace kestrova::platform
