/*
 * Walks a folder tree and lists its ".asf" recordings with the date and length from their headers
 * and, for event recordings, the classifier's text. CreateList raises the scanning_ guard and
 * starts scanFolder, which calls itself for subfolders until the depth is used up. Each path
 * travels in two forms, raw bytes for opening and a QString for showing and name tests. headerOf
 * spares the read of unchanged files. Records are added in walk order; Sort is a separate step.
 */
#include "library/FileList.h"

#include "frame/Mylog.h"
#include "platform/CivilTime.h"
#include "platform/Codepage.h"
#include "platform/NumberText.h"
#include "platform/Volumes.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QFile>
#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <memory>
#include <string>
#include <vector>

// Counts recording names met, including empty and unreadable files. It runs on across folders and
// CreateList does not reset it, so a caller sets it to 0 before a new scan.
unsigned int ScanFileCount = 0;

namespace {

constexpr std::int32_t AttrReadOnly = 0x01;
constexpr std::int32_t AttrHidden = 0x02;
constexpr std::int32_t AttrArchive = 0x20;

// Begins with the highest byte: the bytes 10 27 00 00 give 0x2710, which is 10000. More than 8
// bytes would push the first ones out of the result.
std::uint64_t readLe(const std::uint8_t* p, int bytes) {
    std::uint64_t value = 0;
    for (int i = bytes - 1; i >= 0; --i) {
        value = (value << 8) | p[i];
    }
    return value;
}

void appendTwoDigits(std::string& out, unsigned int value) {
    std::array<char, 12> digits{};
    const auto result = std::to_chars(digits.data(), digits.data() + digits.size(), value);
    // 5 becomes "05", while 123 stays "123". The buffer holds the ten digits of the largest 32-bit
    // value, so the conversion cannot run out of room.
    if (result.ptr - digits.data() < 2) {
        out.push_back('0');
    }
    out.append(digits.data(), result.ptr);
}

// The entries of one folder, closed on every way out.
class FolderReader {
public:
    // A failed opendir leaves dir_ null, so isOpen must be asked before fd or sortedNames.
    explicit FolderReader(const std::string& nativeFolder)
        : dir_(::opendir(nativeFolder.c_str())) {}
    ~FolderReader() {
        if (dir_ != nullptr) {
            ::closedir(dir_);
        }
    }
    FolderReader(const FolderReader&) = delete;
    FolderReader& operator=(const FolderReader&) = delete;

    [[nodiscard]] bool isOpen() const { return dir_ != nullptr; }
    [[nodiscard]] int fd() const { return ::dirfd(dir_); }

