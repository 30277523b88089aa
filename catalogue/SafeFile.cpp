#include "catalogue/SafeFile.h"

#include <dirent.h>
#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/statfs.h>
#include <unistd.h>

#include <QFile>
#include <QRandomGenerator>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <vector>

namespace kestrova::catalogue {

namespace safefile {

namespace {

constexpr long ExfatMagic = 0x2011BAB0;

std::string errnoText(int error) { return std::strerror(error); }

class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) ::close(fd_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }
    bool close() {
        const int fd = fd_;
        fd_ = -1;
        return ::close(fd) == 0;
    }

private:
    int fd_;
};

std::string folderOf(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    if (slash == std::string::npos) return ".";
    if (slash == 0) return "/";
    return path.substr(0, slash);
}

// A free name for a temporary file beside target, created exclusively.
int createTemporaryBeside(const std::string& target, std::string& name) {
    const std::string folder = folderOf(target);
    for (int attempt = 0; attempt < 100; ++attempt) {
        char suffix[32];
        std::snprintf(suffix, sizeof suffix, ".part%08x",
                      static_cast<unsigned>(QRandomGenerator::global()->generate()));
        name = Join(folder, "." + FileNamePart(target) + suffix);
        const int fd =
            ::open(name.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0600);
        if (fd >= 0 || errno != EEXIST) return fd;
    }
    errno = EEXIST;
    return -1;
}

bool copyBytes(int in, int out, off_t size, const std::string& target, std::string& error) {
    off_t left = size;
    bool kernelCopy = true;
    while (left > 0 && kernelCopy) {
        const ssize_t moved =
            ::copy_file_range(in, nullptr, out, nullptr, static_cast<std::size_t>(left), 0);
        if (moved < 0 && errno == EINTR) continue;
        if (moved < 0 && left == size &&
            (errno == EXDEV || errno == EINVAL || errno == ENOSYS || errno == EOPNOTSUPP)) {
            kernelCopy = false;
            break;
        }
        if (moved < 0) {
            error = target + ": " + errnoText(errno);
            return false;
        }
        if (moved == 0) break;  // the source got shorter meanwhile: copy what it holds
        left -= moved;
    }
    if (kernelCopy) return true;
    std::vector<char> block(1 << 20);
    for (;;) {
        const ssize_t got = ::read(in, block.data(), block.size());
        if (got < 0 && errno == EINTR) continue;
        if (got < 0) {
            error = errnoText(errno);
            return false;
        }
        if (got == 0) return true;
        for (ssize_t done = 0; done < got;) {
            const ssize_t put =
                ::write(out, block.data() + done, static_cast<std::size_t>(got - done));
            if (put < 0 && errno == EINTR) continue;
            if (put < 0) {
                error = target + ": " + errnoText(errno);
                return false;
            }
            done += put;
        }
    }
}

// Copies source into a new temporary file beside target; its name in temporary.
bool copyToTemporary(const std::string& source, const std::string& target, std::string& temporary,
                     std::string& error) {
    const Descriptor in(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
    if (in.get() < 0) {
        error = source + ": " + errnoText(errno);
        return false;
    }
    struct stat info {};
    if (::fstat(in.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        error = source + ": not a regular file";
        return false;
    }
    Descriptor out(createTemporaryBeside(target, temporary));
    if (out.get() < 0) {
        error = target + ": " + errnoText(errno);
        return false;
    }
    bool ok = copyBytes(in.get(), out.get(), info.st_size, target, error);
    if (ok) {
        // FAT keeps no permission bits; a refusal there is no failure of the copy.
        (void)::fchmod(out.get(), info.st_mode & 07777);
        const struct timespec times[2] = {info.st_atim, info.st_mtim};
        (void)::futimens(out.get(), times);
    }
    if (!out.close() && ok) {
        error = target + ": " + errnoText(errno);
        ok = false;
    }
    if (!ok) ::unlink(temporary.c_str());
    return ok;
}

bool sameIgnoringAsciiCase(const std::string& a, const std::string& b) {
    if (a.size() != b.size()) return false;
    const auto lower = [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; };
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (lower(a[i]) != lower(b[i])) return false;
    }
    return true;
}

}  // namespace

std::string FileNamePart(const std::string& path) {
    const std::size_t slash = path.rfind('/');
    return slash == std::string::npos ? path : path.substr(slash + 1);
}

std::string Join(const std::string& folder, const std::string& name) {
    if (folder.empty()) return name;
    if (folder.back() == '/') return folder + name;
    return folder + "/" + name;
}

QString ToText(const std::string& path) {
    return QFile::decodeName(QByteArray(path.data(), static_cast<qsizetype>(path.size())));
}

std::string ToNative(const QString& path) { return QFile::encodeName(path).toStdString(); }

bool Exists(const std::string& path) {
    struct stat info {};
    return ::lstat(path.c_str(), &info) == 0;
}

bool IsFolder(const std::string& path) {
    struct stat info {};
    return ::stat(path.c_str(), &info) == 0 && S_ISDIR(info.st_mode);
}

bool SameFile(const std::string& a, const std::string& b) {
    struct stat first {};
    struct stat second {};
    return ::stat(a.c_str(), &first) == 0 && ::stat(b.c_str(), &second) == 0 &&
           first.st_dev == second.st_dev && first.st_ino == second.st_ino;
}

bool MakeFolder(const std::string& path) {
    if (::mkdir(path.c_str(), 0777) == 0) return true;
    return errno == EEXIST && IsFolder(path);
}

bool RemoveFile(const std::string& path) { return ::unlink(path.c_str()) == 0; }

RemoveResult RemoveListedFile(const std::string& path, std::uint64_t device, std::uint64_t inode,
                              std::string& error) {
    // The name is looked at and removed through its folder, opened once, so a folder swapped
    // in between (another card mounted) cannot redirect the removal.
    const Descriptor folder(
        ::open(folderOf(path).c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOFOLLOW));
    if (folder.get() < 0) {
        error = path + ": " + errnoText(errno);
        return errno == ENOENT ? RemoveResult::NotTheListedFile : RemoveResult::Failed;
    }
    const std::string name = FileNamePart(path);
    struct stat info {};
    // As the scan does: a link to a recording is judged by the file it names.
    if (::fstatat(folder.get(), name.c_str(), &info, 0) != 0) {
        error = path + ": " + errnoText(errno);
        return errno == ENOENT ? RemoveResult::NotTheListedFile : RemoveResult::Failed;
    }
    const bool known = device != 0 || inode != 0;
    if (!S_ISREG(info.st_mode) || (known && (static_cast<std::uint64_t>(info.st_dev) != device ||
                                             static_cast<std::uint64_t>(info.st_ino) != inode))) {
        error = path + ": not the file that was listed";
        return RemoveResult::NotTheListedFile;
    }
    if (::unlinkat(folder.get(), name.c_str(), 0) != 0) {
        error = path + ": " + errnoText(errno);
        return RemoveResult::Failed;
    }
    return RemoveResult::Removed;
}

bool CreateEmptyIfMissing(const std::string& path) {
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0666);
    if (fd >= 0) return ::close(fd) == 0;
    return errno == EEXIST;
}

