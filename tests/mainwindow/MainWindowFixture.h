#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "frame/AppGlobals.h"
#include "frame/InstallSettings.h"
#include "mainwindow/Main.h"
#include "mainwindow/Skin.h"
#include "platform/MessageBox.h"
#include "tests/mainwindow/MainWindowTestApp.h"

namespace kestrova::tests {

// Boxes are recorded, never shown.
class RecordingPresenter : public platform::IMessageBoxPresenter {
public:
    struct Box {
        QString caption;
        QString text;
    };
    void show(const QString& caption, const QString& text, platform::BoxIcon) override {
        boxes.push_back({caption, text});
    }
    std::vector<Box> boxes;
};

// A program folder with its "Icon" folder, stand-in skin pictures that carry their own name
// (a picture can be told by its "name" text), and recorded boxes.
class MainWindowFixture : public ::testing::Test {
protected:
    void SetUp() override {
        mainWindowApp();
        ASSERT_TRUE(dir.isValid());
        AppPath = dir.filePath(QStringLiteral("viewer"));
        ASSERT_TRUE(QDir().mkpath(AppPath + QStringLiteral("/Icon")));
        kestrova::frame::InstallSettings install;
        install.defaultPassword = "4321";
        install.passwordScrambleKey = "ABCDEFGHIJKLMNOPQRST";
        kestrova::frame::SetInstallSettings(install);
        kestrova::mainwindow::SetSkinPictureSource([this](const QString& name) {
            loaded.push_back(name);
            if (missing.count(name) != 0) return QImage();
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(QColor(40, 80, 120));
            picture.setText(QStringLiteral("name"), name);
            return picture;
        });
        platform::setMessageBoxPresenter(&presenter);
    }

    void TearDown() override {
        form.reset();
        MainForm = nullptr;
        TMainForm::SetWorkAreaSource(nullptr);
        TMainForm::SetPauser(nullptr);
        kestrova::mainwindow::SetSkinPictureSource(nullptr);
        platform::setMessageBoxPresenter(nullptr);
        mainWindowApp().DestroyForms();  // also clears a terminate request
        LayoutIndex = -1;
    }

    // Builds the window on a work area of that height and width.
    TMainForm& create(int height, int width) {
        workArea = QRect(0, 0, width, height);
        TMainForm::SetWorkAreaSource([this] { return workArea; });
        form = std::make_unique<TMainForm>();
        MainForm = form.get();
        return *form;
    }

    static QString nameOf(const QImage& picture) { return picture.text(QStringLiteral("name")); }

    QTemporaryDir dir;
    QRect workArea;
    std::set<QString> missing;
    std::vector<QString> loaded;
    RecordingPresenter presenter;
    std::unique_ptr<TMainForm> form;
};

}  // namespace kestrova::tests
