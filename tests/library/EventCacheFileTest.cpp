/*
 * Checks that event classifications kept in a cache file spare later starts from reading unchanged
 * recordings, and that stale or damaged entries are never believed. The fixture makes three
 * recordings in a temporary folder; each simulated start loads the cache file, classifies them,
 * counts the reads and stores the cache again. Tests change a recording, the thresholds or the
 * cache file between two starts, then compare the texts with a classification made without the
 * cache. The format tests encode and decode entries directly and read files made by an independent
 * Python writer. The last test takes the same path through a whole file list scan.
 */
#include "Fixtures.h"
#include "catalogue/EventCacheFile.h"
#include "catalogue/EventClassifier.h"
#include "catalogue/FileList.h"
#include "tests/recording/LogCapture.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <functional>
#include <string>
#include <vector>

namespace kestrova::catalogue {

namespace {

using libtest::recording;
using libtest::writeBytes;

// A file that cannot be opened gives the same empty string as an empty file, so callers first make
// sure that the file is there and has content.
std::string readAll(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly)) return {};
    return file.readAll().toStdString();
}

// The ASSERT leaves only this helper, not the calling test. The size is passed along with the data
// because cache bytes contain NULs, at which a plain C string would end.
void writeAll(const QString& path, const std::string& bytes) {
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
    file.write(bytes.data(), static_cast<qint64>(bytes.size()));
}

// Python's writer of the file's layout (magic, version, count, entries, FNV-1a of everything
// before). Version 1 entries have no inode number and change time.
const char* const PythonCacheWriter = R"PY(
import struct, sys
def fnv(data):
    h = 0xcbf29ce484222325
    for b in data:
        h = ((h ^ b) * 0x100000001b3) & 0xFFFFFFFFFFFFFFFF
    return h
def entry(version, path, size, mtime, inode, ctime, limits, kinds):
    p = path.encode()
    stamp = struct.pack("<qq", size, mtime)
    if version >= 2:
        stamp += struct.pack("<Qq", inode, ctime)
    return (struct.pack("<I", len(p)) + p + stamp + struct.pack("<ddd", *limits) +
            bytes([len(kinds)]) + bytes(kinds))
version, out, rows = int(sys.argv[1]), sys.argv[2], sys.argv[3:]
entries = []
for i in range(0, len(rows), 6):
    path, size, mtime, inode, ctime, kinds = rows[i:i + 6]
    entries.append(entry(version, path, int(size), int(mtime), int(inode), int(ctime),
                         (0.45, 0.45, 0.45), [int(k) for k in kinds.split(",") if k]))
body = b"KESTROVA-EVENTS\0" + struct.pack("<II", version, len(entries)) + b"".join(entries)
open(out, "wb").write(body + struct.pack("<Q", fnv(body)))
)PY";

// Writes a cache file of the given version with Python; rows of path, size, mtime, inode,
// ctime and the kind codes joined by commas.
void writeWithPython(int version, const QString& file, const QStringList& rows) {
    // With -c the script sees the version as argv[1], the output file as argv[2] and the rows
    // after them. The rows are one flat list that the script cuts into groups of six, so each
    // recording must supply exactly six strings.
    QProcess python;
    python.start(QStringLiteral("python3"),
                 QStringList{QStringLiteral("-c"), QString::fromUtf8(PythonCacheWriter),
                             QString::number(version), file} +
                     rows);
    // False after 30 seconds, and also when python3 could not be started at all; the exit code
    // means something only once the process has finished.
    ASSERT_TRUE(python.waitForFinished(30000));
    ASSERT_EQ(python.exitCode(), 0) << python.readAllStandardError().toStdString();
}

