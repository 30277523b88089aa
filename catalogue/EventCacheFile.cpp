#include "catalogue/EventCacheFile.h"

#include "platform/AtomicFile.h"

#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <bit>
#include <cerrno>
#include <cstring>

namespace kestrova::catalogue {

namespace eventcache {
namespace {

// "KESTROVA-EVENTS" and a NUL, then the format version, the entry count, the entries and a
// 64-bit FNV-1a check of everything before it. Numbers are little-endian.
constexpr std::string_view Magic{"KESTROVA-EVENTS\0", 16};
// Version 2 added the inode number and the change time to every entry; a file of version 1
// reads as no entries, so its recordings are classified again.
constexpr std::uint32_t Version = 2;
constexpr std::uint32_t PathLimit = 4096;

void putLe(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) {
        out.push_back(static_cast<char>((value >> (8 * i)) & 0xFF));
    }
}

// Takes fields from the front of the bytes; any read past the end fails the whole decode.
class Cursor {
public:
    explicit Cursor(std::string_view bytes) : bytes_(bytes) {}

    bool take(int size, std::uint64_t& value) {
        if (bytes_.size() < static_cast<std::size_t>(size)) return false;
        value = 0;
        for (int i = size - 1; i >= 0; --i) {
            value = (value << 8) | static_cast<unsigned char>(bytes_[static_cast<std::size_t>(i)]);
        }
        bytes_.remove_prefix(static_cast<std::size_t>(size));
        return true;
    }
    bool take(std::size_t size, std::string_view& out) {
        if (bytes_.size() < size) return false;
        out = bytes_.substr(0, size);
        bytes_.remove_prefix(size);
        return true;
    }
    [[nodiscard]] bool empty() const { return bytes_.empty(); }

private:
    std::string_view bytes_;
};

bool takeEntry(Cursor& in, EventCacheEntry& entry) {
    std::uint64_t pathSize = 0;
    std::string_view path;
    if (!in.take(4, pathSize) || pathSize == 0 || pathSize > PathLimit ||
        !in.take(static_cast<std::size_t>(pathSize), path) ||
        path.find('\0') != std::string_view::npos) {
        return false;
    }
    std::uint64_t size = 0;
    std::uint64_t mtime = 0;
    std::uint64_t inode = 0;
    std::uint64_t change = 0;
    std::uint64_t kasoku = 0;
    std::uint64_t brake = 0;
    std::uint64_t handle = 0;
    std::uint64_t kindCount = 0;
    if (!in.take(8, size) || !in.take(8, mtime) || !in.take(8, inode) || !in.take(8, change) ||
        !in.take(8, kasoku) || !in.take(8, brake) || !in.take(8, handle) ||
        !in.take(1, kindCount) || kindCount > 3) {
        return false;
    }
    entry.path = QString::fromUtf8(path.data(), static_cast<qsizetype>(path.size()));
    if (entry.path.toUtf8() != QByteArray(path.data(), static_cast<qsizetype>(path.size()))) {
        return false;  // not UTF-8
    }
    entry.size = static_cast<std::int64_t>(size);
    entry.mtimeNs = static_cast<std::int64_t>(mtime);
    entry.inode = inode;
    entry.changeNs = static_cast<std::int64_t>(change);
    entry.kasoku = std::bit_cast<double>(kasoku);
    entry.brake = std::bit_cast<double>(brake);
    entry.handle = std::bit_cast<double>(handle);
    entry.kinds.clear();
    bool seen[3] = {false, false, false};
    for (std::uint64_t k = 0; k < kindCount; ++k) {
        std::uint64_t code = 0;
        if (!in.take(1, code) || code > 2 || seen[code]) return false;
        seen[code] = true;
        entry.kinds.push_back(static_cast<ListEventKind>(code));
    }
    return entry.size >= 0;
}

// Makes the folder and its missing parents, each with mode 0700 as a user's cache folders are
// made. False when the folder is not there afterwards.
bool makeFolders(const QString& folder) {
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) {
        const QString parent = QFileInfo(folder).path();
        if (parent != folder && !makeFolders(parent)) return false;
        if (::mkdir(native.constData(), 0700) != 0 && errno != EEXIST) return false;
        if (::stat(native.constData(), &info) != 0) return false;
    }
    return S_ISDIR(info.st_mode);
}

// The program's own cache folder, private to the user (0700) also when it was made wider.
bool makePrivateFolder(const QString& folder) {
    if (!makeFolders(folder)) return false;
    const QByteArray native = QFile::encodeName(folder);
    struct stat info {};
    if (::stat(native.constData(), &info) != 0) return false;
    // A folder of another user or one that keeps no modes keeps what it has: the file itself is
    // still its owner's only.
    if ((info.st_mode & 07777) != 0700) ::chmod(native.constData(), 0700);
    return true;
}

}  // namespace

