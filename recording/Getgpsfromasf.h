#pragma once

#include "platform/CommaText.h"
#include "platform/FileStream.h"
#include "recording/GpsInfo.h"
#include "recording/SpeedAndG.h"

#include <QString>
#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// Reads the telemetry samples (stream 3: "$GPRMC" and "$GX" texts) of one recording into a
// TAsfFileInfo by walking its data packets. A reader serves one walk at a time on the thread
// that created it; everything it uses is its own, so readers on several threads need no lock.
class TGetGPSFromASF {
public:
    // Result codes.
    static constexpr int Ok = 0;
    static constexpr int OpenFailed = 1;
    static constexpr int ShortRead = 2;
    static constexpr int OutOfMemory = 16;
    static constexpr int Failed = 18;

    static constexpr std::int32_t AsfPacketSize = 3200;
    static constexpr std::int32_t SampleCapacity = 1024;
    static constexpr int TelemetryStream = 3;

    TGetGPSFromASF();
    ~TGetGPSFromASF();
    TGetGPSFromASF(const TGetGPSFromASF&) = delete;
    TGetGPSFromASF& operator=(const TGetGPSFromASF&) = delete;

    int Open(const QString& path);
    int Seek(std::int32_t offset, std::uint16_t origin);
    int Read(std::int32_t size);
    int Close();

    // Appends the recording's samples to the holder's lists (never clears them). nativePath: the
    // file name's own bytes, which open the file when given (a name need not be valid text);
    // path then only names it in the log.
    int GetGpsInfo(const QString& path, TAsfFileInfo& info, const std::string& nativePath = {});
    // The same walk for the speed and G values alone (appended, never cleared): the same result
    // code, the same samples and the same log lines as GetGpsInfo, without the records.
    int GetSpeedAndG(const QString& path, kestrova::recording::SpeedAndG& values,
                     const std::string& nativePath = {});
    // Parses one sample; appends at most one record. False when the sample was rejected.
    bool ParseToGpsInfo(const std::uint8_t* bytes, std::int32_t count, TAsfFileInfo& info,
                        std::uint32_t timeMs);

    // The bytes of the last Read.
    [[nodiscard]] const std::uint8_t* readBuffer() const { return ReadBuffer.data(); }
    [[nodiscard]] std::int32_t readSize() const { return ReadSize; }

private:
    friend struct SpeedAndGSink;

    int open(const QString& path, const std::string& nativePath,
             kestrova::platform::FileStream::Mode mode);
    template <typename Sink>
    int walkPackets(const QString& path, Sink& sink);
    template <typename Sink>
    void takeTelemetry(const std::uint8_t* data, std::size_t length, std::uint32_t objectSize,
                       std::uint32_t timeMs, Sink& sink);
    // ParseToGpsInfo's rules for the speed and G values alone; appends at most one value.
    void parseSpeedAndG(const std::uint8_t* bytes, std::int32_t count,
                        kestrova::recording::SpeedAndG& values, std::uint32_t timeMs);
    void freeBuffer() { ReadSize = 0; }

    std::int32_t PacketSize = 0;
    std::unique_ptr<kestrova::platform::FileStream> FileStream;
    // Kept between reads of the same size, so a walk allocates nothing per packet.
    std::vector<std::uint8_t> ReadBuffer;
    std::int32_t ReadSize = 0;
    // The walk's packets, read PacketsPerBlock at a time (about 1 MB).
    static constexpr std::size_t PacketsPerBlock = 320;
    std::unique_ptr<std::uint8_t[]> Block;  // not cleared: every byte walked was read
    std::size_t BlockCapacity = 0;
    std::array<std::uint8_t, SampleCapacity> SampleBuffer{};
    std::int32_t SampleBufferSize = SampleCapacity;
    std::int32_t SampleFill = 0;
    bool collecting_ = false;
    kestrova::platform::CommaFields fields_;  // reused for every sample
};
