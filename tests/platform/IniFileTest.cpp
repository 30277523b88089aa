#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"

namespace {

using kestrova::platform::IniFile;

std::string readBack(const QString& path) {
    std::string bytes;
    EXPECT_TRUE(kestrova::platform::readWholeFile(path, bytes));
    return bytes;
}

void writeRaw(const QString& path, const std::string& bytes) {
    ASSERT_TRUE(kestrova::platform::writeFileAtomic(path, bytes));
}

class IniFileTest : public testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir.isValid()); }
    QString file(const char* name = "view") const {
        return dir.filePath(QString::fromLatin1(name));
    }
    QTemporaryDir dir;
};

// A file in the style of a hand-edited settings file, with the traps of the profile format.
// "\x83\x5D" is the CP932 "ゾ" (its trail byte is ']'), "\x83\x41" "ア" and "\x83\x61" "ヂ"
// (their trail bytes are the letters 'A' and 'a').
const std::string sample =
    "; comment line\r\n"
    "top=before any section\r\n"
    "  [ System ]  \r\n"
    "p_m=49786B6344697770446A6569\r\n"
    "  Screen  =  2  \r\n"
    "screen=4\r\n"
    "quoted=\"  kept blanks  \"\r\n"
    "half=\"open\r\n"
    "hex=0x1F\r\n"
    "dollar=$10\r\n"
    "neg=-7\r\n"
    "bad=12abc\r\n"
    "KASOKU=0.45\r\n"
    "comma=0,45\r\n"
    "empty=\r\n"
    "noequals line\r\n"
    ";screen=9\r\n"
    "\r\n"
    "[\x83\x5D]\r\n"
    "k=zo\r\n"
    "[\x83\x41]\r\n"
    "k=a\r\n"
    "[system]\r\n"
    "screen=3\r\n"
    "later=only in the second\r\n"
    "[EMPTY]\r\n";

TEST_F(IniFileTest, ReadsValuesByProfileRules) {
    writeRaw(file(), sample);
    const IniFile ini(file());
    struct Case {
        const char* section;
        const char* key;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"SYSTEM", "p_m", "49786B6344697770446A6569"},
        {"system", "SCREEN", "2"},                // names fold case, blanks trimmed, first wins
        {"SYSTEM", "quoted", "  kept blanks  "},  // enclosing quotes go, inner blanks stay
        {"SYSTEM", "half", "\"open"},             // one quote alone stays
        {"SYSTEM", "empty", ""},
        {"SYSTEM", "later", "(default)"},  // a second section of the name is not read
        {"SYSTEM", "top", "(default)"},    // keys before any section belong to none
        {"SYSTEM", "noequals line", "(default)"},
        {"SYSTEM", ";screen", "(default)"},  // a comment is no key
        {"\x83\x5D", "k", "zo"},             // ']' as a trail byte does not end the name
        {"\x83\x41", "K", "a"},
        {"\x83\x61", "k", "(default)"},  // trail bytes are not case-folded
        {"missing", "k", "(default)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ini.readString(c.section, c.key, "(default)"), c.expected)
            << c.section << " / " << c.key;
    }
}

TEST_F(IniFileTest, ReadsNumbersAndPresence) {
    writeRaw(file(), sample);
    const IniFile ini(file());
    struct IntCase {
        const char* key;
        int expected;
    };
    for (const IntCase& c : std::vector<IntCase>{{"screen", 2},
                                                 {"hex", 31},
                                                 {"dollar", 16},
                                                 {"neg", -7},
                                                 {"bad", 99},
                                                 {"empty", 99},
                                                 {"missing", 99}}) {
        EXPECT_EQ(ini.readInteger("SYSTEM", c.key, 99), c.expected) << c.key;
    }
    EXPECT_DOUBLE_EQ(ini.readFloat("SYSTEM", "KASOKU", 1.0), 0.45);
    EXPECT_DOUBLE_EQ(ini.readFloat("SYSTEM", "comma", 1.0), 1.0);  // no locale separators

    EXPECT_TRUE(ini.sectionExists("SYSTEM"));
    EXPECT_FALSE(ini.sectionExists("EMPTY"));  // a section without keys lists nothing
    EXPECT_FALSE(ini.sectionExists("nowhere"));
    EXPECT_TRUE(ini.valueExists("SYSTEM", "empty"));
    EXPECT_FALSE(ini.valueExists("SYSTEM", "later"));
}

