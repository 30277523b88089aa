#pragma once

#include "catalogue/EventClassifier.h"
#include "recording/GpsInfo.h"

#include <sys/stat.h>

#include <QByteArray>
#include <QHash>
#include <QString>
#include <cstdint>
#include <functional>
#include <string>

namespace kestrova::catalogue {

// A directory entry as the scan passes it to TFindData.
struct ScanEntry {
    QString Name;           // the entry's name (no folder)
    std::int32_t Attr = 0;  // attribute bits: 0x01 read-only, 0x02 hidden, 0x20 archive
    std::int64_t Size = 0;  // from stat, 64-bit
};

}  // namespace kestrova::catalogue

// One recording of the list.
struct TFindData {
    TFindData() = default;
    // Attr and Size from the entry, FullPath = prefix + entry name, the other texts empty.
    TFindData(const kestrova::catalogue::ScanEntry& entry, const QString& prefix);

    std::int32_t Attr = 0;
    std::int64_t Size = 0;
    QString DateText;    // "%04d/%02d/%02d %02d:%02d:%02d" from the header's creation date
    QString LengthText;  // "%02d:%02d:%02d", hours always 0, minutes not reduced
    QString FullPath;    // scanned folder + "/" + file name, as text: for showing and sorting
    // The same path in the file system's own bytes, which is what opens the file: a name that is
    // not valid UTF-8 has no text that gives its bytes back.
    std::string NativePath;
    QString EventText;  // the event kinds of an event recording ("SAVE" in its name)
    bool Deleted = false;
    std::int32_t MarkImage = -1;     // -1 none, 1 played
    std::uint32_t PlayDuration = 0;  // low 32 bits, 100-ns units
    // The file the scan found under NativePath (device and inode number; 0 and 0 when not
    // known): a job that deletes the recording first makes sure the name still means this file.
    std::uint64_t Device = 0;
    std::uint64_t Inode = 0;
};

namespace kestrova::catalogue {

// What the scan needs of the progress box.
class IScanProgress {
public:
    virtual ~IScanProgress() = default;
    virtual void SetProgress(int position, int maximum, int kind) = 0;
    [[nodiscard]] virtual bool StopRequested() const = 0;
    virtual void Hide() = 0;
};

}  // namespace kestrova::catalogue

// Recording names counted in the current scan over all folder levels; the caller resets it to 0
// before a scan and reads it afterwards.
extern unsigned int ScanFileCount;
inline constexpr unsigned int MaxScanFiles = 10000;

namespace kestrova::catalogue {

// Header fields at fixed offsets: the first object of the Header Object is the File Properties
// Object.
inline constexpr std::uint64_t CreationDateOffset = 78;
inline constexpr std::uint64_t PlayDurationOffset = 94;
inline constexpr std::uint64_t ScanHeaderSize = 102;

// The date text of a creation FILETIME; zeros in the same layout when it cannot be converted.
QString DateTextOfFileTime(std::uint64_t fileTime);
// "00:MM:SS" of a play duration in 100-ns units.
QString LengthTextOfDuration(std::uint32_t duration100ns);
// True when the first ".asf" (any letter case) of the name ends it.
bool IsRecordingName(const QString& name);
// True when the name marks an event recording ("SAVE", case-sensitive, anywhere).
bool IsEventRecordingName(const QString& name);

}  // namespace kestrova::catalogue

// 1 when a sorts after b, -1 before, 0 equal: by DateText, then by FullPath (UTF-16 code units).
int CompareFindData(const TFindData& a, const TFindData& b);

class TFileList : public TContainerList<TFindData> {
public:
    // Appends the recordings of folder and, while depth allows, of its sub-folders (depth 2: the
    // folder and its direct sub-folders). Neither clears nor sorts the list. Entries are walked in
    // name order (bytes), regular files only; symbolic links to folders are not followed. Files
    // are opened by the bytes of their names, whatever text those bytes make.
    // A call while a scan of this list runs (from a message pumped by the progress box) does
    // nothing.
    void CreateList(const QString& folder, int depth);

    // Stable sort with CompareFindData.
    void Sort();

    // Clears the list, unless a scan runs (then it does nothing).
    void ClearItems();

    [[nodiscard]] bool Scanning() const { return scanning_; }

    // What the folder listing tells of each entry's type. Some file systems tell nothing
    // (DT_UNKNOWN: each entry is then looked at by itself); Unknown takes that way on any file
    // system, so that it can be tried.
    enum class EntryTypes { AsListed, Unknown };
    EntryTypes ListedTypes = EntryTypes::AsListed;

    // The progress box (not owned; null: no progress and no stop).
    kestrova::catalogue::IScanProgress* Progress = nullptr;
    // Called once when a scan ends on the stop flag, after the progress box was hidden:
    // the picture is to be repainted (the player's WM_VIDEO_REPAINT, wParam 1).
    std::function<void()> OnStopped;
    // Classifies the event recordings; its cache lives as long as the list.
    kestrova::catalogue::EventClassifier Classifier;

    // The header fields of a recording as the scan read them.
    struct HeaderFields {
        std::uint64_t creation = 0;
        std::uint32_t duration = 0;
        bool hasCreation = false;
    };
    // Header fields of files scanned before, by path, while their size, modification time,
    // inode number and change time stay the same: a rescan of an unchanged card opens no file
    // for them.
    static constexpr qsizetype HeaderCacheCapacity = 40000;
    [[nodiscard]] qsizetype HeaderCacheSize() const { return headerCache_.size(); }

private:
    struct CachedHeader {
        std::int64_t size = 0;
        std::int64_t modifiedNs = 0;
        std::uint64_t inode = 0;
        std::int64_t changeNs = 0;
        HeaderFields fields;
    };
    // The cached header fields of the path, while its size, times and inode are those cached
    // with them.
    bool cachedHeader(const std::string& nativePath, const struct stat& info,
                      HeaderFields& fields) const;
    // The header fields of the open file fd with the given status: from the cache, else read
    // (and cached).
    bool headerOf(const std::string& nativePath, int fd, const struct stat& info,
                  HeaderFields& fields);

    // The folder in its file-system bytes and as text.
    void scanFolder(const std::string& nativeFolder, const QString& folder, int depth);
    bool stopRequested();

    bool scanning_ = false;
    bool stopHandled_ = false;
    QHash<QByteArray, CachedHeader> headerCache_;  // by native path
};
