#pragma once

#include "platform/FormReference.h"

#include <QDialog>
#include <initializer_list>
#include <vector>

class QCheckBox;
class QPushButton;
class QRadioButton;

// The copy-mode dialog of the main window's copy icon: the checked rows or only the event
// recordings, copied as they are or converted to AVI. Made once at start-up; it makes the
// event-copy dialog anew at every choice of the event recordings.
class TCopyFileForm1;
// Null while the form does not exist.
extern TCopyFileForm1* CopyFileForm1;

class TCopyFileForm1 final : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 219;
    static constexpr int DesignClientHeight = 156;

    explicit TCopyFileForm1(QWidget* owner = nullptr);
    ~TCopyFileForm1() override;
    TCopyFileForm1(const TCopyFileForm1&) = delete;
    TCopyFileForm1& operator=(const TCopyFileForm1&) = delete;

    // The event-copy dialog converts instead of copying while this is set.
    bool convertToAvi = false;

    QRadioButton* RadioButton1 = nullptr;
    QRadioButton* RadioButton2 = nullptr;
    QCheckBox* CheckBox1 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;

    void Button1Click();
    void Button2Click();

signals:
    // The main window's copy icon: disabled while this dialog or the event-copy dialog shows.
    void copyIconEnabledChanged(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    // A new event-copy dialog becomes the current one; the one before (hidden) is released.
    void MakeEventCopyForm();

    const kestrova::platform::FormReference<TCopyFileForm1> reference_{CopyFileForm1, this};
};

namespace kestrova::library {

// Disables a dialog's controls for as long as it lives (while one of its jobs runs).
class ButtonsLock {
public:
    explicit ButtonsLock(std::initializer_list<QWidget*> controls);
    ~ButtonsLock();
    ButtonsLock(const ButtonsLock&) = delete;
    ButtonsLock& operator=(const ButtonsLock&) = delete;

private:
    std::vector<QWidget*> controls_;
};

// Places a dialog at the centre of the main window (when there is one).
void CentreOnMainWindow(QWidget& dialog);

}  // namespace kestrova::library
