// The program entry: start-up, message loop and shutdown of the viewer.
#include <QByteArray>

#include "app/Wiring.h"
#include "frame/Startup.h"
#include "library/FileCopy1.h"
#include "library/ListView.h"
#include "mainwindow/Main.h"
#include "platform/Application.h"
#include "platform/WidgetMessageBox.h"
#include "player/VideoView.h"
#include "reports/NitijiSitei.h"
#include "reports/TimerSet.h"

int main(int argc, char** argv) {
    kestrova::platform::TApplication application(argc, argv);
    application.InstallTerminationSignals();

    // Boxes are real windows, unless a test asks for them on stderr.
    kestrova::platform::WidgetMessageBoxPresenter widgetBoxes;
    if (qgetenv("KESTROVA_BOXES_TO_STDERR") != "1") {
        kestrova::platform::setMessageBoxPresenter(&widgetBoxes);
    }

    StartupOptions options;
    options.ReadTestEnvironment();
    options.createMainForm = [](kestrova::platform::TApplication& app) -> QWidget* {
        return app.CreateForm(MainForm);
    };
    // The forms after the progress box, in their order, as they are built (see RunProgram).
    // The period dialog makes the report dialog itself. Once they exist, the player and the list
    // are docked into the main window and the forms' hooks joined.
    options.createLaterForms = [](kestrova::platform::TApplication& app) {
        app.CreateForm(TimeSet);
        app.CreateForm(PlayControl);
        app.CreateForm(ListControl);
        app.CreateForm(NitijiSiteiDlg);
        // The copy-mode dialog makes the event-copy dialog of start-up itself.
        app.CreateForm(CopyFileForm1);
        WireForms();
    };

    const int result = RunProgram(application, options);
    kestrova::platform::setMessageBoxPresenter(nullptr);
    return result;
}
