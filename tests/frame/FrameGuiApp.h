#pragma once

#include <QApplication>

#include "tests/platform/TestApplication.h"

namespace kestrova::tests {

// The widget application of the test process (the tests run under the offscreen platform): the
// one application object that every test of the process shares, also the tests that ask for it
// as the program's application. Two application objects in one process would take each other's
// place as Qt's instance, and destroying the first would orphan the second's state.
inline QApplication& guiApp() {
    if (auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance())) {
        return *existing;
    }
    return kestrova::testing::testApplication();
}

}  // namespace kestrova::tests
