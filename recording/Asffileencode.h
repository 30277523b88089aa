#pragma once

#include "recording/Keyframes.h"

#include <cstdint>
#include <string>
#include <vector>

// Makes the unscrambled copy of a recording that the AVI encoder needs: every scrambled
// key-frame object of the video stream is XORed with the recording key once more, which restores
// it. The source is copied whole by the kernel first, as a plain copy is; one pass over the source
// then writes each restored packet once over its own place in the destination (neighbouring ones
// in one write); the source is never written. Paths are the file system's own bytes. One copy at a
// time per object.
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
    explicit TAsfFileEncode(const kestrova::recording::Key& key);
    ~TAsfFileEncode();
    TAsfFileEncode(const TAsfFileEncode&) = delete;
    TAsfFileEncode& operator=(const TAsfFileEncode&) = delete;

    // The recording to walk (read only), and its reads; codes as the telemetry reader's.
    int Open(const std::string& path);
    int Seek(std::int32_t offset, std::uint16_t origin);
    int Read(std::int32_t size);
    int Close();

    // 0 when the destination is complete; OpenFailed when the source cannot be read or the
    // destination cannot be made (it is created or emptied, never through a symbolic link, and
    // not while another exclusive user has it). On any other code the destination holds a
    // partly restored copy, which the caller deletes.
    int CreateEncodeFile(const std::string& source, const std::string& destination);

private:
    int walk(const std::string& source);
    int openDestination(const std::string& path);
    // The source's bytes from copiedUpTo_ to end, unchanged, into the destination.
    int copyUpTo(std::int64_t end);
    // Appends the packet (of ReadSize bytes, read at lastReadAt_) to the packets to be written
    // back, at index at of pending_, to be restored there; runs of neighbouring packets go out in
    // one write.
    int queuePacket(const std::uint8_t* packet, std::size_t& at);
    int flushWrites();

    std::int32_t PacketSize = 0;
    int fd_ = -1;   // the source
    int out_ = -1;  // the destination
    std::vector<std::uint8_t> ReadBuffer;
    std::int32_t ReadSize = 0;
    kestrova::recording::Key AsfEncodeKey{};

    std::int64_t position_ = 0;
    std::int64_t lastReadAt_ = 0;
    std::int64_t size_ = 0;
    // The bytes of the last Read: in the source's mapping, or ReadBuffer when it is not mapped.
    const std::uint8_t* readData_ = nullptr;
    const std::uint8_t* map_ = nullptr;
    // Destination bytes written so far (from 0), and restored packets not yet written.
    std::int64_t copiedUpTo_ = 0;
    std::vector<std::uint8_t> pending_;
    std::int64_t pendingAt_ = 0;
};