// Three event recordings classified at one start and looked at again at the next: each start
// is a classifier of its own on the same cache file, and every result is compared with a fresh
// classification of the file as it is then.
class AcrossStarts : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        write("brake_SAVE.asf", recording({{150, 0, 8}}).bytes, 1'700'000'000);
        // The last two numbers steer the result: 8 in the last place gives braking, -8 there gives
        // acceleration, and 8 or -8 in the middle gives steering. Two stretches in one recording
        // give both texts joined, while 1 and 1 stay below the limits and give none.
        write("accel_left_SAVE.asf", recording({{150, 0, -8}, {150, -8, 0}}).bytes, 1'700'000'001);
        write("calm_SAVE.asf", recording({{150, 1, 1}}).bytes, 1'700'000'002);
    }

    QString path(const char* name) const { return dir_.filePath(QString::fromLatin1(name)); }
    // SetUp does not make the folders cache and Kestrova, so the first store has to create both.
    QString cacheFile() const {
        return dir_.filePath(QStringLiteral("cache/Kestrova/events.cache"));
    }
    // Writes the recording, then sets its access and modification time to a chosen whole second.
    // The change time cannot be set this way: the system moves it on with every call, so a rewrite
    // with the old time still leaves a trace in the file's status.
    void write(const char* name, const std::vector<std::uint8_t>& bytes, long mtime) {
        const QString p = path(name);
        ASSERT_TRUE(writeBytes(p, bytes));
        const timespec times[2] = {{mtime, 0}, {mtime, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(p).constData(), times, 0), 0);
    }
    // The order is fixed and tests rely on it: texts[0] is the braking recording, texts[1] the one
    // with two events, texts[2] the calm one.
    std::vector<QString> recordings() const {
        return {path("brake_SAVE.asf"), path("accel_left_SAVE.asf"), path("calm_SAVE.asf")};
    }

    // One start: the texts of every recording and the number of recordings whose telemetry was
    // read; the cache file is written at its end, as after a scan.
    struct Start {
        std::vector<QString> texts;
        std::uint64_t reads = 0;
    };
    // The cache file must be named before the first GetEvent, or nothing stored could be used.
    // StoreCache must report success even when there was nothing new to write, since starts
    // without any change pass through here too. The limits are captured by value, so the
    // classifier holds its own copy.
    Start start(const EventThresholds& limits) {
        EventClassifier classifier([limits] { return limits; });
        classifier.KeepAcrossStarts(cacheFile());
        Start result;
        for (const QString& p : recordings()) result.texts.push_back(classifier.GetEvent(p));
        result.reads = classifier.CacheMisses();
        EXPECT_TRUE(classifier.StoreCache());
        return result;
    }
    // The yardstick for the cached results: the static Classify gets only a path and limits, no
    // classifier object and no cache file, so an outdated cache entry cannot slip into the
    // expected texts.
    std::vector<QString> fresh(const EventThresholds& limits) const {
        std::vector<QString> texts;
        for (const QString& p : recordings()) texts.push_back(EventClassifier::Classify(p, limits));
        return texts;
    }

    QTemporaryDir dir_;
    EventThresholds defaults_;
};

TEST_F(AcrossStarts, SecondStartReadsNoUnchangedRecording) {
    const Start first = start(defaults_);
    EXPECT_EQ(first.reads, 3U);
    EXPECT_EQ(first.texts,
              (std::vector<QString>{QStringLiteral(u"急ブレーキ"),
                                    QStringLiteral(u"急加速・急ハンドル"), QString()}));
    EXPECT_EQ(first.texts, fresh(defaults_));
    ASSERT_TRUE(QFileInfo::exists(cacheFile()));

    // Zero reads also covers the calm recording: an empty text is a result worth keeping, and must
    // not be taken for a missing entry and read again at every start.
    const Start second = start(defaults_);
    EXPECT_EQ(second.reads, 0U);
    EXPECT_EQ(second.texts, first.texts);
}

TEST_F(AcrossStarts, ChangedRecordingIsReadAgain) {
    start(defaults_);
    // Same size, other content and time: acceleration in place of braking.
    const auto accel = recording({{150, 0, -8}});
    // Guards the setup: if the sizes differed, the size alone would give the change away and the
    // case would no longer show that the time is looked at.
    ASSERT_EQ(accel.bytes.size(), recording({{150, 0, 8}}).bytes.size());
    write("brake_SAVE.asf", accel.bytes, 1'700'000'100);
    const Start second = start(defaults_);
    EXPECT_EQ(second.reads, 1U);
    EXPECT_EQ(second.texts, fresh(defaults_));
    EXPECT_EQ(second.texts[0], QStringLiteral(u"急加速"));

    // Other size, the time put back to the cached one: still read again.
    write("calm_SAVE.asf", recording({{160, 8, 0}}).bytes, 1'700'000'002);
    // One read, not two: the second start already stored the new result for the braking recording,
    // so only the calm one, changed since, is read.
    const Start third = start(defaults_);
    EXPECT_EQ(third.reads, 1U);
    EXPECT_EQ(third.texts, fresh(defaults_));
    EXPECT_EQ(third.texts[2], QStringLiteral(u"急ハンドル"));
}

// A recording replaced by another of the same size with its modification time kept (cp -p onto
// it, rsync -a or a restored backup through a new file renamed into place) is read again.
TEST_F(AcrossStarts, ReplacementWithTheSameSizeAndTimeIsReadAgain) {
    const auto accel = recording({{150, 0, -8}});
    const auto steer = recording({{150, -8, 0}});
    ASSERT_EQ(accel.bytes.size(), recording({{150, 0, 8}}).bytes.size());
    ASSERT_EQ(steer.bytes.size(), accel.bytes.size());
    const QString p = path("brake_SAVE.asf");
    const auto stampOf = [&p] {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(p).constData(), &info), 0);
        return info;
    };
    // The cases run one after the other on the same path, and each expects another text than the
    // one stored just before: braking becomes acceleration, then steering. A stale entry would
    // therefore show in the text as well as in the read count.
    const struct {
        const char* what;
        std::function<void()> replace;
        const char16_t* expected;
        bool sameInode;
    } cases[] = {
        {"written over in place", [&] { write("brake_SAVE.asf", accel.bytes, 1'700'000'000); },
         u"急加速", true},
        {"a new file renamed over it",
         [&] {
             const QString other = dir_.filePath(QStringLiteral("new.tmp"));
             ASSERT_TRUE(writeBytes(other, steer.bytes));
             // The time is set before the rename because a rename keeps the modification time, so
             // the new file arrives at the old name already carrying the old stamp.
             const timespec times[2] = {{1'700'000'000, 0}, {1'700'000'000, 0}};
             ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(other).constData(), times, 0), 0);
             ASSERT_EQ(
                 ::rename(QFile::encodeName(other).constData(), QFile::encodeName(p).constData()),
                 0);
         },
         u"急ハンドル", false},
    };
    start(defaults_);
    for (const auto& c : cases) {
        const struct stat before = stampOf();
        c.replace();
        const struct stat after = stampOf();
        // These checks are about the setup. Size and modification time agree to the nanosecond, so
        // only the inode number or the change time can reveal the replacement; when written in
        // place the inode stays too, which leaves the change time alone.
        ASSERT_EQ(after.st_size, before.st_size) << c.what;
        ASSERT_EQ(after.st_mtim.tv_sec, before.st_mtim.tv_sec) << c.what;
        ASSERT_EQ(after.st_mtim.tv_nsec, before.st_mtim.tv_nsec) << c.what;
        ASSERT_EQ(after.st_ino == before.st_ino, c.sameInode) << c.what;
        const Start next = start(defaults_);
        EXPECT_EQ(next.reads, 1U) << c.what;
        EXPECT_EQ(next.texts[0], QString::fromUtf16(c.expected)) << c.what;
        EXPECT_EQ(next.texts, fresh(defaults_)) << c.what;
        // One more start reads nothing, which shows that the entry was stored again with the new
        // inode and change time and does not miss forever.
        EXPECT_EQ(start(defaults_).reads, 0U) << c.what;
    }
}

// A cache file of the version before the inode and the change time were kept, written by Python
// with the recordings' own paths, sizes and modification times: it is read safely, every
// recording is classified again, and the file is written anew in the current version.
TEST_F(AcrossStarts, OldCacheFileMissesAndIsWrittenAnew) {
    // Six strings per recording, with the modification time in nanoseconds: 1'700'000'000 s
    // becomes 1'700'000'000'000'000'000, which fits a signed 64-bit number. The two zeros stand in
    // the inode and change time places, which the script leaves out for version 1; the last zero
    // is the code for braking.
    QStringList rows;
    for (const QString& p : recordings()) {
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(p).constData(), &info), 0);
        // Claims braking for every one: a file taken at its word would show it.
        rows << p << QString::number(info.st_size)
             << QString::number(info.st_mtim.tv_sec * 1'000'000'000LL + info.st_mtim.tv_nsec)
             << QStringLiteral("0") << QStringLiteral("0") << QStringLiteral("0");
    }
    // Python's open does not create missing folders, so the cache folder has to exist before the
    // writer runs.
    QDir().mkpath(QFileInfo(cacheFile()).path());
    writeWithPython(1, cacheFile(), rows);
    std::vector<EventCacheEntry> entries;
    EXPECT_NE(eventcache::Load(cacheFile(), entries), eventcache::LoadResult::Loaded);
    EXPECT_TRUE(entries.empty());

    const Start first = start(defaults_);
    EXPECT_EQ(first.reads, 3U);
    EXPECT_EQ(first.texts, fresh(defaults_));
    ASSERT_EQ(eventcache::Load(cacheFile(), entries), eventcache::LoadResult::Loaded);
    EXPECT_EQ(entries.size(), 3U);
    EXPECT_EQ(start(defaults_).reads, 0U);
}

