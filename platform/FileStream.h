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
        ReadWriteExclusive,  // reading and writing; refused while another exclusive user has it
    };
    enum class Origin { Begin = 0, Current = 1, End = 2 };

    // Opens the file; on failure returns null and sets error to a message naming the path.
    static std::unique_ptr<FileStream> open(const QString& path, Mode mode, std::string& error);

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
    explicit FileStream(int fd) : fd_(fd) {}
    int fd_;
    std::string error_;
};

} // namespace kestrova::platform
