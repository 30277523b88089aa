#pragma once

#include "library/EventDetector.h"

#include <QString>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

// The per-user file that keeps the event classifications of recordings across starts, so that a
// second start on an unchanged card reads no event recording again. An entry is used only while
// everything it was computed from is unchanged: the recording's path, size and modification time
// and the three G thresholds. The file is replaced atomically and read defensively: a damaged,
// cut or foreign file reads as no entries at all.
struct EventCacheEntry {
    QString path;
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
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
// Writes the file (its folder is created when missing); false when it could not be written.
bool Save(const QString& path, const std::vector<EventCacheEntry>& entries);

}  // namespace eventcache
