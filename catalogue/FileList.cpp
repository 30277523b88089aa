#include "catalogue/FileList.h"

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

unsigned int ScanFileCount = 0;

namespace {

constexpr std::int32_t AttrReadOnly = 0x01;
constexpr std::int32_t AttrHidden = 0x02;
constexpr std::int32_t AttrArchive = 0x20;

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
    if (result.ptr - digits.data() < 2) {
        out.push_back('0');
    }
    out.append(digits.data(), result.ptr);
}

// One entry of a folder: its name in the file system's bytes and the type the folder gives.
struct FolderEntry {
    std::string name;
    unsigned char type = DT_UNKNOWN;
    friend bool operator<(const FolderEntry& a, const FolderEntry& b) { return a.name < b.name; }
};

// The entries of one folder, closed on every way out.
class FolderReader {
public:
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

    // Every entry but "." and "..", in byte order of the names, so that every run walks the
    // same order. withTypes false: every type unknown, as some file systems list them.
    [[nodiscard]] std::vector<FolderEntry> sortedEntries(bool withTypes) const {
        std::vector<FolderEntry> entries;
        while (const dirent* entry = ::readdir(dir_)) {
            const std::string_view name(entry->d_name);
            if (name != "." && name != "..") {
                entries.push_back(FolderEntry{
                    std::string(name),
                    withTypes ? entry->d_type : static_cast<unsigned char>(DT_UNKNOWN)});
            }
        }
        std::sort(entries.begin(), entries.end());
        return entries;
    }

private:
    DIR* dir_;
};

enum class EntryKind { Folder, File, Other };

// Folders are taken as themselves (a symbolic link to a folder is not followed); a symbolic link
// to a regular file stands for the file. FIFOs, sockets and devices are never opened. The type
// the folder gives is taken as it is; only an unknown type or a link costs a look at the entry.
EntryKind kindOf(int dirFd, const FolderEntry& entry) {
    if (entry.type == DT_DIR) {
        return EntryKind::Folder;
    }
    if (entry.type == DT_REG) {
        return EntryKind::File;
    }
    if (entry.type != DT_UNKNOWN && entry.type != DT_LNK) {
        return EntryKind::Other;
    }
    struct stat info {};
    if (::fstatat(dirFd, entry.name.c_str(), &info, AT_SYMLINK_NOFOLLOW) != 0) {
        return EntryKind::Other;
    }
    if (S_ISDIR(info.st_mode)) {
        return EntryKind::Folder;
    }
    if (S_ISLNK(info.st_mode) && ::fstatat(dirFd, entry.name.c_str(), &info, 0) != 0) {
        return EntryKind::Other;
    }
    return S_ISREG(info.st_mode) ? EntryKind::File : EntryKind::Other;
}

// True when the first ".asf" (ASCII letters in any case) of the name ends it. The same test as
// IsRecordingName on the name's text: ".asf" is ASCII, and ASCII bytes stand for themselves in
// the text whatever the other bytes are.
bool isRecordingBytes(std::string_view name) {
    for (std::size_t i = 0; i + 4 <= name.size(); ++i) {
        if (name[i] == '.' && (name[i + 1] | 0x20) == 'a' && (name[i + 2] | 0x20) == 's' &&
            (name[i + 3] | 0x20) == 'f') {
            return i + 4 == name.size();
        }
    }
    return false;
}

