#pragma once

#include <QDialog>
#include "platform/FormReference.h"

class QCheckBox;
class QCloseEvent;
class QLabel;
class QLineEdit;
class QPushButton;
class QShowEvent;

// The event-threshold dialog "ビューア設定": switches the four driving-event checks on and off and
// sets their thresholds (acceleration, braking and steering in G, speeding in km/h), kept in
// section "SYSTEM" of the settings file AppPath + "/Icon/view". Created hidden at start-up and
// shown modelessly; every showing loads the file's values afresh, OK checks the ticked rows and
// saves all four keys in one atomic replacement of the file, Cancel hides without saving.
class TTimeSet;
// Null while the form does not exist.
extern TTimeSet* TimeSet;

class TTimeSet : public QDialog {
    Q_OBJECT
public:
    explicit TTimeSet(QWidget* owner = nullptr);
    ~TTimeSet() override;
    TTimeSet(const TTimeSet&) = delete;
    TTimeSet& operator=(const TTimeSet&) = delete;

    // Event handlers (also called by the show event and the controls' signals).
    void FormShow();
    void ChkBoxKasokuClick();
    void ChkBoxBreakClick();
    void ChkBoxHandleClick();
    void ChkBoxSpeedBeyondClick();
    void BtnOkClick();
    void BtnCancleClick();

    // Controls (owned by the dialog through Qt's parent ownership).
    QLabel* Label1 = nullptr;
    QCheckBox* ChkBoxKasoku = nullptr;
    QCheckBox* ChkBoxBreak = nullptr;
    QCheckBox* ChkBoxHandle = nullptr;
    QCheckBox* ChkBoxSpeedBeyond = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLineEdit* TxtKasoku = nullptr;
    QLineEdit* TxtBreak = nullptr;
    QLineEdit* TxtHandle = nullptr;
    QLineEdit* TxtSpeedBeyond = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QPushButton* BtnOk = nullptr;
    QPushButton* BtnCancle = nullptr;

protected:
    void showEvent(QShowEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

private:
    const kestrova::platform::FormReference<TTimeSet> reference_{TimeSet, this};
};
