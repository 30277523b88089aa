#pragma once

#include <QWidget>
#include <string>
#include "platform/FormReference.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The start-up password prompt. When a password is stored it is the application's main form;
// the right password hides it, sets PasswordOK and shows the main window (MainFormWindow);
// Cancel, Esc and the close box end the program.
class TPassWordInput;
// Null while the form does not exist.
extern TPassWordInput* PassWordInput;

class TPassWordInput : public QWidget {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 436;
    static constexpr int DesignClientHeight = 254;

    explicit TPassWordInput(QWidget* owner = nullptr);
    ~TPassWordInput() override;
    TPassWordInput(const TPassWordInput&) = delete;
    TPassWordInput& operator=(const TPassWordInput&) = delete;

    std::string ExpectedPassword;

    QLabel* LabelHeader = nullptr;
    QLabel* LabelPsw = nullptr;
    QLineEdit* Edit1 = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

public slots:
    void ButtonOKClick();
    void ButtonCancelClick();

public:
    // Enter checks the password, Esc ends the program; true when the key was one of them.
    bool Edit1KeyDown(int key);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    void EndProgram();

private:
    const kestrova::platform::FormReference<TPassWordInput> reference_{PassWordInput, this};
};

extern bool PasswordOK;
