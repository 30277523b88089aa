// The report file: bytes against an independent writer (Python's struct with iconv as the CP932
// encoder), the dialog's save and load, the names saved to, and a table of damaged files that
// must load up to the damage, with one warning and nothing shown as markup.
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "ReportsFixture.h"
#include "frame/Dlg.h"
#include "platform/AtomicFile.h"
#include "reports/ReportFile.h"
#include "reports/Tyouhyou.h"
#include "tests/support/ImageTools.h"

namespace {

using kestrova::reports::EventStrip;

using kestrova::tests::RunTool;
using reports_test::Environment;

std::string fileBytes(const QString& path) {
    std::string bytes;
    // A failed read is reported with EXPECT, because ASSERT cannot leave a function that returns a
    // value. The caller then goes on with whatever bytes holds.
    EXPECT_TRUE(kestrova::platform::readWholeFile(path, bytes)) << path.toStdString();
    return bytes;
}

void putFile(const QString& path, const std::string& bytes) {
    QFile file(path);
    // An ASSERT here leaves putFile only, not the calling test. Truncate drops the tail of a
    // longer old file, and the QFile is closed on return, so the bytes can be read back at once.
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
              static_cast<qint64>(bytes.size()));
}

std::string hex(std::string_view bytes) {
    static const char digits[] = "0123456789ABCDEF";
    std::string out;
    for (const char c : bytes) {
        // A plain char may be signed, and a byte such as 0x8E would then give a negative index. As
        // unsigned char it splits into 8 and 14 and prints as 8E.
        const auto b = static_cast<unsigned char>(c);
        if (!out.empty()) out += ' ';
        out += digits[b >> 4];
        out += digits[b & 15];
    }
    return out;
}

// Keeps a report file for the fuzz run's seed corpus (BUILD/fuzz-seeds/report_file).
void keepSeed(const QString& name, const std::string& bytes) {
    const QString folder = QStringLiteral(KESTROVA_BINARY_DIR "/fuzz-seeds/report_file");
    // mkpath also succeeds when the folder is already there, so a repeated run overwrites the
    // seeds of the same names.
    QDir().mkpath(folder);
    putFile(folder + QLatin1Char('/') + name, bytes);
}

// The independent writer: texts in, the whole file out (strips left empty). Each text is encoded
// by iconv; the count is twice the UTF-16 length, the bytes padded with NUL.
const char* const pythonWriter = R"PY(
import struct, subprocess, sys
texts = open(sys.argv[1], encoding='utf-8', newline='').read().split('\x1e')
out = bytearray()
for _ in range(4):
    out += struct.pack('<i', 0)
for text in texts:
    units = len(text.encode('utf-16-le')) // 2
    data = subprocess.run(['iconv', '-f', 'UTF-8', '-t', 'CP932'], input=text.encode('utf-8'),
                          stdout=subprocess.PIPE, check=True).stdout
    assert len(data) <= 2 * units
    out += struct.pack('<i', 2 * units) + data + b'\0' * (2 * units - len(data))
open(sys.argv[2], 'wb').write(out)
)PY";

kestrova::reports::ReportContents sampleTexts() {
    kestrova::reports::ReportContents contents;
    // The order is that of the text records in the file, which follow the four strips: driver,
    // car, period start and end, the three time labels, the five counts, the comment. The empty
    // steering count covers a record of length 0, and the total mixes full-width and half-width
    // signs whose CP932 bytes have to agree with iconv.
    const char* texts[] = {"山田太郎花子次郎",
                           "1234",
                           "2012年06月29日 13時",
                           "2012年06月29日 17時",
                           "13:00",
                           "15:00",
                           "17:00",
                           "1回",
                           "3回",
                           "",
                           "4回",
                           "～10回 \\ ＼",
                           "abc\r\nあい"};
    // The loop runs to the size of contents.texts, so the array above needs at least that many
    // entries.
    for (std::size_t i = 0; i < contents.texts.size(); ++i) {
        contents.texts[i] = QString::fromUtf8(texts[i]);
    }
    return contents;
}

