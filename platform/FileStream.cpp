/*
 * Opens regular files by path and gives blocking reads, writes and seeks on the descriptor, with
 * an optional buffer for front-to-back reading. Opening goes through openNative, which hands out a
 * stream only after the file has passed its checks. With a buffer, the kernel's offset runs ahead
 * of the position the caller sees by buffered() bytes, and read, write, seek and position each
 * account for that gap.
 */
#include "platform/FileStream.h"

#include <QFile>
#include <cerrno>
#include <algorithm>
#include <cstring>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace kestrova::platform {

namespace {

// Copied into a string at once, since a later strerror call may overwrite its text.
std::string systemMessage(int code) {
    return std::string(std::strerror(code));
}

} // namespace

std::unique_ptr<FileStream> FileStream::open(const QString& path, Mode mode, std::string& error) {
    return openNative(QFile::encodeName(path).toStdString(), mode, error);
}

std::unique_ptr<FileStream> FileStream::openNative(const std::string& nativePath, Mode mode,
                                                   std::string& error) {
    const std::string& shown = nativePath;
    // O_NONBLOCK so that opening a FIFO does not wait for a writer; cleared once we know the
    // file is a regular one.
    const bool writing = mode == Mode::ReadWriteExclusive;
    const int flags = (writing ? O_RDWR : O_RDONLY) | O_CLOEXEC | O_NONBLOCK;
    const int fd = ::open(nativePath.c_str(), flags);
    if (fd < 0) {
        error = "Cannot open file \"" + shown + "\". " + systemMessage(errno);
        return nullptr;
    }
    // From here the stream owns fd, so each early return below closes it through the destructor.
    std::unique_ptr<FileStream> stream(new FileStream(fd, mode == Mode::ReadSequential));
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
    // The lock is advisory and held until the descriptor closes. LOCK_NB makes a second exclusive
    // open fail at once instead of waiting; the reading modes take no lock and are not held up by
    // it.
    if (mode == Mode::ReadWriteExclusive && ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        error = "Cannot open file \"" + shown + "\". The file is in use";
        return nullptr;
    }
    return stream;
}

namespace {
constexpr std::size_t ReadAheadBytes = 256 * 1024;
} // namespace

FileStream::FileStream(int fd, bool readAhead) : fd_(fd) {
    if (readAhead) {
        // Left uninitialised, as read copies out only bytes below fill_, which a refill has
        // written.
        ahead_ = std::make_unique_for_overwrite<unsigned char[]>(ReadAheadBytes);
        capacity_ = ReadAheadBytes;
    }
}

FileStream::~FileStream() {
    if (fd_ >= 0) {
        ::close(fd_);
    }
}

std::int64_t FileStream::read(void* buffer, std::size_t size) {
    auto* out = static_cast<unsigned char*>(buffer);
    if (!ahead_) {
        return readDirect(out, size);
    }
    std::size_t done = 0;
    while (done < size) {
        if (buffered() == 0) {
            // A remainder at least as large as the buffer goes straight to the caller's memory.
            // With 1000 bytes buffered and 300000 asked for, the first pass copies 1000 and the
            // other 299000, above the capacity of 262144, are read directly.
            if (size - done >= capacity_) {
                const std::int64_t got = readDirect(out + done, size - done);
                return got < 0 ? -1 : static_cast<std::int64_t>(done) + got;
            }
            const std::int64_t got = readDirect(ahead_.get(), capacity_);
            if (got < 0) {
                return -1;
            }
            // Set only after a successful refill; on an error next_ still equals fill_, so the
            // buffer stays empty.
            next_ = 0;
            fill_ = static_cast<std::size_t>(got);
            if (got == 0) {
                break;
            }
        }
        const std::size_t take = std::min(buffered(), size - done);
        std::memcpy(out + done, ahead_.get() + next_, take);
        next_ += take;
        done += take;
    }
    return static_cast<std::int64_t>(done);
}

// Loops because one ::read may deliver less than asked; a result below size therefore means the
// end of the file.
std::int64_t FileStream::readDirect(unsigned char* out, std::size_t size) {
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
    // Unread buffered bytes mean the kernel's offset is too far on; seeking by 0 brings it back to
    // the caller's position and empties the buffer.
    if (buffered() > 0 && !seek(0, Origin::Current)) {
        return false;
    }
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
    // With the kernel at 262144 and 100 bytes consumed, 262044 are buffered; a seek of +10 becomes
    // -262034 and lands on 110. This must be computed before the buffer is emptied below.
    if (origin == Origin::Current) {
        // The logical position lies behind the read-ahead.
        offset -= static_cast<std::int64_t>(buffered());
    }
    next_ = fill_ = 0;
    const int whence = origin == Origin::Begin ? SEEK_SET : origin == Origin::Current ? SEEK_CUR
                                                                                       : SEEK_END;
    if (::lseek(fd_, static_cast<off_t>(offset), whence) < 0) {
        error_ = systemMessage(errno);
        return false;
    }
    return true;
}

std::int64_t FileStream::position() const {
    const auto kernel = static_cast<std::int64_t>(::lseek(fd_, 0, SEEK_CUR));
    return kernel < 0 ? kernel : kernel - static_cast<std::int64_t>(buffered());
}

// Asks the descriptor on each call, so growth of the file shows and the position does not move; -1
// on failure, with error() unchanged.
std::int64_t FileStream::size() const {
    struct stat info {};
    return ::fstat(fd_, &info) == 0 ? static_cast<std::int64_t>(info.st_size) : -1;
}

} // namespace kestrova::platform
