/*
 * Reads and edits a settings file held as a list of raw lines, which is parsed again on each
 * lookup rather than turned into a map. A lookup finds the section's line range, then the key's
 * line inside it, then cuts the value out of that line. Reads use the lines kept from the last
 * reload or successful write, so they do not notice what another program stores later. Writes go
 * through one function that loads the file afresh, changes or adds an entry, replaces the file and
 * only then adopts the new lines. Typed reads and writes are text conversions around the string
 * ones.
 */
#include "platform/IniFile.h"

#include <sys/stat.h>

#include <QFile>
#include <cerrno>
#include <optional>

#include "platform/AtomicFile.h"
#include "platform/NumberText.h"

namespace kestrova::platform {
namespace {

// CP932 lead bytes; the byte after one is a trail byte and never a syntax character, even
// when it has the code of ']' or of a letter.
bool isLeadByte(unsigned char c) { return (c >= 0x81 && c <= 0x9F) || (c >= 0xE0 && c <= 0xFC); }

bool isBlank(char c) { return c == ' ' || c == '\t'; }

// Working byte by byte from both ends is enough: space and tab lie below 0x40, where CP932 has no
// trail bytes, so no double-byte character is cut in half. The result is a view into the caller's
// text.
std::string_view trim(std::string_view text) {
    while (!text.empty() && isBlank(text.front())) text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back())) text.remove_suffix(1);
    return text;
}

// Position of the first single-byte c, skipping double-byte characters; npos when none.
std::size_t findSingleByte(std::string_view text, char c) {
    for (std::size_t i = 0; i < text.size(); ++i) {
        const auto byte = static_cast<unsigned char>(text[i]);
        // A lead byte at the very end has no partner and is compared like a single byte. Example:
        // in the bytes 0x83 0x5D 0x5D a search for ']' (0x5D) skips the first two and returns 2.
        if (isLeadByte(byte) && i + 1 < text.size()) {
            ++i;
            continue;
        }
        if (text[i] == c) return i;
    }
    return std::string_view::npos;
}

// Case-insensitive for single-byte ASCII letters only; double-byte characters compare exactly.
bool sameName(std::string_view a, std::string_view b) {
    if (a.size() != b.size()) return false;
    for (std::size_t i = 0; i < a.size(); ++i) {
        const auto ca = static_cast<unsigned char>(a[i]);
        const auto cb = static_cast<unsigned char>(b[i]);
        // Testing only a is enough, since b must have the same lead byte to go on. The trail byte
        // is compared without folding, because 0x41 and 0x61 in that place belong to different
        // characters.
        if (isLeadByte(ca) && i + 1 < a.size()) {
            if (ca != cb || a[i + 1] != b[i + 1]) return false;
            ++i;
            continue;
        }
        const auto fold = [](unsigned char c) {
            return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c - 'A' + 'a') : c;
        };
        if (fold(ca) != fold(cb)) return false;
    }
    return true;
}

bool isComment(std::string_view line) {
    const std::string_view t = trim(line);
    return !t.empty() && t.front() == ';';
}

// The name of a section header line, or nothing when the line is none.
std::optional<std::string_view> sectionName(std::string_view line) {
    const std::string_view t = trim(line);
    if (t.empty() || t.front() != '[') return std::nullopt;
    const std::string_view inner = t.substr(1);
    const std::size_t close = findSingleByte(inner, ']');
    // Without a closing bracket the line is no header and stays in the body of the section above
    // it. Text after the bracket is ignored: "[ Main ] x" names the section "Main".
    if (close == std::string_view::npos) return std::nullopt;
    return trim(inner.substr(0, close));
}

// Both views point into the line they were cut from, so they hold only while that string lives
// unchanged.
struct KeyLine {
    std::string_view key;
    std::string_view value;
};

std::optional<KeyLine> keyLine(std::string_view line) {
    // A comment or a header may contain '=' too and must not pass for a key.
    if (isComment(line) || sectionName(line)) return std::nullopt;
    const std::size_t equals = findSingleByte(line, '=');
    if (equals == std::string_view::npos) return std::nullopt;
    const std::string_view key = trim(line.substr(0, equals));
    if (key.empty()) return std::nullopt;
    std::string_view value = trim(line.substr(equals + 1));
    // The size test keeps a lone quote from counting as both the opening and the closing one.
    // Trimming came first, so blanks inside the quotes survive: from Name = " a " the value is a
    // with a blank on either side.
    if (value.size() >= 2 && value.front() == '"' && value.back() == '"') {
        value = value.substr(1, value.size() - 2);
    }
    return KeyLine{key, value};
}