    // Every name but "." and "..", in byte order, so that every run walks the same order.
    [[nodiscard]] std::vector<std::string> sortedNames() const {
        std::vector<std::string> names;
        // The entry readdir returns may be overwritten by the next call, so the name is copied.
        while (const dirent* entry = ::readdir(dir_)) {
            const std::string_view name(entry->d_name);
            if (name != "." && name != "..") {
                names.emplace_back(name);
            }
        }
        std::sort(names.begin(), names.end());
        return names;
    }

private:
    DIR* dir_;
};

enum class EntryKind { Folder, File, Other };

// Folders are taken as themselves (a symbolic link to a folder is not followed); a symbolic link
// to a regular file stands for the file. FIFOs, sockets and devices are never opened.
EntryKind kindOf(int dirFd, const std::string& name, struct stat& info) {
    if (::fstatat(dirFd, name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::Other;
    }
    if (S_ISDIR(info.st_mode)) {
        return EntryKind::Folder;
    }
    // The second call overwrites info with the target's data, so size, time and inode are those of
    // the file itself. A link without a target fails here and counts as Other.
    if (S_ISLNK(info.st_mode) && ::fstatat(dirFd, name.c_str(), &info, 0) != 0) {
        return EntryKind::Other;
    }
    return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

std::int32_t attributesOf(const std::string& name, const struct stat& info) {
    // The flags add up: a file named ".a.asf" that nobody may write gets 0x20 | 0x01 | 0x02 =
    // 0x23.
    std::int32_t attr = AttrArchive;
    if ((info.st_mode & (S_IWUSR | S_IWGRP | S_IWOTH)) == 0) {
        attr |= AttrReadOnly;
    }
    if (!name.empty() && name.front() == '.') {
        attr |= AttrHidden;
    }
    return attr;
}

using HeaderFields = TFileList::HeaderFields;

// An open file descriptor, closed on every way out.
class Descriptor {
public:
    explicit Descriptor(int fd) : fd_(fd) {}
    ~Descriptor() {
        if (fd_ >= 0) {
            ::close(fd_);
        }
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    [[nodiscard]] int get() const { return fd_; }

private:
    int fd_;
};

// Up to size bytes from the start of a regular file; -1 when it cannot be opened or read.
// O_NONBLOCK: a FIFO put in the file's place since it was looked at must not block the open.
std::int64_t readStart(const std::string& nativePath, std::uint8_t* out, std::size_t size) {
    const Descriptor file(::open(nativePath.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK));
    struct stat info {};
    // fstat judges the file that was really opened, not what the path named when the folder was
    // read.
    if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode)) {
        return -1;
    }
    std::size_t done = 0;
    // A read may deliver less than asked, so it is repeated until the buffer is full or the file
    // ends. An interrupted read is simply tried again.
    while (done < size) {
        const ssize_t got = ::read(file.get(), out + done, size - done);
        if (got < 0 && errno == EINTR) {
            continue;
        }
        if (got < 0) {
            return -1;
        }
        if (got == 0) {
            break;
        }
        done += static_cast<std::size_t>(got);
    }
    return static_cast<std::int64_t>(done);
}

// Reads the two header fields; a field the file is too short to hold stays 0. False when the
// file cannot be opened or read.
bool readHeaderFields(const std::string& nativePath, HeaderFields& fields) {
    std::array<std::uint8_t, ScanHeaderSize> header{};
    const std::int64_t got = readStart(nativePath, header.data(), header.size());
    if (got < 0) {
        return false;
    }
    const auto size = static_cast<std::uint64_t>(got);
    // Without these 8 bytes hasCreation stays false, which lets scanFolder tell a missing date
    // from a stored 0.
    if (size >= CreationDateOffset + 8) {
        fields.creation = readLe(header.data() + CreationDateOffset, 8);
        fields.hasCreation = true;
    }
    if (size >= PlayDurationOffset + 4) {
        fields.duration = static_cast<std::uint32_t>(readLe(header.data() + PlayDurationOffset, 4));
    }
    return true;
}

}  // namespace

TFindData::TFindData(const ScanEntry& entry, const QString& prefix) {
    try {
        Attr = entry.Attr;
        Size = entry.Size;
        FullPath = prefix + entry.Name;
    } catch (const std::exception& e) {
        LogErrorLine(std::string("TFindData::TFindData ERROR:") + e.what());
    }
}

QString DateTextOfFileTime(std::uint64_t fileTime) {
    const auto civil = kestrova::platform::civilFromFileTime(fileTime);
    return QString::fromLatin1(civil ? kestrova::platform::formatDateTime(*civil)
                                     : kestrova::platform::zeroDateTimeText());
}

// A minute is 600,000,000 units of 100 ns and a second 10,000,000. 1,250,000,000 gives 2 minutes
// and 125 % 60 = 5 seconds, so "00:02:05". The largest 32-bit value gives "00:07:09".
QString LengthTextOfDuration(std::uint32_t duration100ns) {
    std::string text = "00:";
    appendTwoDigits(text, duration100ns / 600'000'000U);
    text.push_back(':');
    appendTwoDigits(text, (duration100ns / 10'000'000U) % 60U);
    return QString::fromLatin1(text);
}

bool IsRecordingName(const QString& name) {
    // Only ASCII letters are lowered, as the ".asf" test needs no more.
    QString lower = name;
    for (QChar& c : lower) {
        if (c >= u'A' && c <= u'Z') {
            c = QChar(static_cast<char16_t>(c.unicode() + (u'a' - u'A')));
        }
    }
    // The first ".asf" must also be the end of the name: "trip.ASF" passes, but "a.asf.asf" does
    // not, as 1 + 4 is not its length of 9.
    const qsizetype first = lower.indexOf(QStringLiteral(".asf"));
    return first >= 0 && first + 4 == lower.size();
}

bool IsEventRecordingName(const QString& name) {
    return name.contains(QStringLiteral("SAVE"), Qt::CaseSensitive);
}

// The date text has a fixed width with the year first, so comparing text compares time, and the
// zero date sorts before real ones. The path settles equal dates.
int CompareFindData(const TFindData& a, const TFindData& b) {
    const int byDate = QString::compare(a.DateText, b.DateText, Qt::CaseSensitive);
    const int order =
        byDate != 0 ? byDate : QString::compare(a.FullPath, b.FullPath, Qt::CaseSensitive);
    return order > 0 ? 1 : (order < 0 ? -1 : 0);
}

bool TFileList::headerOf(const std::string& nativePath, const struct stat& info,
                         HeaderFields& fields) {
    const std::int64_t modifiedNs =
        static_cast<std::int64_t>(info.st_mtim.tv_sec) * 1'000'000'000 + info.st_mtim.tv_nsec;
    const auto size = static_cast<std::int64_t>(info.st_size);
    // The key is the raw bytes, since different names on disk can decode to the same text.
    const QByteArray key = QByteArray::fromStdString(nativePath);
    const auto cached = headerCache_.constFind(key);
    if (cached != headerCache_.constEnd() && cached->size == size &&
        cached->modifiedNs == modifiedNs) {
        fields = cached->fields;
        return true;
    }
    // A failed read is not cached, so the file is tried again at the next scan.
    if (!readHeaderFields(nativePath, fields)) {
        return false;
    }
    if (headerCache_.size() >= HeaderCacheCapacity) {
        headerCache_.clear();
    }
    headerCache_.insert(key, CachedHeader{size, modifiedNs, fields});
    return true;
}

void TFileList::Sort() {
    // Code run by Progress or OnStopped may call back into the list during a scan; Sort,
    // ClearItems and CreateList then do nothing.
    if (scanning_) {
        return;
    }
    auto& list = items();
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
        // Two empty slots must count as equal, hence the test of b as well. Otherwise each would
        // come before the other, which the sort does not allow.
        if (!a || !b) {
            return !a && b;  // empty slots first
        }
        return CompareFindData(*a, *b) < 0;
    });
}

