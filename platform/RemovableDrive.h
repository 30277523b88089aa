#pragma once

#include <QString>
#include <string>

namespace kestrova::platform {

// Whether a folder lies on a removable drive (the recorder's memory card in a card reader or a
// USB stick). Behind an interface so tests choose the answer.
class IRemovableDrives {
public:
    virtual ~IRemovableDrives() = default;
    // Never fails: a path that cannot be looked at is not on a removable drive.
    [[nodiscard]] virtual bool isRemovable(const QString& path) const = 0;
};

// The kernel's answer: the block device of the file system that holds the path
// (/sys/dev/block/MAJ:MIN, from a partition up to its whole disk) is removable when its
// "removable" attribute is 1, when it is an SD/MMC card ("mmcblk", which built-in card readers
// report as fixed), or when it hangs below a USB port.
class SystemRemovableDrives final : public IRemovableDrives {
public:
    // sysRoot: where sysfs is mounted ("/sys"; tests give a tree of their own).
    explicit SystemRemovableDrives(std::string sysRoot = "/sys");
    [[nodiscard]] bool isRemovable(const QString& path) const override;

    // The same answer for a device number.
    [[nodiscard]] bool isRemovableDevice(unsigned major, unsigned minor) const;

private:
    std::string sysRoot_;
};

// The answer the program uses; tests may install their own (not owned; nullptr returns to the
// kernel's).
IRemovableDrives& removableDrives();
void setRemovableDrives(IRemovableDrives* replacement);

}  // namespace kestrova::platform
