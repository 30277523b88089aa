#pragma once

#include <QString>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

namespace kestrova::platform {

// A file opened by path: the stand-in for the class library's file stream. Only regular files
// are opened (a FIFO or device named like a recording must never block or be read).
class FileStream {
public:
    enum class Mode {
        ReadShared,          // reading; other readers and writers may use the file too
        ReadSequential,      // as ReadShared, with read-ahead for a front-to-back walk
        ReadWriteExclusive,  // reading and writing; refused while another exclusive user has it
    };
    enum class Origin { Begin = 0, Current = 1, End = 2 };

    // Opens the file; on failure returns null and sets error to a message naming the path.
    static std::unique_ptr<FileStream> open(const QString& path, Mode mode, std::string& error);
    // The same for a path given in the file system's own bytes: a name need not be valid text.
    static std::unique_ptr<FileStream> openNative(const std::string& nativePath, Mode mode,
                                                  std::string& error);

    ~FileStream();
    FileStream(const FileStream&) = delete;
    FileStream& operator=(const FileStream&) = delete;

    // Reads up to size bytes, retrying short reads until the end of the file.
    // Returns the number of bytes read, or -1 on an I/O error (then error() tells why).
    std::int64_t read(void* buffer, std::size_t size);
    // Writes all bytes; false on failure.
    bool write(const void* buffer, std::size_t size);
    // Moves the position; false when the resulting position would be invalid.
    bool seek(std::int64_t offset, Origin origin);
    [[nodiscard]] std::int64_t position() const;
    [[nodiscard]] std::int64_t size() const;
    [[nodiscard]] const std::string& error() const { return error_; }

private:
    FileStream(int fd, bool readAhead);
    std::int64_t readDirect(unsigned char* out, std::size_t size);
    [[nodiscard]] std::size_t buffered() const { return fill_ - next_; }

    int fd_;
    std::string error_;
    // Read-ahead: bytes next_..fill_ of ahead_ are the file's next bytes.
    std::unique_ptr<unsigned char[]> ahead_;
    std::size_t capacity_ = 0;
    std::size_t next_ = 0;
    std::size_t fill_ = 0;
};

} // namespace kestrova::platform
