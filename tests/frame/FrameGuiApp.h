#pragma once

#include <gtest/gtest.h>

#include <QApplication>
#include <memory>

#include "platform/Fonts.h"

namespace kestrova::tests {

// One widget application per test process (the tests run under the offscreen platform). It is
// destroyed when the test run ends, before the process's exit handlers tear Qt's globals down.
class GuiAppEnvironment : public ::testing::Environment {
public:
    QApplication& app() {
        if (!app_) app_ = std::make_unique<QApplication>(argc_, argv_);
        return *app_;
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[12] = "frame_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<QApplication> app_;
};

// Registered before main runs; GoogleTest owns the environment.
inline GuiAppEnvironment* const guiAppEnvironment =
    static_cast<GuiAppEnvironment*>(::testing::AddGlobalTestEnvironment(new GuiAppEnvironment));

// The application, with the forms' fonts as the program installs them.
inline QApplication& guiApp() {
    auto* existing = qobject_cast<QApplication*>(QCoreApplication::instance());
    QApplication& app = existing != nullptr ? *existing : guiAppEnvironment->app();
    platform::InstallFormFonts();
    return app;
}

}  // namespace kestrova::tests
