/*
 * Checks which drive a path belongs to and whether that drive is still the one first seen there.
 * The drive is either the folder named by KESTROVA_DRIVE_ROOT or the longest matching mount point
 * in a mountinfo table. Tests hand SystemVolumes a table, a lifetime and a clock of their own, or
 * let it look at the real machine, with a tmpfs as the card. In the tests of a pulled card the
 * first question is put while the card is present, since later answers are measured against that
 * state.
 */
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <string>
#include <vector>

#include "platform/Volumes.h"

namespace {

using kestrova::platform::SystemVolumes;
namespace detail = kestrova::platform::detail;

// Sets (or, given nothing, unsets) KESTROVA_DRIVE_ROOT for one test and restores the
// previous state.
class DriveRootVariable {
public:
    explicit DriveRootVariable(const std::optional<QString>& value) {
        const char* old = std::getenv(name);
        // Copied at once: the setenv or unsetenv below may invalidate the pointer getenv returned.
        if (old != nullptr) previous_ = old;
        hadPrevious_ = old != nullptr;
        if (value) {
            ::setenv(name, QFile::encodeName(*value).constData(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    ~DriveRootVariable() {
        if (hadPrevious_) {
            ::setenv(name, previous_.c_str(), 1);
        } else {
            ::unsetenv(name);
        }
    }
    // A copy would restore the variable a second time, at a moment of its own.
    DriveRootVariable(const DriveRootVariable&) = delete;
    DriveRootVariable& operator=(const DriveRootVariable&) = delete;

private:
    static constexpr const char* name = "KESTROVA_DRIVE_ROOT";
    std::string previous_;
    // Tells a variable that was set to an empty text from one that was not set at all; previous_
    // is empty in both cases.
    bool hadPrevious_ = false;
};

TEST(Volumes, FakeDriveRootStandsForPathsBelowIt) {
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QString card = parent.filePath(QStringLiteral("card"));
    ASSERT_TRUE(QDir().mkpath(card + QStringLiteral("/DCIM")));
    // The trailing slash is deliberate: the root is expected back without it. Being declared
    // before volumes, the variable stays set for as long as volumes lives.
    const DriveRootVariable variable(card + QStringLiteral("/"));
    const SystemVolumes volumes;

    EXPECT_EQ(volumes.driveRootOf(card + QStringLiteral("/DCIM/x.ASF")), card);
    EXPECT_EQ(volumes.driveRootOf(card), card);
    EXPECT_TRUE(volumes.isPathDriveReady(card + QStringLiteral("/DCIM/x.ASF")));
    // Readiness is about the drive, not the path: the root exists, so a file still to be created
    // below it counts as ready.
    EXPECT_TRUE(volumes.isPathDriveReady(card + QStringLiteral("/not/yet/there")));

    // A sibling whose name merely starts with the root's name is on another drive.
    const QString sibling = card + QStringLiteral("2/file");
    EXPECT_NE(volumes.driveRootOf(sibling), card);
    EXPECT_FALSE(volumes.driveRootOf(sibling).isEmpty());

    ASSERT_TRUE(QDir(card).removeRecursively());
    EXPECT_FALSE(volumes.isPathDriveReady(card + QStringLiteral("/DCIM/x.ASF")));
    // The path keeps its drive even when the folder is gone; only the readiness changes.
    EXPECT_EQ(volumes.driveRootOf(card + QStringLiteral("/DCIM/x.ASF")), card);
}

TEST(Volumes, MountedFileSystemsOfThisMachine) {
    const SystemVolumes volumes;
    EXPECT_EQ(volumes.driveRootOf(QStringLiteral("/")), QStringLiteral("/"));
    EXPECT_EQ(volumes.driveRootOf(QStringLiteral("/proc/self/status")), QStringLiteral("/proc"));
    // The ".." is resolved before the mount points are compared.
    EXPECT_EQ(volumes.driveRootOf(QStringLiteral("/proc/../proc/self")), QStringLiteral("/proc"));
    EXPECT_TRUE(volumes.isPathDriveReady(QStringLiteral("/")));
    EXPECT_TRUE(volumes.isPathDriveReady(QStringLiteral("/proc/self")));
    // A path that does not exist still lies on a present volume ("/").
    EXPECT_TRUE(volumes.isPathDriveReady(QStringLiteral("/no/such/folder/anywhere")));
}

TEST(Volumes, EmptyAndRelativePathsHaveNoDrive) {
    const SystemVolumes volumes;
    // "." does exist, but it names no place from the root down, so it is treated like the other
    // two.
    for (const QString& path : {QString(), QStringLiteral("relative/path"), QStringLiteral(".")}) {
        SCOPED_TRACE(path.toStdString());
        EXPECT_FALSE(volumes.isPathDriveReady(path));
        EXPECT_TRUE(volumes.driveRootOf(path).isEmpty());
    }
}

TEST(Volumes, MountinfoParsingUndoesEscapes) {
    // The third field is the device number and the fifth the mount point; the "/sub" in the last
    // line is the fourth field and must not be taken for it. Escapes are a backslash and three
    // octal digits: 040 is 32, a blank, 011 is 9, a tab, and 134 is 92, a backslash. The empty
    // line yields no entry.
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

    const std::vector<std::string> devices = {"8:1", "0:5", "8:17", "8:18", "8:19"};
    const std::vector<detail::MountEntry> mounts = detail::mountsFromMountinfo(mountinfo);
    // Must be fatal: the loop uses the same index for three lists. They match only because entries
    // keep the order of the table.
    ASSERT_EQ(mounts.size(), devices.size());
    for (std::size_t i = 0; i < mounts.size(); ++i) {
        EXPECT_EQ(mounts[i].mountPoint, expected[i]);
        EXPECT_EQ(mounts[i].device, devices[i]);
    }
}

TEST(Volumes, LongestMountPrefixOnFolderBoundaries) {
    // "/media" stands after the longer "/media/my card", and "/" before both, so neither the first
    // nor the last match gives the right answer by luck.
    const std::vector<std::string> mounts = {"/", "/media/my card", "/media", "/mnt/a"};
    struct Case {
        QString path;
        QString expected;
    };
    // A mount point matches only where a folder name ends: "/media/my cardx" is not below
    // "/media/my card" and falls back to "/media", as "/mnt/ab" passes "/mnt/a" and falls to "/".
    // "/mnt/a/../b" is compared as "/mnt/b", which leaves "/" too.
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
    // Without "/" in the list a path can lie on no mount at all, and the result is empty.
    EXPECT_TRUE(detail::longestMountPrefix({"/media"}, QStringLiteral("/home")).isEmpty());
}

// A mount table line as the kernel writes it (blanks, tabs, newlines and backslashes escaped).
std::string mountLine(int id, const std::string& device, const QString& point) {
    std::string escaped;
    for (const char c : QFile::encodeName(point).toStdString()) {
        if (c == ' ' || c == '\t' || c == '\n' || c == '\\') {
            static constexpr char octal[] = "01234567";
            const auto byte = static_cast<unsigned char>(c);
            escaped += '\\';
            // Three digits of three bits each, highest first. A blank is 32: 32 >> 6 gives 0, (32
            // >> 3) & 7 gives 4 and 32 & 7 gives 0, so it is written as \040.
            escaped += octal[(byte >> 6) & 7];
            escaped += octal[(byte >> 3) & 7];
            escaped += octal[byte & 7];
        } else {
            escaped += c;
        }
    }
    return std::to_string(id) + " 1 " + device + " / " + escaped +
           " rw,relatime - vfat /dev/x rw\n";
}

TEST(Volumes, MountGoneOrCarryingAnotherDeviceIsAPulledCard) {
    const DriveRootVariable variable(std::nullopt);
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    // A real folder, so the statvfs of a present card succeeds.
    const QString card = parent.filePath(QStringLiteral("my card"));
    ASSERT_TRUE(QDir().mkpath(card + QStringLiteral("/sub")));
    const QString file = card + QStringLiteral("/DCIM/x.ASF");
    const std::string rootLine = mountLine(1, "8:1", QStringLiteral("/"));

    std::string table = rootLine + mountLine(2, "8:17", card);
    // The table is captured by reference: assigning to it later is all it takes to mount or pull a
    // card. No lifetime is passed, and the steps below expect each change to show in the very next
    // answer.
    const SystemVolumes volumes([&table] { return table; });
    EXPECT_EQ(volumes.driveRootOf(file), card);
    EXPECT_TRUE(volumes.isPathDriveReady(file));

    struct Step {
        const char* what;
        std::string table;
        bool ready;
    };
    // For two mounts on one folder the later line counts, so 0:60 hides the card although 8:17 is
    // still listed. An empty table cannot confirm the card and means not ready. In the last step
    // the mount id is 5 instead of 2, yet the card is accepted: it is known by its device number,
    // not by its mount id.
    const std::vector<Step> steps = {
        {"unmounted: the path now falls to /", rootLine, false},
        {"another card on the same folder", rootLine + mountLine(3, "8:33", card), false},
        {"a mount stacked on the card",
         rootLine + mountLine(2, "8:17", card) + mountLine(4, "0:60", card), false},
        {"nothing readable", std::string(), false},
        {"the card back", rootLine + mountLine(5, "8:17", card), true},
    };
    for (const Step& step : steps) {
        SCOPED_TRACE(step.what);
        table = step.table;
        EXPECT_EQ(volumes.isPathDriveReady(file), step.ready);
        // The path stays tied to the card even while the table would give it to "/". Otherwise
        // "/", which is present, would make a pulled card look ready.
        EXPECT_EQ(volumes.driveRootOf(file), card);
    }

    // A mount that appears below the card later is a volume of its own.
    table = rootLine + mountLine(2, "8:17", card) + mountLine(6, "0:61", card + "/sub");
    EXPECT_EQ(volumes.driveRootOf(card + QStringLiteral("/sub/y")), card + QStringLiteral("/sub"));
    EXPECT_TRUE(volumes.isPathDriveReady(card + QStringLiteral("/sub/y")));
    table = rootLine + mountLine(2, "8:17", card);
    // The path now falls to the card, which is ready, but it was last seen on 0:61, and that
    // volume is gone. The card's own file is not affected.
    EXPECT_FALSE(volumes.isPathDriveReady(card + QStringLiteral("/sub/y")));
    EXPECT_TRUE(volumes.isPathDriveReady(file));
}

// A real mount of this machine that the test pulls as a user pulls a card (a lazy unmount).
// Needs the right to mount; skipped where the machine refuses it.
class TmpfsMount {
public:
    explicit TmpfsMount(const QString& folder) : folder_(QFile::encodeName(folder)) {
        mounted_ = ::mount("kestrova-test", folder_.constData(), "tmpfs", 0, "size=64k") == 0;
        // errno has to be read before another call can change it. It says something only when
        // mounted_ is false.
        error_ = errno;
    }
    // Declared after the temporary folder, the mount is destroyed first, so the folder is free
    // when it is removed.
    ~TmpfsMount() { pull(); }
    TmpfsMount(const TmpfsMount&) = delete;
    TmpfsMount& operator=(const TmpfsMount&) = delete;

    [[nodiscard]] bool mounted() const { return mounted_; }
    [[nodiscard]] int error() const { return error_; }
    void pull() {
        // MNT_DETACH takes the mount out of the tree even while a file or folder on it is open; a
        // plain unmount would fail as busy.
        if (mounted_) ::umount2(folder_.constData(), MNT_DETACH);
        // Cleared so that the destructor does not unmount again; by then something else may be
        // mounted on the folder.
        mounted_ = false;
    }

private:
    QByteArray folder_;
    bool mounted_ = false;
    int error_ = 0;
};

TEST(Volumes, AnswerIsKeptForItsLifetimeOnly) {
    const DriveRootVariable variable(std::nullopt);
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QString card = parent.filePath(QStringLiteral("card"));
    const QString other = parent.filePath(QStringLiteral("other"));
    ASSERT_TRUE(QDir().mkpath(card));
    ASSERT_TRUE(QDir().mkpath(other));
    const std::string rootLine = mountLine(1, "8:1", QStringLiteral("/"));
    const std::string mounted = rootLine + mountLine(2, "8:17", card) + mountLine(3, "8:33", other);
    std::string table = mounted;
    int tableReads = 0;
    // The clock moves only when the test adds to it, so the limits can be checked to the
    // millisecond without sleeping.
    SystemVolumes::Clock::time_point now{};
    const SystemVolumes volumes(
        [&] {
            ++tableReads;
            return table;
        },
        std::chrono::milliseconds(200), [&] { return now; });
    const QString file = card + QStringLiteral("/DATA/x.asf");
    EXPECT_TRUE(volumes.isPathDriveReady(file));
    // The number of reads behind the first answer is left open; what matters is that repeated
    // questions add none.
    const int afterFirst = tableReads;
    EXPECT_TRUE(volumes.isPathDriveReady(file));
    EXPECT_TRUE(volumes.isPathDriveReady(file));
    EXPECT_EQ(tableReads, afterFirst);  // three checks in one tick: one look at the table

    table = rootLine + mountLine(3, "8:33", other);  // the card pulled
    now += std::chrono::milliseconds(199);
    EXPECT_TRUE(volumes.isPathDriveReady(file));   // the answer of 199 ms ago still stands
    // This question reads the new table, yet it must not renew or drop the answer kept for file.
    EXPECT_TRUE(volumes.isPathDriveReady(other));  // another path is asked afresh
    now += std::chrono::milliseconds(1);
    // The first answer dates from 0 ms and ends at exactly 200. The new one, "not ready", is kept
    // from 200 on, so the returned card goes unnoticed at 300 and is seen at 400.
    EXPECT_FALSE(volumes.isPathDriveReady(file));  // 200 ms: the pull is seen
    table = mounted;
    now += std::chrono::milliseconds(100);
    EXPECT_FALSE(volumes.isPathDriveReady(file));  // and kept as long
    now += std::chrono::milliseconds(100);
    EXPECT_TRUE(volumes.isPathDriveReady(file));  // the card back
}

TEST(Volumes, RealCardPulledWithALazyUnmount) {
    const DriveRootVariable variable(std::nullopt);
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QString card = parent.filePath(QStringLiteral("card"));
    ASSERT_TRUE(QDir().mkpath(card));
    TmpfsMount mount(card);
    // mount(2) usually needs privileges that an ordinary test run lacks, so a refusal skips the
    // test instead of failing it.
    if (!mount.mounted()) {
        GTEST_SKIP() << "cannot mount here: " << std::strerror(mount.error());
    }
    ASSERT_TRUE(QDir().mkpath(card + QStringLiteral("/Icon")));
    const QString log = card + QStringLiteral("/Icon/Log.log");

    const SystemVolumes volumes;
    EXPECT_EQ(volumes.driveRootOf(card + QStringLiteral("/Icon")), card);
    // Log.log is never created; the question is only whether its drive is there.
    EXPECT_TRUE(volumes.isPathDriveReady(log));

    // A folder of the card held open, as the program holds its working folder: the detached
    // file system lives on (and keeps its device number) after the pull.
    const int held = ::open(QFile::encodeName(card + QStringLiteral("/Icon")).constData(),
                            O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    ASSERT_GE(held, 0);
    mount.pull();
    // The empty mount folder is still there, and "/" holds every path below it now.
    EXPECT_TRUE(QFileInfo(card).isDir());
    // The existing folder is therefore no proof of the card: what counts is the mount that holds
    // the path.
    EXPECT_FALSE(volumes.isPathDriveReady(log));
    EXPECT_FALSE(volumes.isPathDriveReady(card));
    EXPECT_EQ(volumes.driveRootOf(log), card);

    // Another card in the same folder is not the one the program started from.
    TmpfsMount other(card);
    ASSERT_TRUE(other.mounted()) << std::strerror(other.error());
    // Since held keeps the first file system alive, its device number is still taken and the
    // second tmpfs must get another. Without the open folder the number could be handed out again,
    // and the two cards would look alike.
    EXPECT_FALSE(volumes.isPathDriveReady(log));
    ::close(held);
}

TEST(Volumes, StandInRootRemovedOrReplacedIsAPulledCard) {
    QTemporaryDir parent;
    ASSERT_TRUE(parent.isValid());
    const QString card = parent.filePath(QStringLiteral("card"));
    const QString away = parent.filePath(QStringLiteral("away"));
    ASSERT_TRUE(QDir().mkpath(card + QStringLiteral("/Icon")));
    const DriveRootVariable variable(card);
    const SystemVolumes volumes;
    const QString log = card + QStringLiteral("/Icon/Log.log");
    EXPECT_EQ(volumes.driveRootOf(log), card);  // noted here, as at start-up

    ASSERT_TRUE(QDir().rename(card, away));
    // The folder was only renamed, not deleted, so it can later come back as the very same one.
    EXPECT_FALSE(volumes.isPathDriveReady(log));
    ASSERT_TRUE(QDir().mkpath(card + QStringLiteral("/Icon")));  // another folder, same name
    EXPECT_FALSE(volumes.isPathDriveReady(log));
    // The replacement has to go first: a rename does not overwrite a folder that has something in
    // it.
    ASSERT_TRUE(QDir(card).removeRecursively());
    ASSERT_TRUE(QDir().rename(away, card));  // the card back
    EXPECT_TRUE(volumes.isPathDriveReady(log));
}

// Answers the opposite of the real system for "/", which is always mounted, so one question shows
// which of the two is in use.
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
    // Has to happen before fixed goes out of scope: setVolumes is given only a pointer to this
    // local object. Null brings the system's own volumes back.
    kestrova::platform::setVolumes(nullptr);
    EXPECT_TRUE(kestrova::platform::volumes().isPathDriveReady(QStringLiteral("/")));
}

}  // namespace
