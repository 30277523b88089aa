/*
 * Converts a report between its pictures and texts and the bytes of a report file, and reads and
 * writes such files. Writing builds all the bytes in memory before the file is touched. Reading
 * moves a RecordCursor over the bytes, which checks each count before handing out a view of the
 * record; strips go on to DecodeStrip and texts to DecodeReportText. The records carry no tags, so
 * both directions depend on the same fixed order.
 */
#include "reports/ReportFile.h"

#include <QBuffer>
#include <QByteArray>
#include <QFileInfo>
#include <QImageReader>
#include <QImageWriter>
#include <cstdint>

#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/NumberText.h"

namespace kestrova::reports {
namespace {

// Low byte first whatever the machine's own order: 300 goes out as 2C 01 00 00.
void appendCount(std::string& out, std::uint32_t count) {
    for (int shift = 0; shift < 32; shift += 8) out.push_back(static_cast<char>(count >> shift));
}

std::uint32_t readLe32(std::string_view bytes, std::size_t at) {
    std::uint32_t value = 0;
    for (std::size_t i = 0; i < 4; ++i) {
        // Through unsigned char, since a plain char of 0x80 or more may be negative and would
        // spread its sign over the higher bytes. The caller makes sure that four bytes exist at
        // the position.
        value |= std::uint32_t{static_cast<unsigned char>(bytes[at + i])} << (8 * i);
    }
    return value;
}

std::uint16_t readLe16(std::string_view bytes, std::size_t at) {
    return static_cast<std::uint16_t>(static_cast<unsigned char>(bytes[at]) |
                                      (static_cast<unsigned char>(bytes[at + 1]) << 8));
}

std::string numberText(std::int64_t value) { return platform::intToText(value); }

// Walks the records of a byte string, refusing any count before its bytes are touched.
class RecordCursor {
public:
    // Keeps a view, not a copy: the bytes must outlive the cursor and the records it returns.
    explicit RecordCursor(std::string_view bytes) : bytes_(bytes) {}

    // The next record's bytes, or empty with the reason.
    std::optional<std::string_view> next(std::size_t cap, const char* what, std::string& failure) {
        const std::size_t left = bytes_.size() - at_;
        if (left < 4) {
            failure = std::string("the file ends before the count of the ") + what;
            return std::nullopt;
        }
        const auto count = static_cast<std::int32_t>(readLe32(bytes_, at_));
        at_ += 4;
        // Tested before the change to size_t, which would turn -1 into a huge size.
        if (count < 0) {
            failure = std::string("negative count ") + numberText(count) + " of the " + what;
            return std::nullopt;
        }
        const auto size = static_cast<std::size_t>(count);
        // Compared with what is left instead of adding to at_, so no sum can overflow.
        if (size > bytes_.size() - at_) {
            failure = std::string("the count ") + numberText(count) + " of the " + what +
                      " goes beyond the end of the file";
            return std::nullopt;
        }
        if (size > cap) {
            failure = std::string("the count ") + numberText(count) + " of the " + what +
                      " is beyond its limit";
            return std::nullopt;
        }
        // A count of 0 gives an empty view, which is a valid record and differs from nullopt.
        const std::string_view record = bytes_.substr(at_, size);
        at_ += size;
        return record;
    }

    [[nodiscard]] std::size_t left() const { return bytes_.size() - at_; }

private:
    std::string_view bytes_;
    std::size_t at_ = 0;
};

// Used in failure messages and to drive the text loop of ReadReportBytes, so the order must follow
// ReportText and no entry may be missing: a missing one would be a null pointer.
const char* const textNames[ReportTextRecords] = {
    "driver",          "vehicle number",    "period start",     "period end",
    "left time label", "middle time label", "right time label", "acceleration count",
    "braking count",   "steering count",    "speeding count",   "total count",
    "comment",
};

}  // namespace

std::optional<std::string> EncodeReportText(const QString& text) {
    // Example: "abc" has three code units and becomes 61 62 63 00 00 00, while "年月日" fills all six
    // bytes and gets no zero byte.
    const std::size_t count = 2 * static_cast<std::size_t>(text.size());
    std::string bytes = platform::toAnsi(text);
    if (bytes.size() > count) return std::nullopt;
    bytes.resize(count, '\0');
    return bytes;
}

QString DecodeReportText(std::string_view bytes) {
    // A text of two-byte characters alone has no zero byte, so then the whole record is the text.
    const std::size_t end = bytes.find('\0');
    return platform::fromAnsi(end == std::string_view::npos ? bytes : bytes.substr(0, end));
}

std::optional<std::string> ReportFileBytes(const ReportContents& contents) {
    std::string out;
    for (const QImage& strip : contents.strips) {
        if (strip.isNull()) {
            appendCount(out, 0);
            continue;
        }
        QByteArray bmp;
        QBuffer buffer(&bmp);
        buffer.open(QIODevice::WriteOnly);
        QImageWriter writer(&buffer, "BMP");
        if (!writer.write(strip)) return std::nullopt;
        // The reader applies the same cap, so a longer strip would make a file that cannot be read
        // back.
        if (static_cast<std::size_t>(bmp.size()) > MaxStripBytes) return std::nullopt;
        appendCount(out, static_cast<std::uint32_t>(bmp.size()));
        out.append(bmp.constData(), static_cast<std::size_t>(bmp.size()));
    }
    for (const QString& text : contents.texts) {
        const std::optional<std::string> bytes = EncodeReportText(text);
        if (!bytes || bytes->size() > MaxTextBytes) return std::nullopt;
        appendCount(out, static_cast<std::uint32_t>(bytes->size()));
        out += *bytes;
    }
    return out;
}

std::optional<QImage> DecodeStrip(std::string_view bytes, std::string& failure) {
    // File header (14 bytes), then the info header: its size, width and height.
    if (bytes.size() < 2 || bytes[0] != 'B' || bytes[1] != 'M') {
        failure = "the strip is not a bitmap";
        return std::nullopt;
    }
    // 26 bytes reach the end of the height field in the longer of the two header forms (offset 22,
    // four bytes).
    if (bytes.size() < 26) {
        failure = "the strip's bitmap header is cut short";
        return std::nullopt;
    }
    const std::uint32_t headerSize = readLe32(bytes, 14);
    std::int64_t width = 0;
    std::int64_t height = 0;
    if (headerSize == 12) {
        width = readLe16(bytes, 18);
        height = readLe16(bytes, 20);
    } else if (headerSize >= 40) {
        width = static_cast<std::int32_t>(readLe32(bytes, 18));
        height = static_cast<std::int32_t>(readLe32(bytes, 22));
    } else {
        failure = "the strip's bitmap header is of no known form";
        return std::nullopt;
    }
    // In 64 bits even -2,147,483,648 can be negated; the limit below then refuses it.
    if (height < 0) height = -height;  // top-down rows
    // Checked before the BMP reader runs, because a few header bytes could otherwise make it
    // allocate a huge picture.
    if (width <= 0 || height <= 0 || width > MaxStripSide || height > MaxStripSide) {
        failure = "the strip's bitmap declares a size of " + numberText(width) + " x " +
                  numberText(height);
        return std::nullopt;
    }
    // Wraps the caller's bytes without copying; they must stay valid while the buffer and reader
    // use them, which ends with this call.
    QByteArray data = QByteArray::fromRawData(bytes.data(), static_cast<qsizetype>(bytes.size()));
    QBuffer buffer(&data);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer, "BMP");
    reader.setDecideFormatFromContent(false);
    QImage picture = reader.read();
    if (picture.isNull()) {
        failure = "the strip's bitmap cannot be read: " + reader.errorString().toStdString();
        return std::nullopt;
    }
    return picture;
}