// The line range [begin, end) of the body of the first section with that name.
struct SectionRange {
    std::size_t header;
    std::size_t begin;
    std::size_t end;
};

// The first section of that name wins, and a later one with the same name is not consulted. The
// body runs up to the next header of whatever name, or to the end of the file.
std::optional<SectionRange> findSection(const std::vector<std::string>& lines,
                                        std::string_view section) {
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const auto name = sectionName(lines[i]);
        if (!name || !sameName(*name, section)) continue;
        std::size_t end = i + 1;
        while (end < lines.size() && !sectionName(lines[end])) ++end;
        return SectionRange{i, i + 1, end};
    }
    return std::nullopt;
}

std::optional<std::size_t> findKey(const std::vector<std::string>& lines, const SectionRange& range,
                                   std::string_view key) {
    for (std::size_t i = range.begin; i < range.end; ++i) {
        const auto entry = keyLine(lines[i]);
        if (entry && sameName(entry->key, key)) return i;
    }
    return std::nullopt;
}

// Splits file contents into lines: CR LF, LF or CR end a line; a last line without an end
// is a line of its own.
std::vector<std::string> splitLines(const std::string& text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (std::size_t pos = 0; pos < text.size(); ++pos) {
        const char c = text[pos];
        if (c != '\r' && c != '\n') continue;
        lines.emplace_back(text, start, pos - start);
        if (c == '\r' && pos + 1 < text.size() && text[pos + 1] == '\n') ++pos;
        start = pos + 1;
    }
    // When the text ends with a line end, start equals the size and no empty line is added;
    // otherwise each rewrite would make the file one line longer.
    if (start < text.size()) lines.emplace_back(text, start, text.size() - start);
    return lines;
}

enum class ReadResult { Read, Missing, Failed };

ReadResult readLines(const QString& path, std::vector<std::string>& lines) {
    std::string contents;
    if (readWholeFile(path, contents)) {
        lines = splitLines(contents);
        return ReadResult::Read;
    }
    // The failed read alone does not tell an absent file from an unreadable one. Only ENOENT
    // counts as missing, which lets a write create the file; other errors must stop the write.
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 && errno == ENOENT) {
        lines.clear();
        return ReadResult::Missing;
    }
    return ReadResult::Failed;
}

bool hasLineBreak(std::string_view text) {
    return text.find('\r') != std::string_view::npos || text.find('\n') != std::string_view::npos;
}

constexpr char hexDigits[] = "0123456789ABCDEF";

int hexValue(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    return -1;
}

}  // namespace

IniFile::IniFile(QString path) : path_(std::move(path)) { reload(); }

void IniFile::reload() {
    std::vector<std::string> lines;
    // A file that cannot be read looks empty to the readers, so they return their defaults. Lines
    // from an earlier load are dropped as well.
    if (readLines(path_, lines) == ReadResult::Failed) lines.clear();
    lines_ = std::move(lines);
}

// A section counts as present when it holds at least one key, as the class library's
// section test (which lists the section's keys) sees it.
bool IniFile::sectionExists(std::string_view section) const {
    const auto range = findSection(lines_, section);
    if (!range) return false;
    for (std::size_t i = range->begin; i < range->end; ++i) {
        if (keyLine(lines_[i])) return true;
    }
    return false;
}

bool IniFile::valueExists(std::string_view section, std::string_view key) const {
    const auto range = findSection(lines_, section);
    return range && findKey(lines_, *range, key);
}

std::string IniFile::readString(std::string_view section, std::string_view key,
                                std::string_view defaultValue) const {
    const auto range = findSection(lines_, section);
    if (range) {
        // The index can be dereferenced through keyLine without a check, because findKey returns
        // only lines that keyLine accepted.
        if (const auto index = findKey(lines_, *range, key)) {
            return std::string(keyLine(lines_[*index])->value);
        }
    }
    return std::string(defaultValue);
}