// The cache of one user's recordings is that user's own: the file 0600 in a folder 0700, also
// when the folder and an older file were made wider, whatever the umask.
TEST_F(AcrossStarts, CacheFileIsTheUsersOwn) {
    // The mask keeps the permission bits and the set-id and sticky bits and drops the file type,
    // so the result compares directly with 0600 or 0700.
    const auto modeOf = [](const QString& p) {
        struct stat info {};
        EXPECT_EQ(::stat(QFile::encodeName(p).constData(), &info), 0) << p.toStdString();
        return info.st_mode & 07777;
    };
    // With a mask of 0 the system takes nothing away from the modes asked for at creation, so a
    // file or folder requested too wide would show up as such. The mask belongs to the whole
    // process and is put back at the end.
    const mode_t oldMask = ::umask(0);
    start(defaults_);
    EXPECT_EQ(modeOf(cacheFile()), 0600U);
    const QString folder = QFileInfo(cacheFile()).path();
    EXPECT_EQ(modeOf(folder), 0700U);
    // Missing parents are made private too.
    EXPECT_EQ(modeOf(QFileInfo(folder).path()), 0700U);

    ASSERT_EQ(::chmod(QFile::encodeName(folder).constData(), 0755), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(cacheFile()).constData(), 0644), 0);
    write("calm_SAVE.asf", recording({{160, 8, 0}}).bytes, 1'700'000'300);  // something to store
    start(defaults_);
    EXPECT_EQ(modeOf(cacheFile()), 0600U);
    EXPECT_EQ(modeOf(folder), 0700U);
    ::umask(oldMask);
}

