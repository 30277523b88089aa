#pragma once

#include <sys/types.h>
#include <QString>
#include <chrono>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::platform {

// Volumes in place of drive letters: the "drive" of a path is the mounted file system that
// holds it. A pulled card can leave an empty mount folder behind, and once its mount is gone a
// path below it falls to the parent mount, so presence is judged on the mount that held the
// path when it was first seen.
class IVolumes {
public:
    virtual ~IVolumes() = default;
    // The root folder of the volume holding the path; empty when there is none.
    [[nodiscard]] virtual QString driveRootOf(const QString& path) const = 0;
    // True when the volume of the path is present. Never fails: any problem reads as absent.
    // An empty or relative path gives false.
    [[nodiscard]] virtual bool isPathDriveReady(const QString& path) const = 0;
};

namespace detail {
// One mount of the mount table.
struct MountEntry {
    std::string mountPoint;
    std::string device;  // "major:minor"
};
}  // namespace detail

// The real volumes of this machine (from /proc/self/mountinfo). The first question about a
// path notes the mount holding it (mount point and device); from then on that volume is present
// while the same device is still mounted there and statvfs succeeds, and a path below it belongs
// to it even after it is gone.
//
// When the environment variable KESTROVA_DRIVE_ROOT names a folder, that folder stands for the
// drive root of every path below it (tests and the demo card). Its device and inode are noted
// when it is first seen; the drive is present while the folder is still that one (a removed or
// replaced folder is a pulled card, the same folder moved back is the card returned).
//
// An answer of isPathDriveReady can be kept for a short while (answerLifetime): callers that ask
// several times within one timer tick then cost one look at the mount table. A pulled card is
// seen at most that much later; 0 keeps no answer.
class SystemVolumes final : public IVolumes {
public:
    // Gives the text of the mount table; the default reads /proc/self/mountinfo (again only
    // after the kernel has flagged a mount or unmount). Tests give
    // their own table; an empty text means nothing is mounted.
    using MountTableSource = std::function<std::string()>;
    using Clock = std::chrono::steady_clock;
    using ClockSource = std::function<Clock::time_point()>;

    // How long the program's own volumes (volumes()) keep an answer: a few position ticks.
    static constexpr std::chrono::milliseconds ProgramAnswerLifetime{200};

    SystemVolumes();
    explicit SystemVolumes(MountTableSource source,
                           std::chrono::milliseconds answerLifetime = std::chrono::milliseconds{0},
                           ClockSource now = Clock::now);

    [[nodiscard]] QString driveRootOf(const QString& path) const override;
    [[nodiscard]] bool isPathDriveReady(const QString& path) const override;

private:
    struct Volume {
        QString mountPoint;
        std::string device;  // "major:minor" of the mount table
    };
    struct StandIn {
        QString root;
        dev_t device;
        ino_t inode;
    };
    struct Resolved {
        QString mountPoint;  // empty: no volume holds the path
        bool mounted = false;
    };

    struct Answer {
        QString path;  // as asked
        bool ready = false;
        Clock::time_point at;
    };

    [[nodiscard]] Resolved resolve(const QString& cleanedPath) const;
    [[nodiscard]] bool standInPresent(const QString& root) const;
    [[nodiscard]] bool askDrive(const QString& path) const;

    MountTableSource source_;
    std::chrono::milliseconds answerLifetime_;
    ClockSource now_;
    mutable std::mutex answersMutex_;
    mutable std::vector<Answer> answers_;  // the last few answers, newest last
    // The mount table last looked at, parsed, with its mount points cleaned.
    mutable std::mutex tableMutex_;
    mutable bool tableParsed_ = false;
    mutable std::string tableText_;
    mutable std::vector<detail::MountEntry> tableMounts_;
    mutable std::vector<QString> tablePoints_;
    mutable std::mutex mutex_;
    mutable std::vector<Volume> known_;
    mutable std::vector<StandIn> standIns_;
};

// The volumes the program uses; tests may install their own (e.g. to pull a card).
// The installed object is not owned; pass nullptr to return to the system volumes.
IVolumes& volumes();
void setVolumes(IVolumes* replacement);

// Parsing helpers of SystemVolumes, exposed for tests.
namespace detail {
// The device (field 3) and mount point (field 5) of each line of /proc/self/mountinfo text,
// with the kernel's octal escapes ("\040" for a blank) undone, in the order listed.
std::vector<MountEntry> mountsFromMountinfo(std::string_view mountinfo);
// Just the mount points of the same text.
std::vector<std::string> mountPointsFromMountinfo(std::string_view mountinfo);
// The longest mount point that is the cleaned absolute path itself or one of its parent
// folders; empty when none is.
QString longestMountPrefix(const std::vector<std::string>& mountPoints, const QString& path);
}  // namespace detail

}  // namespace kestrova::platform
