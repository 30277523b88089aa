#include "platform/FileStream.h"

#include <QFile>
#include <cerrno>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

std::string systemMessage(int code) {
    return std::string(std::strerror(code));
}

} // namespace

std::unique_ptr<FileStream> FileStream::open(const QString& path, Mode mode, std::string& error) {
    const QByteArray native = QFile::encodeName(path);
    const std::string shown = path.toStdString();
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; cleared once we know the
    // file is a regular one.
    const int flags = (mode == Mode::ReadShared ? O_RDONLY : O_RDWR) | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::open(native.constData(), flags);
    if (fd < 0) {
        error = "Cannot open file \"" + shown + "\". " + systemMessage(errno);
        return nullptr;
    }
    std::unique_ptr<FileStream> stream(new FileStream(fd));
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        error = "Cannot open file \"" + shown + "\". Not a regular file";
        return nullptr;
    }
    const int current = ::fcntl(fd, F_GETFL);
    if (current < 0 || ::fcntl(fd, F_SETFL, current & ~O_NONBLOCK) != 0) {
        error = "Cannot open file \"" + shown + "\". " + systemMessage(errno);
        return nullptr;
    }
    if (mode == Mode::ReadWriteExclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = "Cannot open file \"" + shown + "\". The file is in use";
        return nullptr;
    }
    return stream;
}

FileStream::~FileStream() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::int64_t FileStream::read(void* buffer, std::size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::read(fd_, out + done, size - done);
        if (got == 0) {
            break;
        }
        if (got < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = systemMessage(errno);
            return -1;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

bool FileStream::write(const void* buffer, std::size_t size) {
    const auto* in = static_cast<const unsigned char*>(buffer);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::write(fd_, in + done, size - done);
        if (put < 0) {
            if (errno == EINTR) {
                continue;
            }
            error_ = systemMessage(errno);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return true;
}

bool FileStream::seek(std::int64_t offset, Origin origin) {
    const int whence = origin == Origin::Begin ? SEEK_SET : origin == Origin::Current ? SEEK_CUR
                                                                                       : SEEK_END;
    if (::lseek(fd_, static_cast<off_t>(offset), whence) < 0) {
        error_ = systemMessage(errno);
        return false;
    }
    return true;
}

std::int64_t FileStream::position() const {
    return static_cast<std::int64_t>(::lseek(fd_, 0, SEEK_CUR));
}

std::int64_t FileStream::size() const {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

} // namespace kestrova::platform
