#pragma once

#include <QDialog>
#include <string>

// The progress box of long jobs: StartProgress, SetTitle, SetProgress (which lets pending window
// messages run once) and the stop flag StopRequested polled by the job after each step.
class TProgForm : public QDialog {
    Q_OBJECT
public:
    explicit TProgForm(QWidget* owner = nullptr);
    ~TProgForm() override;
    void StartProgress(bool showStopButton);
    void SetTitle(const std::string& title);
    void SetProgress(int position, int maximum, int kind);
    bool StopRequested = false;
};

extern TProgForm* ProgForm;