std::int32_t IniFile::readInteger(std::string_view section, std::string_view key,
                                  std::int32_t defaultValue) const {
    // Past this test the key exists, so the default can only come from text that does not convert.
    if (!valueExists(section, key)) return defaultValue;
    return textToInt(readString(section, key, "")).value_or(defaultValue);
}

double IniFile::readFloat(std::string_view section, std::string_view key,
                          double defaultValue) const {
    if (!valueExists(section, key)) return defaultValue;
    return textToFloat(readString(section, key, "")).value_or(defaultValue);
}

bool IniFile::readBinary(std::string_view section, std::string_view key,
                         std::vector<std::uint8_t>& bytes) const {
    bytes.clear();
    if (!valueExists(section, key)) return false;
    const std::string text = readString(section, key, "");
    // Takes two digits at a time: "0AFFG1" gives 10 and 255, then stops at 'G'. An odd last digit
    // has no partner and is left out. The result is still true, since it reports that the key
    // exists.
    for (std::size_t i = 0; i + 1 < text.size(); i += 2) {
        const int high = hexValue(text[i]);
        const int low = hexValue(text[i + 1]);
        if (high < 0 || low < 0) break;
        bytes.push_back(static_cast<std::uint8_t>(high * 16 + low));
    }
    return true;
}

bool IniFile::writeString(std::string_view section, std::string_view key, std::string_view value) {
    const std::string_view sectionText = trim(section);
    const std::string_view keyText = trim(key);
    // A line break would split the entry into several lines, a ']' would end the section name
    // early and an '=' would end the key early. The value may contain '=', because reading splits
    // at the first one only.
    if (sectionText.empty() || keyText.empty() || hasLineBreak(section) || hasLineBreak(key) ||
        hasLineBreak(value) || findSingleByte(sectionText, ']') != std::string_view::npos ||
        findSingleByte(keyText, '=') != std::string_view::npos) {
        return false;
    }

    // Start from the file as it is now, so values that another writer stored in the meantime
    // are kept; a file that exists but cannot be read is never overwritten.
    std::vector<std::string> lines;
    if (readLines(path_, lines) == ReadResult::Failed) return false;

    std::string entry(keyText);
    entry.push_back('=');
    entry.append(value);

    if (const auto range = findSection(lines, sectionText)) {
        if (const auto index = findKey(lines, *range, keyText)) {
            // Keeps the key's spelling from the file when the caller's differs in case. The view
            // points into the line being replaced, which works because the new string is complete
            // before it is assigned.
            const std::string_view stored = keyLine(lines[*index])->key;
            lines[*index] = std::string(stored) + "=" + std::string(value);
        } else {
            // After the section's last non-empty line, so a blank line before the next
            // section stays where it is.
            std::size_t insertAt = range->end;
            while (insertAt > range->begin && trim(lines[insertAt - 1]).empty()) --insertAt;
            lines.insert(lines.begin() + static_cast<std::ptrdiff_t>(insertAt), entry);
        }
    } else {
        // Sets the new section off with one blank line, unless the file is empty or already ends
        // with one.
        if (!lines.empty() && !trim(lines.back()).empty()) lines.emplace_back();
        lines.push_back("[" + std::string(sectionText) + "]");
        lines.push_back(entry);
    }

    std::string contents;
    for (const std::string& line : lines) {
        contents.append(line);
        contents.append("\r\n");
    }
    if (!writeFileAtomic(path_, contents)) return false;
    // Adopted only after the file was replaced, so a failed write leaves memory as it was too.
    lines_ = std::move(lines);
    return true;
}

bool IniFile::writeInteger(std::string_view section, std::string_view key, std::int32_t value) {
    return writeString(section, key, intToText(value));
}

bool IniFile::writeFloat(std::string_view section, std::string_view key, double value) {
    return writeString(section, key, floatToText(value));
}

bool IniFile::writeBinary(std::string_view section, std::string_view key,
                          const std::vector<std::uint8_t>& bytes) {
    std::string text;
    text.reserve(bytes.size() * 2);
    for (const std::uint8_t byte : bytes) {
        // High digit first, as readBinary expects: 10 becomes "0A".
        text.push_back(hexDigits[byte >> 4]);
        text.push_back(hexDigits[byte & 0x0F]);
    }
    return writeString(section, key, text);
}

}  // namespace kestrova::platform