std::int32_t attributesOf(const std::string& name, const struct stat& info) {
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

std::int64_t nanoseconds(const timespec& time) {
    return static_cast<std::int64_t>(time.tv_sec) * 1'000'000'000 + time.tv_nsec;
}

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

// Up to size bytes from the start of an open file; -1 when it cannot be read.
std::int64_t readStart(int fd, std::uint8_t* out, std::size_t size) {
    std::size_t done = 0;
    while (done < size) {
        const ssize_t got = ::pread(fd, out + done, size - done, static_cast<off_t>(done));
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
// file cannot be read.
bool readHeaderFields(int fd, HeaderFields& fields) {
    std::array<std::uint8_t, kestrova::catalogue::ScanHeaderSize> header{};
    const std::int64_t got = readStart(fd, header.data(), header.size());
    if (got < 0) {
        return false;
    }
    const auto size = static_cast<std::uint64_t>(got);
    if (size >= kestrova::catalogue::CreationDateOffset + 8) {
        fields.creation = readLe(header.data() + kestrova::catalogue::CreationDateOffset, 8);
        fields.hasCreation = true;
    }
    if (size >= kestrova::catalogue::PlayDurationOffset + 4) {
        fields.duration = static_cast<std::uint32_t>(
            readLe(header.data() + kestrova::catalogue::PlayDurationOffset, 4));
    }
    return true;
}

}  // namespace

TFindData::TFindData(const kestrova::catalogue::ScanEntry& entry, const QString& prefix) {
    try {
        Attr = entry.Attr;
        Size = entry.Size;
        FullPath = prefix + entry.Name;
    } catch (const std::exception& e) {
        kestrova::frame::LogErrorLine(std::string("TFindData::TFindData ERROR:") + e.what());
    }
}

namespace kestrova::catalogue {

QString DateTextOfFileTime(std::uint64_t fileTime) {
    const auto civil = kestrova::platform::civilFromFileTime(fileTime);
    // Four digits of year or none: the text's first ten characters name the day folder of
    // every copy and conversion, and a fifth digit would put a '/' into that folder's name.
    const bool fourDigitYear = civil && civil->year <= 9999;
    return QString::fromLatin1(fourDigitYear ? kestrova::platform::formatDateTime(*civil)
                                             : kestrova::platform::zeroDateTimeText());
}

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
    const qsizetype first = lower.indexOf(QStringLiteral(".asf"));
    return first >= 0 && first + 4 == lower.size();
}

bool IsEventRecordingName(const QString& name) {
    return name.contains(QStringLiteral("SAVE"), Qt::CaseSensitive);
}

}  // namespace kestrova::catalogue

int CompareFindData(const TFindData& a, const TFindData& b) {
    const int byDate = QString::compare(a.DateText, b.DateText, Qt::CaseSensitive);
    const int order =
        byDate != 0 ? byDate : QString::compare(a.FullPath, b.FullPath, Qt::CaseSensitive);
    return order > 0 ? 1 : (order < 0 ? -1 : 0);
}

bool TFileList::cachedHeader(const std::string& nativePath, const struct stat& info,
                             HeaderFields& fields) const {
    const auto cached = headerCache_.constFind(QByteArray::fromStdString(nativePath));
    // A file put in the place of another keeps neither the inode nor the change time, even with
    // the same size and modification time (cp -p, rsync -a, a restored backup).
    if (cached == headerCache_.constEnd() || cached->size != info.st_size ||
        cached->modifiedNs != nanoseconds(info.st_mtim) ||
        cached->inode != static_cast<std::uint64_t>(info.st_ino) ||
        cached->changeNs != nanoseconds(info.st_ctim)) {
        return false;
    }
    fields = cached->fields;
    return true;
}

bool TFileList::headerOf(const std::string& nativePath, int fd, const struct stat& info,
                         HeaderFields& fields) {
    if (cachedHeader(nativePath, info, fields)) {
        return true;
    }
    if (!readHeaderFields(fd, fields)) {
        return false;
    }
    if (headerCache_.size() >= HeaderCacheCapacity) {
        headerCache_.clear();
    }
    headerCache_.insert(
        QByteArray::fromStdString(nativePath),
        CachedHeader{static_cast<std::int64_t>(info.st_size), nanoseconds(info.st_mtim),
                     static_cast<std::uint64_t>(info.st_ino), nanoseconds(info.st_ctim), fields});
    return true;
}

void TFileList::Sort() {
    if (scanning_) {
        return;
    }
    auto& list = items();
    std::stable_sort(list.begin(), list.end(), [](const auto& a, const auto& b) {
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
        scanning_ = false;
        throw;
    }
    scanning_ = false;
    // What was classified so far is kept for the next start, also after a stop.
    Classifier.StoreCache();
}

bool TFileList::stopRequested() {
    if (Progress == nullptr || !Progress->StopRequested()) {
        return false;
    }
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
    if (folder.isEmpty() || depth <= 0 || !kestrova::platform::volumes().isPathDriveReady(folder)) {
        return;
    }
    try {
        const FolderReader reader(nativeFolder);
        if (!reader.isOpen()) {
            return;
        }
        const QString prefix = folder + QLatin1Char('/');
        const std::string nativePrefix = nativeFolder + '/';
        for (const FolderEntry& entry : reader.sortedEntries(ListedTypes == EntryTypes::AsListed)) {
            if (stopRequested()) {
                return;
            }
            const std::string& rawName = entry.name;
            const EntryKind kind = kindOf(reader.fd(), entry);
            if (kind == EntryKind::Folder) {
                // Text for showing, sorting and the name tests; the bytes for opening.
                scanFolder(nativePrefix + rawName, prefix + QFile::decodeName(rawName.c_str()),
                           depth - 1);
                continue;
            }
            if (kind != EntryKind::File || !isRecordingBytes(rawName)) {
                continue;
            }
            ++ScanFileCount;
            if (ScanFileCount > MaxScanFiles) {
                if (ScanFileCount == MaxScanFiles + 1 && MyLogModule != nullptr) {
                    MyLogModule->LogInfo(
                        "TFileList::CreateList: more than " +
                        kestrova::platform::intToText(MaxScanFiles) +
                        " recordings; the rest are not listed, from " +
                        kestrova::platform::toAnsi(prefix + QFile::decodeName(rawName.c_str())));
                }
                return;
            }
            if (Progress != nullptr && ScanFileCount % 10 == 0) {
                Progress->SetProgress(static_cast<int>(ScanFileCount),
                                      static_cast<int>(MaxScanFiles), 3);
            }
            std::string nativePath = nativePrefix + rawName;
            HeaderFields header;
            struct stat info {};
            // A file scanned before: its status alone tells whether the cached header holds.
            bool known = false;
            if (headerCache_.contains(QByteArray::fromStdString(nativePath)) &&
                ::fstatat(reader.fd(), rawName.c_str(), &info, 0) == 0) {
                if (!S_ISREG(info.st_mode) || info.st_size <= 0) {
                    continue;
                }
                known = cachedHeader(nativePath, info, header);
            }
            if (!known) {
                // One open for the size, the cache's stamp and the header. O_NONBLOCK: a FIFO
                // put in the file's place since the folder was read must not block the open.
                const Descriptor file(::openat(reader.fd(), rawName.c_str(),
                                               O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY));
                if (file.get() < 0 || ::fstat(file.get(), &info) != 0 || !S_ISREG(info.st_mode) ||
                    info.st_size <= 0 || !headerOf(nativePath, file.get(), info, header)) {
                    continue;
                }
            }
            const QString name = QFile::decodeName(rawName.c_str());
            auto record = std::make_unique<TFindData>(
                kestrova::catalogue::ScanEntry{name, attributesOf(rawName, info),
                                               static_cast<std::int64_t>(info.st_size)},
                prefix);
            record->NativePath = std::move(nativePath);
            record->DateText = header.hasCreation
                                   ? kestrova::catalogue::DateTextOfFileTime(header.creation)
                                   : QString::fromLatin1(kestrova::platform::zeroDateTimeText());
            record->LengthText = kestrova::catalogue::LengthTextOfDuration(header.duration);
            if (rawName.find("SAVE") != std::string::npos) {
                record->EventText = Classifier.GetEvent(record->FullPath, record->NativePath);
            }
            record->PlayDuration = header.duration;
            record->Device = static_cast<std::uint64_t>(info.st_dev);
            record->Inode = static_cast<std::uint64_t>(info.st_ino);
            record->Deleted = false;
            record->MarkImage = -1;
            AddItem(std::move(record));
        }
    } catch (const std::exception& e) {
        kestrova::frame::LogErrorLine(std::string("TFileList::CreateList ERROR:") + e.what());
    }
}
