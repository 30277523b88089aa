#pragma once

#include <QWidget>

// The main window. For now a plain window titled with the application title that ends the
// program when it is closed; the skinned main window with its layouts, icons and settings file
// replaces this body.
class TMainForm : public QWidget {
    Q_OBJECT
public:
    explicit TMainForm(QWidget* owner = nullptr);
    ~TMainForm() override;
    TMainForm(const TMainForm&) = delete;
    TMainForm& operator=(const TMainForm&) = delete;

protected:
    void closeEvent(QCloseEvent* event) override;
};

extern TMainForm* MainForm;