TEST_F(AcrossStarts, ChangedThresholdsReadEveryRecordingAgain) {
    start(defaults_);
    EventThresholds steering = defaults_;
    steering.Handle = 0.6;  // -8 counts are 0.504 G: no steering any more
    EventThresholds braking = defaults_;
    braking.Break = 0;  // braking switched off
    EventThresholds speed = defaults_;
    speed.SpeedBeyond = 80;  // plays no part in the list's result
    // The order matters. An entry holds the result for one set of limits only, so going back to
    // the defaults reads all three again although the first start had used them. That start also
    // stores the defaults, against which the speed limit case must then find nothing changed.
    const struct {
        const char* what;
        EventThresholds limits;
        std::uint64_t reads;
    } cases[] = {
        {"steering", steering, 3},
        {"braking off", braking, 3},
        {"back", defaults_, 3},
        {"speed limit", speed, 0},
    };
    for (const auto& c : cases) {
        const Start s = start(c.limits);
        EXPECT_EQ(s.reads, c.reads) << c.what;
        EXPECT_EQ(s.texts, fresh(c.limits)) << c.what;
    }
}

TEST_F(AcrossStarts, DamagedOrForeignCacheFileIsIgnoredAndWrittenAnew) {
    start(defaults_);
    const std::string good = readAll(cacheFile());
    // A cache without entries takes 32 bytes: 16 of magic, 4 of version, 4 of count and 8 of
    // checksum. More than 40 means there are entries to damage, and the offsets used below lie
    // inside the string.
    ASSERT_GT(good.size(), 40U);
    std::string flipped = good;
    flipped[good.size() / 2] = static_cast<char>(flipped[good.size() / 2] ^ 0x01);
    std::string otherVersion = good;
    // The magic fills bytes 0 to 15 including its closing NUL, so byte 16 is the low byte of the
    // little-endian version number.
    otherVersion[16] = 3;
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"cut", [&] { writeAll(cacheFile(), good.substr(0, good.size() - 9)); }},
        {"one bit", [&] { writeAll(cacheFile(), flipped); }},
        {"other version", [&] { writeAll(cacheFile(), otherVersion); }},
        {"empty", [&] { writeAll(cacheFile(), {}); }},
        {"foreign", [&] { writeAll(cacheFile(), "[SYSTEM]\r\nKASOKU=0.45\r\n"); }},
        {"trailing bytes", [&] { writeAll(cacheFile(), good + "x"); }},
        {"a folder",
         [&] {
             // The file has to go first, since mkpath cannot make a folder where a file of that
             // name stands.
             QFile::remove(cacheFile());
             QDir().mkpath(cacheFile());
         }},
    };
    for (const auto& c : cases) {
        c.damage();
        {
            // The steps of start() are spelled out here because start() expects every store to
            // succeed, which the folder case does not.
            EventClassifier classifier([this] { return defaults_; });
            classifier.KeepAcrossStarts(cacheFile());
            std::vector<QString> texts;
            for (const QString& p : recordings()) texts.push_back(classifier.GetEvent(p));
            EXPECT_EQ(classifier.CacheMisses(), 3U) << c.what;
            EXPECT_EQ(texts, fresh(defaults_)) << c.what;
            const bool written = classifier.StoreCache();
            if (QFileInfo(cacheFile()).isDir()) {
                EXPECT_FALSE(written) << c.what;  // a folder cannot be replaced
                QDir(cacheFile()).removeRecursively();
                // The same classifier is asked again once the folder is gone: a failed store must
                // leave its results marked as unsaved, or this call would have nothing to write
                // and the load below would fail.
                EXPECT_TRUE(classifier.StoreCache()) << c.what;  // still to be written
            } else {
                EXPECT_TRUE(written) << c.what;
            }
        }
        std::vector<EventCacheEntry> entries;
        EXPECT_EQ(eventcache::Load(cacheFile(), entries), eventcache::LoadResult::Loaded) << c.what;
        EXPECT_EQ(entries.size(), 3U) << c.what;
        EXPECT_EQ(start(defaults_).reads, 0U) << c.what;
    }
}

