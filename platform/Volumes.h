#pragma once

#include <QString>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::platform {

// Volumes in place of drive letters: the "drive" of a path is the mounted file system that
// holds it. A pulled card can leave an empty mount folder behind, so presence means: still
// listed as mounted and statvfs succeeds.
class IVolumes {
public:
    virtual ~IVolumes() = default;
    // The root folder of the volume holding the path; empty when there is none.
    [[nodiscard]] virtual QString driveRootOf(const QString& path) const = 0;
    // True when the volume of the path is present. Never fails: any problem reads as absent.
    // An empty or relative path gives false.
    [[nodiscard]] virtual bool isPathDriveReady(const QString& path) const = 0;
};

// The real volumes of this machine (from /proc/self/mountinfo). When the environment variable
// KESTROVA_DRIVE_ROOT names a folder, that folder stands for the drive root of every path below
// it (tests and the demo card), and such a drive is present while the folder exists.
class SystemVolumes final : public IVolumes {
public:
    [[nodiscard]] QString driveRootOf(const QString& path) const override;
    [[nodiscard]] bool isPathDriveReady(const QString& path) const override;
};

// The volumes the program uses; tests may install their own (e.g. to pull a card).
// The installed object is not owned; pass nullptr to return to the system volumes.
IVolumes& volumes();
void setVolumes(IVolumes* replacement);

// Parsing helpers of SystemVolumes, exposed for tests.
namespace detail {
// The mount points (field 5) of /proc/self/mountinfo text, with the kernel's octal escapes
// ("\040" for a blank) undone, in the order listed.
std::vector<std::string> mountPointsFromMountinfo(std::string_view mountinfo);
// The longest mount point that is the cleaned absolute path itself or one of its parent
// folders; empty when none is.
QString longestMountPrefix(const std::vector<std::string>& mountPoints, const QString& path);
} // namespace detail

} // namespace kestrova::platform
