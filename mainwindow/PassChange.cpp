/*
 * Runs the dialog that replaces the program's password. Each fresh showing empties the three
 * edits; Enter in an edit or a click on ButtonOK leads to ButtonOKClick, which checks the old
 * text, compares the two new ones, asks Storable and then stores and saves. The password is
 * reached through one set of three callbacks shared by the whole program, with MainForm standing
 * in for a callback that is empty. Refused input or a failed save leaves the dialog open.
 */
#include "mainwindow/PassChange.h"

#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <utility>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/Mylog.h"
#include "frame/Password.h"
#include "frame/PasswordEdit.h"
#include "mainwindow/Main.h"
#include "platform/Codepage.h"
#include "platform/Fonts.h"

TPWChange* PWChange = nullptr;

namespace {

// Our own texts: no numbered message tells of these.
constexpr const char16_t* SaveFailedText = u"パスワードの保存に失敗しました。";
constexpr const char16_t* NotStorableText = u"このパスワードは使用できません。";

// Built on first use, so a store can be set before any dialog exists. Its three functions start
// empty, which selects the main window.
TPWChange::PasswordStore& StoreSlot() {
    static TPWChange::PasswordStore store;
    return store;
}

// Gives an empty text when there is neither a reader nor a main window.
std::string CurrentPassword() {
    if (StoreSlot().read) return StoreSlot().read();
    return MainForm != nullptr ? MainForm->AccessPassword : std::string();
}

void SetCurrentPassword(const std::string& password) {
    if (StoreSlot().write) {
        StoreSlot().write(password);
    } else if (MainForm != nullptr) {
        MainForm->AccessPassword = password;
    }
}

// No main window counts as a failed save, so ButtonOKClick puts the old password back.
bool SavePassword() {
    if (StoreSlot().save) return StoreSlot().save();
    return MainForm != nullptr && MainForm->SaveSettings();
}

void ShowNumbered(int number) {
    if (SDDlg != nullptr) SDDlg->ShowMsg(number);
}

// A warning box through the log.
void Warn(const char16_t* text) {
    kestrova::frame::LogBoxLine(kestrova::platform::toAnsi(QString::fromUtf16(text)), 2);
}

QFont gothic() { return kestrova::platform::FormFont(kestrova::platform::GothicFace, 16); }

}  // namespace

void TPWChange::SetPasswordStore(PasswordStore store) { StoreSlot() = std::move(store); }

// A character the code page lacks comes back changed from the round trip and fails the first test.
// The second compares lengths: if the fourth of eight bytes scrambled to zero, three would be
// stored, and 3 != 8 refuses the password.
bool TPWChange::Storable(const QString& password) {
    const std::string bytes = kestrova::platform::toAnsi(password);
    if (kestrova::platform::fromAnsi(bytes) != password) return false;
    return kestrova::frame::StoredPasswordBytes(bytes).size() == bytes.size();
}

