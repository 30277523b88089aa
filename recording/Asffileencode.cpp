#include "recording/Asffileencode.h"

#include "frame/Mylog.h"
#include "recording/AsfPacket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <new>
#include <span>

namespace {

constexpr std::size_t ReadAheadBytes = 256 * 1024;

void logFailure(const char* operation, const std::string& message) {
    LogErrorLine(std::string("TAsfFileEncode::") + operation + " ERROR:" + message);
}

std::string errnoText(int error) { return std::strerror(error); }

// Closes a descriptor when it goes.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    int release() {
        const int fd = fd_;
        fd_ = -1;
        return fd;
    }

private:
    int fd_;
};

// Copies the regular file source over destination (created or emptied; never through a symbolic
// link). False with the reason when it could not.
bool copyFile(const std::string& source, const std::string& destination, std::string& error) {
    const Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        error = source + ": " + errnoText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = source + ": not a regular file";
        return false;
    }
    const Descriptor out(
        ::open(destination.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600));
    if (out.get() < 0) {
        error = destination + ": " + errnoText(errno);
        return false;
    }
    off_t left = info.st_size;
    while (left > 0) {
        const ssize_t moved = ::copy_file_range(in.get(), nullptr, out.get(), nullptr,
                                                static_cast<std::size_t>(left), 0);
        if (moved < 0 && errno == EINTR) continue;
        if (moved <= 0) {
            if (moved < 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP) &&
                left == info.st_size) {
                break;  // no kernel copy between these files: copy by hand below
            }
            if (moved == 0) break;  // the source got shorter meanwhile
            error = destination + ": " + errnoText(errno);
            return false;
        }
        left -= moved;
    }
    if (left > 0 && left == info.st_size) {
        std::vector<char> block(1 << 20);
        for (;;) {
            const ssize_t got = ::read(in.get(), block.data(), block.size());
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                error = source + ": " + errnoText(errno);
                return false;
            }
            if (got == 0) break;
            for (ssize_t done = 0; done < got;) {
                const ssize_t put =
                    ::write(out.get(), block.data() + done, static_cast<std::size_t>(got - done));
                if (put < 0 && errno == EINTR) continue;
                if (put < 0) {
                    error = destination + ": " + errnoText(errno);
                    return false;
                }
                done += put;
            }
        }
    }
    return true;
}

}  // namespace

TAsfFileEncode::TAsfFileEncode() : TAsfFileEncode(keyframes::RecordingKey()) {}

TAsfFileEncode::TAsfFileEncode(const keyframes::Key& key) : AsfEncodeKey(key) {}

TAsfFileEncode::~TAsfFileEncode() { Close(); }

int TAsfFileEncode::Open(const std::string& path) {
    if (fd_ >= 0) {
        Close();
        logFailure("Open", "Asf file open error.");
        return Failed;
    }
    Descriptor fd(::open(path.c_str(), O_RDWR | O_CLOEXEC | O_NOFOLLOW));
    if (fd.get() < 0) {
        logFailure("Open", path + ": " + errnoText(errno));
        return OpenFailed;
    }
    struct stat info {};
    if (::fstat(fd.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        logFailure("Open", path + ": not a regular file");
        return OpenFailed;
    }
    if (::flock(fd.get(), LOCK_EX | LOCK_NB) != 0) {
        logFailure("Open", path + ": " + errnoText(errno));
        return OpenFailed;
    }
    fd_ = fd.release();
    position_ = 0;
    aheadStart_ = 0;
    aheadFill_ = 0;
    return Ok;
}

int TAsfFileEncode::Seek(std::int32_t offset, std::uint16_t origin) {
    if (fd_ < 0) {
        logFailure("Seek", "Asf file isn't opening.");
        return Failed;
    }
    const std::int64_t target = origin == 1 ? position_ + offset : offset;
    if (target < 0) {
        logFailure("Seek", "Invalid seek position.");
        return Failed;
    }
    position_ = target;
    return Ok;
}

int TAsfFileEncode::Read(std::int32_t size) {
    ReadSize = 0;
    if (fd_ < 0) {
        logFailure("Read", "Asf file isn't opening.");
        return Failed;
    }
    if (size < 1) {
        logFailure("Read", "Parameter [Size] error");
        return Failed;
    }
    try {
        if (ReadBuffer.size() != static_cast<std::size_t>(size))
            ReadBuffer.assign(static_cast<std::size_t>(size), 0);
        if (ahead_.empty()) ahead_.assign(ReadAheadBytes, 0);
    } catch (const std::bad_alloc&) {
        logFailure("Read", "Memory error");
        return OutOfMemory;
    }
    std::size_t done = 0;
    const auto wanted = static_cast<std::size_t>(size);
    while (done < wanted) {
        const std::int64_t at = position_ + static_cast<std::int64_t>(done);
        if (at >= aheadStart_ && at < aheadStart_ + static_cast<std::int64_t>(aheadFill_)) {
            const auto from = static_cast<std::size_t>(at - aheadStart_);
            const std::size_t take = std::min(wanted - done, aheadFill_ - from);
            std::memcpy(ReadBuffer.data() + done, ahead_.data() + from, take);
            done += take;
            continue;
        }
        const ssize_t got = ::pread(fd_, ahead_.data(), ahead_.size(), at);
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            aheadFill_ = 0;
            logFailure("Read", errnoText(errno));
            return Failed;
        }
        aheadStart_ = at;
        aheadFill_ = static_cast<std::size_t>(got);
        if (got == 0) {
            logFailure("Read", "Reached the end of the file.");
            return ShortRead;
        }
    }
    lastReadAt_ = position_;
    position_ += size;
    ReadSize = size;
    return Ok;
}

