#include "platform/Volumes.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <memory>
#include <mutex>
#include <optional>

#include "platform/AtomicFile.h"

namespace kestrova::platform {
namespace detail {

namespace {

bool isOctal(char c) { return c >= '0' && c <= '7'; }

std::string unescapeMountField(std::string_view field) {
    std::string out;
    out.reserve(field.size());
    for (std::size_t i = 0; i < field.size(); ++i) {
        // Needs three octal digits after the backslash; anything else is copied as it stands.
        if (field[i] == '\\' && i + 3 < field.size() && isOctal(field[i + 1]) &&
            isOctal(field[i + 2]) && isOctal(field[i + 3])) {
            // The kernel writes blanks in mount points as octal: "\040" is 0 * 64 + 4 * 8 + 0 =
            // 32, a space.
            const int code =
                (field[i + 1] - '0') * 64 + (field[i + 2] - '0') * 8 + (field[i + 3] - '0');
            out.push_back(static_cast<char>(code));
            // Skips the three digits; the loop's own step passes the backslash.
            i += 3;
        } else {
            out.push_back(field[i]);
        }
    }
    return out;
}

}  // namespace

// True when folder is path itself or one of its parents (both cleaned and absolute).
bool isAtOrBelow(const QString& path, const QString& folder) {
    // The root already ends in a slash, so the boundary test below would look one character too
    // far: in "/home" it would find the "h".
    if (folder == QLatin1String("/")) return path.startsWith(QLatin1Char('/'));
    if (!path.startsWith(folder)) return false;
    // The match must end at a slash or at the path's end; otherwise "/media/cards" would count as
    // lying in "/media/card".
    return path.size() == folder.size() || path.at(folder.size()) == QLatin1Char('/');
}

std::vector<MountEntry> mountsFromMountinfo(std::string_view mountinfo) {
    std::vector<MountEntry> mounts;
    while (!mountinfo.empty()) {
        const std::size_t end = mountinfo.find('\n');
        std::string_view line = mountinfo.substr(0, end);
        mountinfo = end == std::string_view::npos ? std::string_view() : mountinfo.substr(end + 1);

        // Fields: mount id, parent id, major:minor, root, mount point, ...
        std::string_view fields[5];
        int count = 0;
        // From "29 1 8:2 / /home rw" this takes five fields, of which "8:2" and "/home" are kept.
        // The rest of the line is not looked at.
        for (; count < 5; ++count) {
            while (!line.empty() && line.front() == ' ') line.remove_prefix(1);
            const std::size_t space = line.find(' ');
            fields[count] = line.substr(0, space);
            line = space == std::string_view::npos ? std::string_view() : line.substr(space);
            if (fields[count].empty()) break;
        }
        // A line with fewer than five fields is skipped.
        if (count == 5) {
            mounts.push_back(MountEntry{unescapeMountField(fields[4]), std::string(fields[2])});
        }
    }
    return mounts;
}

std::vector<std::string> mountPointsFromMountinfo(std::string_view mountinfo) {
    std::vector<std::string> points;
    for (MountEntry& entry : mountsFromMountinfo(mountinfo)) {
        points.push_back(std::move(entry.mountPoint));
    }
    return points;
}

QString longestMountPrefix(const std::vector<std::string>& mountPoints, const QString& path) {
    if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
    const QString cleaned = QDir::cleanPath(path);
    QString best;
    for (const std::string& point : mountPoints) {
        const QString folder = QDir::cleanPath(QFile::decodeName(point.c_str()));
        // Starting from an empty text, a longer match replaces a shorter one, so for "/home/a/x"
        // the point "/home" beats "/" in whichever order they are listed.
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
    // A relative value counts as unset, since the paths compared with it are absolute.
    if (!QDir::isAbsolutePath(root)) return {};
    return QDir::cleanPath(root);
}

bool isBelowFakeRoot(const QString& cleanedPath, const QString& root) {
    if (root.isEmpty()) return false;
    if (root == QLatin1String("/")) return true;
    // Testing for equality first ensures that there is a character after the root to look at.
    return cleanedPath == root ||
           (cleanedPath.startsWith(root) && cleanedPath.at(root.size()) == QLatin1Char('/'));
}

std::string readMountTableFile() {
    std::string text;
    if (!readWholeFile(QStringLiteral("/proc/self/mountinfo"), text)) return {};
    return text;
}

// The mount table, read again only after it changed: the kernel marks the open table with a
// priority event at every mount and unmount, so a look that finds none can use the text read
// before. Writing the table costs the kernel far more than one drive check may take (a check
// for each of a thousand recordings being deleted). Where the table cannot be kept open or
// watched it is read whole every time.
class MountTableWatch {
public:
    MountTableWatch() = default;
    ~MountTableWatch() {
        if (fd_ >= 0) ::close(fd_);
    }
    MountTableWatch(const MountTableWatch&) = delete;
    MountTableWatch& operator=(const MountTableWatch&) = delete;

    std::string text() {
        const std::lock_guard lock(mutex_);
        if (fd_ < 0) {
            fd_ = ::open("/proc/self/mountinfo", O_RDONLY | O_CLOEXEC);
            if (fd_ < 0) return readMountTableFile();
            valid_ = false;
        }
        pollfd event{fd_, POLLPRI, 0};
        const int changed = ::poll(&event, 1, 0);
        if (!valid_ || changed != 0) {
            valid_ = readAgain();
            if (!valid_) return readMountTableFile();
        }
        return text_;
    }

private:
    bool readAgain() {
        text_.clear();
        if (::lseek(fd_, 0, SEEK_SET) != 0) return false;
        char buffer[8192];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof buffer);
            if (got == 0) return true;
            if (got < 0) {
                if (errno == EINTR) continue;
                return false;
            }
            text_.append(buffer, static_cast<std::size_t>(got));
        }
    }

