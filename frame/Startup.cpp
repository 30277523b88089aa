#include "frame/Startup.h"

#include <QDir>
#include <QWidget>
#include <string>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/DriveCheck.h"
#include "frame/InstallSettings.h"
#include "frame/Mylog.h"
#include "frame/Passinput.h"
#include "frame/Password.h"
#include "frame/ProgBar.h"
#include "frame/Version.h"
#include "platform/Application.h"
#include "platform/Codepage.h"
#include "platform/IniFile.h"
#include "platform/InstanceLock.h"
#include "platform/MessageBox.h"
#include "platform/NumberText.h"
#include "platform/Volumes.h"

namespace kestrova::frame {

namespace {

void ReadPositive(const char* name, const std::function<void(int)>& apply) {
    const QByteArray text = qgetenv(name);
    if (text.isEmpty()) return;
    const auto value = platform::textToInt(std::string_view(text.constData(), text.size()));
    if (value && *value >= 0) apply(*value);
}

QString ProgramFolder(const StartupOptions& options) {
    QString folder = options.programFolder.isEmpty() ? QDir::currentPath() : options.programFolder;
    folder = QDir::cleanPath(folder);
    return folder;
}

void ShowBox(const QString& text, platform::BoxIcon icon) {
    platform::messageBoxPresenter().show(QStringLiteral("Error"), text, icon);
}

}  // namespace

void StartupOptions::ReadTestEnvironment() {
    ReadPositive("KESTROVA_INSTANCE_ATTEMPTS", [this](int value) { lockAttempts = value; });
    ReadPositive("KESTROVA_INSTANCE_INTERVAL_MS",
                 [this](int value) { lockInterval = std::chrono::milliseconds(value); });
}

QString AlreadyRunningText() { return QStringLiteral("ビューワは既に起動しています。"); }

QString WriteProbeFailedText(const QString& driveRoot) {
    // The drive's mount folder stands where the drive letter stood.
    QString text = QStringLiteral("ドライブ（%c：内）の書き込みに失敗しました。");
    return text.replace(QStringLiteral("%c"), driveRoot);
}

QString InstallSettingsMissingText() {
    return QStringLiteral(
        "インストール設定ファイル（Icon/install）を読み込めませんでした。"
        "ビューワを正しくインストールし直してください。");
}

namespace {

void StartAndRun(platform::Application& application, const StartupOptions& options) {
    application.SetTitle(
        QStringLiteral("Kestrova  ") +
        QString::fromLatin1(VersionString.data(), static_cast<qsizetype>(VersionString.size())));
    PasswordOK = false;
    AppPath = ProgramFolder(options);
    AppDriveRoot = platform::volumes().driveRootOf(AppPath);

    if (!CheckAppFolderWritable()) {
        ShowBox(WriteProbeFailedText(AppDriveRoot), platform::BoxIcon::Warning);
        application.Terminate();
        return;
    }

    // The installation's own values (default password, scrambling key) come before the
    // stored password can be read; without them the program cannot run.
    InstallSettings install;
    if (!LoadInstallSettings(AppPath, install)) {
        ShowBox(InstallSettingsMissingText(), platform::BoxIcon::Error);
        application.Terminate();
        return;
    }
    SetInstallSettings(install);

    std::string password;
    {
        const platform::IniFile settings(AppPath + QStringLiteral("/Icon/view"));
        password = ReadStoredPassword(settings);
    }

    application.CreateForm(MyLogModule);
    application.SetExceptionLogger([](const std::string& message) {
        LogErrorLine("Application::HandleException ERROR:" + message);
    });
    MyLogModule->LogDebug(
        "================================== Application [Kestrova] START!  (App Path:" +
        platform::toAnsi(AppPath) + ")========================");

    const auto createMainForm = [&] {
        QWidget* mainForm = options.createMainForm ? options.createMainForm(application) : nullptr;
        MainFormWindow = mainForm;
        if (mainForm != nullptr) {
            QObject::connect(mainForm, &QObject::destroyed, [] { MainFormWindow = nullptr; });
        }
        return mainForm;
    };

    if (!password.empty()) {
        // The prompt is the first form and so the application's main form; the main
        // window stays hidden until the right password was typed.
        application.CreateForm(PassWordInput);
        QWidget* mainForm = createMainForm();
        PassWordInput->show();
        if (mainForm != nullptr) mainForm->hide();
    } else {
        PasswordOK = true;
        createMainForm();
        application.CreateForm(PassWordInput);
    }
    PassWordInput->ExpectedPassword = password;

    application.CreateForm(SDDlg);
    application.CreateForm(ProgForm);

    // ---- The later forms join here, in this order: TimeSet, FormSearch, PlayControl
    // (may relaunch the program), ListControl, PWChange, MapControl, GraphControl,
    // NitijiSiteiDlg, TyouhyouDlg, CopyFileForm1, CopyFileForm2, Form1. ----
    if (options.createLaterForms) options.createLaterForms(application);

    application.Run();
}

}  // namespace

int RunProgram(platform::Application& application, const StartupOptions& options) {
    // Single instance: a predecessor that is still ending (a relaunch) gets about 8 s.
    platform::SingleInstanceLock lock;
    const QString lockFolder = options.lockFolder.isEmpty()
                                   ? platform::SingleInstanceLock::defaultFolder()
                                   : options.lockFolder;
    if (lock.acquire(lockFolder, InstanceLockName, options.lockAttempts, options.lockInterval) ==
        platform::SingleInstanceLock::Result::Busy) {
        ShowBox(AlreadyRunningText(), platform::BoxIcon::Error);
        return 0;
    }
    // (An unusable lock folder leaves the program without single-instance protection.)

    try {
        StartAndRun(application, options);
    } catch (...) {
        application.HandleException();
    }

    // The lock goes first, so a relaunched instance can start while the forms are destroyed.
    lock.release();
    application.DestroyForms();
    application.SetExceptionLogger(nullptr);
    MainFormWindow = nullptr;
    return 0;
}

}  // namespace kestrova::frame
