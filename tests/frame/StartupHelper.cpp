// The program's start-up with the real box presenter, for tests that signal a starting
// program. Arguments: the program folder and the folder of the single-instance lock. It writes
// "box" to stdout when a box is about to show, "closed" once it has closed and "ended" when the
// start-up has returned.
#include <QString>
#include <cstdio>

#include "frame/Startup.h"
#include "platform/Application.h"
#include "platform/WidgetMessageBox.h"

namespace {

namespace platform = kestrova::platform;

void say(const char* line) {
    std::fputs(line, stdout);
    std::fputc('\n', stdout);
    std::fflush(stdout);
}

class AnnouncingPresenter final : public platform::IMessageBoxPresenter {
public:
    void show(const QString& caption, const QString& text, platform::BoxIcon icon) override {
        say("box");
        boxes_.show(caption, text, icon);
        say("closed");
    }

private:
    platform::WidgetMessageBoxPresenter boxes_;
};

}  // namespace

int main(int argc, char** argv) {
    if (argc != 3) return 2;
    kestrova::frame::StartupOptions options;
    options.programFolder = QString::fromLocal8Bit(argv[1]);
    options.lockFolder = QString::fromLocal8Bit(argv[2]);
    options.ReadTestEnvironment();

    platform::Application application(argc, argv);
    application.InstallTerminationSignals();
    AnnouncingPresenter presenter;
    platform::setMessageBoxPresenter(&presenter);
    const int result = kestrova::frame::RunProgram(application, options);
    platform::setMessageBoxPresenter(nullptr);
    say("ended");
    return result;
}