    std::mutex mutex_;
    int fd_ = -1;
    bool valid_ = false;
    std::string text_;
};

// The machine's mount table as a table source: each source keeps its own watch, which lives as
// long as the volumes that use it.
SystemVolumes::MountTableSource watchedMountTable() {
    return [watch = std::make_shared<MountTableWatch>()] { return watch->text(); };
}

SystemVolumes& systemVolumes() {
    static SystemVolumes instance(watchedMountTable(), SystemVolumes::ProgramAnswerLifetime);
    return instance;
}

constexpr std::size_t KeptAnswers = 8;

std::atomic<IVolumes*> installedVolumes{nullptr};

}  // namespace

SystemVolumes::SystemVolumes() : SystemVolumes(watchedMountTable()) {}

SystemVolumes::SystemVolumes(MountTableSource source, std::chrono::milliseconds answerLifetime,
                             ClockSource now)
    : source_(std::move(source)), answerLifetime_(answerLifetime), now_(std::move(now)) {}

SystemVolumes::Resolved SystemVolumes::resolve(const QString& cleanedPath) const {
    // The table is looked at anew each time (read again after any change): a pulled card's
    // mount disappears from it.
    std::string text = source_ ? source_() : std::string();
    std::optional<detail::MountEntry> holding;
    QString currentPoint;
    {
        // The same text as before is not parsed again.
        const std::lock_guard lock(tableMutex_);
        if (!tableParsed_ || text != tableText_) {
            tableText_ = std::move(text);
            tableMounts_ = detail::mountsFromMountinfo(tableText_);
            tablePoints_.clear();
            for (const detail::MountEntry& entry : tableMounts_) {
                tablePoints_.push_back(
                    QDir::cleanPath(QFile::decodeName(entry.mountPoint.c_str())));
            }
            tableParsed_ = true;
        }
        // The longest mount point at or above the path, and of several mounts on that point the
        // one listed last (the one on top).
        qsizetype bestLength = -1;
        for (std::size_t i = 0; i < tableMounts_.size(); ++i) {
            const QString& folder = tablePoints_[i];
            if (folder.size() >= bestLength && detail::isAtOrBelow(cleanedPath, folder)) {
                holding = tableMounts_[i];
                currentPoint = folder;
                bestLength = folder.size();
            }
        }
    }
    const detail::MountEntry* current = holding ? &*holding : nullptr;

    const std::lock_guard lock(mutex_);
    const Volume* known = nullptr;
    for (const Volume& volume : known_) {
        if (detail::isAtOrBelow(cleanedPath, volume.mountPoint) &&
            (known == nullptr || volume.mountPoint.size() > known->mountPoint.size())) {
            known = &volume;
        }
    }
    // A volume seen before stands for the path unless a deeper mount holds it now.
    if (known != nullptr &&
        (current == nullptr || known->mountPoint.size() >= currentPoint.size())) {
        const bool mounted = current != nullptr && currentPoint == known->mountPoint &&
                             current->device == known->device;
        return Resolved{known->mountPoint, mounted};
    }
    if (current == nullptr) return {};
    known_.push_back(Volume{currentPoint, current->device});
    return Resolved{currentPoint, true};
}

