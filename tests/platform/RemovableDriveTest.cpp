/*
 * Checks how a block device number is judged removable from what sysfs says about it. FakeSys
 * builds a small tree in a temporary folder, and SystemRemovableDrives is given that folder as its
 * root, so the answers do not depend on the disks of the machine. The last test uses the real
 * system instead, with paths that lead to no device.
 */
#include "platform/RemovableDrive.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <string>
#include <vector>

namespace {

using kestrova::platform::SystemRemovableDrives;

// A small sysfs: /sys/dev/block/MAJ:MIN links into a device tree as the kernel lays it out.
class FakeSys {
public:
    // EXPECT, not ASSERT: the fatal macros return from the function, which a constructor does not
    // allow.
    FakeSys() { EXPECT_TRUE(QDir().mkpath(root() + "/dev/block")); }
    [[nodiscard]] QString root() const { return dir_.path(); }

    // The disk at devicePath (below devices/) with its "removable" attribute, and the link of
    // number to it, or to its partition when partition is not empty.
    void add(const std::string& number, const QString& devicePath, const char* removable,
             const QString& partition = {}) {
        const QString disk = root() + "/devices/" + devicePath;
        ASSERT_TRUE(QDir().mkpath(disk));
        // Only the disk gets this attribute. A number that links to a partition has none in its
        // own folder, so the answer has to come from further up the path.
        write(disk + "/removable", removable);
        QString target = disk;
        if (!partition.isEmpty()) {
            target = disk + "/" + partition;
            ASSERT_TRUE(QDir().mkpath(target));
            write(target + "/partition", "1");
        }
        // A failed ASSERT leaves add() only; the test itself runs on and shows the missing device
        // as a wrong answer.
        ASSERT_TRUE(QFile::link(target, root() + "/dev/block/" + QString::fromStdString(number)));
    }

private:
    static void write(const QString& path, const char* text) {
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(text);
        file.write("\n");
    }
    QTemporaryDir dir_;
};

TEST(RemovableDrive, KernelAttributesOfTheDataFolder) {
    FakeSys sys;
    sys.add("8:1", "pci0000:00/0000:00:17.0/ata1/host0/target0:0:0/0:0:0:0/block/sda", "0", "sda1");
    // The attribute says "0" just as for sda; only the usb1 part of the path sets this disk apart,
    // so the attribute alone cannot decide.
    sys.add("8:17", "pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/target6:0:0/6:0:0:0/block/sdb",
            "0", "sdb1");
    sys.add("179:1", "platform/fe320000.mmc/mmc_host/mmc0/mmc0:aaaa/block/mmcblk0", "0",
            "mmcblk0p1");
    // With no partition given, the link leads straight to the disk folder.
    sys.add("8:32", "pci0000:00/0000:00:17.0/ata2/host1/target1:0:0/1:0:0:0/block/sdc", "1");
    sys.add("259:1", "pci0000:00/0000:00:1d.0/0000:03:00.0/nvme/nvme0/nvme0n1", "0", "nvme0n1p1");
    // The root is handed over as a path, so sys must outlive the lookups: its temporary folder
    // goes with it.
    const SystemRemovableDrives drives(sys.root().toStdString());
    struct Case {
        unsigned major, minor;
        bool removable;
        const char* what;
    };
    const std::vector<Case> cases = {
        {8, 1, false, "a partition of a fixed SATA disk"},
        {8, 17, true, "a partition of a USB card reader that says it is fixed"},
        {179, 1, true, "an SD card in a built-in reader"},
        {8, 32, true, "a whole disk that says it is removable"},
        {259, 1, false, "an NVMe partition"},
        {0, 45, false, "no block device (tmpfs, overlay)"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(drives.isRemovableDevice(c.major, c.minor), c.removable) << c.what;
    }
}

TEST(RemovableDrive, PathsThatCannotBeLookedAt) {
    const SystemRemovableDrives drives;
    EXPECT_FALSE(drives.isRemovable(QString()));
    EXPECT_FALSE(drives.isRemovable("/no/such/folder/anywhere"));
}

}  // namespace
