#include "frame/DriveCheck.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QStringList>
#include <string>

#include "frame/AppGlobals.h"
#include "frame/Guarded.h"
#include "frame/Mylog.h"
#include "platform/Application.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "platform/Process.h"
#include "platform/UserStore.h"
#include "platform/Volumes.h"

namespace {

constexpr const char* restartCountName = "restart_cnt";

// Text of nothing but blanks gives an empty string; " 2\r\n" gives "2".
std::string trimmed(const std::string& text) {
    const std::size_t first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const std::size_t last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

}  // namespace

bool IsDriveReady(const QString& driveRoot) {
    try {
        return !driveRoot.isEmpty() && kestrova::platform::volumes().isPathDriveReady(driveRoot);
    } catch (...) {
        return false;
    }
}

bool IsPathDriveReady(const QString& path) {
    try {
        return !path.isEmpty() && kestrova::platform::volumes().isPathDriveReady(path);
    } catch (...) {
        return false;
    }
}

bool CheckAppFolderWritable() {
    try {
        const QByteArray probe = QFile::encodeName(AppPath + QStringLiteral("/Icon/.rd"));
        struct stat info {};
        // lstat does not follow a symbolic link, so a link of that name is itself removed and its
        // target stays untouched. Deleting an entry already proves the folder writable.
        if (::lstat(probe.constData(), &info) == 0) return ::unlink(probe.constData()) == 0;

        // O_EXCL makes the open fail if the name has appeared since the lstat, so an existing file
        // is not opened.
        const int fd =
            ::open(probe.constData(), O_RDWR | O_CREAT | O_EXCL | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0) return false;
        ::close(fd);
        ::unlink(probe.constData());
        return true;
    } catch (...) {
        return false;
    }
}

std::int32_t GetRestartCount() {
    const std::optional<std::string> stored = kestrova::platform::readUserValue(restartCountName);
    if (!stored) return 0;
    const std::string text = trimmed(*stored);
    if (text.empty() || text == "0") return 0;
    const std::optional<std::int32_t> value = kestrova::platform::textToInt(text);
    if (!value)
        throw kestrova::platform::EConvertError("'" + text + "' is not a valid integer value");
    // The counter holds relaunches made, never fewer than none; a negative value would
    // otherwise buy that many extra relaunches before the limit.
    return *value < 0 ? 0 : *value;
}

std::int32_t SetRestartCount(std::int32_t n) {
    kestrova::platform::writeUserValue(restartCountName, kestrova::platform::intToText(n));
    return n;
}

std::int32_t ResetRestartCount() { return SetRestartCount(0); }

namespace kestrova::frame {

QString RelaunchProgramPath() { return AppPath + QStringLiteral("/Kestrova"); }

}  // namespace kestrova::frame

bool RelaunchProgram() {
    const std::int32_t count = GetRestartCount();
    if (count >= 3) {
        SetRestartCount(0);
        return false;
    }
    SetRestartCount(count + 1);
    kestrova::frame::LogErrorLine("Kestrova Restarting... ...  restart_cnt:" +
                                  kestrova::platform::intToText(count + 1));

    // Whether the program could be started is not looked at: this instance ends in any case. A
    // launcher that throws is logged and ends nothing more.
    kestrova::frame::Guarded("RelaunchProgram", [] {
        kestrova::platform::programLauncher().startDetached(kestrova::frame::RelaunchProgramPath(),
                                                            QStringList{AppPath}, AppPath);
    });
    if (kestrova::platform::Application* application =
            kestrova::platform::Application::instance()) {
        application->Terminate();
    }
    return true;
}