void TFileList::ClearItems() {
    if (!scanning_) {
        TContainerList<TFindData>::ClearItems();
    }
}

void TFileList::CreateList(const QString& folder, int depth) {
    if (scanning_) {
        return;
    }
    scanning_ = true;
    stopHandled_ = false;
    try {
        // The folder comes as text (settings, a path box): its bytes are those of the text.
        scanFolder(QFile::encodeName(folder).toStdString(), folder, depth);
    } catch (...) {
        // If the guard stayed set, later calls of Sort, ClearItems and CreateList would have no
        // effect.
        scanning_ = false;
        throw;
    }
    scanning_ = false;
}

bool TFileList::stopRequested() {
    if (Progress == nullptr || !Progress->StopRequested()) {
        return false;
    }
    // Each level of the walk asks again while it unwinds, but hiding the progress and calling
    // OnStopped happen once per CreateList.
    if (!stopHandled_) {
        stopHandled_ = true;
        Progress->Hide();
        if (OnStopped) {
            OnStopped();
        }
    }
    return true;
}

void TFileList::scanFolder(const std::string& nativeFolder, const QString& folder, int depth) {
    // A depth of 1 covers the folder alone; 2 adds its direct subfolders.
    if (folder.isEmpty() || depth <= 0 || !kestrova::platform::volumes().isPathDriveReady(folder)) {
        return;
    }
    // An exception ends this folder's walk alone: it is caught at this level, and the calling
    // level goes on with its next entry.
    try {
        const FolderReader reader(nativeFolder);
        if (!reader.isOpen()) {
            return;
        }
        const QString prefix = folder + QLatin1Char('/');
        const std::string nativePrefix = nativeFolder + '/';
        for (const std::string& rawName : reader.sortedNames()) {
            if (stopRequested()) {
                return;
            }
            struct stat info {};
            const EntryKind kind = kindOf(reader.fd(), rawName, info);
            // Text for showing, sorting and the name tests; the bytes for opening.
            const QString name = QFile::decodeName(rawName.c_str());
            const std::string nativePath = nativePrefix + rawName;
            if (kind == EntryKind::Folder) {
                scanFolder(nativePath, prefix + name, depth - 1);
                continue;
            }
            if (kind != EntryKind::File || !IsRecordingName(name)) {
                continue;
            }
            ++ScanFileCount;
            // Returning leaves this folder, but the levels above go on. The next recording there
            // raises the count again and ends that level too, while the test for exactly
            // MaxScanFiles + 1 keeps the message to one.
            if (ScanFileCount > MaxScanFiles) {
                if (ScanFileCount == MaxScanFiles + 1 && MyLogModule != nullptr) {
                    MyLogModule->LogInfo("TFileList::CreateList: more than " +
                                         kestrova::platform::intToText(MaxScanFiles) +
                                         " recordings; the rest are not listed, from " +
                                         kestrova::platform::toAnsi(prefix + name));
                }
                return;
            }
            if (Progress != nullptr && ScanFileCount % 10 == 0) {
                Progress->SetProgress(static_cast<int>(ScanFileCount),
                                      static_cast<int>(MaxScanFiles), 3);
            }
            // An empty file has been counted by now but is not listed.
            if (info.st_size <= 0) {
                continue;
            }
            const QString fullPath = prefix + name;
            HeaderFields header;
            if (!headerOf(nativePath, info, header)) {
                continue;
            }
            auto record =
                std::make_unique<TFindData>(ScanEntry{name, attributesOf(rawName, info),
                                                      static_cast<std::int64_t>(info.st_size)},
                                            prefix);
            record->NativePath = nativePath;
            record->DateText = header.hasCreation
                                   ? DateTextOfFileTime(header.creation)
                                   : QString::fromLatin1(kestrova::platform::zeroDateTimeText());
            record->LengthText = LengthTextOfDuration(header.duration);
            if (IsEventRecordingName(name)) {
                record->EventText = Classifier.GetEvent(fullPath);
            }
            record->PlayDuration = header.duration;
            // Device and inode together identify the file whatever path led to it; for a link they
            // are the target's.
            record->Device = static_cast<std::uint64_t>(info.st_dev);
            record->Inode = static_cast<std::uint64_t>(info.st_ino);
            record->Deleted = false;
            record->MarkImage = -1;
            // The list takes over the record, so it must be filled in completely before this call.
            AddItem(std::move(record));
        }
    } catch (const std::exception& e) {
        LogErrorLine(std::string("TFileList::CreateList ERROR:") + e.what());
    }
}
