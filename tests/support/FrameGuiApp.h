#pragma once

#include <QApplication>

#include "tests/support/TestApplication.h"

#include "platform/Fonts.h"

namespace kestrova::tests {

// The widget application of the test process (the tests run under the offscreen platform): the
// one application object that every test of the process shares, also the tests that ask for it
// as the program's application. Two application objects in one process would take each other's
// place as Qt's instance, and destroying the first would orphan the second's state. The forms'
// fonts are installed as the program installs them.
inline QApplication& guiApp() {
    auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance());
    QApplication& app = existing != nullptr ? *existing : kestrova::testing::testApplication();
    platform::InstallFormFonts();
    return app;
}

}  // namespace kestrova::tests
