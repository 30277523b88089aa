#pragma once

#include "catalogue/EventDetector.h"
#include "catalogue/EventThresholds.h"

#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>
#include <unordered_map>
#include <vector>

namespace kestrova::catalogue {

// The classification of an event recording by the driving events in its G-sensor samples (the
// operation behind TListControl::GetEvent), with a cache: a recording whose path, size,
// modification time, inode number, change time and G thresholds are unchanged since it was last
// classified takes its event text from the cache without reading its telemetry. The cache can also
// be kept in a file across starts (KeepAcrossStarts).
class EventClassifier {
public:
    using ThresholdSource = std::function<EventThresholds()>;

    // Thresholds read afresh from the settings file at every call.
    EventClassifier();
    explicit EventClassifier(ThresholdSource thresholds);

    // The event text of the recording at path, for example "急加速・急ハンドル"; empty when no
    // kind was found or the telemetry cannot be read. Never throws: an exception is logged as
    // "TListControl::GetEvent ERROR:" + message and gives the empty text. nativePath: the file
    // name's own bytes, which open the file when given (a name need not be valid text).
    QString GetEvent(const QString& path, const std::string& nativePath = {});

    // One classification without cache: a fresh reader and holder, then the list's detector.
    // The reader's failures give the empty text; exceptions pass through.
    static QString Classify(const QString& path, const EventThresholds& thresholds,
                            const std::string& nativePath = {});

    // Keeps the cache in the file at path as well (see EventCacheFile.h): its entries are read
    // at the first classification, and StoreCache writes them back. An empty path keeps the
    // cache in memory only.
    void KeepAcrossStarts(const QString& path);
    // Writes the cache file when entries were added or changed since it was read, or when it was
    // found damaged. Never throws; false when the file could not be written.
    bool StoreCache();

    void ClearCache() { cache_.clear(); }
    [[nodiscard]] std::size_t CacheSize() const { return cache_.size(); }
    // Calls answered from the cache and calls that read the telemetry, since construction.
    [[nodiscard]] std::uint64_t CacheHits() const { return hits_; }
    [[nodiscard]] std::uint64_t CacheMisses() const { return misses_; }

    // Entries kept at most; a full cache starts over (a card holds at most 10,000 recordings).
    static constexpr std::size_t CacheCapacity = 40000;

private:
    struct Entry {
        std::int64_t size = 0;
        std::int64_t mtimeNs = 0;
        std::uint64_t inode = 0;
        std::int64_t changeNs = 0;
        double kasoku = 0;
        double brake = 0;
        double handle = 0;
        std::vector<ListEventKind> kinds;
        QString text;
        std::uint64_t lastUse = 0;  // 0: taken from the file and not used since
    };
    struct PathHash {
        std::size_t operator()(const QString& path) const { return qHash(path); }
    };

    void loadStore();

    ThresholdSource thresholds_;
    QString storePath_;
    bool storeLoaded_ = false;
    bool storeDirty_ = false;
    std::uint64_t useCounter_ = 0;
    std::unordered_map<QString, Entry, PathHash> cache_;
    std::uint64_t hits_ = 0;
    std::uint64_t misses_ = 0;
};

}  // namespace kestrova::catalogue
