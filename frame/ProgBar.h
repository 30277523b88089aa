#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <string>
#include "platform/FormReference.h"

class QFrame;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

// The progress box of long jobs: StartProgress, SetTitle, SetProgress (which lets pending window
// messages run once) and the stop flag StopRequested polled by the job after each step.
class TProgForm;
// Null while the form does not exist.
extern TProgForm* ProgForm;

class TProgForm : public QDialog {
    Q_OBJECT
public:
    static constexpr int BoxWidth = 545;
    static constexpr int BoxHeight = 86;
    // Least time between two paints of the box by SetProgress.
    static constexpr qint64 RepaintIntervalMs = 200;

    explicit TProgForm(QWidget* owner = nullptr);
    ~TProgForm() override;
    TProgForm(const TProgForm&) = delete;
    TProgForm& operator=(const TProgForm&) = delete;

    void StartProgress(bool showStopButton);
    void SetTitle(const std::string& title);
    // position of maximum; kind 1 shows "title  [position/maximum]", kind 3 "title　[position件]",
    // any other kind the title alone.
    void SetProgress(int position, int maximum, int kind);
    bool StopRequested = false;

    // Where the box goes on a work area of that size (it is placed once, at creation).
    static QPoint PlacementFor(const QRect& workArea);

    std::string ProgressTitle;  // 8-bit text
    QFrame* Panel1 = nullptr;
    QLabel* Label1 = nullptr;
    QProgressBar* ProgressBar1 = nullptr;
    QPushButton* BtnStop = nullptr;

public slots:
    void BtnStopClick();

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    // The box has no close command; Esc does not hide it while a job runs.
    void reject() override {}

private:
    void FormShow();
    // Paints the box now.
    void paintNow();

    QElapsedTimer lastPaint_;    // since the last paint; invalid: none since the box was shown
    QTimer* catchUp_ = nullptr;  // paints the last step's state at the end of an interval

private:
    const kestrova::platform::FormReference<TProgForm> reference_{ProgForm, this};
};
