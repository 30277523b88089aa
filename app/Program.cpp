// The program entry: start-up, message loop and shutdown of the viewer.
#include <QByteArray>
#include <QTimer>
#include <thread>

#include "app/Wiring.h"
#include "frame/Startup.h"
#include "library/FileCopy1.h"
#include "library/FileSearch.h"
#include "library/ListView.h"
#include "mainwindow/GraphView.h"
#include "mainwindow/Main.h"
#include "mainwindow/MapView.h"
#include "mainwindow/PassChange.h"
#include "platform/Application.h"
#include "platform/Fonts.h"
#include "platform/QtTranslations.h"
#include "platform/WidgetMessageBox.h"
#include "platform/media/FilterGraph.h"
#include "platform/web/MapBrowser.h"
#include "platform/web/Rendering.h"
#include "player/DoubleClick.h"
#include "player/VideoView.h"
#include "reports/NitijiSitei.h"
#include "reports/TimerSet.h"

int main(int argc, char** argv) {
    // GStreamer reads its plugin registry while Qt starts: only the player's graph needs it, and
    // it waits for this first initialisation to end. The plugins of the first recording's graph
    // load here too, beside Qt's start (the decoders' plugin brings the codec libraries, a hundred
    // of them, which the dynamic linker takes about 100 ms to bind), not in the player's graph.
    const std::jthread media([] {
        if (!kestrova::media::InitialiseMedia()) return;
        for (const char* element :
             {"filesrc", "asfdemux", "h264parse", "avdec_h264", "appsink", "videoconvert",
              "audioconvert", "audioresample", "volume", "autoaudiosink"}) {
            GstPluginFeature* feature = gst_registry_lookup_feature(gst_registry_get(), element);
            if (feature == nullptr) continue;
            if (GstPluginFeature* loaded = gst_plugin_feature_load(feature))
                gst_object_unref(loaded);
            gst_object_unref(feature);
        }
    });
    // The map page's browser reads its switches from the environment at the application's start.
    kestrova::platform::PrepareBrowserEnvironment();
    kestrova::platform::ChooseSoftwareRenderingWithoutGpu();
    kestrova::platform::Application application(argc, argv);
    application.InstallTerminationSignals();
    // Before the first form: the forms' faces and Qt's own dialogs in Japanese.
    kestrova::platform::InstallFormFonts();
    kestrova::platform::InstallQtTranslations(application);

    // Boxes are real windows, unless a test asks for them on stderr.
    kestrova::platform::WidgetMessageBoxPresenter widgetBoxes;
    if (qgetenv("KESTROVA_BOXES_TO_STDERR") != "1") {
        kestrova::platform::setMessageBoxPresenter(&widgetBoxes);
    }

    kestrova::frame::StartupOptions options;
    options.ReadTestEnvironment();
    options.createMainForm = [](kestrova::platform::Application& app) -> QWidget* {
        return app.CreateForm(MainForm);
    };
    // The forms after the progress box, in their order (see RunProgram).
    // The period dialog makes the report dialog itself. Once they exist, the player and the list
    // are docked into the main window and the forms' hooks joined.
    options.createLaterForms = [](kestrova::platform::Application& app) {
        app.CreateForm(TimeSet);
        app.CreateForm(FormSearch);
        app.CreateForm(PlayControl);
        app.CreateForm(ListControl);
        // The password-change dialog, then the map view and the graph view, which dock themselves
        // into the main window's map and graph panels.
        app.CreateForm(PWChange);
        app.CreateForm(MapControl);
        app.CreateForm(GraphControl);
        app.CreateForm(NitijiSiteiDlg);
        // The copy-mode dialog makes the event-copy dialog of start-up itself.
        app.CreateForm(CopyFileForm1);
        // The second video window, last.
        app.CreateForm(Form1);
        kestrova::app::WireForms();
        // The list looks for the password's answer every 100 ms; the first look as soon as the
        // message loop runs, so that the first recording does not wait for a tick.
        QTimer::singleShot(0, ListControl, [] {
            if (ListControl != nullptr && ListControl->TimerInit != nullptr &&
                ListControl->TimerInit->Enabled())
                ListControl->TimerInitTimer();
        });
    };

    const int result = kestrova::frame::RunProgram(application, options);
    kestrova::platform::setMessageBoxPresenter(nullptr);
    return result;
}
