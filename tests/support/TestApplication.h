#pragma once

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QString>
#include <cstdlib>
#include <functional>
#include <vector>

#include "platform/Application.h"
#include "platform/MessageBox.h"

namespace kestrova::testing {

// The one application object of a test process (every test runs in a process of its own under
// CTest; run by hand, all tests share it). Offscreen, so no window ever appears.
inline platform::Application& testApplication() {
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    static int argc = 1;
    static char name[] = "kestrova-tests";
    static char* argv[] = {name, nullptr};
    // Left to the end of the process on purpose: destroying a QApplication from the exit
    // handlers, after Qt's own globals are gone, crashes.
    static platform::Application& application = *new platform::Application(argc, argv);
    return application;
}

// Runs events until the condition holds or a generous limit passes (a limit for hangs only,
// never a measurement); returns the condition.
inline bool processEventsUntil(const std::function<bool()>& condition, int limitMs = 20000) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

// Records every box instead of showing it; installed for the lifetime of the object.
class RecordingPresenter final : public platform::IMessageBoxPresenter {
public:
    struct Box {
        QString caption;
        QString text;
        platform::BoxIcon icon;
    };
    RecordingPresenter() { platform::setMessageBoxPresenter(this); }
    ~RecordingPresenter() override { platform::setMessageBoxPresenter(nullptr); }
    RecordingPresenter(const RecordingPresenter&) = delete;
    RecordingPresenter& operator=(const RecordingPresenter&) = delete;

    void show(const QString& caption, const QString& text, platform::BoxIcon icon) override {
        boxes.push_back(Box{caption, text, icon});
        if (onShow) onShow();
    }
    std::vector<Box> boxes;
    std::function<void()> onShow;
};

}  // namespace kestrova::testing
