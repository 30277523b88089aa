#include "catalogue/EventClassifier.h"

#include "catalogue/EventCacheFile.h"
#include "frame/Mylog.h"
#include "recording/Getgpsfromasf.h"
#include "recording/GpsInfo.h"

#include <linux/magic.h>
#include <sys/stat.h>
#include <sys/vfs.h>

#include <QFile>
#include <algorithm>
#include <memory>
#include <optional>
#include <string>
#include <utility>

namespace kestrova::catalogue {

namespace {

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

// What a recording's cached classification holds for. Size and modification time change with
// most edits; a replacement by another file (cp -p, rsync -a, a restored backup keep the
// modification time) always changes the change time, which no user can set, and mostly the inode.
struct FileStamp {
    std::int64_t size = 0;
    std::int64_t mtimeNs = 0;
    std::uint64_t inode = 0;
    std::int64_t changeNs = 0;
    friend bool operator==(const FileStamp&, const FileStamp&) = default;
};

// FAT and exFAT keep no inode numbers: the kernel numbers their files anew at every mount, so
// there the inode would only throw the cache away each time the card is put in.
bool keepsInodeNumbers(const std::string& nativePath) {
    struct statfs volume {};
    if (::statfs(nativePath.c_str(), &volume) != 0) return true;
    constexpr decltype(volume.f_type) ExfatMagic = 0x2011BAB0;
    return volume.f_type != MSDOS_SUPER_MAGIC && volume.f_type != ExfatMagic;
}

std::optional<FileStamp> stampOf(const std::string& nativePath) {
    struct stat info {};
    if (::stat(nativePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim),
                     keepsInodeNumbers(nativePath) ? static_cast<std::uint64_t>(info.st_ino) : 0,
                     nanoseconds(info.st_ctim)};
}

// Reader results that say nothing about the file's content: not worth remembering.
bool transientFailure(int code) {
    return code == TGetGPSFromASF::OpenFailed || code == TGetGPSFromASF::OutOfMemory ||
           code == TGetGPSFromASF::Failed;
}

std::vector<ListEventKind> classify(const QString& path, const std::string& nativePath,
                                    const EventThresholds& thresholds, int& code) {
    // The detector needs the G values alone, not the records of the graph and map.
    const auto reader = std::make_unique<TGetGPSFromASF>();
    kestrova::recording::SpeedAndG values;
    code = reader->GetSpeedAndG(path, values, nativePath);
    if (code != TGetGPSFromASF::Ok) {
        return {};
    }
    return DetectListEvents(values.G, thresholds);
}

}  // namespace

EventClassifier::EventClassifier() : EventClassifier([] { return ReadEventThresholds(); }) {}

EventClassifier::EventClassifier(ThresholdSource thresholds) : thresholds_(std::move(thresholds)) {}

QString EventClassifier::Classify(const QString& path, const EventThresholds& thresholds,
                                  const std::string& nativePath) {
    int code = 0;
    return ListEventText(classify(path, nativePath, thresholds, code));
}

void EventClassifier::KeepAcrossStarts(const QString& path) {
    storePath_ = path;
    storeLoaded_ = false;
}

void EventClassifier::loadStore() {
    storeLoaded_ = true;
    std::vector<EventCacheEntry> stored;
    const eventcache::LoadResult result = eventcache::Load(storePath_, stored);
    if (result == eventcache::LoadResult::Damaged) {
        storeDirty_ = true;  // written anew at the next StoreCache
        return;
    }
    for (EventCacheEntry& e : stored) {
        if (cache_.size() >= CacheCapacity) {
            break;
        }
        // What this run has classified already stays.
        cache_.try_emplace(e.path, Entry{e.size, e.mtimeNs, e.inode, e.changeNs, e.kasoku, e.brake,
                                         e.handle, e.kinds, ListEventText(e.kinds), 0});
    }
}

bool EventClassifier::StoreCache() {
    try {
        if (storePath_.isEmpty() || !storeDirty_) {
            return true;
        }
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
            entries.push_back(EventCacheEntry{*path, entry->size, entry->mtimeNs, entry->inode,
                                              entry->changeNs, entry->kasoku, entry->brake,
                                              entry->handle, entry->kinds});
        }
        if (!eventcache::Save(storePath_, entries)) {
            return false;
        }
        storeDirty_ = false;
        return true;
    } catch (const std::exception& e) {
        kestrova::frame::LogErrorLine(std::string("EventClassifier::StoreCache ERROR:") + e.what());
        return false;
    }
}

QString EventClassifier::GetEvent(const QString& path, const std::string& nativePath) {
    try {
        const EventThresholds thresholds = thresholds_();
        if (!storePath_.isEmpty() && !storeLoaded_) {
            loadStore();
        }
        // The file by its name's own bytes: the text of a name that is not valid UTF-8 gives
        // other bytes back.
        const std::string native =
            nativePath.empty() ? QFile::encodeName(path).toStdString() : nativePath;
        const std::optional<FileStamp> stamp = stampOf(native);
        if (stamp) {
            const auto found = cache_.find(path);
            if (found != cache_.end()) {
                Entry& entry = found->second;
                if (FileStamp{entry.size, entry.mtimeNs, entry.inode, entry.changeNs} == *stamp &&
                    entry.kasoku == thresholds.Kasoku && entry.brake == thresholds.Break &&
                    entry.handle == thresholds.Handle) {
                    ++hits_;
                    entry.lastUse = ++useCounter_;
                    return entry.text;
                }
            }
        }
        ++misses_;
        int code = 0;
        std::vector<ListEventKind> kinds = classify(path, native, thresholds, code);
        QString text = ListEventText(kinds);
        if (stamp && !transientFailure(code)) {
            if (cache_.size() >= CacheCapacity && cache_.find(path) == cache_.end()) {
                cache_.clear();
            }
            cache_[path] = Entry{stamp->size,       stamp->mtimeNs,    stamp->inode,
                                 stamp->changeNs,   thresholds.Kasoku, thresholds.Break,
                                 thresholds.Handle, std::move(kinds),  text,
                                 ++useCounter_};
            storeDirty_ = true;
        }
        return text;
    } catch (const std::exception& e) {
        kestrova::frame::LogErrorLine(std::string("TListControl::GetEvent ERROR:") + e.what());
        return {};
    }
}

}  // namespace kestrova::catalogue