TEST_F(IniFileTest, BinaryValuesAreHexPairs) {
    struct Case {
        const char* stored;
        std::vector<std::uint8_t> expected;
    };
    // Expected bytes written out by hand from the hex text.
    const std::vector<Case> cases = {
        {"49786B63", {0x49, 0x78, 0x6B, 0x63}},
        {"00ff7a", {0x00, 0xFF, 0x7A}},
        {"4142G143", {0x41, 0x42}},  // bytes before the first bad pair
        {"414", {0x41}},             // a lone last digit is dropped
        {"", {}},
    };
    for (const Case& c : cases) {
        writeRaw(file(), std::string("[S]\r\nv=") + c.stored + "\r\n");
        const IniFile ini(file());
        std::vector<std::uint8_t> bytes{0xEE};
        EXPECT_TRUE(ini.readBinary("S", "v", bytes)) << c.stored;
        EXPECT_EQ(bytes, c.expected) << c.stored;
    }
    const IniFile ini(file());
    std::vector<std::uint8_t> bytes{1};
    EXPECT_FALSE(ini.readBinary("S", "absent", bytes));
    EXPECT_TRUE(bytes.empty());

    IniFile writer(file("bin"));
    ASSERT_TRUE(writer.writeBinary("SYSTEM", "p_m", {0x00, 0x0A, 0xAB, 0xFF, 0x49}));
    EXPECT_EQ(readBack(file("bin")), "[SYSTEM]\r\np_m=000AABFF49\r\n");  // upper case, no gaps
}

TEST_F(IniFileTest, WritesKeepEveryOtherLine) {
    writeRaw(file(), sample);
    IniFile ini(file());
    ASSERT_TRUE(ini.writeString("system", "SCREEN", "4"));
    ASSERT_TRUE(ini.writeString("SYSTEM", "SPEEDBEYOND", "80"));
    ASSERT_TRUE(ini.writeString("VIEWER_VER", "version", "Z1UZ01"));

    std::string expected = sample;
    // The first "Screen" is rewritten under its own spelling; the duplicate stays as it was.
    expected.replace(expected.find("  Screen  =  2  "), 16, "Screen=4");
    // A new key goes after the last non-empty line of the first section of that name.
    expected.insert(expected.find(";screen=9\r\n") + 11, "SPEEDBEYOND=80\r\n");
    // A new section is appended after one empty line.
    expected += "\r\n[VIEWER_VER]\r\nversion=Z1UZ01\r\n";
    EXPECT_EQ(readBack(file()), expected);

    const IniFile reread(file());
    EXPECT_EQ(reread.readInteger("SYSTEM", "screen", 0), 4);
    EXPECT_EQ(reread.readString("SYSTEM", "speedbeyond", ""), "80");
}

TEST_F(IniFileTest, NumbersAndNewFilesAreWrittenWithoutLocale) {
    IniFile ini(file());
    ASSERT_TRUE(ini.writeFloat("SYSTEM", "KASOKU", 0.45));
    ASSERT_TRUE(ini.writeInteger("SYSTEM", "screen", -2));
    ASSERT_TRUE(ini.writeString("SYSTEM", "name", "\x95\x5C"));  // CP932 "表" kept as bytes
    EXPECT_EQ(readBack(file()), "[SYSTEM]\r\nKASOKU=0.45\r\nscreen=-2\r\nname=\x95\x5C\r\n");
}

TEST_F(IniFileTest, WriteStartsFromTheFileAsItIsNow) {
    IniFile first(file());
    IniFile second(file());
    ASSERT_TRUE(first.writeString("SYSTEM", "screen", "2"));
    ASSERT_TRUE(second.writeString("SYSTEM", "KASOKU", "0.5"));
    EXPECT_EQ(readBack(file()), "[SYSTEM]\r\nscreen=2\r\nKASOKU=0.5\r\n");
    EXPECT_EQ(second.readString("SYSTEM", "screen", ""), "2");
}