TEST_F(AcrossStarts, UnchangedCacheIsNotWrittenAgain) {
    start(defaults_);
    struct stat before {};
    ASSERT_EQ(::stat(QFile::encodeName(cacheFile()).constData(), &before), 0);
    // An old date works as a marker: any write to the file would move its modification time to the
    // present, so finding 1'600'000'000 afterwards proves that the second start left the file
    // alone.
    const timespec old[2] = {{1'600'000'000, 0}, {1'600'000'000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(cacheFile()).constData(), old, 0), 0);
    start(defaults_);
    struct stat after {};
    ASSERT_EQ(::stat(QFile::encodeName(cacheFile()).constData(), &after), 0);
    EXPECT_EQ(after.st_mtim.tv_sec, 1'600'000'000);
}

TEST(EventCacheFileFormat, EntriesComeBackAsWritten) {
    // The values sit at the edges of the format: an inode with all 64 bits set, negative times, a
    // path outside ASCII, an entry without kinds, kinds in differing order, and doubles such as
    // 0.30000000000000004 that survive only when stored bit for bit.
    std::vector<EventCacheEntry> entries = {
        {QStringLiteral("/media/card/DATA/20230102/0001_SAVE.asf"),
         61'000'000,
         1'700'000'000'123'456'789,
         0xFFFF'FFFF'FFFF'FFFFULL,
         1'700'000'001'987'654'321,
         0.45,
         0.45,
         0.45,
         {}},
        {QStringLiteral(u"/media/カード/DATA/急_SAVE.asf"),
         1,
         -5,
         0,
         -1,
         0,
         1e-300,
         -0.0,
         {ListEventKind::Acceleration, ListEventKind::Braking}},
        {QStringLiteral("/x"),
         0,
         0,
         12,
         0,
         0.1,
         0.2,
         0.30000000000000004,
         {ListEventKind::Steering, ListEventKind::Acceleration, ListEventKind::Braking}},
    };
    const auto decoded = eventcache::Decode(eventcache::Encode(entries));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, entries);
    // Needed besides the comparison above, because -0.0 == 0.0 holds and a lost sign would go
    // unnoticed there.
    EXPECT_TRUE(std::signbit((*decoded)[1].handle));

    // An empty cache is a valid file: decoding gives an empty list, not the missing value that
    // stands for damage.
    const auto none = eventcache::Decode(eventcache::Encode({}));
    ASSERT_TRUE(none.has_value());
    EXPECT_TRUE(none->empty());
}

