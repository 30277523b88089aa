#pragma once

#include <gtest/gtest.h>

#include <memory>

#include "platform/Application.h"
#include "platform/Fonts.h"

namespace kestrova::tests {

// One application object of ours per test process (its terminate flag is what the main window
// sets); destroyed when the test run ends, before the exit handlers tear Qt's globals down.
class MainWindowAppEnvironment : public ::testing::Environment {
public:
    platform::Application& app() {
        if (!app_) {
            app_ = std::make_unique<platform::Application>(argc_, argv_);
            platform::InstallFormFonts();  // the forms' faces, as in the program
        }
        return *app_;
    }
    void TearDown() override { app_.reset(); }

private:
    int argc_ = 1;
    char name_[17] = "mainwindow_tests";
    char* argv_[2] = {name_, nullptr};
    std::unique_ptr<platform::Application> app_;
};

inline MainWindowAppEnvironment* const mainWindowAppEnvironment =
    static_cast<MainWindowAppEnvironment*>(
        ::testing::AddGlobalTestEnvironment(new MainWindowAppEnvironment));

inline platform::Application& mainWindowApp() { return mainWindowAppEnvironment->app(); }

}  // namespace kestrova::tests
