/*
 * Keeps named values as files in a per-user folder. Reading and writing both check the name, then
 * find and create the folder, then touch the file, and give up at the first step that fails. The
 * folder is worked out anew on each call, so an override takes effect at once.
 */
#include "platform/UserStore.h"

#include <QDir>
#include <QFileInfo>
#include <mutex>

#include "platform/AtomicFile.h"

namespace kestrova::platform {
namespace {

std::mutex folderMutex;
QString overrideFolder;

// A name must be a single file name: a slash or ".." would lead out of the folder, and a null
// character would cut the path short in system calls.
bool isValueName(std::string_view name) {
    if (name.empty() || name == "." || name == "..") return false;
    return name.find('/') == std::string_view::npos && name.find('\0') == std::string_view::npos;
}

// The folder, created when missing; empty when it cannot be made.
QString openFolder() {
    const QString folder = userStoreFolder();
    if (folder.isEmpty()) return {};
    if (!QDir().mkpath(folder) || !QFileInfo(folder).isDir()) return {};
    return folder;
}

QString valuePath(const QString& folder, std::string_view name) {
    return folder + QLatin1Char('/') +
           QString::fromUtf8(name.data(), static_cast<qsizetype>(name.size()));
}

}  // namespace

QString userStoreFolder() {
    {
        // The lock covers just the override; the environment is read after it is released.
        const std::lock_guard lock(folderMutex);
        if (!overrideFolder.isEmpty()) return overrideFolder;
    }
    QString base = qEnvironmentVariable("XDG_CONFIG_HOME");
    // A relative XDG_CONFIG_HOME is ignored, as the XDG rules ask, and would otherwise depend on
    // the current folder.
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty()) return {};
        base = home + QStringLiteral("/.config");
    }
    return base + QStringLiteral("/Kestrova");
}

void setUserStoreFolder(const QString& folder) {
    const std::lock_guard lock(folderMutex);
    overrideFolder = folder;
}

std::optional<std::string> readUserValue(std::string_view name) {
    if (!isValueName(name)) return std::nullopt;
    const QString folder = openFolder();
    if (folder.isEmpty()) return std::nullopt;
    const QString path = valuePath(folder, name);
    // A value never written is an empty text, while a file that exists but cannot be read gives
    // nullopt.
    if (!QFileInfo::exists(path)) return std::string();
    std::string text;
    if (!readWholeFile(path, text)) return std::nullopt;
    return text;
}

bool writeUserValue(std::string_view name, std::string_view value) {
    if (!isValueName(name)) return false;
    const QString folder = openFolder();
    if (folder.isEmpty()) return false;
    return writeFileAtomic(valuePath(folder, name), value);
}

}  // namespace kestrova::platform