TEST_F(IniFileTest, DamagedFileReadsWhatItCanAndLosesNothing) {
    // Bare LF and CR line ends, a NUL inside a line, a cut-off header and garbage bytes.
    const std::string damaged = std::string("[SYSTEM\n") + "x=1\r" + "[SYSTEM]\n" +
                                std::string(
                                    "p_m=41\0"
                                    "42\n",
                                    10) +
                                "\xFF\xFE\x81garbage\n" + "screen=2";
    writeRaw(file(), damaged);
    IniFile ini(file());
    EXPECT_EQ(ini.readString("SYSTEM", "screen", ""), "2");
    EXPECT_EQ(ini.readString("SYSTEM", "x", "none"), "none");  // under a broken header
    EXPECT_EQ(ini.readString("SYSTEM", "p_m", ""), std::string("41\0"
                                                               "42",
                                                               5));

    ASSERT_TRUE(ini.writeString("SYSTEM", "screen", "4"));
    const std::string expected = std::string("[SYSTEM\r\n") + "x=1\r\n" + "[SYSTEM]\r\n" +
                                 std::string(
                                     "p_m=41\0"
                                     "42\r\n",
                                     11) +
                                 "\xFF\xFE\x81garbage\r\n" + "screen=4\r\n";
    EXPECT_EQ(readBack(file()), expected);
}

TEST_F(IniFileTest, RefusedWritesLeaveTheFileAsItWas) {
    writeRaw(file(), "[S]\r\na=1\r\n");
    IniFile ini(file());
    EXPECT_FALSE(ini.writeString("S", "b", "two\r\nlines"));
    EXPECT_FALSE(ini.writeString("S", "k=v", "1"));
    EXPECT_FALSE(ini.writeString("S]x", "k", "1"));
    EXPECT_FALSE(ini.writeString("", "k", "1"));

    // A folder in the way of the file: nothing can be read or written.
    IniFile blocked(dir.filePath(QStringLiteral("sub")));
    ASSERT_TRUE(QDir(dir.path()).mkpath(QStringLiteral("sub")));
    EXPECT_FALSE(blocked.writeString("S", "k", "1"));
    EXPECT_EQ(readBack(file()), "[S]\r\na=1\r\n");

    if (::geteuid() != 0) {
        // Unreadable file: a write must not replace it with only the new key.
        ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), 0200), 0);
        EXPECT_FALSE(ini.writeString("S", "b", "2"));
        ASSERT_EQ(::chmod(QFile::encodeName(file()).constData(), 0600), 0);
        EXPECT_EQ(readBack(file()), "[S]\r\na=1\r\n");
    }
}

TEST_F(IniFileTest, MissingFileReadsAsEmpty) {
    const IniFile ini(file("absent"));
    EXPECT_FALSE(ini.sectionExists("SYSTEM"));
    EXPECT_EQ(ini.readString("SYSTEM", "p_m", "d"), "d");
    EXPECT_EQ(ini.readInteger("SYSTEM", "screen", 4), 4);
}

// The shortest values each rule takes: two quotes are a quoted empty value, one quote is kept;
// two hex digits are a byte, one is none.
TEST_F(IniFileTest, ShortestQuotedAndHexValues) {
    writeRaw(file(), "[S]\r\ntwo=\"\"\r\none=\"\r\nthree=\"\"\"\r\nhex2=4A\r\nhex1=4\r\n");
    const IniFile ini(file());
    EXPECT_EQ(ini.readString("S", "two", "(default)"), "");
    EXPECT_EQ(ini.readString("S", "one", "(default)"), "\"");
    EXPECT_EQ(ini.readString("S", "three", "(default)"), "\"");
    std::vector<std::uint8_t> bytes{0xEE};
    EXPECT_TRUE(ini.readBinary("S", "hex2", bytes));
    EXPECT_EQ(bytes, std::vector<std::uint8_t>{0x4A});
    EXPECT_TRUE(ini.readBinary("S", "hex1", bytes));
    EXPECT_TRUE(bytes.empty());
}

}  // namespace
