/*
 * Finds the events of a recording from its G values and remembers them by path while the file's
 * size, its modification time and the three thresholds stay the same. GetEvent reads the
 * thresholds, loads the store file on first use and runs the detector on a miss. KeepAcrossStarts
 * names that file and must come before the lookups that are to profit from it. StoreCache writes
 * the entries back when something has changed, while Classify goes past the cache altogether.
 */
#include "library/EventClassifier.h"

#include "frame/Mylog.h"
#include "library/EventCacheFile.h"
#include "recording/Getgpsfromasf.h"
#include "recording/GpsInfo.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace {

struct FileStamp {
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
};

std::optional<FileStamp> stampOf(const QString& path) {
    struct stat info {};
    // stat follows symbolic links, so a link carries the stamp of its target. Whatever is not a
    // regular file has no stamp and is neither looked up nor remembered.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{
        static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// Reader results that say nothing about the file's content: not worth remembering.
bool transientFailure(int code) {
    // Other failure codes are remembered with their empty result, so a recording the reader
    // rejects is not read again until it changes.
    return code == TGetGPSFromASF::OpenFailed || code == TGetGPSFromASF::OutOfMemory ||
           code == TGetGPSFromASF::Failed;
}

std::vector<ListEventKind> classify(const QString& path, const EventThresholds& thresholds,
                                    int& code) {
    // The detector needs the G values alone, not the records of the graph and map.
    const auto reader = std::make_unique<TGetGPSFromASF>();
    SpeedAndG values;
    // The code goes back to the caller because an empty list alone does not tell a recording
    // without events from one that could not be read.
    code = reader->GetSpeedAndG(path, values);
    if (code != TGetGPSFromASF::Ok) {
        return {};
    }
    return DetectListEvents(values.G, thresholds);
}

}  // namespace

EventClassifier::EventClassifier() : EventClassifier([] { return ReadEventThresholds(); }) {}

EventClassifier::EventClassifier(ThresholdSource thresholds) : thresholds_(std::move(thresholds)) {}

QString EventClassifier::Classify(const QString& path, const EventThresholds& thresholds) {
    int code = 0;
    return ListEventText(classify(path, thresholds, code));
}

void EventClassifier::KeepAcrossStarts(const QString& path) {
    storePath_ = path;
    // The next GetEvent loads the new file; entries already in memory stay.
    storeLoaded_ = false;
}

void EventClassifier::loadStore() {
    // Set before loading, so that a missing or damaged file is tried once and not again for each
    // recording.
    storeLoaded_ = true;
    std::vector<EventCacheEntry> stored;
    const eventcache::LoadResult result = eventcache::Load(storePath_, stored);
    if (result == eventcache::LoadResult::Damaged) {
        storeDirty_ = true;  // written anew at the next StoreCache
        return;
    }
    for (EventCacheEntry& e : stored) {
        // Loading stops at the capacity instead of clearing the map, which would lose what this
        // run has classified.
        if (cache_.size() >= CacheCapacity) {
            break;
        }
        // What this run has classified already stays.
        cache_.try_emplace(e.path, Entry{e.size, e.mtimeNs, e.kasoku, e.brake, e.handle, e.kinds,
                                         ListEventText(e.kinds), 0});
    }
}

bool EventClassifier::StoreCache() {
    try {
        if (storePath_.isEmpty() || !storeDirty_) {
            return true;
        }
        // The pointers lead into cache_, which must not change until the entries below are copied
        // out.
        std::vector<std::pair<const QString*, const Entry*>> order;
        order.reserve(cache_.size());
        for (const auto& [path, entry] : cache_) {
            order.emplace_back(&path, &entry);
        }
        // The most recently used first, so that a full file keeps those.
        std::sort(order.begin(), order.end(), [](const auto& a, const auto& b) {
            return a.second->lastUse > b.second->lastUse;
        });
        std::vector<EventCacheEntry> entries;
        entries.reserve(std::min(order.size(), eventcache::FileCapacity));
        for (const auto& [path, entry] : order) {
            if (entries.size() >= eventcache::FileCapacity) {
                break;
            }
            entries.push_back(EventCacheEntry{*path, entry->size, entry->mtimeNs, entry->kasoku,
                                              entry->brake, entry->handle, entry->kinds});
        }
        // After a failed write storeDirty_ stays set, so a later call tries again.
        if (!eventcache::Save(storePath_, entries)) {
            return false;
        }
        storeDirty_ = false;
        return true;
    } catch (const std::exception& e) {
        LogErrorLine(std::string("EventClassifier::StoreCache ERROR:") + e.what());
        return false;
    }
}

QString EventClassifier::GetEvent(const QString& path) {
    try {
        const EventThresholds thresholds = thresholds_();
        if (!storePath_.isEmpty() && !storeLoaded_) {
            loadStore();
        }
        const std::optional<FileStamp> stamp = stampOf(path);
        if (stamp) {
            const auto found = cache_.find(path);
            if (found != cache_.end()) {
                Entry& entry = found->second;
                // A changed threshold is a miss just like a changed file, and the new result then
                // replaces the entry under the same path.
                if (entry.size == stamp->size && entry.mtimeNs == stamp->mtimeNs &&
                    entry.kasoku == thresholds.Kasoku && entry.brake == thresholds.Break &&
                    entry.handle == thresholds.Handle) {
                    // A hit renews lastUse but leaves storeDirty_ alone: a new order of use is no
                    // reason to write the file.
                    ++hits_;
                    entry.lastUse = ++useCounter_;
                    return entry.text;
                }
            }
        }
        ++misses_;
        int code = 0;
        std::vector<ListEventKind> kinds = classify(path, thresholds, code);
        QString text = ListEventText(kinds);
        // The stamp was taken before the read. If the file's size or time changes meanwhile, the
        // entry no longer matches at the next call.
        if (stamp && !transientFailure(code)) {
            // A full map is emptied as a whole. Replacing a path it already holds does not make it
            // grow and so clears nothing.
            if (cache_.size() >= CacheCapacity && cache_.find(path) == cache_.end()) {
                cache_.clear();
            }
            cache_[path] = Entry{stamp->size,
                                 stamp->mtimeNs,
                                 thresholds.Kasoku,
                                 thresholds.Break,
                                 thresholds.Handle,
                                 std::move(kinds),
                                 text,
                                 ++useCounter_};
            storeDirty_ = true;
        }
        return text;
    } catch (const std::exception& e) {
        LogErrorLine(std::string("TListControl::GetEvent ERROR:") + e.what());
        return {};
    }
}
