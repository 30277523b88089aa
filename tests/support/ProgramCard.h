// A card made of a temporary folder, for the tests that start the program or its start-up.
#pragma once

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>

#include "frame/InstallSettings.h"

namespace kestrova::tests {

// The card's root "card", its program folder "card/viewer" and a runtime folder "run" of mode
// 0700 beside the card (made by SetUp); the program folder is made by MakeProgramFolder.
class ProgramCardTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        root = dir.filePath(QStringLiteral("card"));
        program = root + QStringLiteral("/viewer");
        runtime = dir.filePath(QStringLiteral("run"));
        ASSERT_TRUE(QDir().mkpath(runtime));
        ASSERT_EQ(::chmod(QFile::encodeName(runtime).constData(), 0700), 0);
    }

    // The installation's values of these tests: the default password "4321" and its scrambling
    // key.
    static frame::InstallSettings TestInstall() {
        frame::InstallSettings install;
        install.defaultPassword = "4321";
        install.passwordScrambleKey = "ABCDEFGHIJKLMNOPQRST";
        return install;
    }
    // The program folder with its "Icon" folder and the installation's values.
    void MakeProgramFolder(const frame::InstallSettings& install = TestInstall()) const {
        ASSERT_TRUE(QDir().mkpath(program + QStringLiteral("/Icon")));
        ASSERT_TRUE(frame::WriteInstallSettings(program, install));
    }

    QTemporaryDir dir;
    QString root;
    QString program;
    QString runtime;
};

}  // namespace kestrova::tests