int TAsfFileEncode::Close() {
    ReadSize = 0;
    aheadFill_ = 0;
    if (fd_ < 0) return Ok;
    const int fd = fd_;
    fd_ = -1;
    if (::close(fd) != 0) {
        logFailure("Close", errnoText(errno));
        return Failed;
    }
    return Ok;
}

int TAsfFileEncode::writeBack() {
    // At the packet's own offset, whatever the position: it can land nowhere else.
    const auto size = static_cast<std::size_t>(ReadSize);
    std::size_t done = 0;
    while (done < size) {
        const ssize_t put = ::pwrite(fd_, ReadBuffer.data() + done, size - done,
                                     lastReadAt_ + static_cast<std::int64_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            logFailure("Write", put < 0 ? errnoText(errno) : std::string("nothing written"));
            return Failed;
        }
        done += static_cast<std::size_t>(put);
    }
    // The read-ahead block keeps the packet's old bytes; they are behind the position now.
    return Ok;
}

int TAsfFileEncode::CreateEncodeFile(const std::string& source, const std::string& destination) {
    PacketSize = AsfPacketSize;
    std::string error;
    if (!copyFile(source, destination, error)) {
        logFailure("CreateEncodeFile", error);
        return OpenFailed;
    }
    int code = Open(destination);
    if (code != Ok) return code;
    code = walk(source);
    Close();
    return code;
}

int TAsfFileEncode::walk(const std::string& source) {
    int code = Read(static_cast<std::int32_t>(asfpacket::HeaderHeadSize));
    if (code != Ok) return code;
    const std::uint32_t headerSize = asfpacket::dataObjectOffset(ReadBuffer.data());
    if ((code = Seek(static_cast<std::int32_t>(headerSize), 0)) != Ok) return code;
    if ((code = Read(static_cast<std::int32_t>(asfpacket::DataHeadSize))) != Ok) return code;
    const std::uint64_t packetCount = asfpacket::declaredPacketCount(ReadBuffer.data());
    if (packetCount == 0) return Ok;

    keyframes::KeyFrameWalk keyFrames(AsfEncodeKey);
    std::uint64_t packets = 0;
    for (;;) {
        if ((code = Read(PacketSize)) != Ok) return code;
        std::uint8_t* const packet = ReadBuffer.data();
        if ((code = asfpacket::checkHead(packet)) != Ok) {
            LogDebugLine("CreateEncodeFile:" + source + " Error:" + std::to_string(code));
            return code;
        }
        asfpacket::PayloadCursor cursor(packet, static_cast<std::size_t>(PacketSize));
        asfpacket::Payload payload;
        bool changed = false;
        while (cursor.next(payload)) {
            if (payload.stream() != 1 || !payload.keyFrame()) continue;
            changed |= keyFrames.Payload(
                payload.objectNumber, std::span(packet + payload.dataOffset, payload.dataLength));
        }
        // One write per changed packet.
        if (changed && (code = writeBack()) != Ok) return code;
        if (++packets >= packetCount) return Ok;
    }
}
