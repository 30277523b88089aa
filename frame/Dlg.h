#pragma once

#include <QDialog>

// The numbered message dialog: ShowMsg(n) shows message n (2..43) modally and returns 1 for the
// first button, 2 for the second (or for a close, a re-entrant call, Esc, or a failure).
// Tests answer it through TSDDlg::SetAnswerer instead of a real modal loop.
class TSDDlg : public QDialog {
    Q_OBJECT
public:
    explicit TSDDlg(QWidget* owner = nullptr);
    ~TSDDlg() override;
    int ShowMsg(int number);
    // (members and the test seam as the dialog needs)
};

extern TSDDlg* SDDlg;
