#pragma once

#include <QString>
#include <chrono>
#include <functional>

class QWidget;

namespace kestrova::platform {
class Application;
}

namespace kestrova::frame {

// The name of the single-instance lock (the named mutex of the original).
inline constexpr const char* InstanceLockName = "MUX_Kestrova";

struct StartupOptions {
    // The program folder; empty takes the current directory (the program's rule).
    QString programFolder;
    // Where the single-instance lock lives; empty takes the user's runtime folder.
    QString lockFolder;
    // The wait for a predecessor that is still ending: one try, then this many more, this far
    // apart (about 8 s in all).
    int lockAttempts = 80;
    std::chrono::milliseconds lockInterval{100};

    // Creates the main window through the application (CreateForm) and returns it.
    std::function<QWidget*(kestrova::platform::Application&)> createMainForm;
    // Creates the forms that follow the progress box, in their order.
    std::function<void(kestrova::platform::Application&)> createLaterForms;

    // The wait shortened for tests through KESTROVA_INSTANCE_ATTEMPTS and
    // KESTROVA_INSTANCE_INTERVAL_MS (decimal texts; others are ignored).
    void ReadTestEnvironment();
};

// The program's start-up, message loop and shutdown. Returns 0 in every case.
int RunProgram(kestrova::platform::Application& application, const StartupOptions& options);

// The texts of the start-up boxes.
QString AlreadyRunningText();
QString WriteProbeFailedText(const QString& driveRoot);
QString InstallSettingsMissingText();

}  // namespace kestrova::frame
