#pragma once

#include <QImage>
#include <QString>
#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The report file "*.dat": 17 records, each a little-endian int32 byte count N and N bytes, with
// nothing before, between or after them. Records 1-4 are the four event strips as BMP file images
// (N = 0: a strip without picture), records 5-17 the texts in the order of ReportText, as CP932
// bytes padded with zero bytes to twice the text's length in UTF-16 code units.
//
// A report file may come from anyone: the reader refuses a count that is negative, beyond what the
// data still holds or beyond its record's cap before it allocates anything, decodes a strip only
// with the BMP reader and only when its declared size is sane, and never reads past a count.
namespace kestrova::reports {

constexpr int ReportStripRecords = 4;
constexpr int ReportTextRecords = 13;
constexpr int ReportRecords = ReportStripRecords + ReportTextRecords;

// The texts in file order (the middle time label comes before the right one).
enum class ReportText {
    Driver,
    CarNumber,
    DateTimeFrom,
    DateTimeTo,
    TimeFrom,
    TimeMiddle,
    TimeTo,
    Acceleration,
    Braking,
    Steering,
    Speeding,
    Total,
    Comment,  // lines joined by CR LF
};

// Caps on a record's count and on a strip's declared picture size.
constexpr std::size_t MaxStripBytes = std::size_t{4} << 20;
constexpr std::size_t MaxTextBytes = std::size_t{64} << 10;
constexpr int MaxStripSide = 4096;
// No report file is longer than 17 records at their caps.
constexpr std::size_t MaxReportFileBytes =
    ReportStripRecords * (4 + MaxStripBytes) + ReportTextRecords * (4 + MaxTextBytes);

struct ReportContents {
    std::array<QImage, ReportStripRecords> strips;  // a null image: no picture
    std::array<QString, ReportTextRecords> texts;   // indexed by ReportText
    [[nodiscard]] QString& text(ReportText which) { return texts[static_cast<std::size_t>(which)]; }
    [[nodiscard]] const QString& text(ReportText which) const {
        return texts[static_cast<std::size_t>(which)];
    }
};

// A text record's bytes: CP932 (a character it cannot hold becomes '?'), then zero bytes up to
// twice the length in UTF-16 code units. Empty when the encoding would not fit (it always fits:
// no character takes more than two bytes per UTF-16 code unit).
[[nodiscard]] std::optional<std::string> EncodeReportText(const QString& text);
// A text record read back: the bytes up to the first zero byte, from CP932 (invalid bytes become
// U+FFFD).
[[nodiscard]] QString DecodeReportText(std::string_view bytes);

// The whole file's bytes; empty when a strip cannot be put in BMP form or a text does not fit.
[[nodiscard]] std::optional<std::string> ReportFileBytes(const ReportContents& contents);

// What a read produced: the records that were read whole, in file order (first the strips, then
// the texts), and, when the read stopped before the 17th record, why.
struct ReportReadResult {
    std::vector<QImage> strips;
    std::vector<QString> texts;
    std::optional<std::string> failure;
    std::size_t trailingBytes = 0;  // bytes after the 17th record (ignored)
};
[[nodiscard]] ReportReadResult ReadReportBytes(std::string_view bytes);

// A strip record's picture: "BM", a declared size of at most MaxStripSide on each side, then the
// BMP reader. Empty with the reason in failure otherwise.
[[nodiscard]] std::optional<QImage> DecodeStrip(std::string_view bytes, std::string& failure);

// Reads a report file (a regular file of at most MaxReportFileBytes).
[[nodiscard]] ReportReadResult ReadReportFile(const QString& path);
// Replaces the file at path with the report as a whole: a failure leaves an old file untouched.
[[nodiscard]] bool WriteReportFile(const QString& path, const ReportContents& contents);

// The save dialog's proposal: [driver "_"] [car number "_"] YYYYMMDDHH "00", the digits from the
// period start "YYYY年MM月DD日 HH時". '/' and '\' in the typed names become '_', so the proposal
// stays one path component; a short period text gives fewer digits, never a fault.
[[nodiscard]] QString ProposedReportName(const QString& driver, const QString& carNumber,
                                         const QString& dateTimeFrom);
// The name saved to: the chosen one, with ".dat" appended unless it ends exactly in ".dat".
[[nodiscard]] QString ReportFileName(const QString& chosen);

}  // namespace kestrova::reports
