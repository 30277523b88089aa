// Feeds arbitrary bytes to the telemetry walk as if they were a recording on the card, and to
// the lean walk of the speed and G values, which must find exactly what the full walk finds.
#include "frame/Utils.h"
#include "recording/Getgpsfromasf.h"
#include "recording/SpeedAndG.h"

#include <sys/mman.h>
#include <unistd.h>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

// One in-memory file for the whole run, reached through /proc/self/fd.
class MemoryFile {
public:
    MemoryFile() : fd_(::memfd_create("recording", MFD_CLOEXEC)) {}
    ~MemoryFile() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    MemoryFile(const MemoryFile&) = delete;
    MemoryFile& operator=(const MemoryFile&) = delete;

    bool fill(const std::uint8_t* data, std::size_t size) {
        if (fd_ < 0 || ::ftruncate(fd_, 0) != 0) {
            return false;
        }
        std::size_t done = 0;
        while (done < size) {
            const ssize_t put = ::pwrite(fd_, data + done, size - done, static_cast<off_t>(done));
            if (put <= 0) {
                return false;
            }
            done += static_cast<std::size_t>(put);
        }
        return true;
    }
    [[nodiscard]] QString path() const {
        return QString::fromStdString("/proc/self/fd/" + std::to_string(fd_));
    }

private:
    int fd_;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    static MemoryFile file;
    if (!file.fill(data, size)) {
        return 0;
    }
    TAsfFileInfo info;
    TGetGPSFromASF reader;
    const int code = reader.GetGpsInfo(file.path(), info);
    kestrova::recording::SpeedAndG values;
    if (TGetGPSFromASF().GetSpeedAndG(file.path(), values) != code ||
        values.G.size() != static_cast<std::size_t>(info.GSensorInfoList->Count()) ||
        values.Speeds.size() != static_cast<std::size_t>(info.GpsInfoList->Count())) {
        __builtin_trap();
    }
    for (std::size_t i = 0; i < values.G.size(); ++i) {
        const TGSensorInfo* g = info.GSensorInfoList->Get(static_cast<int>(i));
        if (values.G[i].Time != g->Time || values.G[i].GY != g->GY || values.G[i].GZ != g->GZ) {
            __builtin_trap();
        }
    }
    for (std::size_t i = 0; i < values.Speeds.size(); ++i) {
        const TGpsInfo* gps = info.GpsInfoList->Get(static_cast<int>(i));
        const double speed = StrToFloatSafe(gps->Speed);
        if (values.Speeds[i].Time != gps->Time || values.Speeds[i].Kmh() != speed ||
            values.Speeds[i].Above(60) != (speed > 60)) {
            __builtin_trap();
        }
    }
    // Every record must be readable as the views read it.
    for (int i = 0; i < info.GpsInfoList->Count(); ++i) {
        const TGpsInfo* gps = info.GpsInfoList->Get(i);
        if (gps->Latitude.empty() || gps->Longitude.empty()) {
            __builtin_trap();
        }
    }
    return 0;
}
