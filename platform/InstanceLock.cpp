/*
 * Keeps a second instance out by holding an exclusive flock on a file for as long as its
 * descriptor stays open. Acquiring drops a lock already held, then tries the file repeatedly until
 * it is locked, the attempts run out or an error ends the loop.
 */
#include "platform/InstanceLock.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <QFileInfo>
#include <cerrno>
#include <string>
#include <thread>

#include "platform/NumberText.h"

namespace kestrova::platform {
namespace {

enum class Attempt { Locked, Held, Failed };

// Opens the lock file and tries the lock once. On success fd keeps the open descriptor.
Attempt tryLock(const std::string& path, int& fd) {
    // O_NOFOLLOW makes the open fail when the lock file's name is a symbolic link.
    const int opened =
        ::open(path.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, S_IRUSR | S_IWUSR);
    if (opened < 0) return Attempt::Failed;
    int rc = 0;
    do {
        rc = ::flock(opened, LOCK_EX | LOCK_NB);
    } while (rc != 0 && errno == EINTR);
    if (rc == 0) {
        fd = opened;
        return Attempt::Locked;
    }
    // Saved first, because close may change errno.
    const int error = errno;
    ::close(opened);
    return error == EWOULDBLOCK ? Attempt::Held : Attempt::Failed;
}

}  // namespace

SingleInstanceLock::~SingleInstanceLock() { release(); }

QString SingleInstanceLock::defaultFolder() {
    const QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (!runtime.isEmpty() && QFileInfo(runtime).isDir()) return runtime;

    const std::string folder = "/tmp/kestrova-" + intToText(::getuid());
    // A folder left by an earlier run is fine here; the checks below decide whether it is used.
    if (::mkdir(folder.c_str(), S_IRWXU) != 0 && errno != EEXIST) return {};
    // Someone else's folder, a link or a folder others can write would let them hold or
    // remove our lock: refuse it.
    struct stat info {};
    // lstat looks at the entry itself, so a link to a folder fails the folder test.
    if (::lstat(folder.c_str(), &info) != 0 || !S_ISDIR(info.st_mode) ||
        info.st_uid != ::getuid() || (info.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
        return {};
    }
    return QFile::decodeName(folder.c_str());
}

SingleInstanceLock::Result SingleInstanceLock::acquire(const QString& folder, std::string_view name,
                                                       int attempts,
                                                       std::chrono::milliseconds interval) {
    release();
    if (folder.isEmpty() || name.empty()) return Result::Unavailable;
    const QByteArray encoded = QFile::encodeName(folder);
    const std::string path = std::string(encoded.constData()) + "/" + std::string(name);

    // With attempts 2 there are up to three tries: the second follows the first at once, and a
    // sleep follows the second and the third. A failure other than a held lock is not retried.
    for (int attempt = 0; attempt <= attempts; ++attempt) {
        switch (tryLock(path, fd_)) {
            case Attempt::Locked:
                return Result::Acquired;
            case Attempt::Failed:
                return Result::Unavailable;
            case Attempt::Held:
                if (attempt > 0 && interval.count() > 0) std::this_thread::sleep_for(interval);
                break;
        }
    }
    return Result::Busy;
}

// Closing the descriptor drops the lock; the file itself stays in the folder for the next run.
void SingleInstanceLock::release() {
    if (fd_ < 0) return;
    ::close(fd_);
    fd_ = -1;
}

}  // namespace kestrova::platform