// A cache file written by Python reads as the entries it was written with; the same file with
// any byte changed or cut short reads as none.
TEST(EventCacheFileFormat, FileWrittenByPythonReadsBack) {
    QTemporaryDir dir;
    const QString file = dir.filePath(QStringLiteral("events.cache"));
    writeWithPython(
        2, file,
        {QStringLiteral("/media/card/DATA/0001_SAVE.asf"), QStringLiteral("9946527"),
         QStringLiteral("1700000000123456789"), QStringLiteral("18446744073709551615"),
         QStringLiteral("1700000005000000001"), QStringLiteral("0"),
         QStringLiteral(u"/media/カード/x_SAVE.asf"), QStringLiteral("1"), QStringLiteral("-5"),
         QStringLiteral("0"), QStringLiteral("-7"), QStringLiteral("1,2,0")});

    std::vector<EventCacheEntry> entries;
    ASSERT_EQ(eventcache::Load(file, entries), eventcache::LoadResult::Loaded);
    const std::vector<EventCacheEntry> expected = {
        {QStringLiteral("/media/card/DATA/0001_SAVE.asf"),
         9946527,
         1700000000123456789,
         18446744073709551615ULL,
         1700000005000000001,
         0.45,
         0.45,
         0.45,
         {ListEventKind::Braking}},
        {QStringLiteral(u"/media/カード/x_SAVE.asf"),
         1,
         -5,
         0,
         -7,
         0.45,
         0.45,
         0.45,
         {ListEventKind::Acceleration, ListEventKind::Steering, ListEventKind::Braking}},
    };
    EXPECT_EQ(entries, expected);

    const std::string bytes = readAll(file);
    // Covers every position, the magic and the checksum itself included. One changed byte cannot
    // keep the same FNV-1a value, as each step is reversible modulo 2^64 and a difference never
    // dies out. The cuts run from nothing at all to one byte short.
    for (std::size_t i = 0; i < bytes.size(); ++i) {
        std::string changed = bytes;
        changed[i] = static_cast<char>(changed[i] ^ 0x20);
        EXPECT_FALSE(eventcache::Decode(changed).has_value()) << "byte " << i;
        EXPECT_FALSE(eventcache::Decode(std::string_view(bytes).substr(0, i)).has_value())
            << "cut at " << i;
    }
}

// A path of at most 4096 bytes is kept: one of exactly 4096 reads back, one of 4097 is neither
// written nor read.
TEST(EventCacheFileFormat, PathsUpToTheirLimit) {
    QTemporaryDir dir;
    // One slash and 4095 letters, all ASCII, make 4096 bytes in UTF-8; the other path is one byte
    // longer.
    const QString atLimit = QStringLiteral("/") + QString(4095, QLatin1Char('a'));
    const QString pastLimit = atLimit + QLatin1Char('b');
    const auto row = [](const QString& path) {
        return QStringList{path,
                           QStringLiteral("10"),
                           QStringLiteral("20"),
                           QStringLiteral("30"),
                           QStringLiteral("40"),
                           QStringLiteral("2")};
    };
    const QString kept = dir.filePath(QStringLiteral("kept.cache"));
    writeWithPython(2, kept, row(atLimit));
    std::vector<EventCacheEntry> entries;
    ASSERT_EQ(eventcache::Load(kept, entries), eventcache::LoadResult::Loaded);
    ASSERT_EQ(entries.size(), 1U);
    EXPECT_EQ(entries[0].path, atLimit);
    const QString refused = dir.filePath(QStringLiteral("refused.cache"));
    writeWithPython(2, refused, row(pastLimit));
    // When reading, a single path that is too long spoils the whole file. The writer must
    // therefore leave such an entry out, or it would lose all the others at the next start; the
    // encoding below shows that it does, keeping the entry beside it.
    EXPECT_EQ(eventcache::Load(refused, entries), eventcache::LoadResult::Damaged);

    EventCacheEntry entry;
    entry.path = atLimit;
    EventCacheEntry tooLong = entry;
    tooLong.path = pastLimit;
    const auto decoded = eventcache::Decode(eventcache::Encode({entry, tooLong}));
    ASSERT_TRUE(decoded.has_value());
    EXPECT_EQ(*decoded, std::vector<EventCacheEntry>{entry});
}

