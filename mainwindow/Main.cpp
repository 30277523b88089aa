#include "mainwindow/Main.h"

#include <QCloseEvent>

#include "frame/Mylog.h"
#include "platform/Application.h"

TMainForm* MainForm = nullptr;

TMainForm::TMainForm(QWidget* owner) : QWidget(owner) {
    LogDebugLine("TMainForm::TMainForm() START");
    if (const auto* application = kestrova::platform::TApplication::instance()) {
        setWindowTitle(application->Title());
    }
    resize(800, 600);
}

TMainForm::~TMainForm() { LogDebugLine("TMainForm::~TMainForm() END"); }

void TMainForm::closeEvent(QCloseEvent* event) {
    event->accept();
    if (auto* application = kestrova::platform::TApplication::instance()) application->Terminate();
}