std::uint64_t Check(std::string_view bytes) {
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : bytes) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    return hash;
}

QString DefaultFilePath() {
    QString base = qEnvironmentVariable("XDG_CACHE_HOME");
    if (base.isEmpty() || !QDir::isAbsolutePath(base)) {
        const QString home = qEnvironmentVariable("HOME");
        if (home.isEmpty() || !QDir::isAbsolutePath(home)) return {};
        base = home + QStringLiteral("/.cache");
    }
    return base + QStringLiteral("/Kestrova/events.cache");
}

std::string Encode(const std::vector<EventCacheEntry>& entries) {
    std::string out(Magic);
    putLe(out, Version, 4);
    std::vector<const EventCacheEntry*> written;
    for (const EventCacheEntry& entry : entries) {
        if (written.size() >= FileCapacity) break;
        const QByteArray path = entry.path.toUtf8();
        if (path.isEmpty() || path.size() > static_cast<qsizetype>(PathLimit) ||
            path.contains('\0') || entry.kinds.size() > 3) {
            continue;
        }
        written.push_back(&entry);
    }
    putLe(out, written.size(), 4);
    for (const EventCacheEntry* entry : written) {
        const QByteArray path = entry->path.toUtf8();
        putLe(out, static_cast<std::uint64_t>(path.size()), 4);
        out.append(path.constData(), static_cast<std::size_t>(path.size()));
        putLe(out, static_cast<std::uint64_t>(entry->size), 8);
        putLe(out, static_cast<std::uint64_t>(entry->mtimeNs), 8);
        putLe(out, entry->inode, 8);
        putLe(out, static_cast<std::uint64_t>(entry->changeNs), 8);
        putLe(out, std::bit_cast<std::uint64_t>(entry->kasoku), 8);
        putLe(out, std::bit_cast<std::uint64_t>(entry->brake), 8);
        putLe(out, std::bit_cast<std::uint64_t>(entry->handle), 8);
        putLe(out, entry->kinds.size(), 1);
        for (const ListEventKind kind : entry->kinds) {
            putLe(out, static_cast<std::uint64_t>(kind), 1);
        }
    }
    putLe(out, Check(out), static_cast<int>(CheckSize));
    return out;
}

std::optional<std::vector<EventCacheEntry>> Decode(std::string_view bytes) {
    if (bytes.size() < Magic.size() + 8 + CheckSize || bytes.substr(0, Magic.size()) != Magic) {
        return std::nullopt;
    }
    const std::string_view body = bytes.substr(0, bytes.size() - CheckSize);
    Cursor check(bytes.substr(body.size()));
    std::uint64_t stored = 0;
    if (!check.take(static_cast<int>(CheckSize), stored) || stored != Check(body))
        return std::nullopt;

    Cursor in(body.substr(Magic.size()));
    std::uint64_t version = 0;
    std::uint64_t count = 0;
    if (!in.take(4, version) || version != Version || !in.take(4, count) || count > FileCapacity) {
        return std::nullopt;
    }
    std::vector<EventCacheEntry> entries;
    entries.reserve(static_cast<std::size_t>(count));
    for (std::uint64_t i = 0; i < count; ++i) {
        EventCacheEntry entry;
        if (!takeEntry(in, entry)) return std::nullopt;
        entries.push_back(std::move(entry));
    }
    if (!in.empty()) return std::nullopt;
    return entries;
}

LoadResult Load(const QString& path, std::vector<EventCacheEntry>& entries) {
    entries.clear();
    if (path.isEmpty()) return LoadResult::Missing;
    struct stat info {};
    const QByteArray native = QFile::encodeName(path);
    if (::lstat(native.constData(), &info) != 0) return LoadResult::Missing;
    if (!S_ISREG(info.st_mode) || info.st_size > FileSizeLimit) return LoadResult::Damaged;
    std::string bytes;
    if (!kestrova::platform::readWholeFile(path, bytes)) return LoadResult::Damaged;
    std::optional<std::vector<EventCacheEntry>> decoded = Decode(bytes);
    if (!decoded) return LoadResult::Damaged;
    entries = std::move(*decoded);
    return LoadResult::Loaded;
}

bool Save(const QString& path, const std::vector<EventCacheEntry>& entries) {
    if (path.isEmpty()) return false;
    if (!makePrivateFolder(QFileInfo(path).absolutePath())) return false;
    return kestrova::platform::writeFileAtomic(path, Encode(entries), 0600);
}

}  // namespace eventcache

}  // namespace kestrova::catalogue
