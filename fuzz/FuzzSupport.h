#pragma once

// What the fuzz targets share: a scratch folder for the files they feed to the readers, the
// volumes it stands on, a whole file write and a check that stops the run with a message.
#include <fcntl.h>
#include <unistd.h>
#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QString>
#include <QTemporaryDir>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <string_view>

#include "platform/Volumes.h"

namespace kestrova::fuzz {

// One scratch folder per fuzzing process, removed when it ends.
inline const QString& scratchFolder() {
    static const QTemporaryDir dir(QDir::tempPath() + QStringLiteral("/kestrova-fuzz-XXXXXX"));
    static const QString path = dir.path();
    return path;
}

// Every folder of the scratch area is on a present drive.
class ScratchVolumes final : public platform::IVolumes {
public:
    [[nodiscard]] QString driveRootOf(const QString&) const override { return "/"; }
    [[nodiscard]] bool isPathDriveReady(const QString& path) const override {
        return !path.isEmpty();
    }
};

// Replaces the file with exactly these bytes (the folder must exist).
inline bool writeBytes(const QString& path, std::string_view bytes) {
    const QByteArray name = QFile::encodeName(path);
    const int fd = ::open(name.constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    if (fd < 0) {
        return false;
    }
    std::size_t done = 0;
    while (done < bytes.size()) {
        const ssize_t put = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (put <= 0) {
            ::close(fd);
            return false;
        }
        done += static_cast<std::size_t>(put);
    }
    return ::close(fd) == 0;
}

inline std::string_view asText(const std::uint8_t* data, std::size_t size) {
    return {reinterpret_cast<const char*>(data), size};
}

// A property that must hold for every input; a violation ends the run as a crash would.
inline void check(bool holds, const char* what) {
    if (!holds) {
        std::fprintf(stderr, "fuzz check failed: %s\n", what);
        std::abort();
    }
}

}  // namespace kestrova::fuzz