TEST(ReportFile, TextRecordsMatchAnIndependentWriter) {
    QTemporaryDir dir;
    const kestrova::reports::ReportContents contents = sampleTexts();
    {
        // The braces close the file before Python opens it, so that the text is fully written. The
        // texts are joined with 0x1E because the comment itself contains CR and LF and a line
        // break could not separate them.
        QFile texts(dir.filePath("texts.txt"));
        ASSERT_TRUE(texts.open(QIODevice::WriteOnly));
        texts.write(
            QStringList(contents.texts.begin(), contents.texts.end()).join(QChar(0x1E)).toUtf8());
    }
    {
        QFile script(dir.filePath("writer.py"));
        ASSERT_TRUE(script.open(QIODevice::WriteOnly));
        script.write(pythonWriter);
    }
    RunTool(QStringLiteral("python3"),
            {dir.filePath("writer.py"), dir.filePath("texts.txt"), dir.filePath("expected.dat")});
    const std::optional<std::string> ours = kestrova::reports::ReportFileBytes(contents);
    ASSERT_TRUE(ours);
    EXPECT_EQ(hex(*ours), hex(fileBytes(dir.filePath("expected.dat"))));

    // The records worked out by hand.
    const struct {
        // The bytes are the record's data without its count. The length is twice the number of
        // UTF-16 units: "abc\r\nあい" has 7 units and so 14 bytes, of which 5 + 4 are characters and
        // 5 are NUL. "a€😀" has 1 + 1 + 2 units and so 8 bytes, three characters and five NULs.
        const char* text;
        const char* bytes;
    } cases[] = {
        {"abc\r\nあい", "61 62 63 0D 0A 82 A0 82 A2 00 00 00 00 00"},
        {"山田太郎花子次郎", "8E 52 93 63 91 BE 98 59 89 D4 8E 71 8E 9F 98 59"},
        {"", ""},
        // No CP932 form: one '?' each (a surrogate pair is one character), never more than N.
        {"a€😀", "61 3F 3F 00 00 00 00 00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const std::optional<std::string> bytes =
            kestrova::reports::EncodeReportText(QString::fromUtf8(c.text));
        ASSERT_TRUE(bytes);
        EXPECT_EQ(hex(*bytes), c.bytes);
    }
}

// Draws lines on the strips and fills the texts of a report dialog.
void fillReport(TTyouhyouDlg& report) {
    report.Image1->DrawEventLine(10);
    report.Image1->DrawEventLine(200);
    // Columns 0 and 399 are the outermost ones of a 400-pixel strip, so a picture shifted by one
    // column in a save or load would lose a line.
    report.Image2->DrawEventLine(0);
    report.Image3->DrawEventLine(399);
    // Image4 keeps no picture: no speeding.
    report.TxtDrive->setText(QStringLiteral("山田"));
    report.TxtCarNum->setText(QStringLiteral("1234"));
    report.SetResultText(kestrova::reports::ReportText::DateTimeFrom,
                         QStringLiteral("2012年06月29日 13時"));
    report.SetResultText(kestrova::reports::ReportText::DateTimeTo,
                         QStringLiteral("2012年06月29日 17時"));
    report.SetResultText(kestrova::reports::ReportText::TimeFrom, QStringLiteral("13:00"));
    report.SetResultText(kestrova::reports::ReportText::TimeMiddle, QStringLiteral("14:00"));
    report.SetResultText(kestrova::reports::ReportText::TimeTo, QStringLiteral("15:00"));
    report.SetResultText(kestrova::reports::ReportText::Acceleration, QStringLiteral("2回"));
    report.SetResultText(kestrova::reports::ReportText::Braking, QStringLiteral("1回"));
    report.SetResultText(kestrova::reports::ReportText::Steering, QStringLiteral("1回"));
    report.SetResultText(kestrova::reports::ReportText::Speeding, QStringLiteral("0回"));
    report.SetResultText(kestrova::reports::ReportText::Total, QStringLiteral("4回"));
    // The edit field separates lines with LF alone. The save writes CR LF and the load turns it
    // back, which the round-trip test checks on both sides.
    report.MemoCommand->setPlainText(QStringLiteral("abc\nあい"));
}

// What the report dialog shows, record by record in file order.
std::vector<QString> shown(const TTyouhyouDlg& report) {
    // The result has 17 entries, four strips and 13 texts, and an entry's index is its record
    // number in the file. The damage test depends on this when it joins the front of one list to
    // the back of another.
    std::vector<QString> out;
    for (const EventStrip* strip : {report.Image1, report.Image2, report.Image3, report.Image4}) {
        const QImage& picture = strip->Picture();
        if (picture.isNull()) {
            out.push_back(QStringLiteral("no picture"));
            continue;
        }
        QString pixels = QString::number(picture.width()) + "x" + QString::number(picture.height());
        for (int x = 0; x < picture.width(); ++x) {
            // An event line is recognised in the top row by full blue without red, which a white
            // pixel does not match. A strip with lines at 10 and 200 becomes "400x34 10 200".
            if (qBlue(picture.pixel(x, 0)) == 255 && qRed(picture.pixel(x, 0)) == 0) {
                pixels += " " + QString::number(x);
            }
        }
        out.push_back(pixels);
    }
    out.push_back(report.TxtDrive->text());
    out.push_back(report.TxtCarNum->text());
    for (const QLabel* label :
         {report.LblDateTimeFrom, report.LblDateTimeTo, report.LblTimeFrom, report.LblTimeMiddle,
          report.LblTimeTo, report.LblKasoku, report.LblBreak, report.LblHandle, report.LblChouka,
          report.LblGoukei}) {
        out.push_back(label->text());
    }
    out.push_back(report.MemoCommand->toPlainText());
    return out;
}

// Saves the report through the dialog's save, the save dialog answered with chosen.
void save(TTyouhyouDlg& report, const QString& chosen, QString* proposed = nullptr) {
    // The hook refers to this function's parameters, so it is valid only until save returns.
    // BtnSaveClick runs inside that time, and a later save installs its own hook. An empty chosen
    // name means that the user cancelled.
    report.ChooseSaveFile = [&](const QString& name) {
        if (proposed != nullptr) *proposed = name;
        return chosen;
    };
    report.BtnSaveClick();
}

// The record boundaries of a report file (offsets of the 17 counts and the end).
std::vector<std::size_t> boundaries(const std::string& bytes) {
    std::vector<std::size_t> at;
    std::size_t offset = 0;
    // Walks the file by its counts alone: a record takes 4 bytes for the count and then count
    // bytes, so an empty record moves the offset by 4. The end is not compared with the file size
    // here; the caller does that. at() throws if a count leads past the end.
    for (int i = 0; i < kestrova::reports::ReportRecords; ++i) {
        at.push_back(offset);
        std::uint32_t count = 0;
        for (int b = 0; b < 4; ++b) {
            // The count is stored with its low byte first, so 0E 00 00 00 is 14. The cast to
            // unsigned char keeps a byte above 0x7F from being extended with its sign into the
            // higher bits.
            count |= std::uint32_t{static_cast<unsigned char>(bytes.at(offset + b))} << (8 * b);
        }
        offset += 4 + count;
    }
    at.push_back(offset);
    return at;
}

TEST(ReportFile, SavedReportLoadsBackWholeAndItsStripsAreBitmaps) {
    Environment env;
    QTemporaryDir dir;
    TTyouhyouDlg report;
    fillReport(report);
    QString proposed;
    save(report, dir.filePath("report"), &proposed);
    // The name is built from the driver, the car and the digits of the period start, with 00 for
    // the minutes.
    EXPECT_EQ(proposed, QStringLiteral("山田_1234_201206291300"));
    EXPECT_EQ(env.messages, std::vector<int>{39});
    const QString path = dir.filePath("report.dat");
    ASSERT_TRUE(QFile::exists(path));
    const std::string bytes = fileBytes(path);
    keepSeed(QStringLiteral("saved.dat"), bytes);

    // The comment record: CR LF between the lines, as the file keeps them.
    const std::vector<std::size_t> at = boundaries(bytes);
    // The seventeen records fill the file exactly, with nothing after the comment.
    EXPECT_EQ(at.back(), bytes.size());
    EXPECT_EQ(hex(std::string_view(bytes).substr(at[16])),
              "0E 00 00 00 61 62 63 0D 0A 82 A0 82 A2 00 00 00 00 00");
    EXPECT_EQ(hex(std::string_view(bytes).substr(at[3], 4)), "00 00 00 00");  // no speeding
    // The middle time label (14:00) comes before the right one (15:00).
    EXPECT_EQ(
        hex(std::string_view(bytes).substr(at[9], at[11] - at[9])),
        "0A 00 00 00 31 34 3A 30 30 00 00 00 00 00 0A 00 00 00 31 35 3A 30 30 00 00 00 00 00");
    // The strips are BMP files that ImageMagick reads with the strip's size.
    for (int i = 0; i < 3; ++i) {
        SCOPED_TRACE(i);
        const QString bmp = dir.filePath(QStringLiteral("strip%1.bmp").arg(i));
        // The count's 4 bytes are skipped and left out of the length, so that only the bitmap
        // itself reaches the file. The fourth strip is not in the loop because it has no picture.
        putFile(bmp, bytes.substr(at[i] + 4, at[i + 1] - at[i] - 4));
        const QString identified = QString::fromUtf8(
            RunTool(QStringLiteral("identify"),
                    {QStringLiteral("-format"), QStringLiteral("%m %w %h"), bmp}));
        // "BMP" or "BMP3" (the Windows 3 form) and the strip's size.
        EXPECT_TRUE(identified.startsWith(QStringLiteral("BMP"))) << identified.toStdString();
        EXPECT_EQ(identified.section(QLatin1Char(' '), 1).toStdString(),
                  i == 0 ? "400 34" : "400 35");
    }

    TTyouhyouDlg loaded;
    // The file name and the mode are set before show(), since showing the dialog is what starts
    // the load.
    loaded.reportFile = path;
    loaded.mode = TTyouhyouDlg::ModeLoad;
    loaded.show();
    EXPECT_EQ(shown(loaded), shown(report));
    // A literal value is checked besides the comparison, because two dialogs that both lost their
    // lines would still equal each other.
    EXPECT_EQ(shown(loaded)[0], QStringLiteral("400x34 10 200"));
    EXPECT_EQ(loaded.memoText, QStringLiteral("abc\nあい"));
    EXPECT_TRUE(loaded.memoCheck);
    EXPECT_TRUE(env.boxes.empty());

    // A loaded report saves again to the same bytes.
    save(loaded, dir.filePath("again.dat"));
    EXPECT_EQ(fileBytes(dir.filePath("again.dat")), bytes);
}

// The labels only show the result: a label's text changed from outside is not what a save
// writes, and a load shows the saved result again.
TEST(ReportFile, TheSaveWritesTheResultNotItsLabels) {
    Environment env;
    QTemporaryDir dir;
    TTyouhyouDlg report;
    fillReport(report);
    EXPECT_EQ(report.LblGoukei->text(), QStringLiteral("4回"));
    EXPECT_EQ(report.LblTimeMiddle->text(), QStringLiteral("14:00"));
    // From here the labels and the stored result differ. The proposed name and the saved file must
    // both follow the result, so neither 1999 nor 99回 may turn up in them.
    report.LblGoukei->setText(QStringLiteral("99回"));
    report.LblDateTimeFrom->setText(QStringLiteral("1999年01月01日 00時"));
    QString proposed;
    save(report, dir.filePath("report"), &proposed);
    EXPECT_EQ(proposed, QStringLiteral("山田_1234_201206291300"));

    TTyouhyouDlg loaded;
    loaded.reportFile = dir.filePath("report.dat");
    loaded.mode = TTyouhyouDlg::ModeLoad;
    loaded.show();
    EXPECT_EQ(loaded.LblGoukei->text(), QStringLiteral("4回"));
    EXPECT_EQ(loaded.Result().text(kestrova::reports::ReportText::Total), QStringLiteral("4回"));
    EXPECT_EQ(loaded.LblDateTimeFrom->text(), QStringLiteral("2012年06月29日 13時"));
}

TEST(ReportFile, NamesSavedToAndTheOverwriteQuestion) {
    Environment env;
    QTemporaryDir dir;
    TTyouhyouDlg report;
    fillReport(report);
    // The reference is saved through the same path as the names below, so the comparisons test
    // only where the bytes go and whether they arrive whole. Its own message 39 is cleared
    // afterwards.
    const std::string reference = [&] {
        save(report, dir.filePath("reference"));
        return fileBytes(dir.filePath("reference.dat"));
    }();
    env.messages.clear();

    // The suffix test looks only at a final ".dat" in lower case. "report.DAT" and "y.dat.bak"
    // therefore get a second suffix, while "report.dat" stays as it is.
    const struct {
        const char* chosen;
        const char* saved;
    } names[] = {{"report.DAT", "report.DAT.dat"},
                 {"report.dat", "report.dat"},
                 {"x", "x.dat"},
                 {"y.dat.bak", "y.dat.bak.dat"}};
    for (const auto& n : names) {
        SCOPED_TRACE(n.chosen);
        save(report, dir.filePath(n.chosen));
        EXPECT_EQ(fileBytes(dir.filePath(n.saved)), reference);
    }
    // This needs a file system that tells upper from lower case, because report.dat exists by now.
    EXPECT_FALSE(QFile::exists(dir.filePath("report.DAT")));
    EXPECT_EQ(env.messages, (std::vector<int>{39, 39, 39, 39}));

    // Over a longer file: asked (38), then exactly the new report. The dialog showed "x", the
    // file replaced is "x.dat".
    putFile(dir.filePath("x.dat"), std::string(200000, 'z'));
    env.messages.clear();
    save(report, dir.filePath("x"));
    EXPECT_EQ(env.messages, (std::vector<int>{38, 39}));
    EXPECT_EQ(fileBytes(dir.filePath("x.dat")), reference);

    // "いいえ": the old file stays and nothing more is said.
    putFile(dir.filePath("x.dat"), "old");
    // Answer 2 to question 38 is the refusal; other messages get 1. The number is still recorded,
    // so the missing 39 below shows that the save stopped at the question.
    TSDDlg::SetAnswerer([&env](int number, TSDDlg&) {
        env.messages.push_back(number);
        return number == 38 ? 2 : 1;
    });
    env.messages.clear();
    save(report, dir.filePath("x"));
    EXPECT_EQ(env.messages, std::vector<int>{38});
    EXPECT_EQ(fileBytes(dir.filePath("x.dat")), "old");

    // Cancel: nothing; a folder that does not exist: message 40 and a log line.
    env.messages.clear();
    save(report, QString());
    EXPECT_TRUE(env.messages.empty());
    // The save does not create missing folders: it reports the failure and leaves the disk as it
    // was.
    save(report, dir.filePath("missing/r.dat"));
    EXPECT_EQ(env.messages, std::vector<int>{40});
    EXPECT_TRUE(env.logged("TTyouhyouDlg::saveFile ERROR:"));
    EXPECT_FALSE(QFile::exists(dir.filePath("missing")));
}

TEST(ReportFile, ProposedNames) {
    const struct {
        // The digits come from fixed positions in the period text: 0 to 3, 5 and 6, 8 and 9, 12
        // and 13, followed by 00. "2012年06" ends after the month and gives 20120600, and an empty
        // text leaves just 00. An empty driver or car drops out together with its underscore, and
        // slashes of both kinds become underscores, also among the digits.
        const char *driver, *car, *from, *name;
    } cases[] = {
        {"山田", "1234", "2012年06月29日 13時", "山田_1234_201206291300"},
        {"", "", "2012年06月29日 13時", "201206291300"},
        {"", "1234", "2012年06月29日 13時", "1234_201206291300"},
        // Typed names stay one path component.
        {"../a/b", "c\\d", "2012年06月29日 13時", ".._a_b_c_d_201206291300"},
        // Short or odd period texts: fewer digits, no fault.
        {"", "", "2012年06", "20120600"},
        {"", "", "", "00"},
        {"", "", "20/2年0\\月29日 13時", "20_20_291300"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(
            kestrova::reports::ProposedReportName(
                QString::fromUtf8(c.driver), QString::fromUtf8(c.car), QString::fromUtf8(c.from)),
            QString::fromUtf8(c.name));
    }
}

std::string le32(std::int64_t value) {
    std::string out;
    // Writes the low 32 bits, lowest byte first. The wide parameter takes sizes as well as
    // negative counts: 14 gives 0E 00 00 00 and -1 gives FF FF FF FF.
    for (int b = 0; b < 4; ++b) out.push_back(static_cast<char>(value >> (8 * b)));
    return out;
}

// A BMP file header and info header declaring the given size, followed by a few pixels.
std::string bmpHeader(std::int32_t width, std::int32_t height) {
    // The pixels begin at 54, after a file header of 14 bytes and an info header of 40. Only 16
    // pixel bytes follow, whatever size is declared, so a reader that trusts the declared size
    // finds too little data.
    std::string out = "BM" + le32(54 + 16) + le32(0) + le32(54);
    // One plane and 24 bits per pixel. The length 4 is given because the literal contains NUL
    // bytes, at which a plain C string would end.
    out += le32(40) + le32(width) + le32(height) + std::string("\x01\x00\x18\x00", 4);
    out += le32(0) + le32(16) + le32(2835) + le32(2835) + le32(0) + le32(0);
    return out + std::string(16, '\x7f');
}

TEST(ReportFile, DamagedFilesLoadUpToTheDamage) {
    Environment env;
    QTemporaryDir dir;
    TTyouhyouDlg source;
    fillReport(source);
    source.SetResultText(kestrova::reports::ReportText::Total,
                         QStringLiteral("<b>4</b><img src=\"file:///etc/x.png\">"));
    source.TxtDrive->setText(QStringLiteral("<b>山</b>"));
    save(source, dir.filePath("good.dat"));
    const std::string good = fileBytes(dir.filePath("good.dat"));
    const std::vector<std::size_t> at = boundaries(good);
    const std::vector<QString> full = shown(source);
    // A dialog that was never loaded shows the form's sample figures. They must differ from blank,
    // or the test could not tell a cleared field from an untouched one.
    const std::vector<QString> design = shown(TTyouhyouDlg());
    // What a damaged file cannot give is shown blank, never as the form's sample figures.
    std::vector<QString> blank(design.size());
    std::fill(blank.begin(), blank.begin() + 4, QStringLiteral("no picture"));
    ASSERT_NE(design, blank);

    // With the bytes at [at[r], at[r] + 4) replaced by a count.
    const auto withCount = [&](int record, std::int64_t count) {
        // Only the count changes and the data stays, so the count no longer fits what follows.
        // withRecord below replaces data and count together, which leaves the framing right and
        // the contents wrong.
        std::string bytes = good;
        bytes.replace(at[record], 4, le32(count));
        return bytes;
    };
    const auto withRecord = [&](int record, const std::string& data) {
        std::string bytes = good;
        bytes.replace(at[record], at[record + 1] - at[record], le32(data.size()) + data);
        return bytes;
    };
    struct Case {
        std::string name;
        std::string bytes;
        int whole;  // records read whole before the damage
        bool warned;
    };
    std::vector<Case> cases;
    // The last round, with r equal to the number of records, cuts nothing off: it is the whole
    // file and must load without a warning.
    for (int r = 0; r <= kestrova::reports::ReportRecords; ++r) {
        cases.push_back({"cut at record " + std::to_string(r), good.substr(0, at[r]), r,
                         r < kestrova::reports::ReportRecords});
        if (r < kestrova::reports::ReportRecords) {
            cases.push_back({"cut inside the count of record " + std::to_string(r),
                             good.substr(0, at[r] + 2), r, true});
        }
        // A record of more than 5 bytes has at least two bytes of data, so the midpoint falls
        // between them. For a record at 100 with two data bytes the cut is (104 + 106) / 2 = 105.
        // Empty records have no inside to cut.
        if (r < kestrova::reports::ReportRecords && at[r + 1] - at[r] > 5) {
            cases.push_back({"cut inside record " + std::to_string(r),
                             good.substr(0, (at[r] + 4 + at[r + 1]) / 2), r, true});
        }
    }
    // These are the first strip, the strip without a picture, the first text and the last text.
    for (const int r : {0, 3, 4, 16}) {
        const std::string n = " at record " + std::to_string(r);
        cases.push_back({"count -1" + n, withCount(r, -1), r, true});
        cases.push_back({"count 0x7FFFFFFF" + n, withCount(r, 0x7FFFFFFF), r, true});
        // After the count of record r, good.size() - at[r] - 4 bytes remain. For the comment that
        // is 14, so a count of 15 asks for a single byte too many.
        cases.push_back({"count one past the end" + n,
                         withCount(r, static_cast<std::int64_t>(good.size() - at[r] - 4 + 1)), r,
                         true});
    }
    cases.push_back({"strip over its cap",
                     withRecord(1, "BM" + std::string(kestrova::reports::MaxStripBytes, '\0')), 1,
                     true});
    cases.push_back({"text over its cap",
                     withRecord(5, std::string(kestrova::reports::MaxTextBytes + 2, 'a')), 5,
                     true});
    // A valid PNG signature is refused as well, since a strip has to be a BMP even where the image
    // library could read other formats.
    cases.push_back(
        {"a PNG strip", withRecord(1, "\x89PNG\r\n\x1a\n" + std::string(40, '\0')), 1, true});
    cases.push_back({"a strip of text", withRecord(2, "not a bitmap at all, just words"), 2, true});
    // At 24 bits this size would need about 30 GB, so it has to be refused from the header, before
    // memory is taken for the picture.
    cases.push_back({"a huge bitmap", withRecord(0, bmpHeader(100000, 100000)), 0, true});
    // A negative height means that the rows run from top to bottom. Its magnitude counts against
    // the limit of 4096.
    cases.push_back({"a bitmap 4097 high", withRecord(0, bmpHeader(4, -4097)), 0, true});
    cases.push_back({"a bitmap of width 0", withRecord(0, bmpHeader(0, 4)), 0, true});
    cases.push_back(
        {"a bitmap header cut short", withRecord(0, bmpHeader(4, 4).substr(0, 20)), 0, true});
    cases.push_back(
        {"a bitmap without pixels", withRecord(0, bmpHeader(4, 4).substr(0, 54)), 0, true});
    // Bytes after the last record are ignored without a warning, as all 17 records were read
    // whole.
    cases.push_back(
        {"trailing bytes", good + std::string(1000, 'x'), kestrova::reports::ReportRecords, false});
    cases.push_back({"one trailing byte", good + "\x01", kestrova::reports::ReportRecords, false});

    int seed = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The case with a strip over its cap is larger than 1 MiB and is kept out of the seeds.
        // The number rises only for a seed that is kept, so the names have no gaps.
        if (c.bytes.size() < (1 << 20))
            keepSeed(QStringLiteral("damaged%1.dat").arg(++seed), c.bytes);
        const QString path = dir.filePath("damaged.dat");
        putFile(path, c.bytes);
        env.boxes.clear();
        TTyouhyouDlg report;
        report.reportFile = path;
        report.getData();
        // Records before the damage show the saved report and those from it on are blank. With
        // whole at 5, the four strips and the driver come from full and the other 12 entries from
        // blank.
        std::vector<QString> expected(full.begin(), full.begin() + c.whole);
        expected.insert(expected.end(), blank.begin() + c.whole, blank.end());
        EXPECT_EQ(shown(report), expected);
        EXPECT_EQ(env.boxes.size(), c.warned ? 1U : 0U);
        if (c.warned && !env.boxes.empty()) {
            EXPECT_EQ(env.boxes[0].caption, QStringLiteral("Warning"));
            EXPECT_EQ(env.boxes[0].text,
                      QStringLiteral("帳票ファイルを最後まで読み込めませんでした。"
                                     "表示は読み込めた所までです。"));
        }
    }
    EXPECT_TRUE(env.logged("TTyouhyouDlg::getData ERROR:"));

    // Missing file: the period dialog's warning, nothing changes.
    env.boxes.clear();
    // A file that is not there differs from a damaged one: the dialog keeps what it showed, sample
    // figures included, where a damaged file would blank the fields it could not give.
    TTyouhyouDlg report;
    report.reportFile = dir.filePath("none.dat");
    report.getData();
    EXPECT_EQ(shown(report), design);
    ASSERT_EQ(env.boxes.size(), 1U);
    EXPECT_EQ(env.boxes[0].text, QStringLiteral("イベント集計ファイルが見つかりません。"));
}

// A 24-bit BMP of the given size, every pixel grey.
std::string greyBmp(std::int32_t width, std::int32_t height) {
    // BMP rows are padded to a multiple of 4 bytes: width 1 needs 3 bytes and takes 4, width 4097
    // needs 12,291 and takes 12,292. The width is widened first so that the product is formed in
    // 64 bits.
    const std::int64_t rowBytes = (3 * static_cast<std::int64_t>(width) + 3) / 4 * 4;
    const std::int64_t pixels = rowBytes * (height < 0 ? -height : height);
    std::string out = "BM" + le32(54 + pixels) + le32(0) + le32(54);
    out += le32(40) + le32(width) + le32(height) + std::string("\x01\x00\x18\x00", 4);
    out += le32(0) + le32(pixels) + le32(2835) + le32(2835) + le32(0) + le32(0);
    return out + std::string(static_cast<std::size_t>(pixels), '\x80');
}

// A report file of empty strips and texts, with one record replaced.
std::string reportWithRecord(int record, const std::string& data) {
    std::string out;
    for (int r = 0; r < 17; ++r) {
        // The other records are a zero count and nothing more, so the replaced record starts at
        // offset 4 times its number.
        out += r == record ? le32(static_cast<std::int64_t>(data.size())) + data : le32(0);
    }
    return out;
}

// Each cap of the reader taken at its value and one past: a strip picture of 4096 pixels on a
// side, a strip record of 4 MiB, a text record of 64 KiB, a whole file of 17 records at their
// caps (4 x (4 + 4,194,304) + 13 x (4 + 65,536) = 17,629,252 bytes).
TEST(ReportFile, EveryCapAtItsValueAndOnePast) {
    struct Side {
        std::int32_t width, height;
        bool taken;
    };
    for (const Side& s : {Side{4096, 1, true}, Side{4097, 1, false}, Side{1, 4096, true},
                          Side{1, 4097, false}, Side{1, -4096, true}, Side{1, -4097, false}}) {
        SCOPED_TRACE(std::to_string(s.width) + " x " + std::to_string(s.height));
        std::string failure;
        const std::optional<QImage> picture =
            kestrova::reports::DecodeStrip(greyBmp(s.width, s.height), failure);
        ASSERT_EQ(picture.has_value(), s.taken) << failure;
        if (picture) {
            EXPECT_EQ(picture->size(), QSize(s.width, s.height < 0 ? -s.height : s.height));
            EXPECT_EQ(picture->pixel(0, 0), qRgb(0x80, 0x80, 0x80));
        } else {
            // The message gives the height without its sign, so heights 4097 and -4097 both read
            // "1 x 4097".
            EXPECT_EQ(failure, "the strip's bitmap declares a size of " + std::to_string(s.width) +
                                   " x " + std::to_string(s.height < 0 ? -s.height : s.height));
        }
    }

    // The caps are written as numbers here, not taken from the reader's constants, so that a
    // changed constant makes this test fail.
    const std::size_t stripCap = 4194304;
    const std::size_t textCap = 65536;
    const std::string small = greyBmp(4, 4);
    const auto paddedStrip = [&](std::size_t size) {
        // A 4 x 4 bitmap takes 54 + 4 x 12 = 102 bytes, and NULs fill the rest of the record. The
        // picture must still decode, since at the cap only the size of the record is tested. The
        // size must not be below 102, or the subtraction wraps around.
        return small + std::string(size - small.size(), '\0');
    };
    struct Record {
        const char* what;
        int record;
        std::string data;
        std::optional<std::string> failure;
    };
    const Record records[] = {
        {"strip at its cap", 0, paddedStrip(stripCap), std::nullopt},
        {"strip one past", 0, paddedStrip(stripCap + 1),
         "the count 4194305 of the strip is beyond its limit 1"},
        {"text at its cap", 4, std::string(textCap, 'a'), std::nullopt},
        {"text one past", 4, std::string(textCap + 1, 'a'),
         "the count 65537 of the driver is beyond its limit"},
        {"comment at its cap", 16, std::string(textCap, 'b'), std::nullopt},
        {"comment one past", 16, std::string(textCap + 1, 'b'),
         "the count 65537 of the comment is beyond its limit"},
    };
    for (const Record& r : records) {
        SCOPED_TRACE(r.what);
        const kestrova::reports::ReportReadResult read =
            kestrova::reports::ReadReportBytes(reportWithRecord(r.record, r.data));
        EXPECT_EQ(read.failure, r.failure);
        if (!r.failure) {
            ASSERT_EQ(read.strips.size(), 4U);
            ASSERT_EQ(read.texts.size(), 13U);
            if (r.record < 4) {
                EXPECT_EQ(read.strips[0].size(), QSize(4, 4));
            } else {
                // Text records follow the four strips, so record 4 is texts[0] and the comment,
                // record 16, is texts[12].
                EXPECT_EQ(read.texts[static_cast<std::size_t>(r.record - 4)],
                          QString::fromStdString(r.data));
            }
        }
    }

    QTemporaryDir dir;
    std::string largest;
    for (int r = 0; r < 4; ++r) largest += le32(stripCap) + paddedStrip(stripCap);
    for (int r = 0; r < 13; ++r) largest += le32(textCap) + std::string(textCap, 'c');
    ASSERT_EQ(largest.size(), 17629252U);
    const QString path = dir.filePath("largest.dat");
    putFile(path, largest);
    const kestrova::reports::ReportReadResult whole = kestrova::reports::ReadReportFile(path);
    EXPECT_EQ(whole.failure, std::nullopt);
    EXPECT_EQ(whole.strips.size(), 4U);
    ASSERT_EQ(whole.texts.size(), 13U);
    EXPECT_EQ(whole.texts[12], QString(static_cast<qsizetype>(textCap), QLatin1Char('c')));
    // One byte beyond the largest possible report refuses the whole file before a strip is read.
    // In a smaller file trailing bytes are ignored, as the damage test shows.
    putFile(path, largest + "x");
    const kestrova::reports::ReportReadResult longer = kestrova::reports::ReadReportFile(path);
    EXPECT_EQ(longer.failure, "the file is too long to be a report file");
    EXPECT_TRUE(longer.strips.empty());
}

TEST(ReportFile, TextsFromAFileAreShownAsPlainText) {
    Environment env;
    QTemporaryDir dir;
    TTyouhyouDlg source;
    fillReport(source);
    source.SetResultText(kestrova::reports::ReportText::DateTimeFrom,
                         QStringLiteral("<img src=\"http://example.invalid/x.png\">"));
    source.SetResultText(kestrova::reports::ReportText::Total,
                         QStringLiteral("<a href=\"http://example.invalid\">link</a>"));
    save(source, dir.filePath("html.dat"));
    TTyouhyouDlg report;
    report.reportFile = dir.filePath("html.dat");
    report.getData();
    EXPECT_EQ(report.LblGoukei->text(),
              QStringLiteral("<a href=\"http://example.invalid\">link</a>"));
    // Every label of the dialog, the group box's included, renders its text as plain text.
    for (const QLabel* label : report.findChildren<QLabel*>()) {
        EXPECT_EQ(label->textFormat(), Qt::PlainText) << label->text().toStdString();
        EXPECT_FALSE(label->openExternalLinks());
    }
    EXPECT_EQ(report.LblDateTimeFrom->text(),
              QStringLiteral("<img src=\"http://example.invalid/x.png\">"));
}

TEST(ReportFile, InvalidCp932BecomesReplacementCharacters) {
    const struct {
        // A std::string holds the bytes because the fourth case has a NUL in the middle and needs
        // its length of 5 given. In the second case the space after the lone lead byte is kept:
        // only the lead byte is replaced.
        std::string bytes;
        const char16_t* text;
    } cases[] = {
        {"ab\x81", u"ab\uFFFD"},                            // lead byte at the end
        {"\x81\x20x", u"\uFFFD x"},                         // lead byte, no trail
        {"\xA0\xFD\xFE\xFF", u"\uFFFD\uFFFD\uFFFD\uFFFD"},  // bytes no character starts with
        {std::string("ok\0\x81\x82", 5), u"ok"},            // nothing after the first NUL is read
        {"\x82\xA0\x82", u"あ\uFFFD"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(hex(c.bytes));
        EXPECT_EQ(kestrova::reports::DecodeReportText(c.bytes), QString::fromUtf16(c.text));
    }
    // A whole file with such a driver: the load goes on to the end.
    std::string file;
    // Four empty strips, a driver of the 4 bytes 81 20 78 81 and twelve empty texts make up the 17
    // records. Both lead bytes become U+FFFD, and the bad text does not count as damage.
    for (int i = 0; i < 4; ++i) file += le32(0);
    file += le32(4) + "\x81\x20x\x81";
    for (int i = 0; i < 12; ++i) file += le32(0);
    const kestrova::reports::ReportReadResult read = kestrova::reports::ReadReportBytes(file);
    EXPECT_FALSE(read.failure);
    ASSERT_EQ(read.texts.size(), 13U);
    EXPECT_EQ(read.texts[0], QString::fromUtf16(u"\uFFFD x\uFFFD"));
}

}  // namespace
