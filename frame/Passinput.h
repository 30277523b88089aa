#pragma once

#include <QWidget>
#include <string>

// The start-up password prompt.
class TPassWordInput : public QWidget {
    Q_OBJECT
public:
    explicit TPassWordInput(QWidget* owner = nullptr);
    ~TPassWordInput() override;
    std::string ExpectedPassword;
};

extern TPassWordInput* PassWordInput;
extern bool PasswordOK;