ReportReadResult ReadReportBytes(std::string_view bytes) {
    ReportReadResult result;
    RecordCursor cursor(bytes);
    std::string failure;
    for (int i = 0; i < ReportStripRecords; ++i) {
        const std::optional<std::string_view> record = cursor.next(MaxStripBytes, "strip", failure);
        if (!record) {
            // The number completes the message, as in "the file ends before the count of the strip
            // 2". Strips already read stay in the result.
            result.failure = failure + " " + numberText(i + 1);
            return result;
        }
        if (record->empty()) {
            // A null image holds the place, so that later strips keep their index.
            result.strips.emplace_back();
            continue;
        }
        std::optional<QImage> picture = DecodeStrip(*record, failure);
        if (!picture) {
            result.failure = failure + " (strip " + numberText(i + 1) + ")";
            return result;
        }
        result.strips.push_back(std::move(*picture));
    }
    for (const char* name : textNames) {
        const std::optional<std::string_view> record = cursor.next(MaxTextBytes, name, failure);
        if (!record) {
            result.failure = failure;
            return result;
        }
        result.texts.push_back(DecodeReportText(*record));
    }
    result.trailingBytes = cursor.left();
    return result;
}

ReportReadResult ReadReportFile(const QString& path) {
    ReportReadResult result;
    const QFileInfo info(path);
    // Refuses an oversized file before loading it. The limit is 4 x 4,194,308 + 13 x 65,540 =
    // 17,629,252 bytes.
    if (info.exists() && info.size() > static_cast<qint64>(MaxReportFileBytes)) {
        result.failure = "the file is too long to be a report file";
        return result;
    }
    std::string bytes;
    if (!platform::readWholeFile(path, bytes)) {
        result.failure = "the file cannot be read";
        return result;
    }
    // Tested again on the bytes in hand, since the file can grow after its size was taken.
    if (bytes.size() > MaxReportFileBytes) {
        result.failure = "the file is too long to be a report file";
        return result;
    }
    return ReadReportBytes(bytes);
}

bool WriteReportFile(const QString& path, const ReportContents& contents) {
    const std::optional<std::string> bytes = ReportFileBytes(contents);
    return bytes && platform::writeFileAtomic(path, *bytes);
}

QString ProposedReportName(const QString& driver, const QString& carNumber,
                           const QString& dateTimeFrom) {
    // Driver "A/B", car number "12" and "2012年06月29日 13時" give "A_B_12_201206291300".
    const auto component = [](QString text) {
        text.replace(QLatin1Char('/'), QLatin1Char('_'));
        text.replace(QLatin1Char('\\'), QLatin1Char('_'));
        return text;
    };
    QString name;
    if (!driver.isEmpty()) name += component(driver) + QLatin1Char('_');
    if (!carNumber.isEmpty()) name += component(carNumber) + QLatin1Char('_');
    // Characters 1-4, 6-7, 9-10 and 13-14 (from 1) of "YYYY年MM月DD日 HH時"; mid() stops at the
    // end of a shorter text.
    name += component(dateTimeFrom.mid(0, 4) + dateTimeFrom.mid(5, 2) + dateTimeFrom.mid(8, 2) +
                      dateTimeFrom.mid(12, 2)) +
            QStringLiteral("00");
    return name;
}

QString ReportFileName(const QString& chosen) {
    // The case counts: "x.DAT" becomes "x.DAT.dat".
    if (chosen.endsWith(QStringLiteral(".dat"), Qt::CaseSensitive)) return chosen;
    return chosen + QStringLiteral(".dat");
}

}  // namespace kestrova::reports
