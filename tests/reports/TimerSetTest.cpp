// The event-threshold dialog: loading, the validation table of the OK button with its messages,
// and the settings file written as one atomic replacement.
#include <gtest/gtest.h>

#include <QCheckBox>
#include <QDir>
#include <QLineEdit>
#include <QPushButton>
#include <string>
#include <vector>

#include "ReportsFixture.h"
#include "reports/TimerSet.h"
#include "tests/support/FileSizeLimit.h"

namespace {

using reports_test::Environment;

// Pointers to members rather than to widgets, so a row names a box and its field without belonging
// to a dialog. The constants below can therefore serve every test, and a row is bound only where
// it is used, as in dialog.*row.box.
struct Row {
    QCheckBox* TTimeSet::*box;
    QLineEdit* TTimeSet::*edit;
};
const Row kasokuRow{&TTimeSet::ChkBoxKasoku, &TTimeSet::TxtKasoku};
const Row breakRow{&TTimeSet::ChkBoxBreak, &TTimeSet::TxtBreak};
const Row handleRow{&TTimeSet::ChkBoxHandle, &TTimeSet::TxtHandle};
const Row speedRow{&TTimeSet::ChkBoxSpeedBeyond, &TTimeSet::TxtSpeedBeyond};

// Every threshold on and valid, so a message after one field is changed can only come from that
// field. The screen line is not one of the four threshold keys and has to survive each save.
const std::string allOn =
    "[SYSTEM]\r\nscreen=4\r\nKASOKU=0.45\r\nBREAK=0.45\r\nHANDLE=0.45\r\nSPEEDBEYOND=80\r\n";

TEST(TimeSetLoad, NoSettingsFileShowsTheDefaultsAndOkWritesThem) {
    // Declared before the dialog in each test: locals are destroyed in reverse order, so the
    // dialog is gone before the environment clears the global log module and message dialog and
    // restores AppPath.
    Environment env;
    TTimeSet dialog;
    dialog.show();
    EXPECT_EQ(dialog.windowTitle(), QStringLiteral("ビューア設定"));
    for (const Row& row : {kasokuRow, breakRow, handleRow}) {
        EXPECT_TRUE((dialog.*row.box)->isChecked());
        EXPECT_TRUE((dialog.*row.edit)->isEnabled());
        EXPECT_EQ((dialog.*row.edit)->text(), QStringLiteral("0.45"));
    }
    EXPECT_FALSE(dialog.ChkBoxSpeedBeyond->isChecked());
    EXPECT_FALSE(dialog.TxtSpeedBeyond->isEnabled());
    EXPECT_EQ(dialog.TxtSpeedBeyond->text(), QStringLiteral("-"));
    // focusWidget() gives the child that would hold the focus within this window, so the check
    // does not depend on the offscreen window being active.
    EXPECT_EQ(dialog.focusWidget(), dialog.TxtKasoku);

    dialog.BtnOk->click();
    EXPECT_TRUE(env.messages.empty());
    EXPECT_FALSE(dialog.isVisible());
    // The file did not exist before the press. The unticked speed row is stored as 0, not as the
    // "-" its field shows.
    EXPECT_EQ(env.settings(),
              "[SYSTEM]\r\nKASOKU=0.45\r\nBREAK=0.45\r\nHANDLE=0.45\r\nSPEEDBEYOND=0\r\n");
}

TEST(TimeSetLoad, StoredValuesIncludingOffAndUnreadableOnes) {
    Environment env;
    // KASOKU off, BREAK unreadable (default), HANDLE not finite (default), a speed limit.
    env.writeSettings("[SYSTEM]\r\nKASOKU=0\r\nBREAK=abc\r\nHANDLE=nan\r\nSPEEDBEYOND=80\r\n");
    TTimeSet dialog;
    dialog.show();
    EXPECT_FALSE(dialog.ChkBoxKasoku->isChecked());
    EXPECT_FALSE(dialog.TxtKasoku->isEnabled());
    EXPECT_EQ(dialog.TxtKasoku->text(), QStringLiteral("-"));
    EXPECT_EQ(dialog.TxtBreak->text(), QStringLiteral("0.45"));
    EXPECT_EQ(dialog.TxtHandle->text(), QStringLiteral("0.45"));
    EXPECT_TRUE(dialog.ChkBoxSpeedBeyond->isChecked());
    EXPECT_EQ(dialog.TxtSpeedBeyond->text(), QStringLiteral("80"));

    // What the user left at Cancel is gone at the next showing, and the file is untouched.
    dialog.ChkBoxKasoku->setChecked(true);
    dialog.TxtBreak->setText(QStringLiteral("0.9"));
    dialog.BtnCancle->click();
    EXPECT_FALSE(dialog.isVisible());
    // The same dialog object is shown again, so the stored values have to be read at each showing
    // and not just at construction.
    dialog.show();
    EXPECT_FALSE(dialog.ChkBoxKasoku->isChecked());
    EXPECT_EQ(dialog.TxtBreak->text(), QStringLiteral("0.45"));
    // Falling back to 0.45 is for display only: the unreadable BREAK and HANDLE texts stay in the
    // file until OK is pressed.
    EXPECT_EQ(env.settings(),
              "[SYSTEM]\r\nKASOKU=0\r\nBREAK=abc\r\nHANDLE=nan\r\nSPEEDBEYOND=80\r\n");
}

TEST(TimeSetBoxes, TickingFillsAndUntickingSwitchesOff) {
    Environment env;
    env.writeSettings("[SYSTEM]\r\nKASOKU=0\r\nBREAK=0\r\nHANDLE=0\r\nSPEEDBEYOND=0\r\n");
    TTimeSet dialog;
    dialog.show();
    // All four keys are stored as 0, so each box starts unticked: the first click turns its row on
    // and the second turns it off again.
    for (const Row& row : {kasokuRow, breakRow, handleRow}) {
        QLineEdit* edit = dialog.*row.edit;
        (dialog.*row.box)->click();
        EXPECT_TRUE(edit->isEnabled());
        EXPECT_EQ(edit->text(), QStringLiteral("0.45"));
        // The default comes up fully selected, so that typing replaces it.
        EXPECT_EQ(edit->selectedText(), QStringLiteral("0.45"));
        EXPECT_EQ(dialog.focusWidget(), edit);
        (dialog.*row.box)->click();
        EXPECT_FALSE(edit->isEnabled());
        EXPECT_EQ(edit->text(), QStringLiteral("-"));
    }
    dialog.ChkBoxSpeedBeyond->click();
    EXPECT_TRUE(dialog.TxtSpeedBeyond->isEnabled());
    // Speed has no default to fill in. Ticking leaves the field empty, and OK refuses an empty
    // speed with message 28 until a number is typed.
    EXPECT_EQ(dialog.TxtSpeedBeyond->text(), QString());
    EXPECT_EQ(dialog.focusWidget(), dialog.TxtSpeedBeyond);
    dialog.ChkBoxSpeedBeyond->click();
    EXPECT_EQ(dialog.TxtSpeedBeyond->text(), QStringLiteral("-"));

    // Every box unticked: OK writes 0 to all four keys.
    dialog.BtnOk->click();
    EXPECT_EQ(env.settings(), "[SYSTEM]\r\nKASOKU=0\r\nBREAK=0\r\nHANDLE=0\r\nSPEEDBEYOND=0\r\n");
}

struct ValidationCase {
    const char* text;
    int message;         // 0: accepted
    const char* stored;  // the value written when accepted
};

// Runs one row's text through OK with the other rows valid; checks message, focus and file.
void expectRow(const Row& row, const char* key, const ValidationCase& c) {
    // A new environment for each case, so messages and the settings file start afresh and no case
    // sees what an earlier one left.
    Environment env;
    env.writeSettings(allOn);
    TTimeSet dialog;
    dialog.show();
    QLineEdit* edit = dialog.*row.edit;
    edit->setText(QString::fromUtf8(c.text));
    dialog.BtnOk->click();
    if (c.message == 0) {
        EXPECT_TRUE(env.messages.empty()) << key << " '" << c.text << "'";
        EXPECT_FALSE(dialog.isVisible()) << c.text;
        // The line end is part of the searched text, so the normalised form is checked: for "0.10"
        // the search is for KASOKU=0.1 plus CR LF, which KASOKU=0.10 would not match. No accepted
        // case stores the value already in allOn, so a match proves the write.
        const std::string line = std::string(key) + "=" + c.stored + "\r\n";
        EXPECT_NE(env.settings().find(line), std::string::npos) << line << env.settings();
    } else {
        // Comparing the whole list also proves that one press gives exactly one message.
        EXPECT_EQ(env.messages, std::vector<int>{c.message}) << key << " '" << c.text << "'";
        EXPECT_TRUE(dialog.isVisible()) << c.text;
        EXPECT_EQ(dialog.focusWidget(), edit) << c.text;
        EXPECT_EQ(env.settings(), allOn) << c.text;
    }
}

TEST(TimeSetValidation, GRowsAcceptTenthsToOneWithAtMostTwoDecimals) {
    // {text, acceleration message, stored}; braking and steering use the next numbers.
    const ValidationCase accelerationCases[] = {
        {"0.1", 0, "0.1"},  {"1", 0, "1"},    {"1.0", 0, "1"},    {".5", 0, "0.5"},
        {"0.10", 0, "0.1"}, {"1.00", 0, "1"}, {"0.30", 0, "0.3"}, {"00.5", 0, "0.5"},
        {"0.09", 29, ""},   {"1.01", 29, ""}, {"0", 29, ""},      {"2", 29, ""},
        {".455", 25, ""},   {"1..2", 25, ""}, {"a", 25, ""},      {"", 25, ""},
        {"0,5", 25, ""},    {"-0.5", 25, ""}, {" 0.5", 25, ""},   {".", 25, ""},
        {"１", 25, ""},
    };
    const struct {
        Row row;
        const char* key;
        int formatMessage;
        int rangeMessage;
    } rows[] = {
        {kasokuRow, "KASOKU", 25, 29},
        {breakRow, "BREAK", 26, 30},
        {handleRow, "HANDLE", 27, 31},
    };
    for (const auto& r : rows) {
        // Taken by value because the message is rewritten for the row, and the table must stay
        // intact for the next one. For BREAK, 25 becomes 26 and 29 becomes 30; no replaced format
        // number equals 29, so the second test cannot catch it.
        for (ValidationCase c : accelerationCases) {
            if (c.message == 25) c.message = r.formatMessage;
            if (c.message == 29) c.message = r.rangeMessage;
            expectRow(r.row, r.key, c);
        }
    }
}

TEST(TimeSetValidation, SpeedRowAcceptsTenToHundredTwenty) {
    // Both limits are inclusive and leading zeros are dropped, so "0010" is stored as 10. A
    // decimal point or sign is a format error (28) even where the number would also be out of
    // range.
    const ValidationCase cases[] = {
        {"10", 0, "10"}, {"120", 0, "120"}, {"0010", 0, "10"}, {"65", 0, "65"},
        {"9", 32, ""},   {"121", 32, ""},   {"0", 32, ""},     {"9999", 32, ""},
        {"", 28, ""},    {"1a", 28, ""},    {"6.5", 28, ""},   {"-10", 28, ""},
    };
    for (const ValidationCase& c : cases) expectRow(speedRow, "SPEEDBEYOND", c);
}

TEST(TimeSetValidation, FirstFailingRowWinsAndNothingIsWritten) {
    Environment env;
    env.writeSettings(allOn);
    TTimeSet dialog;
    dialog.show();
    dialog.TxtKasoku->setText(QStringLiteral("0.5"));
    dialog.TxtBreak->setText(QStringLiteral("x"));
    dialog.TxtHandle->setText(QStringLiteral("5"));
    dialog.TxtSpeedBeyond->setText(QString());
    dialog.BtnOk->click();
    // Steering (31) and speed (28) would fail too, but checking stops at the first bad row. The
    // valid 0.5 above it is not saved either, since all rows must pass before anything is written.
    EXPECT_EQ(env.messages, std::vector<int>{26});
    EXPECT_EQ(dialog.focusWidget(), dialog.TxtBreak);
    EXPECT_EQ(env.settings(), allOn);

    // An unticked row is not tested: its "-" never fails.
    dialog.ChkBoxBreak->setChecked(false);
    dialog.ChkBoxHandle->setChecked(false);
    dialog.ChkBoxSpeedBeyond->setChecked(false);
    dialog.BtnOk->click();
    // Still the single message from the first press; the second press added none.
    EXPECT_EQ(env.messages, std::vector<int>{26});
    EXPECT_EQ(env.settings(),
              "[SYSTEM]\r\nscreen=4\r\nKASOKU=0.5\r\nBREAK=0\r\nHANDLE=0\r\nSPEEDBEYOND=0\r\n");
}

TEST(TimeSetSave, KeepsTheFilesOtherLines) {
    Environment env;
    const std::string before =
        "; viewer\r\n[SYSTEM]\r\np_m=ABCD\r\nscreen=2\r\n[VIEWER_VER]\r\nversion=1.2\r\n";
    env.writeSettings(before);
    TTimeSet dialog;
    dialog.show();
    dialog.TxtKasoku->setText(QStringLiteral("0.7"));
    dialog.BtnOk->click();
    // Keys that were absent go in at the end of [SYSTEM], before the next section header, and the
    // comment line and foreign keys keep their places.
    EXPECT_EQ(env.settings(),
              "; viewer\r\n[SYSTEM]\r\np_m=ABCD\r\nscreen=2\r\nKASOKU=0.7\r\nBREAK=0.45\r\n"
              "HANDLE=0.45\r\nSPEEDBEYOND=0\r\n[VIEWER_VER]\r\nversion=1.2\r\n");
}

TEST(TimeSetSave, AFailedWriteLeavesTheOldFileWhole) {
    Environment env;
    const std::string before =
        "[SYSTEM]\r\nscreen=4\r\nKASOKU=1\r\nBREAK=1\r\nHANDLE=1\r\nSPEEDBEYOND=10\r\n";
    env.writeSettings(before);
    TTimeSet dialog;
    dialog.show();
    // The new texts lengthen the file by 3 + 3 + 3 + 1 = 10 bytes, while the limit below allows
    // only 3 more, which is just what KASOKU going from 1 to 0.55 needs.
    dialog.TxtKasoku->setText(QStringLiteral("0.55"));
    dialog.TxtBreak->setText(QStringLiteral("0.66"));
    dialog.TxtHandle->setText(QStringLiteral("0.77"));
    dialog.TxtSpeedBeyond->setText(QStringLiteral("100"));
    {
        // Room for the first changed key but not for all four: a key-by-key rewrite would
        // leave KASOKU changed and the rest old.
        const FileSizeLimit limit(before.size() + 3);
        dialog.BtnOk->click();
    }
    EXPECT_EQ(env.settings(), before);
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_TRUE(env.logged("TTimeSet BtnOkClick ERROR:"));
    // An assertion that ends the test, because the next line indexes the first box.
    ASSERT_EQ(env.boxes.size(), 1U);
    EXPECT_EQ(env.boxes[0].caption, QStringLiteral("Error"));

    // Once the disk takes it, the same press saves everything.
    dialog.BtnOk->click();
    // Nothing is typed again before this press, so the fields must have kept their texts through
    // the failed save.
    EXPECT_FALSE(dialog.isVisible());
    EXPECT_EQ(env.settings(),
              "[SYSTEM]\r\nscreen=4\r\nKASOKU=0.55\r\nBREAK=0.66\r\nHANDLE=0.77\r\n"
              "SPEEDBEYOND=100\r\n");
}

TEST(TimeSetSave, AMissingSettingsFolderIsLoggedAndTheDialogStaysOpen) {
    Environment env;
    TTimeSet dialog;
    dialog.show();
    // Removed only after the dialog has loaded, so the save alone meets the missing folder. If the
    // removal failed, the save could succeed and the checks below would mean nothing.
    ASSERT_TRUE(QDir(env.appPath() + QStringLiteral("/Icon")).removeRecursively());
    dialog.BtnOk->click();
    EXPECT_TRUE(dialog.isVisible());
    EXPECT_FALSE(QFile::exists(env.settingsPath()));
    EXPECT_EQ(env.boxes.size(), 1U);
}

}  // namespace
