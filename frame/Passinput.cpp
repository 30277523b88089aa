#include "frame/Passinput.h"

#include <QCloseEvent>
#include <QCoreApplication>
#include <QFont>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <limits>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/Mylog.h"
#include "frame/PasswordEdit.h"
#include "platform/Codepage.h"
#include "platform/Fonts.h"

TPassWordInput* PassWordInput = nullptr;
// Set to true only when ButtonOKClick accepts the password; ending the prompt in another way
// leaves it false.
bool PasswordOK = false;

namespace {

QFont gothic(int pixels) {
    return kestrova::platform::FormFont(kestrova::platform::GothicFace, pixels);
}

}  // namespace

TPassWordInput::TPassWordInput(QWidget* owner)
    : QWidget(owner, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                         Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint |
                         Qt::MSWindowsFixedSizeDialogHint | Qt::WindowStaysOnTopHint) {
    kestrova::frame::LogDebugLine("TPassWordInput::TPassWordInput() START");
    setFont(gothic(30));
    setFixedSize(DesignClientWidth, DesignClientHeight);

    LabelHeader = new QLabel(QStringLiteral("パスワードを入力してください"), this);
    LabelHeader->setObjectName(QStringLiteral("LabelHeader"));
    LabelHeader->setFont(gothic(19));
    LabelHeader->move(8, 45);
    LabelHeader->adjustSize();

    LabelPsw = new QLabel(QStringLiteral("パスワード："), this);
    LabelPsw->setObjectName(QStringLiteral("LabelPsw"));
    LabelPsw->setFont(gothic(16));
    LabelPsw->move(72, 107);
    LabelPsw->adjustSize();

    Edit1 = new QLineEdit(this);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setFont(gothic(16));
    Edit1->setGeometry(200, 104, 193, 24);
    kestrova::frame::EchoStars(*Edit1);
    Edit1->setMaxLength(std::numeric_limits<int>::max());
    Edit1->installEventFilter(this);

    // The captions are sized like the edit's text so that "キャンセル" fits its button.
    ButtonOK = new QPushButton(QStringLiteral("OK"), this);
    ButtonOK->setObjectName(QStringLiteral("ButtonOK"));
    ButtonOK->setFont(gothic(16));
    ButtonOK->setGeometry(72, 168, 115, 33);
    ButtonOK->setAutoDefault(false);
    ButtonCancel = new QPushButton(QStringLiteral("キャンセル"), this);
    ButtonCancel->setObjectName(QStringLiteral("ButtonCancel"));
    ButtonCancel->setFont(gothic(16));
    ButtonCancel->setGeometry(278, 168, 115, 33);
    ButtonCancel->setAutoDefault(false);
    connect(ButtonOK, &QPushButton::clicked, this, &TPassWordInput::ButtonOKClick);
    connect(ButtonCancel, &QPushButton::clicked, this, &TPassWordInput::ButtonCancelClick);

    setWindowTitle(QStringLiteral("Kestrova"));

    kestrova::frame::CentreOverMainWindow(*this);
    Edit1->setFocus();
}

TPassWordInput::~TPassWordInput() {
    kestrova::frame::LogDebugLine("TPassWordInput::~TPassWordInput() END");
    ExpectedPassword.clear();
}

void TPassWordInput::ButtonOKClick() {
    const std::string typed = kestrova::platform::toAnsi(Edit1->text());
    if (typed != ExpectedPassword) {
        if (SDDlg != nullptr) SDDlg->ShowMsg(13);
        Edit1->setFocus();
        Edit1->selectAll();
        return;
    }
    hide();
    PasswordOK = true;
    if (kestrova::frame::MainFormWindow != nullptr) kestrova::frame::MainFormWindow->show();
}

void TPassWordInput::ButtonCancelClick() { close(); }

// True tells eventFilter to swallow the key; other keys go on to the edit as normal typing.
bool TPassWordInput::Edit1KeyDown(int key) {
    switch (key) {
        case Qt::Key_Return:
        case Qt::Key_Enter:
            ButtonOKClick();
            return true;
        case Qt::Key_Escape:
            close();
            return true;
        default:
            return false;
    }
}

bool TPassWordInput::eventFilter(QObject* watched, QEvent* event) {
    if (watched == Edit1 && event->type() == QEvent::KeyPress) {
        return Edit1KeyDown(static_cast<QKeyEvent*>(event)->key());
    }
    return QWidget::eventFilter(watched, event);
}

void TPassWordInput::closeEvent(QCloseEvent* event) {
    // Closing the showing prompt (Cancel, Esc or the close box) ends the program.
    const bool wasShowing = isVisible();
    QWidget::closeEvent(event);
    // A close event that reaches the prompt after the right password has hidden it must not end
    // the program.
    if (wasShowing && event->isAccepted()) EndProgram();
}

void TPassWordInput::EndProgram() {
    if (kestrova::frame::MainFormWindow != nullptr) {
        kestrova::frame::MainFormWindow->close();
    } else {
        QCoreApplication::quit();
    }
}
