// The event cache file at each of its limits and one past: a path of 4096 bytes, 20,000 entries
// and a file of 16 MiB. The files are laid out here by hand from the format (magic, version,
// count, entries, a 64-bit FNV-1a check), not by the writer under test.
#include "catalogue/EventCacheFile.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdint>
#include <string>
#include <vector>

namespace kestrova::catalogue {

namespace {

void le(std::string& out, std::uint64_t value, int bytes) {
    for (int i = 0; i < bytes; ++i) out.push_back(static_cast<char>(value >> (8 * i)));
}

// One entry without kinds: path length, path, size, mtime, inode, change time, the three
// thresholds, no kinds.
std::string entryBytes(std::size_t pathBytes) {
    std::string out;
    le(out, pathBytes, 4);
    out += std::string(pathBytes, 'p');
    le(out, 1234, 8);
    le(out, 5678, 8);
    le(out, 42, 8);
    le(out, 9012, 8);
    for (int t = 0; t < 3; ++t) le(out, 0x3FDCCCCCCCCCCCCDULL, 8);  // 0.45
    le(out, 0, 1);
    return out;
}

// A whole file of entries of the given path lengths; count the entry count written.
std::string fileBytes(const std::vector<std::size_t>& pathBytes, std::size_t count) {
    std::string out("KESTROVA-EVENTS\0", 16);
    le(out, 2, 4);
    le(out, count, 4);
    for (const std::size_t p : pathBytes) out += entryBytes(p);
    std::uint64_t hash = 0xcbf29ce484222325ULL;
    for (const char c : out) {
        hash ^= static_cast<unsigned char>(c);
        hash *= 0x100000001b3ULL;
    }
    le(out, hash, 8);
    return out;
}

TEST(EventCacheLimits, PathOf4096BytesIsKeptAndOneByteMoreRefused) {
    const auto one = eventcache::Decode(fileBytes({4096}, 1));
    ASSERT_TRUE(one);
    ASSERT_EQ(one->size(), 1U);
    EXPECT_EQ(one->front().path, QString(4096, QLatin1Char('p')));
    EXPECT_EQ(one->front().size, 1234);
    EXPECT_EQ(one->front().kasoku, 0.45);
    EXPECT_FALSE(eventcache::Decode(fileBytes({4097}, 1)));

    // The writer leaves out what the reader would refuse.
    EventCacheEntry entry;
    entry.size = 1234;
    entry.mtimeNs = 5678;
    entry.inode = 42;
    entry.changeNs = 9012;
    entry.kasoku = entry.brake = entry.handle = 0.45;
    entry.path = QString(4096, QLatin1Char('p'));
    const std::vector<EventCacheEntry> atLimit{entry};
    EXPECT_EQ(eventcache::Encode(atLimit), fileBytes({4096}, 1));
    entry.path += QLatin1Char('p');
    EXPECT_EQ(eventcache::Encode({entry}), fileBytes({}, 0));
}

TEST(EventCacheLimits, TwentyThousandEntriesAreKeptAndOneMoreRefused) {
    const auto full = eventcache::Decode(fileBytes(std::vector<std::size_t>(20000, 8), 20000));
    ASSERT_TRUE(full);
    EXPECT_EQ(full->size(), 20000U);
    EXPECT_FALSE(eventcache::Decode(fileBytes(std::vector<std::size_t>(20001, 8), 20001)));

    EventCacheEntry entry;
    entry.size = 1234;
    entry.mtimeNs = 5678;
    entry.inode = 42;
    entry.changeNs = 9012;
    entry.kasoku = entry.brake = entry.handle = 0.45;
    entry.path = QStringLiteral("pppppppp");
    EXPECT_EQ(eventcache::Encode(std::vector<EventCacheEntry>(20001, entry)),
              fileBytes(std::vector<std::size_t>(20000, 8), 20000));
}

TEST(EventCacheLimits, FileOf16MiBIsReadAndOneByteMoreIsNot) {
    // 32 bytes of head and check, entries of 61 bytes and their paths: 4035 paths of 4096 bytes
    // and one of 3628 make 32 + 4035 x 4157 + 3689 = 16,777,216 bytes.
    std::vector<std::size_t> paths(4035, 4096);
    paths.push_back(3628);
    const std::string exact = fileBytes(paths, paths.size());
    ASSERT_EQ(exact.size(), 16777216U);
    paths.back() = 3629;
    const std::string longer = fileBytes(paths, paths.size());
    ASSERT_EQ(longer.size(), 16777217U);
    ASSERT_TRUE(eventcache::Decode(longer));  // sound, only too long

    QTemporaryDir dir;
    const QString path = QDir(dir.path()).filePath(QStringLiteral("events.cache"));
    struct Case {
        const std::string& bytes;
        eventcache::LoadResult result;
        std::size_t entries;
    };
    for (const Case& c : {Case{exact, eventcache::LoadResult::Loaded, paths.size()},
                          Case{longer, eventcache::LoadResult::Damaged, 0}}) {
        SCOPED_TRACE(c.bytes.size());
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
        ASSERT_EQ(file.write(c.bytes.data(), static_cast<qint64>(c.bytes.size())),
                  static_cast<qint64>(c.bytes.size()));
        file.close();
        std::vector<EventCacheEntry> entries;
        EXPECT_EQ(eventcache::Load(path, entries), c.result);
        EXPECT_EQ(entries.size(), c.entries);
    }
}

}  // namespace

}  // namespace kestrova::catalogue
