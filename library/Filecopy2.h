#pragma once

#include "platform/FormReference.h"

#include <QDialog>

class QLabel;
class QLineEdit;
class QPushButton;

// The event-copy dialog: the driver's name (a sub-folder) and the destination folder of an
// event-recording copy or conversion. Made anew by the copy-mode dialog at every use.
class TCopyFileForm2;
// The current one; null while none exists.
extern TCopyFileForm2* CopyFileForm2;

class TCopyFileForm2 final : public QDialog {
    Q_OBJECT
public:
    static constexpr int DesignClientWidth = 500;
    static constexpr int DesignClientHeight = 189;
    static constexpr int DriverNameLength = 8;

    explicit TCopyFileForm2(QWidget* owner = nullptr);
    ~TCopyFileForm2() override;
    TCopyFileForm2(const TCopyFileForm2&) = delete;
    TCopyFileForm2& operator=(const TCopyFileForm2&) = delete;

    QLabel* Label1 = nullptr;
    QLineEdit* Edit1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QPushButton* Button1 = nullptr;
    QPushButton* Button2 = nullptr;
    QPushButton* Button3 = nullptr;

    void Button1Click();
    void Button2Click();
    void Button3Click();

signals:
    void copyIconEnabledChanged(bool enabled);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private:
    const kestrova::platform::FormReference<TCopyFileForm2> reference_{CopyFileForm2, this};
};
