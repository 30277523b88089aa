#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>
#include <string>
#include <vector>

#include "platform/Volumes.h"

namespace {

using kestrova::platform::SystemVolumes;
namespace detail = kestrova::platform::detail;

// Sets KESTROVA_DRIVE_ROOT for one test and restores the previous state.
class DriveRootVariable {
public:
    explicit DriveRootVariable(const QString& value) {
        const char* old = std::getenv(name);
        if (old != nullptr) previous_ = old;
        hadPrevious_ = old != nullptr;
        ::setenv(name, QFile::encodeName(value).constData(), 1);
    }
    ~DriveRootVariable() {
        if (hadPrevious_) {
            ::setenv(name, previous_.c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    DriveRootVariable(const DriveRootVariable&) = delete;
    DriveRootVariable& operator=(const DriveRootVariable&) = delete;

private:
    static constexpr const char* name = "KESTROVA_DRIVE_ROOT";
    std::string previous_;
    bool hadPrevious_ = false;
};

TEST(Volumes, FakeDriveRootStandsForPathsBelowIt) {
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QString card = parent.filePath(QStringLiteral("card"));
    ASSERT_TRUE(QDir().mkpath(card + QStringLiteral("/DCIM")));
    const DriveRootVariable variable(card + QStringLiteral("/"));
    const SystemVolumes volumes;

    EXPECT_EQ(volumes.driveRootOf(card + QStringLiteral("/DCIM/x.ASF")), card);
    EXPECT_EQ(volumes.driveRootOf(card), card);
    EXPECT_TRUE(volumes.isPathDriveReady(card + QStringLiteral("/DCIM/x.ASF")));
    EXPECT_TRUE(volumes.isPathDriveReady(card + QStringLiteral("/not/yet/there")));

    // A sibling whose name merely starts with the root's name is on another drive.
    const QString sibling = card + QStringLiteral("2/file");
    EXPECT_NE(volumes.driveRootOf(sibling), card);
    EXPECT_FALSE(volumes.driveRootOf(sibling).isEmpty());

    ASSERT_TRUE(QDir(card).removeRecursively());
    EXPECT_FALSE(volumes.isPathDriveReady(card + QStringLiteral("/DCIM/x.ASF")));
    EXPECT_EQ(volumes.driveRootOf(card + QStringLiteral("/DCIM/x.ASF")), card);
}

TEST(Volumes, MountedFileSystemsOfThisMachine) {
    const SystemVolumes volumes;
    EXPECT_EQ(volumes.driveRootOf(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(volumes.driveRootOf(QStringLiteral("/proc/self/status")), QStringLiteral("/proc"));
    EXPECT_EQ(volumes.driveRootOf(QStringLiteral("/proc/../proc/self")), QStringLiteral("/proc"));
    EXPECT_TRUE(volumes.isPathDriveReady(QStringLiteral("/")));
    EXPECT_TRUE(volumes.isPathDriveReady(QStringLiteral("/proc/self")));
    // A path that does not exist still lies on a present volume ("/").
    EXPECT_TRUE(volumes.isPathDriveReady(QStringLiteral("/no/such/folder/anywhere")));
}

TEST(Volumes, EmptyAndRelativePathsHaveNoDrive) {
    const SystemVolumes volumes;
    for (const QString& path : {QString(), QStringLiteral("relative/path"), QStringLiteral(".")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(volumes.isPathDriveReady(path));
        EXPECT_TRUE(volumes.driveRootOf(path).isEmpty());
    }
}

TEST(Volumes, MountinfoParsingUndoesEscapes) {
    const std::string mountinfo =
        "22 1 8:1 / / rw,relatime shared:1 - ext4 /dev/sda1 rw\n"
        "23 22 0:5 / /proc rw,nosuid - proc proc rw\n"
        "40 22 8:17 / /media/my\\040card rw - vfat /dev/sdb1 rw\n"
        "41 22 8:18 / /media/tab\\011and\\134slash rw - vfat /dev/sdb2 rw\n"
        "\n"
        "42 22 8:19 /sub /mnt/deep/er rw - ext4 /dev/sdc1 rw";  // last line without LF
    const std::vector<std::string> expected = {"/", "/proc", "/media/my card",
                                               "/media/tab\tand\\slash", "/mnt/deep/er"};
    EXPECT_EQ(detail::mountPointsFromMountinfo(mountinfo), expected);
}

TEST(Volumes, LongestMountPrefixOnFolderBoundaries) {
    const std::vector<std::string> mounts = {"/", "/media/my card", "/media", "/mnt/a"};
    struct Case {
        QString path;
        QString expected;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("/media/my card/DCIM/1.ASF"), QStringLiteral("/media/my card")},
        {QStringLiteral("/media/my card"), QStringLiteral("/media/my card")},
        {QStringLiteral("/media/my cardx/1.ASF"), QStringLiteral("/media")},
        {QStringLiteral("/media/other"), QStringLiteral("/media")},
        {QStringLiteral("/mnt/ab"), QStringLiteral("/")},
        {QStringLiteral("/mnt/a/../b"), QStringLiteral("/")},
        {QStringLiteral("/home/user"), QStringLiteral("/")},
        {QStringLiteral("relative"), QString()},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path.toStdString());
        EXPECT_EQ(detail::longestMountPrefix(mounts, c.path), c.expected);
    }
    EXPECT_TRUE(detail::longestMountPrefix({"/media"}, QStringLiteral("/home")).isEmpty());
}

class FixedVolumes final : public kestrova::platform::IVolumes {
public:
    [[nodiscard]] QString driveRootOf(const QString&) const override {
        return QStringLiteral("/x");
    }
    [[nodiscard]] bool isPathDriveReady(const QString&) const override { return false; }
};

TEST(Volumes, SeamReplacesAndRestoresTheSystemVolumes) {
    FixedVolumes fixed;
    kestrova::platform::setVolumes(&fixed);
    EXPECT_FALSE(kestrova::platform::volumes().isPathDriveReady(QStringLiteral("/")));
    kestrova::platform::setVolumes(nullptr);
    EXPECT_TRUE(kestrova::platform::volumes().isPathDriveReady(QStringLiteral("/")));
}

}  // namespace