std::string FolderAnyCase(const std::string& parent, const std::string& name) {
    const std::string exact = Join(parent, name);
    if (IsFolder(exact)) return exact;
    DIR* const folder = ::opendir(parent.c_str());
    if (folder == nullptr) return exact;
    std::string found;
    while (const dirent* entry = ::readdir(folder)) {
        const std::string candidate = entry->d_name;
        if (!sameIgnoringAsciiCase(candidate, name)) continue;
        if (IsFolder(Join(parent, candidate)) && (found.empty() || candidate < found)) {
            found = candidate;
        }
    }
    ::closedir(folder);
    return found.empty() ? exact : Join(parent, found);
}

CopyResult CopyNew(const std::string& source, const std::string& target, std::string& error) {
    if (Exists(target)) return CopyResult::TargetExists;
    std::string temporary;
    if (!copyToTemporary(source, target, temporary, error)) return CopyResult::Failed;
    // The name is taken only while it is still free.
    if (::renameat2(AT_FDCWD, temporary.c_str(), AT_FDCWD, target.c_str(), RENAME_NOREPLACE) == 0) {
        return CopyResult::Copied;
    }
    const int renameError = errno;
    if (renameError == EINVAL || renameError == ENOSYS) {
        // A file system without the no-replace rename: a hard link refuses an existing name
        // in the same way.
        if (::link(temporary.c_str(), target.c_str()) == 0) {
            ::unlink(temporary.c_str());
            return CopyResult::Copied;
        }
    }
    const int finalError = (renameError == EINVAL || renameError == ENOSYS) ? errno : renameError;
    ::unlink(temporary.c_str());
    if (finalError == EEXIST) return CopyResult::TargetExists;
    error = target + ": " + errnoText(finalError);
    return CopyResult::Failed;
}

bool Replaceable(const std::string& target) {
    struct stat info {};
    if (::lstat(target.c_str(), &info) == 0 && S_ISDIR(info.st_mode)) return false;
    return ::access(folderOf(target).c_str(), W_OK | X_OK) == 0;
}

CopyResult CopyReplace(const std::string& source, const std::string& target, std::string& error) {
    std::string temporary;
    if (!copyToTemporary(source, target, temporary, error)) return CopyResult::Failed;
    if (!RenameOver(temporary, target, error)) {
        ::unlink(temporary.c_str());
        return CopyResult::NotReplaced;
    }
    return CopyResult::Copied;
}

bool RenameOver(const std::string& from, const std::string& to, std::string& error) {
    if (::rename(from.c_str(), to.c_str()) == 0) return true;
    error = to + ": " + errnoText(errno);
    return false;
}

bool ValidComponent(const QString& name, bool fatVolume) {
    if (name == QStringLiteral(".") || name == QStringLiteral("..")) return false;
    for (const QChar c : name) {
        const char16_t u = c.unicode();
        if (u < 0x20 || u == 0x7F || u == u'/' || u == u'\\') return false;
        if (fatVolume && QStringView(u":*?\"<>|").contains(c)) return false;
    }
    return true;
}

bool OnFatVolume(const QString& folder) {
    struct statfs info {};
    if (::statfs(ToNative(folder).c_str(), &info) != 0) return false;
    return info.f_type == MSDOS_SUPER_MAGIC || info.f_type == ExfatMagic;
}

QString ChooserStartFolder() {
    const QByteArray home = qgetenv("HOME");
    if (home.isEmpty() || !IsFolder(home.toStdString())) return {};
    const std::string pelmar = Join(home.toStdString(), "Pelmar");
    const std::string data = Join(pelmar, "Data");
    MakeFolder(pelmar);
    if (!MakeFolder(data)) return {};
    return ToText(data);
}

}  // namespace safefile

}  // namespace kestrova::catalogue