TPWChange::TPWChange(QWidget* owner)
    : QWidget(owner, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowStaysOnTopHint | Qt::MSWindowsFixedSizeDialogHint) {
    kestrova::frame::LogDebugLine("TPWChange::TPWChange() START");
    setFont(gothic());
    setFixedSize(DesignClientWidth, DesignClientHeight);

    const auto label = [this](const char* name, const QString& text, int x, int y) {
        auto* made = new QLabel(text, this);
        made->setObjectName(QString::fromLatin1(name));
        made->move(x, y);
        made->adjustSize();
        return made;
    };
    LabelHeader = label("LabelHeader", QStringLiteral("パスワードを入力"), 24, 24);
    LabelOldPsw = label("LabelOldPsw", QStringLiteral("古いパスワード"), 48, 60);
    LabelNewPsw = label("LabelNewPsw", QStringLiteral("新しいパスワード"), 48, 89);
    LabelNewPsw2 = label("LabelNewPsw2", QStringLiteral("新しいパスワード（確認）"), 48, 120);

    const auto edit = [this](const char* name, int y) {
        auto* made = new QLineEdit(this);
        made->setObjectName(QString::fromLatin1(name));
        made->setGeometry(240, y, 143, 24);
        kestrova::frame::EchoStars(*made);
        // The limit counts UTF-16 units, not code page bytes, so the byte string may be longer
        // than this.
        made->setMaxLength(MaxPasswordLength);
        // The filter sees a key before the edit does; this is how Enter and Esc reach
        // EditOldKeyDown.
        made->installEventFilter(this);
        return made;
    };
    EditOld = edit("EditOld", 52);
    EditNew = edit("EditNew", 87);
    EditConf = edit("EditConf", 117);

    ButtonOK = new QPushButton(QStringLiteral("変更"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setGeometry(99, 160, 69, 22);
    ButtonOK->setAutoDefault(false);
    ButtonCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setGeometry(222, 160, 89, 22);
    ButtonCancel->setAutoDefault(false);
    connect(ButtonOK, &QPushButton::clicked, this, &TPWChange::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TPWChange::ButtonCancelClick);

    setWindowTitle(QStringLiteral("パスワード変更"));
}

TPWChange::~TPWChange() { kestrova::frame::LogDebugLine("TPWChange::~TPWChange() END"); }

// With the whole text selected, the next key typed replaces the refused entry.
void TPWChange::FocusAndSelect(QLineEdit& edit) {
    edit.setFocus();
    edit.selectAll();
}

void TPWChange::ButtonOKClick() {
    // Byte-wise and case-sensitive, as the start-up prompt compares.
    if (kestrova::platform::toAnsi(EditOld->text()) != CurrentPassword()) {
        FocusAndSelect(*EditOld);
        ShowNumbered(16);
        return;
    }
    // The texts are compared before the code page conversion. "abc" against "abd" shows the
    // message, selects the new password and empties the confirmation, which must then be typed
    // again.
    if (EditNew->text() != EditConf->text()) {
        ShowNumbered(14);
        FocusAndSelect(*EditNew);
        EditConf->clear();
        return;
    }
    if (!Storable(EditNew->text())) {
        Warn(NotStorableText);
        FocusAndSelect(*EditNew);
        EditConf->clear();
        return;
    }
    // The copy must be taken before the overwrite, as it is the way back when saving fails. The
    // new password has to be in place first because the save step takes no argument.
    const std::string previous = CurrentPassword();
    SetCurrentPassword(kestrova::platform::toAnsi(EditNew->text()));
    if (!SavePassword()) {
        // The file still holds the old password, and so does the main window again: the next
        // start asks for what the file says.
        SetCurrentPassword(previous);
        Warn(SaveFailedText);
        return;
    }
    ShowNumbered(15);
    hide();
}

void TPWChange::ButtonCancelClick() { hide(); }

bool TPWChange::EditOldKeyDown(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ButtonOKClick();
            return true;
        case Qt::Key_Escape:
            hide();
            return true;
        default:
            return false;
    }
}

// True swallows the key. Other keys in the three edits give false and go on to the edit as normal
// typing.
bool TPWChange::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() == QEvent::KeyPress &&
        (watched == EditOld || watched == EditNew || watched == EditConf)) {
        return EditOldKeyDown(static_cast<QKeyEvent*>(event)->key());
    }
    return QWidget::eventFilter(watched, event);
}

void TPWChange::keyPressEvent(QKeyEvent* event) {
    // Esc with a button focused hides the dialog as well.
    if (event->key() == Qt::Key_Escape) {
        hide();
        return;
    }
    QWidget::keyPressEvent(event);
}

// Hiding leaves the edits filled; their texts go here, at the next showing.
void TPWChange::FormShow() {
    EditOld->clear();
    EditNew->clear();
    EditConf->clear();
    kestrova::frame::CentreOverMainWindow(*this);
    EditOld->setFocus();
}

void TPWChange::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    // A spontaneous show comes from the window system, such as a restore after minimising, and
    // must not wipe what is half typed.
    if (!event->spontaneous()) FormShow();
}