bool SystemVolumes::standInPresent(const QString& root) const {
    struct stat info {};
    // A missing folder, or a file in its place, is absent and is not remembered.
    if (::stat(QFile::encodeName(root).constData(), &info) != 0 || !S_ISDIR(info.st_mode)) {
        return false;
    }
    const std::lock_guard lock(mutex_);
    for (const StandIn& standIn : standIns_) {
        // The same path must still be the same folder: one that was removed and made again, or
        // covered by a mount, normally differs in inode or device and reads as absent.
        if (standIn.root == root)
            return standIn.device == info.st_dev && standIn.inode == info.st_ino;
    }
    standIns_.push_back(StandIn{root, info.st_dev, info.st_ino});
    return true;
}

QString SystemVolumes::driveRootOf(const QString& path) const {
    // Exceptions end here, so callers see a failure as an empty root; the readiness check below
    // turns them into false.
    try {
        if (path.isEmpty() || !QDir::isAbsolutePath(path)) return {};
        const QString cleaned = QDir::cleanPath(path);
        const QString root = fakeDriveRoot();
        if (isBelowFakeRoot(cleaned, root)) {
            // Seen here first (start-up asks for the program's drive root): note it now.
            [[maybe_unused]] const bool present = standInPresent(root);
            return root;
        }
        // The mount point is returned even when the volume is gone, so the path keeps its drive
        // root; isPathDriveReady tells the difference.
        return resolve(cleaned).mountPoint;
    } catch (...) {
        return {};
    }
}

bool SystemVolumes::isPathDriveReady(const QString& path) const {
    if (answerLifetime_.count() <= 0) return askDrive(path);
    try {
        const Clock::time_point now = now_();
        {
            const std::lock_guard lock(answersMutex_);
            for (const Answer& answer : answers_) {
                if (answer.path == path && now >= answer.at && now - answer.at < answerLifetime_)
                    return answer.ready;
            }
        }
        const bool ready = askDrive(path);
        const std::lock_guard lock(answersMutex_);
        std::erase_if(answers_, [&](const Answer& answer) { return answer.path == path; });
        if (answers_.size() >= KeptAnswers) answers_.erase(answers_.begin());
        answers_.push_back(Answer{path, ready, now});
        return ready;
    } catch (...) {
        return false;
    }
}

bool SystemVolumes::askDrive(const QString& path) const {
    try {
        if (path.isEmpty() || !QDir::isAbsolutePath(path)) return false;
        const QString cleaned = QDir::cleanPath(path);
        const QString root = fakeDriveRoot();
        if (isBelowFakeRoot(cleaned, root)) return standInPresent(root);

        const Resolved volume = resolve(cleaned);
        if (volume.mountPoint.isEmpty() || !volume.mounted) return false;
        struct statvfs info {};
        return statvfs(QFile::encodeName(volume.mountPoint).constData(), &info) == 0;
    } catch (...) {
        return false;
    }
}

IVolumes& volumes() {
    // Loaded once, so the test and the use see the same pointer even if it is replaced in between.
    IVolumes* installed = installedVolumes.load();
    return installed != nullptr ? *installed : systemVolumes();
}

void setVolumes(IVolumes* replacement) { installedVolumes.store(replacement); }

}  // namespace kestrova::platform
