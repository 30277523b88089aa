/*
 * Drives the password change dialog through its click handler, its cancel button and key events,
 * and checks what reaches the stored password, the settings file, the numbered messages and the
 * warning boxes. The first fixture replaces the password store with three lambdas over its own
 * members, so a test sets the old password, fills the edits, presses, and reads the recorded
 * results. The second fixture derives from it but clears that store, so the same dialog works on a
 * real main window and its file on disk. There a separate decoder reads the password back, and the
 * start-up prompt is tried with it.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QFile>
#include <QFontInfo>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QStyle>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "frame/Dlg.h"
#include "frame/Mylog.h"
#include "frame/Passinput.h"
#include "frame/Password.h"
#include "mainwindow/PassChange.h"
#include "platform/Codepage.h"
#include "platform/IniFile.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace kestrova::tests {
namespace {

// Both texts are compared in full, after the box's caption and a colon, so a change of wording in
// the dialog has to be made here too.
const QString SaveFailed = QStringLiteral("パスワードの保存に失敗しました。");
const QString NotStorable = QStringLiteral("このパスワードは使用できません。");

// The dialog against a stand-in for the main window's password and its settings file, with the
// numbered messages and the boxes recorded.
class PassChangeTest : public MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        log_ = std::make_unique<TMyLogModule>();
        MyLogModule = log_.get();
        messageDialog_ = std::make_unique<TSDDlg>();
        SDDlg = messageDialog_.get();
        // Answers every numbered message with 1 at once, so a click handler runs to its end inside
        // the test. The focus is recorded here because it may move again before the handler
        // returns.
        TSDDlg::SetAnswerer([this](int number, TSDDlg&) {
            Shown shown{number, nullptr, {}};
            if (QWidget* focus = QApplication::focusWidget()) {
                shown.focus = focus;
                if (auto* edit = qobject_cast<QLineEdit*>(focus))
                    shown.selected = edit->selectedText();
            }
            messages.push_back(shown);
            return 1;
        });
        // The store must be in place before a test presses a button. Its three functions read the
        // password, set it and save it; they capture this, so TearDown has to clear them before
        // the fixture goes.
        TPWChange::SetPasswordStore({[this] { return current; },
                                     [this](const std::string& p) { current = p; },
                                     [this] {
                                         // Records the password held at the time of the save, not
                                         // an argument. An entry therefore also proves that the
                                         // new password was set before the save was asked for.
                                         saved.push_back(current);
                                         return saveWorks;
                                     }});
        dialog_ = std::make_unique<TPWChange>();
        PWChange = dialog_.get();
        dialog_->show();
        dialog_->activateWindow();
        // Without an active window QApplication::focusWidget() returns null, and the focus checks
        // would have nothing to compare.
        QApplication::setActiveWindow(dialog_.get());
    }
    // Takes things down against the order of SetUp: the dialog goes while the message dialog and
    // the log it may report to still exist, and the base fixture comes last.
    void TearDown() override {
        TPWChange::SetPasswordStore({});
        dialog_.reset();
        TSDDlg::SetAnswerer(nullptr);
        messageDialog_.reset();
        MyLogModule = nullptr;
        log_.reset();
        MainWindowFixture::TearDown();
    }

    void fill(const QString& old, const QString& fresh, const QString& confirmation) {
        dialog_->EditOld->setText(old);
        dialog_->EditNew->setText(fresh);
        dialog_->EditConf->setText(confirmation);
    }
    // sendEvent delivers the key before it returns, so the caller can check the outcome on the
    // next line without running the event loop. The event carries no text, which suits Return and
    // Escape but would type nothing.
    void press(QWidget* target, int key) {
        QKeyEvent down(QEvent::KeyPress, key, Qt::NoModifier);
        QCoreApplication::sendEvent(target, &down);
    }
    std::vector<QString> boxTexts() const {
        std::vector<QString> texts;
        for (const auto& box : presenter.boxes) texts.push_back(box.caption + ":" + box.text);
        return texts;
    }

    // The state at the moment a message was raised. The focus is null if no widget had it, and the
    // selected text stays empty unless that widget was a line edit.
    struct Shown {
        int number;
        QWidget* focus;
        QString selected;
    };
    std::string current;
    bool saveWorks = true;
    std::vector<std::string> saved;
    std::vector<Shown> messages;
    std::unique_ptr<TMyLogModule> log_;
    std::unique_ptr<TSDDlg> messageDialog_;
    std::unique_ptr<TPWChange> dialog_;
};

TEST_F(PassChangeTest, FormIsLaidOutAsDesigned) {
    EXPECT_EQ(dialog_->windowTitle(), QStringLiteral("パスワード変更"));
    EXPECT_EQ(dialog_->size(), QSize(409, 205));
    // QFont::family() gives the family asked for, not the one found, so this holds on a machine
    // without the font.
    EXPECT_EQ(dialog_->font().family(), QStringLiteral("ＭＳ ゴシック"));
    EXPECT_EQ(dialog_->font().pixelSize(), 16);
    const Qt::WindowFlags flags = dialog_->windowFlags();
    EXPECT_TRUE(flags.testFlag(Qt::WindowStaysOnTopHint));
    // The window types share bits (Qt::Tool contains those of Qt::Dialog and Qt::Popup), so the
    // masked value is compared as a whole; testing single flags would not tell them apart.
    EXPECT_EQ(flags & Qt::WindowType_Mask, Qt::Tool);
    EXPECT_FALSE(flags.testFlag(Qt::WindowCloseButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMinimizeButtonHint));
    EXPECT_FALSE(flags.testFlag(Qt::WindowMaximizeButtonHint));
    EXPECT_FALSE(dialog_->isModal());

    struct Item {
        QWidget* widget;
        QString text;
        QPoint at;
        QSize size;  // empty: sized by its text
    };
    const std::vector<Item> items = {
        {dialog_->LabelHeader, QStringLiteral("パスワードを入力"), {24, 24}, {}},
        {dialog_->LabelOldPsw, QStringLiteral("古いパスワード"), {48, 60}, {}},
        {dialog_->LabelNewPsw, QStringLiteral("新しいパスワード"), {48, 89}, {}},
        {dialog_->LabelNewPsw2, QStringLiteral("新しいパスワード（確認）"), {48, 120}, {}},
        {dialog_->EditOld, QString(), {240, 52}, {143, 24}},
        {dialog_->EditNew, QString(), {240, 87}, {143, 24}},
        {dialog_->EditConf, QString(), {240, 117}, {143, 24}},
        {dialog_->ButtonOK, QStringLiteral("変更"), {99, 160}, {69, 22}},
        {dialog_->ButtonCancel, QStringLiteral("キャンセル"), {222, 160}, {89, 22}},
    };
    for (const Item& item : items) {
        SCOPED_TRACE(item.widget->objectName().toStdString());
        EXPECT_EQ(item.widget->pos(), item.at);
        // A default QSize is -1 by -1 and counts as empty, which is how the four labels skip this
        // check.
        if (!item.size.isEmpty()) {
            EXPECT_EQ(item.widget->size(), item.size);
        }
        if (auto* label = qobject_cast<QLabel*>(item.widget)) {
            EXPECT_EQ(label->text(), item.text);
            // The edits start at x = 240. A label is sized by its text, so a wider font or a
            // longer caption shows up here.
            EXPECT_LE(label->geometry().right(), 240) << "the caption runs into its edit";
        }
        if (auto* button = qobject_cast<QPushButton*>(item.widget)) {
            EXPECT_EQ(button->text(), item.text);
        }
        if (auto* edit = qobject_cast<QLineEdit*>(item.widget)) {
            EXPECT_EQ(edit->echoMode(), QLineEdit::Password);
            EXPECT_EQ(
                edit->style()->styleHint(QStyle::SH_LineEdit_PasswordCharacter, nullptr, edit),
                '*');
            // Typed, not set: the limit holds for what the user enters.
            edit->clear();
            edit->setFocus();
            // Ten characters are typed and the first eight must remain. The key code is Key_A each
            // time because the edit inserts the event's text, not its code.
            for (const char c : std::string("abcdefghij")) {
                QKeyEvent key(QEvent::KeyPress, Qt::Key_A, Qt::NoModifier, QString(QChar(c)));
                QCoreApplication::sendEvent(edit, &key);
            }
            EXPECT_EQ(edit->text(), QStringLiteral("abcdefgh"));
        }
    }
}

TEST_F(PassChangeTest, EveryShowEmptiesTheEdits) {
    fill(QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c"));
    // SetUp has already shown the dialog, and show() on a visible widget does nothing, so it has
    // to be hidden first.
    dialog_->hide();
    dialog_->show();
    EXPECT_TRUE(dialog_->EditOld->text().isEmpty());
    EXPECT_TRUE(dialog_->EditNew->text().isEmpty());
    EXPECT_TRUE(dialog_->EditConf->text().isEmpty());
}

// One press of the change button per case, from the stored password and the three texts.
TEST_F(PassChangeTest, ChangeFlow) {
    const std::string kanji = "\x93\xFA\x96\x7B";  // "日本" in CP932
    struct Case {
        const char* what;
        std::string before;
        QString old, fresh, confirmation;
        std::vector<int> messages;
        std::vector<QString> boxes;
        std::string after;               // the password the main window holds then
        // One empty string means an empty password was saved once; an empty list means that no
        // save was tried. The cases that leave no password rely on this difference.
        std::vector<std::string> saves;  // what was handed to the settings file
        bool stays;                      // the dialog stays open
        // A pointer to member, since the table is written without reference to a dialog object; it
        // is applied to dialog_ in the loop. Null in the cases that close the dialog, where no
        // focus is checked.
        QLineEdit* TPWChange::*focus;    // the edit with the focus (with its text selected)
        // A wrong old password leaves the confirmation as typed, a mismatch or an unusable
        // password empties it, and a successful change leaves it until the next show.
        QString confirmationAfter;
    };
    const QString w = QStringLiteral("Warning:");
    // The zero-byte cases follow from the file's coding, the reverse of decodeStoredPassword: a
    // byte is XORed with its key byte, then 0x30 is added in eight bits. 0x91 XOR 'A' (0x41) is
    // 0xD0, and 0xD0 + 0x30 = 0x100, which leaves 0. In the second place the key byte is 'B'
    // (0x42), so there it is the lead byte 0x92 that ends at 0.
    const std::vector<Case> cases = {
        {"wrong old",
         "secret",
         "secrat",
         "new1",
         "new1",
         {16},
         {},
         "secret",
         {},
         true,
         &TPWChange::EditOld,
         "new1"},
        {"old in another letter case",
         "secret",
         "SECRET",
         "new1",
         "new1",
         {16},
         {},
         "secret",
         {},
         true,
         &TPWChange::EditOld,
         "new1"},
        {"confirmation differs",
         "secret",
         "secret",
         "new1",
         "new2",
         {14},
         {},
         "secret",
         {},
         true,
         &TPWChange::EditNew,
         ""},
        {"confirmation differs in letter case",
         "",
         "",
         "abc",
         "ABC",
         {14},
         {},
         "",
         {},
         true,
         &TPWChange::EditNew,
         ""},
        {"no password, all empty", "", "", "", "", {15}, {}, "", {""}, false, nullptr, ""},
        {"set a first password",
         "",
         "",
         "pass",
         "pass",
         {15},
         {},
         "pass",
         {"pass"},
         false,
         nullptr,
         "pass"},
        {"eight characters",
         "secret",
         "secret",
         "Ab3$Xy9!",
         "Ab3$Xy9!",
         {15},
         {},
         "Ab3$Xy9!",
         {"Ab3$Xy9!"},
         false,
         nullptr,
         "Ab3$Xy9!"},
        {"remove the password", "secret", "secret", "", "", {15}, {}, "", {""}, false, nullptr, ""},
        {"kanji kept as CP932",
         "",
         "",
         QStringLiteral("日本"),
         QStringLiteral("日本"),
         {15},
         {},
         kanji,
         {kanji},
         false,
         nullptr,
         QStringLiteral("日本")},
        // 0x91 (the lead byte of "繊") against the key's 'A' scrambles to zero.
        {"scrambles to a zero byte",
         "",
         "",
         QStringLiteral("繊"),
         QStringLiteral("繊"),
         {},
         {w + NotStorable},
         "",
         {},
         true,
         &TPWChange::EditNew,
         ""},
        {"zero byte in the second place",
         "",
         "",
         QStringLiteral("A叩"),
         QStringLiteral("A叩"),
         {},
         {w + NotStorable},
         "",
         {},
         true,
         &TPWChange::EditNew,
         ""},
        {"not in CP932",
         "",
         "",
         QStringLiteral("한"),
         QStringLiteral("한"),
         {},
         {w + NotStorable},
         "",
         {},
         true,
         &TPWChange::EditNew,
         ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        current = c.before;
        saved.clear();
        messages.clear();
        presenter.boxes.clear();
        // Showing comes before filling, because every show empties the edits. All cases share one
        // dialog, so the records are cleared above as well.
        dialog_->show();
        QApplication::setActiveWindow(dialog_.get());
        fill(c.old, c.fresh, c.confirmation);
        dialog_->ButtonOKClick();

        std::vector<int> numbers;
        for (const Shown& shown : messages) numbers.push_back(shown.number);
        EXPECT_EQ(numbers, c.messages);
        EXPECT_EQ(boxTexts(), c.boxes);
        EXPECT_EQ(current, c.after);
        EXPECT_EQ(saved, c.saves);
        EXPECT_EQ(dialog_->isVisible(), c.stays);
        EXPECT_EQ(dialog_->EditConf->text(), c.confirmationAfter);
        if (c.focus != nullptr) {
            QLineEdit* edit = dialog_.get()->*c.focus;
            EXPECT_EQ(QApplication::focusWidget(), edit);
            EXPECT_EQ(edit->selectedText(), edit->text());
            // Guards the line above: with an empty edit, nothing selected would equal the text and
            // the check would pass without a selection.
            EXPECT_FALSE(edit->text().isEmpty());
        }
        // Closes the dialog after the cases that leave it open, so that the next pass begins with
        // a real show.
        dialog_->hide();
    }
}

// Message 16 comes after the focus moved, message 14 before it.
TEST_F(PassChangeTest, FocusComesBeforeMessage16AndAfterMessage14) {
    current = "secret";
    fill(QStringLiteral("wrong"), QStringLiteral("n"), QStringLiteral("n"));
    // The focus starts away from EditOld, so finding it there when the message comes proves that
    // the click moved it.
    dialog_->EditNew->setFocus();
    dialog_->ButtonOKClick();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0].focus, dialog_->EditOld);
    EXPECT_EQ(messages[0].selected, QStringLiteral("wrong"));

    messages.clear();
    fill(QStringLiteral("secret"), QStringLiteral("n1"), QStringLiteral("n2"));
    // Here the focus starts on EditOld. Message 14 must still find it there, and only afterwards
    // may it be on EditNew. The dialog is still open from the wrong password above, so no new show
    // is needed.
    dialog_->EditOld->setFocus();
    dialog_->EditOld->deselect();
    dialog_->ButtonOKClick();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0].number, 14);
    EXPECT_EQ(messages[0].focus, dialog_->EditOld);
    EXPECT_EQ(QApplication::focusWidget(), dialog_->EditNew);
    EXPECT_EQ(dialog_->EditNew->selectedText(), QStringLiteral("n1"));
}

TEST_F(PassChangeTest, AFailedSaveKeepsTheOldPasswordAndTheDialog) {
    current = "secret";
    saveWorks = false;
    fill(QStringLiteral("secret"), QStringLiteral("fresh"), QStringLiteral("fresh"));
    dialog_->ButtonOKClick();
    // The new password was in place when the save ran, yet the old one is back on the next line:
    // the dialog sets first, saves, and restores the old password if the save fails.
    EXPECT_EQ(saved, std::vector<std::string>{"fresh"});
    EXPECT_EQ(current, "secret");
    EXPECT_TRUE(messages.empty()) << "no message 15 for a password that was not saved";
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("Warning:") + SaveFailed});
    EXPECT_TRUE(dialog_->isVisible());
    // The warning is in the log as well.
    bool logged = false;
    // The log holds its lines as bytes in the ANSI code page, so the text is converted before the
    // search. It may stand anywhere in a line, whatever surrounds it.
    for (const std::string& line : log_->lines())
        logged = logged || line.find(platform::toAnsi(SaveFailed)) != std::string::npos;
    EXPECT_TRUE(logged);
}

TEST_F(PassChangeTest, EnterInAnyEditChangesAndEscSavesNothing) {
    for (QLineEdit* TPWChange::*edit :
         {&TPWChange::EditOld, &TPWChange::EditNew, &TPWChange::EditConf}) {
        // Each pass starts without a password, so the empty old text matches and Enter can
        // succeed; it leaves "k1" for the Escape half.
        current = "";
        saved.clear();
        messages.clear();
        dialog_->show();
        fill("", QStringLiteral("k1"), QStringLiteral("k1"));
        press(dialog_.get()->*edit, Qt::Key_Return);
        EXPECT_EQ(saved, std::vector<std::string>{"k1"});
        EXPECT_FALSE(dialog_->isVisible());

        saved.clear();
        dialog_->show();
        // These three texts would pass every check, so Escape alone is the reason that nothing is
        // saved.
        fill(QStringLiteral("k1"), QStringLiteral("k2"), QStringLiteral("k2"));
        press(dialog_.get()->*edit, Qt::Key_Escape);
        EXPECT_TRUE(saved.empty());
        EXPECT_EQ(current, "k1");
        EXPECT_FALSE(dialog_->isVisible());
    }
    // The last pass left "k1" as the password. The texts are valid again, so only the cancel
    // button keeps "k3" out.
    dialog_->show();
    fill(QStringLiteral("k1"), QStringLiteral("k3"), QStringLiteral("k3"));
    dialog_->ButtonCancel->click();
    EXPECT_FALSE(dialog_->isVisible());
    EXPECT_EQ(current, "k1");
}

// With the real main window: its settings file, read back by a decoder of our own, and the
// start-up prompt of the next run.
class PassChangeMainWindowTest : public PassChangeTest {
protected:
    void SetUp() override {
        PassChangeTest::SetUp();
        TPWChange::SetPasswordStore({});
    }

    // The "p_m" value straight from the file's text: hex pairs, then per byte
    // (byte - 0x30) XOR the key's byte, the key repeating every 20.
    std::optional<std::string> decodeStoredPassword() const {
        QFile file(AppPath + QStringLiteral("/Icon/view"));
        // No value means that the file could not be opened or has no such entry. An entry with
        // nothing after the equals sign gives an empty string instead, so a removed password can
        // be told from a missing one.
        if (!file.open(QIODevice::ReadOnly)) return std::nullopt;
        const std::string text = file.readAll().toStdString();
        // The line break in front keeps a longer name that ends in "p_m" from matching; the 5
        // below is the length of this search text.
        const std::string::size_type at = text.find("\np_m=");
        if (at == std::string::npos) return std::nullopt;
        const std::string::size_type begin = at + 5;
        // If no line break follows, find_first_of returns npos, and the resulting huge count makes
        // substr take the rest of the file.
        const std::string hex = text.substr(begin, text.find_first_of("\r\n", begin) - begin);
        const std::string key = "ABCDEFGHIJKLMNOPQRST";
        std::string password;
        // Takes two digits at a time and ignores a single digit left at the end. std::stoi throws
        // if a pair does not start with a hex digit, which fails the test.
        for (std::size_t i = 0; i + 1 < hex.size(); i += 2) {
            const int byte = std::stoi(hex.substr(i, 2), nullptr, 16);
            // The mask undoes the wrap of the addition for stored bytes below 0x30. Example for
            // the first place: 'Z' (0x5A) is stored as 0x4B; 0x4B - 0x30 = 0x1B, and 0x1B XOR 'A'
            // (0x41) = 0x5A. The key index counts password bytes, hence i / 2.
            password += static_cast<char>(((byte - 0x30) & 0xFF) ^ key[(i / 2) % key.size()]);
        }
        return password;
    }
};

TEST_F(PassChangeMainWindowTest, TheFileHoldsTheNewPasswordAndTheNextStartAsksForIt) {
    TMainForm& window = create(1080, 1920);
    window.AccessPassword = "old";
    fill(QStringLiteral("old"), QStringLiteral("Zq8#Lm2p"), QStringLiteral("Zq8#Lm2p"));
    dialog_->ButtonOKClick();
    ASSERT_EQ(messages.size(), 1U);
    EXPECT_EQ(messages[0].number, 15);
    EXPECT_EQ(window.AccessPassword, "Zq8#Lm2p");
    // Compared as an optional, so a missing file or entry fails the check instead of being
    // dereferenced.
    EXPECT_EQ(decodeStoredPassword(), std::optional<std::string>("Zq8#Lm2p"));

    // The next start: the stored password, and its prompt.
    const platform::IniFile settings(AppPath + QStringLiteral("/Icon/view"));
    TPassWordInput prompt;
    prompt.ExpectedPassword = kestrova::frame::ReadStoredPassword(settings);
    prompt.show();
    // PasswordOK is a global that outlives the prompt. It is cleared before the first try, so that
    // the refusal is not judged by an old value, and again at the end for the tests that follow.
    PasswordOK = false;
    // The right letters in the wrong case must be refused; the same prompt then accepts the exact
    // password.
    prompt.Edit1->setText(QStringLiteral("zq8#lm2p"));
    prompt.ButtonOKClick();
    EXPECT_FALSE(PasswordOK);
    prompt.Edit1->setText(QStringLiteral("Zq8#Lm2p"));
    prompt.ButtonOKClick();
    EXPECT_TRUE(PasswordOK);
    PasswordOK = false;
}

TEST_F(PassChangeMainWindowTest, ASettingsFileThatCannotBeWrittenKeepsTheOldPassword) {
    TMainForm& window = create(1080, 1920);
    window.AccessPassword = "old";
    // A save that works, with the folder in place. It shows that the later failure comes from the
    // missing folder and not from the window's settings.
    ASSERT_TRUE(window.SaveSettings());
    // Read now, because the file goes with the folder in the next step.
    const std::optional<std::string> before = decodeStoredPassword();
    // The "Icon" folder is gone: nothing can be written.
    ASSERT_TRUE(QDir(AppPath + QStringLiteral("/Icon")).removeRecursively());
    fill(QStringLiteral("old"), QStringLiteral("new"), QStringLiteral("new"));
    dialog_->ButtonOKClick();
    EXPECT_EQ(window.AccessPassword, "old");
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(boxTexts(), std::vector<QString>{QStringLiteral("Warning:") + SaveFailed});
    EXPECT_TRUE(dialog_->isVisible());
    EXPECT_EQ(before, std::optional<std::string>("old"));
}

}  // namespace
}  // namespace kestrova::tests
