#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "frame/InstallSettings.h"
#include "frame/Password.h"
#include "platform/IniFile.h"

namespace kestrova::frame {

namespace {

using kestrova::platform::IniFile;

// Twenty characters, which the tests on key repetition rely on.
const std::string testKey = "Kv7#pQ2m!Zx9&Lr4^Tb0";
const std::string testDefault = "4711";

std::string fromHex(const std::string& hex) {
    std::string bytes;
    // Takes two digits per byte, "AA74" giving 0xAA and 0x74; a single digit left at the end is
    // dropped.
    for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
        bytes += static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16));
    }
    return bytes;
}

class PasswordTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        saved_ = GetInstallSettings();
        InstallSettings settings;
        settings.defaultPassword = testDefault;
        settings.passwordScrambleKey = testKey;
        SetInstallSettings(settings);
    }
    void TearDown() override { SetInstallSettings(saved_); }

    // A settings file with the given lines, as the delivering side or an older viewer wrote it.
    QString settingsFile(const std::string& body) {
        // Each call writes the same path and replaces the last body. The file is closed on return,
        // so IniFile sees all of it.
        const QString path = dir_.filePath(QStringLiteral("view"));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(body.data(), static_cast<qint64>(body.size()));
        return path;
    }

    QTemporaryDir dir_;
    InstallSettings saved_;
};

// Scrambled bytes worked out by hand for the test key: (byte XOR key) + 0x30.
TEST_F(PasswordTest, ScramblesByteWiseWithTheKeyAndUnscramblesBack) {
    struct Case {
        std::string plain;
        std::string scrambledHex;
    };
    // First byte of "1234": 0x31 XOR 0x4B ('K') is 0x7A, and adding 0x30 gives 0xAA.
    const std::vector<Case> cases = {
        {"1234", "AA743447"},
        {"Abc", "3A4484"},
        {"\x83\x70\x83\x58", "F836E4AB"},  // CP932 "パス"
        // 21 characters: the 21st uses the key's first character again.
        {"abcdefghijklmnopqrstu", "5A44847745678535786043857B524D745F5641746E"},
        {"", ""},
    };
    for (const Case& c : cases) {
        const std::string scrambled = ScramblePassword(c.plain);
        EXPECT_EQ(scrambled, fromHex(c.scrambledHex)) << c.plain;
        EXPECT_EQ(scrambled.size(), c.plain.size());
        EXPECT_EQ(UnscramblePassword(scrambled), c.plain) << c.plain;
    }
}

TEST_F(PasswordTest, KeyRepeatsEveryTwentyCharacters) {
    const std::string text(45, 'x');
    const std::string scrambled = ScramblePassword(text);
    ASSERT_EQ(scrambled.size(), 45U);
    // The text is one repeated character, so bytes 20 apart differ only if the key character does.
    for (std::size_t i = 20; i < scrambled.size(); ++i) EXPECT_EQ(scrambled[i], scrambled[i - 20]);
    EXPECT_NE(scrambled[19], scrambled[0]);
}

TEST_F(PasswordTest, RoundTripOverEveryByteValueAtEveryKeyPosition) {
    for (int position = 0; position < 20; ++position) {
        for (int value = 1; value < 256; ++value) {
            std::string text(static_cast<std::size_t>(position), 'a');
            text += static_cast<char>(value);
            // A byte may scramble to zero here and still come back, because std::string keeps zero
            // bytes; it is the stored form that ends there.
            EXPECT_EQ(UnscramblePassword(ScramblePassword(text)), text);
        }
    }
}

TEST_F(PasswordTest, AnotherKeyDoesNotGiveThePasswordBack) {
    const std::string scrambled = ScramblePassword("1234");
    // The second argument takes the place of the key from the install settings.
    EXPECT_NE(UnscramblePassword(scrambled, "ZZZZZZZZZZZZZZZZZZZZ"), "1234");
}

TEST_F(PasswordTest, StoredValueIsUpperCaseHexOfTheScrambledBytes) {
    const QString path = dir_.filePath(QStringLiteral("view"));
    IniFile settings(path);
    ASSERT_TRUE(WriteStoredPassword(settings, "1234"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::ReadOnly));
    EXPECT_TRUE(file.readAll().contains("p_m=AA743447"));
    // Reads through a new IniFile, so the value comes from the disk and not from the object that
    // wrote it.
    EXPECT_EQ(ReadStoredPassword(IniFile(path)), "1234");
}

TEST_F(PasswordTest, ReadsTheStoredValueAsStartUpAndTheMainWindowDo) {
    struct Case {
        const char* what;
        std::string body;
        std::string expected;
    };
    // The two markers stand for the default password; other values, even nearly equal ones, are
    // unscrambled, and an absent key gives an empty password.
    const std::vector<Case> cases = {
        {"start-up marker", "[SYSTEM]\r\np_m=49786B6344697770446A6569\r\n", testDefault},
        {"main window marker", "[SYSTEM]\r\np_m=527871724D6A69774D7A7868\r\n", testDefault},
        {"marker in lower-case letters is a password",
         "[SYSTEM]\r\np_m=69786B6364697770646A6569\r\n", UnscramblePassword("ixkcdiwpdjei")},
        {"marker cut short is a password", "[SYSTEM]\r\np_m=49786B6344697770446A65\r\n",
         UnscramblePassword("IxkcDiwpDje")},
        {"scrambled password", "[SYSTEM]\r\np_m=AA743447\r\n", "1234"},
        {"bytes after a zero byte are ignored", "[SYSTEM]\r\np_m=AA7400343447\r\n", "12"},
        {"empty value", "[SYSTEM]\r\np_m=\r\n", ""},
        {"first byte zero", "[SYSTEM]\r\np_m=00AA\r\n", ""},
        {"missing key", "[SYSTEM]\r\nscreen=4\r\n", ""},
        {"key in another section", "[OTHER]\r\np_m=AA743447\r\n", ""},
        {"names in other letter case", "[system]\r\nP_M=AA743447\r\n", "1234"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(ReadStoredPassword(IniFile(settingsFile(c.body))), c.expected) << c.what;
    }
    EXPECT_EQ(ReadStoredPassword(IniFile(dir_.filePath(QStringLiteral("missing")))), "");
}

TEST_F(PasswordTest, ByteThatScramblesToZeroEndsTheStoredValue) {
    // At the third position the key character is '7' (0x37): 0x37 XOR 0xD0 = 0xE7 scrambles to 0.
    const std::string password = std::string("ab") + static_cast<char>(0xE7) + "cd";
    // 0x37 XOR 0xE7 is 0xD0, and adding 0x30 gives 0x100, of which a byte keeps 0.
    EXPECT_EQ(ScramblePassword(password)[2], '\0');
    // Cut at the zero byte, so "cd" is lost and reading gives "ab".
    EXPECT_EQ(StoredPasswordBytes(password).size(), 2U);

    const QString path = dir_.filePath(QStringLiteral("view"));
    IniFile settings(path);
    ASSERT_TRUE(WriteStoredPassword(settings, password));
    EXPECT_EQ(ReadStoredPassword(IniFile(path)), "ab");
}

}  // namespace

}  // namespace kestrova::frame
