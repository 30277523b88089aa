#pragma once

#include <QWidget>
#include <functional>
#include <string>
#include "platform/FormReference.h"

class QLabel;
class QLineEdit;
class QPushButton;

// The password-change dialog: a modeless tool window over the main window. The old password is
// checked against the main window's copy, the new one typed twice alike is stored there and
// written to the settings file (scrambled).
class TPWChange;
// Null while the form does not exist.
extern TPWChange* PWChange;

class TPWChange : public QWidget {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 409;
    static constexpr int DesignClientHeight = 205;
    static constexpr int MaxPasswordLength = 8;

    explicit TPWChange(QWidget* owner = nullptr);
    ~TPWChange() override;
    TPWChange(const TPWChange&) = delete;
    TPWChange& operator=(const TPWChange&) = delete;

    // Where the current password lives and how it is written: the main window's AccessPassword
    // and TMainForm::SaveSettings unless a test installs its own (all three set, or none).
    struct PasswordStore {
        std::function<std::string()> read;
        std::function<void(const std::string&)> write;
        // True when the settings file was written.
        std::function<bool()> save;
    };
    static void SetPasswordStore(PasswordStore store);

    // Whether a new password survives the settings file: every character held by its code
    // page, and no byte that scrambles to zero (the stored value would end there and the next
    // start would ask for a shorter password).
    [[nodiscard]] static bool Storable(const QString& password);

    QLabel* LabelHeader = nullptr;
    QLabel* LabelOldPsw = nullptr;
    QLabel* LabelNewPsw = nullptr;
    QLabel* LabelNewPsw2 = nullptr;
    QLineEdit* EditOld = nullptr;
    QLineEdit* EditNew = nullptr;
    QLineEdit* EditConf = nullptr;
    QPushButton* ButtonOK = nullptr;
    QPushButton* ButtonCancel = nullptr;

public slots:
    void ButtonOKClick();
    void ButtonCancelClick();

public:
    // The key handler of the three edits: Enter changes, Esc hides; true when it was one.
    bool EditOldKeyDown(int key);
    void FormShow();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;

private:
    void FocusAndSelect(QLineEdit& edit);

private:
    const kestrova::platform::FormReference<TPWChange> reference_{PWChange, this};
};
