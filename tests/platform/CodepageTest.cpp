/*
 * Checks the conversion between QString and CP932 bytes in both directions. Texts that the code
 * page holds are compared with the output of the system's iconv command, so an outside converter
 * supplies the expected bytes; characters and bytes that cannot be converted are compared with
 * values written out here. The last test runs two threads at once to show that conversions do not
 * disturb each other. The iconv command must be installed, or the comparison test fails instead of
 * being skipped.
 */
#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "platform/Codepage.h"

namespace {

using kestrova::platform::fromAnsi;
using kestrova::platform::toAnsi;

// Runs the system iconv command on the given bytes; nullopt when it refuses them.
std::optional<std::string> runIconv(const std::string& from, const std::string& to,
                                    const std::string& input) {
    QTemporaryDir dir;
    if (!dir.isValid()) return std::nullopt;
    const QString inPath = dir.filePath(QStringLiteral("in.bin"));
    {
        // Leaving this block closes the file and flushes its buffer, which has to happen before
        // iconv opens it by name.
        QFile file(inPath);
        if (!file.open(QIODevice::WriteOnly)) return std::nullopt;
        file.write(input.data(), static_cast<qint64>(input.size()));
    }
    const std::string command = "iconv -f " + from + " -t " + to + " '" +
                                QFile::encodeName(inPath).toStdString() + "' 2>/dev/null";
    // Hands the result of pclose out through a pointer, because a unique_ptr deleter has no other
    // way to return it.
    struct PipeCloser {
        int* status;
        void operator()(FILE* f) const { *status = pclose(f); }
    };
    // Stays -1 until the pipe is closed; 0 afterwards means that iconv ended normally and accepted
    // the whole input.
    int status = -1;
    std::string out;
    {
        // The pipe lives in its own block so that pclose has waited for the command and set status
        // before status is tested.
        std::unique_ptr<FILE, PipeCloser> pipe(popen(command.c_str(), "r"), PipeCloser{&status});
        if (!pipe) return std::nullopt;
        char buffer[4096];
        std::size_t got = 0;
        // fread returns 0 only at the end or on an error, so a short block is still appended with
        // its true length, NUL bytes included.
        while ((got = std::fread(buffer, 1, sizeof buffer, pipe.get())) > 0)
            out.append(buffer, got);
    }
    if (status != 0) return std::nullopt;
    return out;
}

std::string utf8(const QString& text) { return text.toUtf8().toStdString(); }

// Texts that CP932 represents: toAnsi must agree with the iconv command, and fromAnsi must
// bring the text back unchanged.
TEST(Codepage, RepresentableTextsMatchIconvAndRoundTrip) {
    const std::vector<QString> texts = {
        QString(),
        QStringLiteral("plain ASCII 0123 ~ \\ |"),
        QStringLiteral("ビューワは既に起動しています。"),
        QStringLiteral("ドライブ（E：内）の書き込みに失敗しました。"),
        QStringLiteral("ファイルのコピーが失敗しました。 ERROR:"),
        QStringLiteral("～①ｱｶﾞ髙﨑"),  // CP932 extensions: wave dash, NEC and IBM rows
        QStringLiteral("C:\\Icon\\Log.log"),
    };
    for (const QString& text : texts) {
        SCOPED_TRACE(utf8(text));
        const std::optional<std::string> expected = runIconv("UTF-8", "CP932", utf8(text));
        ASSERT_TRUE(expected.has_value());
        const std::string bytes = toAnsi(text);
        EXPECT_EQ(bytes, *expected);
        EXPECT_EQ(fromAnsi(bytes), text);
        // The way back is checked against iconv as well: a matching mistake in toAnsi and fromAnsi
        // would still pass the round trip.
        const std::optional<std::string> back = runIconv("CP932", "UTF-8", bytes);
        ASSERT_TRUE(back.has_value());
        EXPECT_EQ(utf8(fromAnsi(bytes)), *back);
    }
}

// The two characters that tell CP932 from glibc's SHIFT_JIS.
TEST(Codepage, BackslashAndWaveDashKeepTheirCp932Bytes) {
    EXPECT_EQ(toAnsi(QStringLiteral("\\")), std::string("\x5C"));
    EXPECT_EQ(toAnsi(QStringLiteral("～")), std::string("\x81\x60"));
    EXPECT_EQ(fromAnsi("\x5C"), QStringLiteral("\\"));
    EXPECT_EQ(fromAnsi("\x81\x60"), QStringLiteral("～"));
    EXPECT_EQ(fromAnsi("\x7E"), QStringLiteral("~"));
}

// Replacement counts characters, not UTF-16 units or UTF-8 bytes: the four bytes F0 9F 98 80
// become two QChars but a single question mark. The neighbours must come through unchanged, as in
// the last case, where two-byte characters stand on both sides.
TEST(Codepage, UnrepresentableCharactersBecomeOneQuestionMarkEach) {
    struct Case {
        QString text;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("é"), "?"},
        {QStringLiteral("aéb"), "a?b"},
        {QString::fromUtf8("x\xF0\x9F\x98\x80y"), "x?y"},      // a surrogate pair is one character
        {QString(QChar(0xD800)) + QStringLiteral("z"), "?z"},  // lone high surrogate
        {QStringLiteral("日é本"), std::string("\x93\xFA?\x96\x7B")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(utf8(c.text));
        EXPECT_EQ(toAnsi(c.text), c.expected);
    }
}

// A bad lead byte costs only itself. In "\x81 x" the blank cannot be a trail byte, so it is kept
// as text after the replacement character, and in the last case decoding is back in step right
// after 0x80.
TEST(Codepage, InvalidBytesBecomeReplacementCharacters) {
    struct Case {
        std::string bytes;
        QString expected;
    };
    const QChar fffd(0xFFFD);
    const std::vector<Case> cases = {
        {"\x81", QString(fffd)},                                 // lead byte cut off
        {std::string("abc\x82"), QStringLiteral("abc") + fffd},  // cut off after text
        {"\x81 x", QString(fffd) + QStringLiteral(" x")},        // bad trail byte
        {"\x80", QString(fffd)},                                 // undefined single byte
        {std::string("\x83\x72\x80\x83\x72"), QStringLiteral("ビ") + fffd + QStringLiteral("ビ")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.bytes);
        EXPECT_EQ(fromAnsi(c.bytes), c.expected);
    }
}

TEST(Codepage, EmbeddedNulBytesAreKept) {
    // Four bytes give three characters: 'a', NUL and one two-byte character. The length is passed
    // because the literal alone would end at the NUL.
    const std::string bytes("a\0\x83\x72", 4);
    const QString text = fromAnsi(bytes);
    ASSERT_EQ(text.size(), 3);
    EXPECT_EQ(text.at(1), QChar(0));
    EXPECT_EQ(toAnsi(text), bytes);
}

// Each thread uses its own converter; results must not mix when two threads convert at once.
TEST(Codepage, TwoThreadsConvertIndependently) {
    const QString first = QStringLiteral("ビューワは既に起動しています。");
    const QString second = QStringLiteral("ファイルを再生できません。～");
    const std::string firstBytes = toAnsi(first);
    const std::string secondBytes = toAnsi(second);
    // Each flag is written by one thread only and read after the joins, so neither a lock nor an
    // atomic is needed.
    bool firstOk = true;
    bool secondOk = true;
    auto worker = [](const QString& text, const std::string& bytes, bool& ok) {
        for (int i = 0; i < 2000; ++i) {
            if (toAnsi(text) != bytes || fromAnsi(bytes) != text) ok = false;
        }
    };
    // std::thread copies its arguments unless they are wrapped; the flags need std::ref for the
    // results to reach this function, and the referenced strings outlive both joins.
    std::thread a(worker, std::cref(first), std::cref(firstBytes), std::ref(firstOk));
    std::thread b(worker, std::cref(second), std::cref(secondBytes), std::ref(secondOk));
    a.join();
    b.join();
    EXPECT_TRUE(firstOk);
    EXPECT_TRUE(secondOk);
}

}  // namespace
