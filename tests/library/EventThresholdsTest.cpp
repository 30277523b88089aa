/*
 * Checks how threshold texts become numbers, first through the two parse functions alone and then
 * through the settings file. The parse test feeds raw texts and compares the results exactly. The
 * file tests write a whole settings file into a temporary program folder and compare what
 * ReadEventThresholds returns, whose values stand in the order KASOKU, BREAK, HANDLE, SPEEDBEYOND.
 */
#include "catalogue/EventThresholds.h"
#include "tests/recording/LogCapture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <cmath>

namespace kestrova::catalogue {

namespace {

TEST(EventThresholds, TextRules) {
    struct GCase {
        const char* text;
        double value;
    };
    const GCase gCases[] = {
        {"0.45", 0.45}, {"0.3", 0.3},   {"1", 1.0},      {" 0.5 ", 0.5},   {"0", 0.0},
        {"-0.2", -0.2},  // no range check here
        {"", 0.45},     {"abc", 0.45},  {"0,5", 0.45},   {".", 0.45},      {"nan", 0.45},
        {"inf", 0.45},  {"-INF", 0.45}, {"1e999", 0.45}, {"0x1p-1", 0.45},
    };
    for (const GCase& c : gCases) {
        EXPECT_EQ(ParseGThreshold(c.text), c.value) << '"' << c.text << '"';
    }
    struct SpeedCase {
        const char* text;
        int value;
    };
    // A leading $ marks hexadecimal, so $3C is 3 * 16 + 12 = 60. The text 6O ends in the letter O
    // and 99999999999 does not fit a 32-bit int; both give 0, not a partial number.
    const SpeedCase speedCases[] = {
        {"60", 60}, {"120", 120}, {"$3C", 60}, {"", 0},
        {"6O", 0},  {"60.5", 0},  {"abc", 0},  {"99999999999", 0},
    };
    for (const SpeedCase& c : speedCases) {
        EXPECT_EQ(ParseSpeedThreshold(c.text), c.value) << '"' << c.text << '"';
    }
}

// The settings file of a temporary program folder.
class ThresholdFile : public ::testing::Test {
protected:
    // Each call replaces the whole file, and the QFile destructor closes it, so the text is
    // written out before the next read.
    void write(const char* content) {
        QFile file(EventSettingsPath());
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        file.write(content);
    }
    LogCapture program_;  // sets AppPath to a folder with "Icon"
};

TEST_F(ThresholdFile, MissingFileAndMissingKeysGiveTheDefaults) {
    EXPECT_EQ(ReadEventThresholds(), (EventThresholds{0.45, 0.45, 0.45, 0}));
    write("[SYSTEM]\r\nscreen=4\r\nBREAK=0.6\r\n");
    EXPECT_EQ(ReadEventThresholds(), (EventThresholds{0.45, 0.6, 0.45, 0}));
}

TEST_F(ThresholdFile, ReadsAllFourKeysOfSectionSystemOnly) {
    write(
        "[OTHER]\r\nKASOKU=0.9\r\n[SYSTEM]\r\nKASOKU=0.3\r\nBREAK=0\r\nHANDLE=1\r\n"
        "SPEEDBEYOND=80\r\n");
    EXPECT_EQ(ReadEventThresholds(), (EventThresholds{0.3, 0.0, 1.0, 80}));
    // Unreadable and non-finite texts count as missing.
    write("[SYSTEM]\r\nKASOKU=\r\nBREAK=nan\r\nHANDLE=x\r\nSPEEDBEYOND=fast\r\n");
    EXPECT_EQ(ReadEventThresholds(), (EventThresholds{0.45, 0.45, 0.45, 0}));
}

}  // namespace

}  // namespace kestrova::catalogue
