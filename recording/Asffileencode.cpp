/*
 * Makes a copy of a recording in which the key-frame payloads of stream 1 have gone through
 * KeyFrameWalk. CreateEncodeFile opens the source, then the destination, copies the bytes across
 * unchanged and only then walks the packets, so that changed packets replace the plain ones. Read
 * leaves its bytes at readData_ and their offset in lastReadAt_; the walk examines a packet there,
 * and queuePacket puts a writable copy into pending_, which flushWrites writes at the same offset
 * of the destination. The size found by Open bounds both the reads and the copy.
 */
#include "recording/Asffileencode.h"

#include "frame/Mylog.h"
#include "recording/AsfPacket.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <new>
#include <span>

namespace {

constexpr std::size_t MaxWriteRun = 1 << 20;

void logFailure(const char* operation, const std::string& message) {
    kestrova::frame::LogErrorLine(std::string("TAsfFileEncode::") + operation +
                                  " ERROR:" + message);
}

std::string errnoText(int error) { return std::strerror(error); }

}  // namespace

TAsfFileEncode::TAsfFileEncode() : TAsfFileEncode(kestrova::recording::RecordingKey()) {}

TAsfFileEncode::TAsfFileEncode(const kestrova::recording::Key& key) : AsfEncodeKey(key) {}

// out_ is still open here only if an exception, such as a failed allocation, left CreateEncodeFile
// early.
TAsfFileEncode::~TAsfFileEncode() {
    Close();
    if (out_ >= 0) ::close(out_);
}

int TAsfFileEncode::Open(const std::string& path) {
    // Opening while a source is open fails and also closes that source, so the next Open starts
    // afresh.
    if (fd_ >= 0) {
        Close();
        logFailure("Open", "Asf file open error.");
        return Failed;
    }
    const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) {
        logFailure("Open", path + ": " + errnoText(errno));
        return OpenFailed;
    }
    struct stat info {};
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode)) {
        ::close(fd);
        logFailure("Open", path + ": not a regular file");
        return OpenFailed;
    }
    fd_ = fd;
    size_ = info.st_size;
    position_ = 0;
    // mmap refuses a length of 0. If the mapping fails, map_ stays null and Read falls back to
    // pread.
    if (size_ > 0) {
        // Read through a mapping of the page cache: the walk copies nothing it does not change.
        void* const map = ::mmap(nullptr, static_cast<std::size_t>(size_), PROT_READ,
                                 MAP_SHARED | MAP_POPULATE, fd_, 0);
        if (map != MAP_FAILED) map_ = static_cast<const std::uint8_t*>(map);
    }
    return Ok;
}

int TAsfFileEncode::Seek(std::int32_t offset, std::uint16_t origin) {
    if (fd_ < 0) {
        logFailure("Seek", "Asf file isn't opening.");
        return Failed;
    }
    // Origin 1 counts from the current position, any other value from the start. A target past the
    // end is accepted here; the next Read then reports ShortRead.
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
    // A read is all or nothing: with 100 bytes in the file and the position at 60, asking for 50
    // gives ShortRead and the position stays at 60.
    if (position_ + size > size_) {
        logFailure("Read", "Reached the end of the file.");
        return ShortRead;
    }
    if (map_ != nullptr) {
        readData_ = map_ + position_;
    } else {
        try {
            // Equal sizes in a row, as in the packet loop, reuse the buffer without filling it
            // again.
            if (ReadBuffer.size() != static_cast<std::size_t>(size))
                ReadBuffer.assign(static_cast<std::size_t>(size), 0);
        } catch (const std::bad_alloc&) {
            logFailure("Read", "Memory error");
            return OutOfMemory;
        }
        std::size_t done = 0;
        while (done < ReadBuffer.size()) {
            const ssize_t got = ::pread(fd_, ReadBuffer.data() + done, ReadBuffer.size() - done,
                                        position_ + static_cast<std::int64_t>(done));
            if (got < 0 && errno == EINTR) continue;
            if (got < 0) {
                logFailure("Read", errnoText(errno));
                return Failed;
            }
            // The size was checked above, so an end here means that the file got shorter after
            // Open.
            if (got == 0) {
                logFailure("Read", "Reached the end of the file.");
                return ShortRead;
            }
            done += static_cast<std::size_t>(got);
        }
        readData_ = ReadBuffer.data();
    }
    // Taken before the position moves on: queuePacket needs the offset where these bytes begin.
    lastReadAt_ = position_;
    position_ += size;
    ReadSize = size;
    return Ok;
}

