#include "platform/Volumes.h"

#include <sys/statvfs.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <atomic>
#include <cstdlib>

#include "platform/AtomicFile.h"

namespace kestrova::platform {
namespace detail {

namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }

std::string unescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            const int code =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            out.push_back(static_cast<char>(code));
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

// True when folder is path itself or one of its parents (both cleaned and absolute).
bool isAtOrBelow(const QString& path, const QString& folder) {
    if (folder == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
    if (!path.startsWith(folder)) return false;
    return path.size() == folder.size() || path.at(folder.size()) == QLatin1Char('/');
}

}  // namespace

std::vector<std::string> mountPointsFromMountinfo(std::string_view mountinfo) {
    std::vector<std::string> points;
    while (!mountinfo.empty()) {
        const std::size_t end = mountinfo.find('\n');
        std::string_view line = mountinfo.substr(0, end);
        mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);

        // Fields: mount id, parent id, major:minor, root, mount point, ...
        std::string_view field;
        for (int index = 0; index < 5; ++index) {
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            const std::size_t space = line.find(' ');
            field = line.substr(0, space);
            line = space == std::string_view::npos ? std::string_view() : line.substr(space);
            if (field.empty()) break;
        }
        if (!field.empty()) points.push_back(unescapeMountField(field));
    }
    return points;
}

QString longestMountPrefix(const std::vector<std::string>& mountPoints, const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
    const QString cleaned = QDir::cleanPath(path);
    QString best;
    for (const std::string& point : mountPoints) {
        const QString folder = QDir::cleanPath(QFile::decodeName(point.c_str()));
        if (folder.size() > best.size() && isAtOrBelow(cleaned, folder)) best = folder;
    }
    return best;
}

}  // namespace detail

namespace {

// The folder standing for a drive root, cleaned; empty when the variable is unset.
QString fakeDriveRoot() {
    const char* value = std::getenv("KESTROVA_DRIVE_ROOT");
    if (value == nullptr || *value == '\0') return {};
    const QString root = QFile::decodeName(value);
    if (!QDir::isAbsolutePath(root)) return {};
    return QDir::cleanPath(root);
}

bool isBelowFakeRoot(const QString& cleanedPath, const QString& root) {
    if (root.isEmpty()) return false;
    if (root == QLatin1String("/")) return true;
    return cleanedPath == root ||
           (cleanedPath.startsWith(root) && cleanedPath.at(root.size()) == QLatin1Char('/'));
}

std::vector<std::string> currentMountPoints() {
    std::string text;
    if (!readWholeFile(QStringLiteral("/proc/self/mountinfo"), text)) return {};
    return detail::mountPointsFromMountinfo(text);
}

SystemVolumes& systemVolumes() {
    static SystemVolumes instance;
    return instance;
}

std::atomic<IVolumes*> installedVolumes{nullptr};

}  // namespace

QString SystemVolumes::driveRootOf(const QString& path) const {
    try {
        if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
        const QString cleaned = QDir::cleanPath(path);
        const QString root = fakeDriveRoot();
        if (isBelowFakeRoot(cleaned, root)) return root;
        return detail::longestMountPrefix(currentMountPoints(), cleaned);
    } catch (...) {
        return {};
    }
}

bool SystemVolumes::isPathDriveReady(const QString& path) const {
    try {
        if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
        const QString cleaned = QDir::cleanPath(path);
        const QString root = fakeDriveRoot();
        if (isBelowFakeRoot(cleaned, root)) return QFileInfo(root).isDir();

        // The mount list is read anew: a pulled card's mount point disappears from it.
        const QString mountPoint = detail::longestMountPrefix(currentMountPoints(), cleaned);
        if (mountPoint.isEmpty()) return false;
        struct statvfs info {};
        return statvfs(QFile::encodeName(mountPoint).constData(), &info) == 0;
    } catch (...) {
        return false;
    }
}

IVolumes& volumes() {
    IVolumes* installed = installedVolumes.load();
    return installed != nullptr ? *installed : systemVolumes();
}

void setVolumes(IVolumes* replacement) { installedVolumes.store(replacement); }

}  // namespace kestrova::platform
