#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "frame/InstallSettings.h"

namespace kestrova::frame {

namespace {

class InstallSettingsTest : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(dir_.isValid()); }

    QString appPath() const { return dir_.path(); }

    // Writes the bytes as they are, without converting line ends, and replaces an earlier file
    // completely, so a shorter body leaves no old text behind.
    void writeFile(const std::string& body) {
        ASSERT_TRUE(QDir().mkpath(appPath() + QStringLiteral("/Icon")));
        QFile file(appPath() + QStringLiteral("/Icon/install"));
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(body.data(), static_cast<qint64>(body.size()));
    }

    QTemporaryDir dir_;
};

// A complete file with CRLF line ends. The refusal test changes one place of it per case, so the
// texts in its cases must match this body exactly.
const std::string validBody =
    "[INSTALL]\r\n"
    "default_password=4711\r\n"
    "password_key=Kv7#pQ2m!Zx9&Lr4^Tb0\r\n"
    "recording_key_base=0A1b2C3d\r\n"
    "recording_key_mask=F0E1D2C3\r\n";

TEST_F(InstallSettingsTest, ReadsTheInstallationFile) {
    writeFile(validBody);
    InstallSettings settings;
    ASSERT_TRUE(LoadInstallSettings(appPath(), settings));
    EXPECT_EQ(settings.defaultPassword, "4711");
    EXPECT_EQ(settings.passwordScrambleKey, "Kv7#pQ2m!Zx9&Lr4^Tb0");
    // Two digits make one byte, in the order written, and small and capital letters count alike:
    // "0A1b2C3d" gives 0A, 1B, 2C, 3D.
    EXPECT_EQ(settings.recordingKeyBase, (std::array<std::uint8_t, 4>{0x0A, 0x1B, 0x2C, 0x3D}));
    EXPECT_EQ(settings.recordingKeyMask, (std::array<std::uint8_t, 4>{0xF0, 0xE1, 0xD2, 0xC3}));
}

// Each case makes a single change, so a refusal can only come from that change. The key must have
// exactly 20 printable ASCII characters, and the hexadecimal values exactly 8 digits. "0xF0E1D2"
// has the right length but fails because of the "x".
TEST_F(InstallSettingsTest, RefusesMissingIncompleteOrMalformedFiles) {
    struct Case {
        const char* what;
        std::string from;
        std::string to;
    };
    const std::vector<Case> cases = {
        {"no default password", "default_password=4711\r\n", ""},
        {"empty default password", "default_password=4711", "default_password="},
        {"no key", "password_key=Kv7#pQ2m!Zx9&Lr4^Tb0\r\n", ""},
        {"key of 19 characters", "Kv7#pQ2m!Zx9&Lr4^Tb0", "Kv7#pQ2m!Zx9&Lr4^Tb"},
        {"key of 21 characters", "Kv7#pQ2m!Zx9&Lr4^Tb0", "Kv7#pQ2m!Zx9&Lr4^Tb0X"},
        {"key with a tab", "Kv7#pQ2m!Zx9&Lr4^Tb0", "Kv7#pQ2m!Zx9&Lr4^T\tb"},
        {"key with a CP932 byte", "Kv7#pQ2m!Zx9&Lr4^Tb0", "Kv7#pQ2m!Zx9&Lr4^T\x83\x41"},
        {"key with DEL", "Kv7#pQ2m!Zx9&Lr4^Tb0", "Kv7#pQ2m!Zx9&Lr4^Tb\x7F"},
        {"no base", "recording_key_base=0A1b2C3d\r\n", ""},
        {"base of 7 digits", "0A1b2C3d", "0A1b2C3"},
        {"base of 9 digits", "0A1b2C3d", "0A1b2C3d4"},
        {"mask not hex", "F0E1D2C3", "F0E1D2CG"},
        {"mask with 0x", "F0E1D2C3", "0xF0E1D2"},
        {"other section", "[INSTALL]", "[INSTALLED]"},
    };
    for (const Case& c : cases) {
        std::string body = validBody;
        const std::size_t at = body.find(c.from);
        // Catches a case whose text no longer occurs in the valid body; without a change the file
        // would simply load.
        ASSERT_NE(at, std::string::npos) << c.what;
        body.replace(at, c.from.size(), c.to);
        writeFile(body);
        InstallSettings settings;
        // Filled beforehand to show that a refused load empties the settings rather than leaving
        // old values in place.
        settings.defaultPassword = "stale";
        EXPECT_FALSE(LoadInstallSettings(appPath(), settings)) << c.what;
        EXPECT_TRUE(settings.defaultPassword.empty()) << c.what;
        EXPECT_TRUE(settings.passwordScrambleKey.empty()) << c.what;
    }
}

TEST_F(InstallSettingsTest, MissingFileOrFolderIsRefused) {
    InstallSettings settings;
    EXPECT_FALSE(LoadInstallSettings(appPath(), settings));
    EXPECT_FALSE(LoadInstallSettings(appPath() + QStringLiteral("/nowhere"), settings));
}

TEST_F(InstallSettingsTest, WriterAndReaderAgreeAlsoOnBlanksAndQuotesInTheKey) {
    InstallSettings written;
    written.defaultPassword = " 12 ";
    // Has a blank at the start, two at the end, and characters with a meaning in such files, like
    // quotes, "=", ";" and "#". A reader that trims or strips quotes would return a shorter key,
    // which the length rule then refuses.
    written.passwordScrambleKey = " \"key\" with=;[x] #  ";
    ASSERT_EQ(written.passwordScrambleKey.size(), 20U);
    // Covers a zero byte, whose leading zeros must be written, and values on both sides of 0x80,
    // where a signed byte would turn negative.
    written.recordingKeyBase = {0x00, 0x7F, 0x80, 0xFF};
    written.recordingKeyMask = {0x12, 0x34, 0x56, 0x78};
    ASSERT_TRUE(WriteInstallSettings(appPath(), written));

    InstallSettings read;
    ASSERT_TRUE(LoadInstallSettings(appPath(), read));
    EXPECT_EQ(read.defaultPassword, written.defaultPassword);
    EXPECT_EQ(read.passwordScrambleKey, written.passwordScrambleKey);
    EXPECT_EQ(read.recordingKeyBase, written.recordingKeyBase);
    EXPECT_EQ(read.recordingKeyMask, written.recordingKeyMask);

    QFile file(appPath() + QStringLiteral("/Icon/install"));
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    const QByteArray text = file.readAll();
    // Looks at the text itself, since a writer and a reader sharing the same mistake would still
    // agree with each other.
    EXPECT_TRUE(text.contains("recording_key_base=007F80FF"));
    EXPECT_TRUE(text.contains("recording_key_mask=12345678"));
}

TEST_F(InstallSettingsTest, SettingsOfTheRunAreThoseLastSet) {
    // These settings are shared by all tests of the process, so the old ones are kept and put back
    // at the end.
    const InstallSettings saved = GetInstallSettings();
    InstallSettings settings;
    settings.defaultPassword = "0815";
    settings.passwordScrambleKey = "abcdefghijklmnopqrst";
    SetInstallSettings(settings);
    EXPECT_EQ(GetInstallSettings().defaultPassword, "0815");
    EXPECT_EQ(GetInstallSettings().passwordScrambleKey, "abcdefghijklmnopqrst");
    SetInstallSettings(saved);
}

}  // namespace

}  // namespace kestrova::frame
