// The main window's settings file AppPath + "/Icon/view" (the screen layout, the stored password,
// the viewer's version) and the captions that follow from it.
#include <QDir>
#include <QLabel>
#include <array>
#include <exception>

#include "frame/AppGlobals.h"
#include "frame/Mylog.h"
#include "frame/Password.h"
#include "frame/Version.h"
#include "mainwindow/Main.h"
#include "mainwindow/MainHelpers.h"
#include "mainwindow/Skin.h"
#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "platform/IniFile.h"

namespace kestrova::mainwindow {
namespace {

constexpr const char* SystemSection = "SYSTEM";
constexpr const char* VersionSection = "VIEWER_VER";

// The path is put together at each call, so it follows AppPath as it stands then.
QString SettingsPath() { return AppPath + QStringLiteral("/Icon/view"); }

}  // namespace
}  // namespace kestrova::mainwindow

using kestrova::mainwindow::ButtonPictureName;
using kestrova::mainwindow::LoadSkinPicture;
using kestrova::mainwindow::SetTextColour;
using kestrova::mainwindow::SettingsPath;
using kestrova::mainwindow::SystemSection;
using kestrova::mainwindow::VersionSection;

// Values are taken over one by one: if reading the password throws, the caption and CameraLayout
// are already set, while AccessPassword keeps its former value.
void TMainForm::LoadSettings() {
    try {
        const kestrova::platform::IniFile settings(SettingsPath());
        const std::int32_t screen = settings.readInteger(SystemSection, "screen", 4);
        // The caption names the layout that is not in use. A stored 2 gives CameraLayout 1 and the
        // four-screen caption; any other number counts as 4, so a stored 3 gives CameraLayout 2
        // and the two-screen caption.
        LabelIcon[1]->setText(screen == 2 ? QStringLiteral("４画面表示")
                                          : QStringLiteral("２画面表示"));
        CameraLayout = screen == 2 ? 1 : 2;
        AccessPassword = kestrova::frame::ReadStoredPassword(settings);
    } catch (const std::exception& error) {
        kestrova::frame::LogErrorLine(error.what());
    }
}

bool TMainForm::SaveSettings() {
    try {
        // The folder is not created here: without it nothing is written, and the caller gets false
        // with no log line.
        if (!QDir(AppPath + QStringLiteral("/Icon")).exists()) return false;
        kestrova::platform::IniFile settings(SettingsPath());
        // The password goes first; if it cannot be written, the screen and version writes are not
        // attempted.
        if (!kestrova::frame::WriteStoredPassword(settings, AccessPassword)) {
            throw kestrova::platform::Exception("cannot write " +
                                                kestrova::platform::toAnsi(SettingsPath()));
        }
        // The reverse of the mapping in LoadSettings: CameraLayout 1 is stored as 2, anything else
        // as 4. A failed screen write skips the version.
        if (!settings.writeInteger(SystemSection, "screen", CameraLayout == 1 ? 2 : 4) ||
            !settings.writeString(VersionSection, "version", VersionString)) {
            throw kestrova::platform::Exception("cannot write " +
                                                kestrova::platform::toAnsi(SettingsPath()));
        }
        return true;
    } catch (const std::exception& error) {
        kestrova::frame::LogErrorLine(error.what());
        return false;
    }
}

void TMainForm::SetUpCaptions() {
    SetTextColour(*this, Cream);
    LabelComaPre->setText(QStringLiteral("コマ戻し"));
    // FitPlayCaption measures this text, so a change made after ApplyLayout needs a new fit.
    LabelPlay->setText(QStringLiteral("再生/一時停止"));
    LabelComaNext->setText(QStringLiteral("コマ送り"));
    LabelStop->setText(QStringLiteral("停止"));
    LabelSpeedDown->setText(QStringLiteral("スロー再生"));
    LabelSpeed->setText(QStringLiteral("×1"));
    LabelSpeedUp->setText(QStringLiteral("スピード再生"));
    LabelZoom->setText(QStringLiteral("画面拡大"));
    // Set before the read, so that a read that throws still leaves a value to choose the caption
    // by.
    std::int32_t screen = 4;
    try {
        const kestrova::platform::IniFile settings(SettingsPath());
        screen = settings.readInteger(SystemSection, "screen", 4);
    } catch (const std::exception& error) {
        kestrova::frame::LogErrorLine(error.what());
    }
    // The order is that of LabelIcon. Entry 1 must follow the same rule as LoadSettings, which
    // sets that label too.
    const std::array<QString, IconCount> captions = {
        QStringLiteral("帳票出力"),
        screen == 2 ? QStringLiteral("４画面表示") : QStringLiteral("２画面表示"),
        QStringLiteral("パスワード\n設定"),
        QStringLiteral("静止画\n保存"),
        QStringLiteral("印 刷"),
        QStringLiteral("ビューア\n設定"),
        QStringLiteral("検 索"),
        QStringLiteral("ファイルを\nコピー"),
        QStringLiteral("ファイルを\n削除"),
        QStringLiteral("ファイルを\n開く")};
    for (int k = 0; k < IconCount; ++k) {
        QLabel& label = *LabelIcon[static_cast<std::size_t>(k)];
        label.setText(captions[static_cast<std::size_t>(k)]);
        SetTextColour(label, Cream);
    }
    // The picture follows the button's Tag, not its place in Buttons.
    for (kestrova::mainwindow::SkinImage* button : Buttons) {
        button->SetPicture(LoadSkinPicture(ButtonPictureName(false, button->Tag())));
    }
    setWindowTitle(QStringLiteral("Kestrova  "));
}
