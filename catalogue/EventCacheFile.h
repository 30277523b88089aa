#pragma once

#include "catalogue/EventDetector.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace kestrova::catalogue {

// The per-user file that keeps the event classifications of recordings across starts, so that a
// second start on an unchanged card reads no event recording again. An entry is used only while
// everything it was computed from is unchanged: the recording's path, size, modification time,
// inode number and change time, and the three G thresholds. The inode and the change time are
// what a replacement by another file always changes and no user can set back (cp -p, rsync -a
// and a restored backup keep the modification time). The file is replaced atomically, readable
// by its owner only, and read defensively: a damaged, cut, foreign or older file reads as no
// entries at all.
struct EventCacheEntry {
    QString path;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t inode = 0;    // 0 where the volume keeps no inode numbers of its own
    std::int64_t changeNs = 0;  // change time, seconds and nanoseconds, in nanoseconds
    double kasoku = 0;
    double brake = 0;
    double handle = 0;
    std::vector<ListEventKind> kinds;  // in the order found; each kind at most once

    friend bool operator==(const EventCacheEntry&, const EventCacheEntry&) = default;
};

namespace eventcache {

// Entries a file holds at most (a full card has 10,000 recordings, few of them events).
inline constexpr std::size_t FileCapacity = 20000;
// Files larger than this are not read (far more than FileCapacity entries need).
inline constexpr std::int64_t FileSizeLimit = 16 * 1024 * 1024;
// A file ends in a check of everything before it: CheckSize bytes of Check(those bytes),
// little-endian.
inline constexpr std::size_t CheckSize = 8;
// 64-bit FNV-1a of the bytes.
std::uint64_t Check(std::string_view bytes);

// $XDG_CACHE_HOME/Kestrova/events.cache, else ~/.cache/Kestrova/events.cache; empty when neither
// variable gives an absolute folder.
QString DefaultFilePath();

// The file's bytes for the entries (at most FileCapacity of them are written, in the given order).
std::string Encode(const std::vector<EventCacheEntry>& entries);
// The entries of a file's bytes; nothing when the bytes are damaged, cut, foreign or of another
// version.
std::optional<std::vector<EventCacheEntry>> Decode(std::string_view bytes);

// What reading the file found.
enum class LoadResult { Loaded, Missing, Damaged };
LoadResult Load(const QString& path, std::vector<EventCacheEntry>& entries);
// Writes the file with mode 0600 (its folder is created when missing, with mode 0700); false
// when it could not be written.
bool Save(const QString& path, const std::vector<EventCacheEntry>& entries);

}  // namespace eventcache

}  // namespace kestrova::catalogue
