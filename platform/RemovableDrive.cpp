/*
 * Decides whether a path is on a removable drive by taking its file system's device number from
 * stat and following the sysfs link for that number into the device tree. The resolved path then
 * serves twice: as the folder of attribute files and as text to search. A path or device number
 * that cannot be resolved gives false.
 */
#include "platform/RemovableDrive.h"

#include <sys/stat.h>
#include <sys/sysmacros.h>

#include <QFile>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>

namespace kestrova::platform {

namespace {

std::string canonical(const std::string& path) {
    // realpath allocates the result with malloc, so free has to release it.
    const std::unique_ptr<char, decltype(&std::free)> resolved(::realpath(path.c_str(), nullptr),
                                                               &std::free);
    return resolved ? std::string(resolved.get()) : std::string();
}

bool exists(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0;
}

// A missing or unreadable file gives an empty text, so an absent attribute simply fails the
// comparison with "1".
std::string firstLine(const std::string& path) {
    std::ifstream in(path);
    std::string line;
    std::getline(in, line);
    return line;
}

std::string lastPart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string parentOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos || slash == 0 ? std::string() : path.substr(0, slash);
}

IRemovableDrives* installed = nullptr;

}  // namespace

SystemRemovableDrives::SystemRemovableDrives(std::string sysRoot) : sysRoot_(std::move(sysRoot)) {}

bool SystemRemovableDrives::isRemovable(const QString& path) const {
    if (path.isEmpty()) return false;
    struct stat info {};
    if (::stat(QFile::encodeName(path).constData(), &info) != 0) return false;
    return isRemovableDevice(major(info.st_dev), minor(info.st_dev));
}

bool SystemRemovableDrives::isRemovableDevice(unsigned major, unsigned minor) const {
    char number[32];
    std::snprintf(number, sizeof number, "%u:%u", major, minor);
    // A link into the device tree: .../usb1/1-1/.../block/sdb/sdb1 or .../mmc0/.../mmcblk0p1.
    std::string device = canonical(sysRoot_ + "/dev/block/" + number);
    if (device.empty()) return false;  // no block device (tmpfs, overlay, a network share)
    // The "removable" attribute belongs to the whole disk, so .../block/sdb/sdb1 becomes
    // .../block/sdb first.
    if (exists(device + "/partition")) device = parentOf(device);
    if (device.empty()) return false;
    if (firstLine(device + "/removable") == "1") return true;
    if (lastPart(device).rfind("mmcblk", 0) == 0) return true;
    // Works only on the resolved path, as the link's own name holds no bus part.
    return device.find("/usb") != std::string::npos;
}

IRemovableDrives& removableDrives() {
    static SystemRemovableDrives system;
    return installed != nullptr ? *installed : system;
}

// References handed out earlier still point to the previous object.
void setRemovableDrives(IRemovableDrives* replacement) { installed = replacement; }

}  // namespace kestrova::platform
