#pragma once

#include "recording/Keyframes.h"

#include <cstdint>
#include <string>
#include <vector>

// Makes the unscrambled copy of a recording that the AVI encoder needs: the source is copied to
// the destination, and in the copy every scrambled key-frame object of the video stream is XORed
// with the recording key once more, which restores it. The source is never written.
// Paths are the file system's own bytes. One copy at a time per object.
class TAsfFileEncode {
public:
    // Result codes, as the telemetry reader's.
    static constexpr int Ok = 0;
    static constexpr int OpenFailed = 1;
    static constexpr int ShortRead = 2;
    static constexpr int OutOfMemory = 16;
    static constexpr int Failed = 18;
    static constexpr std::int32_t AsfPacketSize = 3200;

    // With the installation's recording key.
    TAsfFileEncode();
    explicit TAsfFileEncode(const keyframes::Key& key);
    ~TAsfFileEncode();
    TAsfFileEncode(const TAsfFileEncode&) = delete;
    TAsfFileEncode& operator=(const TAsfFileEncode&) = delete;

    // The copy's file: opened for reading and writing, never through a symbolic link, and not
    // while another exclusive user has it.
    int Open(const std::string& path);
    int Seek(std::int32_t offset, std::uint16_t origin);
    int Read(std::int32_t size);
    int Close();

    // 0 when the destination is complete; OpenFailed as well when the source could not be
    // copied to it. On any other code the destination holds a partly restored copy, which the
    // caller deletes.
    int CreateEncodeFile(const std::string& source, const std::string& destination);

private:
    int walk(const std::string& source);
    // Writes the packet that the last Read returned back over its own bytes.
    int writeBack();

    std::int32_t PacketSize = 0;
    int fd_ = -1;
    std::vector<std::uint8_t> ReadBuffer;
    std::int32_t ReadSize = 0;
    keyframes::Key AsfEncodeKey{};

    // The file position and a read-ahead block of the file's bytes from aheadStart_ on.
    std::int64_t position_ = 0;
    std::int64_t lastReadAt_ = 0;
    std::vector<std::uint8_t> ahead_;
    std::int64_t aheadStart_ = 0;
    std::size_t aheadFill_ = 0;
};
