#pragma once

#include <QApplication>

namespace kestrova::tests {

// One widget application per test process (the tests run under the offscreen platform).
inline QApplication& guiApp() {
    static int argc = 1;
    static char name[] = "frame_tests";
    static char* argv[] = {name, nullptr};
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    static QApplication app(argc, argv);
    return app;
}

}  // namespace kestrova::tests
