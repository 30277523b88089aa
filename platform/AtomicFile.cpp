#include "platform/AtomicFile.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QFile>
#include <atomic>
#include <cerrno>
#include <random>
#include <string>

#include "platform/NumberText.h"

namespace kestrova::platform {
namespace {

class FileDescriptor {
public:
    explicit FileDescriptor(int fd) : fd_(fd) {}
    ~FileDescriptor() { close(); }
    FileDescriptor(const FileDescriptor&) = delete;
    FileDescriptor& operator=(const FileDescriptor&) = delete;

    [[nodiscard]] int get() const { return fd_; }
    [[nodiscard]] bool valid() const { return fd_ >= 0; }
    // Closes now; false when the close reported an error (a deferred write error).
    bool close() {
        if (fd_ < 0) return true;
        const int rc = ::close(fd_);
        fd_ = -1;
        return rc == 0;
    }

private:
    int fd_;
};

// Removes the temporary file unless the rename has taken it over.
class TemporaryName {
public:
    explicit TemporaryName(std::string name) : name_(std::move(name)) {}
    ~TemporaryName() {
        if (!released_) ::unlink(name_.c_str());
    }
    TemporaryName(const TemporaryName&) = delete;
    TemporaryName& operator=(const TemporaryName&) = delete;

    [[nodiscard]] const std::string& name() const { return name_; }
    void release() { released_ = true; }

private:
    std::string name_;
    bool released_ = false;
};

bool writeAll(int fd, std::string_view bytes) {
    while (!bytes.empty()) {
        const ssize_t written = ::write(fd, bytes.data(), bytes.size());
        if (written < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

std::string uniqueSuffix() {
    static std::atomic<unsigned> counter{0};
    thread_local std::mt19937 generator{std::random_device{}()};
    return ".tmp" + intToText(::getpid()) + "-" + intToText(counter.fetch_add(1)) + "-" +
           intToText(generator() & 0xFFFFFF);
}

// Writes through a temporary file renamed over the target. fixedMode: the file gets mode (the
// temporary file is created with it, so no byte is ever readable under a wider one); else it
// keeps the mode of the file that is replaced, and a new file gets 0666 less the umask.
bool writeAtomic(const QString& path, std::string_view bytes, mode_t fixed, bool fixedMode) {
    if (path.isEmpty()) return false;
    const QByteArray encoded = QFile::encodeName(path);
    const std::string target(encoded.constData(), static_cast<std::size_t>(encoded.size()));

    mode_t mode = fixedMode ? fixed : 0666;
    bool keepMode = fixedMode;
    struct stat existing {};
    if (::stat(target.c_str(), &existing) == 0) {
        if (S_ISDIR(existing.st_mode)) return false;
        if (!fixedMode) {
            mode = existing.st_mode & 07777;
            keepMode = true;
        }
    }

    for (int attempt = 0; attempt < 16; ++attempt) {
        std::string name = target + uniqueSuffix();
        FileDescriptor fd(::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode));
        if (!fd.valid()) {
            if (errno == EEXIST) continue;
            return false;
        }
        TemporaryName temporary(std::move(name));
        // Keeping the mode is a courtesy: FAT cards (the program's home) cannot store modes
        // and refuse the change (ENOSYS through FUSE, EPERM from the kernel's vfat), and the
        // contents must be written all the same.
        if (keepMode) ::fchmod(fd.get(), mode);
        if (!writeAll(fd.get(), bytes)) return false;
        if (::fsync(fd.get()) != 0) return false;
        if (!fd.close()) return false;
        if (::rename(temporary.name().c_str(), target.c_str()) != 0) return false;
        temporary.release();

        // Make the rename itself durable; a failure here no longer affects the contents.
        const FileDescriptor folder(
            ::open(folderOf(target).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
        if (folder.valid()) ::fsync(folder.get());
        return true;
    }
    return false;
}

}  // namespace

bool writeFileAtomic(const QString& path, std::string_view bytes) {
    return writeAtomic(path, bytes, 0, false);
}

bool writeFileAtomic(const QString& path, std::string_view bytes, unsigned int mode) {
    return writeAtomic(path, bytes, static_cast<mode_t>(mode & 07777), true);
}

bool readWholeFile(const QString& path, std::string& bytes) {
    if (path.isEmpty()) return false;
    // Regular files only: an open without O_NONBLOCK would wait for a writer on a FIFO, and a
    // device reads nothing or without end. The flag is cleared once the file is known.
    const FileDescriptor fd(
        ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC | O_NOCTTY | O_NONBLOCK));
    if (!fd.valid()) return false;
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) return false;
    const int flags = ::fcntl(fd.get(), F_GETFL);
    if (flags < 0 || ::fcntl(fd.get(), F_SETFL, flags & ~O_NONBLOCK) != 0) return false;

    std::string out;
    if (info.st_size > 0) out.reserve(static_cast<std::size_t>(info.st_size));
    char buffer[65536];
    for (;;) {
        const ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
        if (got < 0) {
            if (errno == EINTR) continue;
            return false;
        }
        if (got == 0) break;
        out.append(buffer, static_cast<std::size_t>(got));
    }
    bytes = std::move(out);
    return true;
}

}  // namespace kestrova::platform