int TAsfFileEncode::Close() {
    ReadSize = 0;
    readData_ = nullptr;
    // The mapping was made with size_ bytes, so size_ must keep its value until this point.
    // readData_ may point into the mapping and is cleared with it.
    if (map_ != nullptr) {
        ::munmap(const_cast<std::uint8_t*>(map_), static_cast<std::size_t>(size_));
        map_ = nullptr;
    }
    if (fd_ < 0) return Ok;
    const int fd = fd_;
    // Forgotten before the close, so that a close that fails is not tried again on a number that
    // may by then belong to another file.
    fd_ = -1;
    if (::close(fd) != 0) {
        logFailure("Close", errnoText(errno));
        return Failed;
    }
    return Ok;
}

int TAsfFileEncode::openDestination(const std::string& path) {
    // O_NOFOLLOW makes the open fail if the last part of the path is a symbolic link. Mode 0600
    // applies only to a file created here.
    const int fd = ::open(path.c_str(), O_RDWR | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
    if (fd < 0) {
        logFailure("Open", path + ": " + errnoText(errno));
        return OpenFailed;
    }
    struct stat info {};
    // LOCK_NB makes a lock held elsewhere an immediate failure instead of a wait. The lock lasts
    // until out_ is closed.
    if (::fstat(fd, &info) != 0 || !S_ISREG(info.st_mode) || ::flock(fd, LOCK_EX | LOCK_NB) != 0) {
        logFailure("Open", path + ": not a regular file of its own");
        ::close(fd);
        return OpenFailed;
    }
    out_ = fd;
    copiedUpTo_ = 0;
    pending_.clear();
    try {
        // A whole run of restored packets without growing on the way.
        pending_.reserve(MaxWriteRun + static_cast<std::size_t>(AsfPacketSize));
    } catch (const std::bad_alloc&) {
        // It grows as it goes instead.
    }
    return Ok;
}

int TAsfFileEncode::copyUpTo(std::int64_t end) {
    end = std::min(end, size_);
    bool kernel = true;
    std::vector<std::uint8_t> block;
    while (copiedUpTo_ < end) {
        if (kernel) {
            // Explicit offsets, the same on both sides, keep each byte at its place and leave the
            // descriptors' own positions alone. The kernel may move less than asked, hence the
            // loop.
            loff_t in = copiedUpTo_;
            loff_t out = copiedUpTo_;
            const ssize_t moved = ::copy_file_range(fd_, &in, out_, &out,
                                                    static_cast<std::size_t>(end - copiedUpTo_), 0);
            if (moved > 0) {
                copiedUpTo_ += moved;
                continue;
            }
            if (moved < 0 && errno == EINTR) continue;
            // These errors mean that the kernel cannot copy between the two files, not that the
            // data is bad. The loop below carries on from copiedUpTo_, so nothing already copied
            // is done again.
            if (moved < 0 &&
                (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
                kernel = false;  // no kernel copy between these two: by hand
                continue;
            }
            logFailure("Write", moved < 0 ? errnoText(errno) : std::string("source got shorter"));
            return Failed;
        }
        // Large blocks, as the plain copy's.
        if (block.empty()) block.resize(MaxWriteRun);
        const auto want = static_cast<std::size_t>(
            std::min<std::int64_t>(end - copiedUpTo_, static_cast<std::int64_t>(block.size())));
        const ssize_t got = ::pread(fd_, block.data(), want, copiedUpTo_);
        if (got < 0 && errno == EINTR) continue;
        if (got <= 0) {
            logFailure("Write", got < 0 ? errnoText(errno) : std::string("source got shorter"));
            return Failed;
        }
        for (ssize_t done = 0; done < got;) {
            const ssize_t put = ::pwrite(out_, block.data() + done,
                                         static_cast<std::size_t>(got - done), copiedUpTo_ + done);
            if (put < 0 && errno == EINTR) continue;
            if (put <= 0) {
                logFailure("Write", put < 0 ? errnoText(errno) : std::string("nothing written"));
                return Failed;
            }
            done += put;
        }
        // Moves on only once the whole block is written, since pwrite may take it in several
        // parts.
        copiedUpTo_ += got;
    }
    return Ok;
}

int TAsfFileEncode::queuePacket(const std::uint8_t* packet, std::size_t& at) {
    // Flushes when the new packet does not directly follow the queued run, or the run is full.
    // With 3200-byte packets, 327 make 1046400 bytes, still below the limit of 1048576; the 328th
    // brings 1049600, so the 329th flushes first. The reserve in openDestination covers that
    // overshoot.
    if (!pending_.empty() &&
        (pendingAt_ + static_cast<std::int64_t>(pending_.size()) != lastReadAt_ ||
         pending_.size() >= MaxWriteRun)) {
        if (const int code = flushWrites(); code != Ok) return code;
    }
    if (pending_.empty()) pendingAt_ = lastReadAt_;
    at = pending_.size();
    pending_.insert(pending_.end(), packet, packet + ReadSize);
    return Ok;
}

int TAsfFileEncode::flushWrites() {
    // At the packets' own offset: they land nowhere else.
    std::size_t done = 0;
    while (done < pending_.size()) {
        const ssize_t put = ::pwrite(out_, pending_.data() + done, pending_.size() - done,
                                     pendingAt_ + static_cast<std::int64_t>(done));
        if (put < 0 && errno == EINTR) continue;
        if (put <= 0) {
            // Dropped on failure too, so the last flush in CreateEncodeFile does not try the same
            // run again.
            pending_.clear();
            logFailure("Write", put < 0 ? errnoText(errno) : std::string("nothing written"));
            return Failed;
        }
        done += static_cast<std::size_t>(put);
    }
    pending_.clear();
    return Ok;
}

int TAsfFileEncode::CreateEncodeFile(const std::string& source, const std::string& destination) {
    PacketSize = AsfPacketSize;
    if (out_ >= 0) {
        ::close(out_);
        out_ = -1;
    }
    // The source comes first: if it cannot be opened, the destination has not been touched.
    int code = Open(source);
    if (code != Ok) return code;
    if ((code = openDestination(destination)) != Ok) {
        Close();
        return code;
    }
    // The plain copy first, as one kernel copy of the whole file; the restored packets then go
    // over their own places in it, already in the page cache.
    code = copyUpTo(size_);
    // Must follow the plain copy, which would otherwise write the unchanged bytes over the
    // restored packets.
    if (code == Ok) code = walk(source);
    // Runs after a failed walk as well, which leaves no queued packets behind; the earliest error
    // code is the one returned.
    if (const int written = flushWrites(); code == Ok) code = written;
    if (::close(out_) != 0 && code == Ok) {
        logFailure("Close", errnoText(errno));
        code = Failed;
    }
    // Reset even if the close failed, so that the destructor does not close the same number twice.
    out_ = -1;
    Close();
    return code;
}

int TAsfFileEncode::walk(const std::string& source) {
    int code = Read(static_cast<std::int32_t>(kestrova::recording::HeaderHeadSize));
    if (code != Ok) return code;
    const std::uint32_t headerSize = kestrova::recording::dataObjectOffset(readData_);
    // The offset is used before the next Read replaces readData_. A value of 2^31 or more turns
    // negative in the cast, and Seek refuses it.
    if ((code = Seek(static_cast<std::int32_t>(headerSize), 0)) != Ok) return code;
    if ((code = Read(static_cast<std::int32_t>(kestrova::recording::DataHeadSize))) != Ok)
        return code;
    const std::uint64_t packetCount = kestrova::recording::declaredPacketCount(readData_);
    // The loop below reads before it counts, so a count of zero has to leave here.
    if (packetCount == 0) return Ok;

    // Made once, outside the loop, so that one object sees the key-frame payloads of all packets
    // in file order.
    kestrova::recording::KeyFrameWalk keyFrames(AsfEncodeKey);
    std::uint64_t packets = 0;
    const auto size = static_cast<std::size_t>(PacketSize);
    for (;;) {
        // The packets follow the 50-byte head directly, so no seek is needed. If the file holds
        // fewer packets than declared, the walk ends with ShortRead.
        if ((code = Read(PacketSize)) != Ok) return code;
        const std::uint8_t* const packet = readData_;
        // The head codes 12 to 14 are passed on as results; they do not clash with this class's
        // own 0, 1, 2, 16 and 18.
        if ((code = kestrova::recording::checkHead(packet)) != Ok) {
            kestrova::frame::LogDebugLine("CreateEncodeFile:" + source +
                                          " Error:" + std::to_string(code));
            return code;
        }
        bool keyFramePayload = false;
        {
            kestrova::recording::PayloadCursor cursor(packet, size);
            kestrova::recording::Payload payload;
            // A first look without copying, which stops at the first key-frame payload of stream
            // 1. Packets that have none keep their bytes from the plain copy.
            while (!keyFramePayload && cursor.next(payload))
                keyFramePayload = payload.stream() == 1 && payload.keyFrame();
        }
        if (keyFramePayload) {
            // Restored where it is written from: at the end of the run of restored packets.
            std::size_t at = 0;
            if ((code = queuePacket(packet, at)) != Ok) return code;
            // The source mapping is read-only, so the change is made in pending_. The pointer is
            // taken after the insert, which may move the buffer, and holds for this packet only.
            std::uint8_t* const copy = pending_.data() + at;
            kestrova::recording::PayloadCursor cursor(copy, size);
            kestrova::recording::Payload payload;
            // If this stays false, the packet is cut off the queue again, and the gap it leaves
            // makes the next queued packet start a new run.
            bool changed = false;
            while (cursor.next(payload)) {
                if (payload.stream() != 1 || !payload.keyFrame()) continue;
                changed |= keyFrames.Payload(
                    payload.objectNumber, std::span(copy + payload.dataOffset, payload.dataLength));
            }
            // Each restored packet is written once, over its own place; an unchanged one not.
            if (!changed) pending_.resize(at);
        }
        if (++packets >= packetCount) return Ok;
    }
}
