/*
 * Finds the event text of a recording and remembers it. GetEvent asks for the current thresholds,
 * takes the file's size and time, and answers from the cache if all of them match the stored
 * entry; otherwise classify reads the telemetry and the result is stored. Classify takes the same
 * reading path without touching the cache.
 */
#include "library/EventClassifier.h"

#include "frame/Mylog.h"
#include "recording/Getgpsfromasf.h"
#include "recording/GpsInfo.h"

#include <sys/stat.h>

#include <QFile>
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
    // Without a stamp there is nothing to compare later, so such a path is classified but neither
    // looked up nor stored.
    if (::stat(QFile::encodeName(path).constData(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return std::nullopt;
    }
    return FileStamp{
        static_cast<std::int64_t>(info.st_size),
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec};
}

// Reader results that say nothing about the file's content: not worth remembering.
bool transientFailure(int code) {
    // A file that could not be opened now may open later, and a remembered empty text would hide
    // its events until the file or a threshold changed.
    return code == TGetGPSFromASF::OpenFailed || code == TGetGPSFromASF::OutOfMemory ||
           code == TGetGPSFromASF::Failed;
}

QString classify(const QString& path, const EventThresholds& thresholds, int& code) {
    const auto reader = std::make_unique<TGetGPSFromASF>();
    const auto telemetry = std::make_unique<TAsfFileInfo>();
    telemetry->FileName = path;
    code = reader->GetGpsInfo(path, *telemetry);
    if (code != TGetGPSFromASF::Ok) {
        return {};
    }
    return ListEventText(DetectListEvents(*telemetry->GSensorInfoList, thresholds));
}

}  // namespace

EventClassifier::EventClassifier() : EventClassifier([] { return ReadEventThresholds(); }) {}

EventClassifier::EventClassifier(ThresholdSource thresholds) : thresholds_(std::move(thresholds)) {}

QString EventClassifier::Classify(const QString& path, const EventThresholds& thresholds) {
    int code = 0;
    return classify(path, thresholds, code);
}

QString EventClassifier::GetEvent(const QString& path) {
    try {
        const EventThresholds thresholds = thresholds_();
        // Taken before the telemetry is read: if the file changes meanwhile, the entry carries the
        // old stamp and the next call reads again.
        const std::optional<FileStamp> stamp = stampOf(path);
        if (stamp) {
            const auto found = cache_.find(path);
            if (found != cache_.end()) {
                const Entry& entry = found->second;
                if (entry.size == stamp->size && entry.mtimeNs == stamp->mtimeNs &&
                    entry.kasoku == thresholds.Kasoku && entry.brake == thresholds.Break &&
                    entry.handle == thresholds.Handle) {
                    ++hits_;
                    return entry.text;
                }
            }
        }
        ++misses_;
        int code = 0;
        QString text = classify(path, thresholds, code);
        if (stamp && !transientFailure(code)) {
            // Only a new path can make a full cache start over; a known path replaces its own
            // entry and leaves the size unchanged.
            if (cache_.size() >= CacheCapacity && cache_.find(path) == cache_.end()) {
                cache_.clear();
            }
            cache_[path] = Entry{stamp->size,      stamp->mtimeNs,    thresholds.Kasoku,
                                 thresholds.Break, thresholds.Handle, text};
        }
        return text;
    } catch (const std::exception& e) {
        LogErrorLine(std::string("TListControl::GetEvent ERROR:") + e.what());
        return {};
    }
}