TEST(EventCacheFileFormat, FolderFollowsTheUsersCacheHome) {
    const QByteArray oldCache = qgetenv("XDG_CACHE_HOME");
    const QByteArray oldHome = qgetenv("HOME");
    qputenv("XDG_CACHE_HOME", "/tmp/c");
    EXPECT_EQ(eventcache::DefaultFilePath(), QStringLiteral("/tmp/c/Kestrova/events.cache"));
    // A relative XDG_CACHE_HOME is passed over as if it were unset, and .cache below HOME takes
    // its place. With neither variable there is no path, and the result is empty.
    qputenv("XDG_CACHE_HOME", "relative");
    qputenv("HOME", "/home/u");
    EXPECT_EQ(eventcache::DefaultFilePath(),
              QStringLiteral("/home/u/.cache/Kestrova/events.cache"));
    qunsetenv("XDG_CACHE_HOME");
    qunsetenv("HOME");
    EXPECT_EQ(eventcache::DefaultFilePath(), QString());
    qputenv("XDG_CACHE_HOME", oldCache);
    qputenv("HOME", oldHome);
    // qgetenv gives an empty value for an unset variable too, so an empty one is removed again
    // after being put back.
    if (oldCache.isEmpty()) qunsetenv("XDG_CACHE_HOME");
}

// The scan at two starts on the same card: the second lists the same texts and reads no event
// recording.
TEST(ScanAcrossStarts, SecondScanReadsNoEventRecording) {
    const LogCapture log;
    const libtest::FixedVolumes volumes(true);
    QTemporaryDir dir;
    const QString root = dir.filePath(QStringLiteral("DATA"));
    QDir().mkpath(root + QStringLiteral("/day"));
    ASSERT_TRUE(writeBytes(root + QStringLiteral("/a_SAVE.asf"), recording({{150, 0, 8}}).bytes));
    ASSERT_TRUE(
        writeBytes(root + QStringLiteral("/day/b_SAVE.asf"), recording({{150, 8, 0}}).bytes));
    // Holds the same braking data as a_SAVE.asf, but its name lacks _SAVE: it is listed with an
    // empty text and never read for events, hence two reads for three files.
    ASSERT_TRUE(writeBytes(root + QStringLiteral("/c.asf"), recording({{150, 0, 8}}).bytes));
    const QString cache = dir.filePath(QStringLiteral("cache/events.cache"));
    const EventThresholds limits;

    // Each call builds a list and a classifier of its own, so the cache file is the only thing
    // that carries results from one scan to the next. The file must be named before CreateList,
    // and the global ScanFileCount starts from zero each time.
    const auto scan = [&](std::uint64_t& reads) {
        TFileList list;
        list.Classifier = EventClassifier([limits] { return limits; });
        list.Classifier.KeepAcrossStarts(cache);
        ScanFileCount = 0;
        list.CreateList(root, 2);  // writes the cache file at its end
        list.Sort();
        reads = list.Classifier.CacheMisses();
        std::vector<QString> texts;
        for (const auto& item : list) texts.push_back(item->EventText);
        return texts;
    };
    std::uint64_t firstReads = 0;
    std::uint64_t secondReads = 0;
    const std::vector<QString> first = scan(firstReads);
    const std::vector<QString> second = scan(secondReads);
    EXPECT_EQ(firstReads, 2U);
    EXPECT_EQ(secondReads, 0U);
    EXPECT_EQ(second, first);
    // Compared position by position, hence the Sort in the scan: a_SAVE.asf, then c.asf without a
    // text, then b_SAVE.asf from the folder day.
    EXPECT_EQ(first, (std::vector<QString>{QStringLiteral(u"急ブレーキ"), QString(),
                                           QStringLiteral(u"急ハンドル")}));
}

}  // namespace

}  // namespace kestrova::catalogue
