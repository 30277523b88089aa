/*
 * Checks that writeFileAtomic either puts the whole new contents at a path or fails and leaves
 * what was there, with readWholeFile as the way back to the bytes. Each test works in a temporary
 * folder of its own, so the tests share no files and can run in any order. Some also list the
 * folder afterwards, because a stray temporary file would not show in the contents.
 */
#include <gtest/gtest.h>

#include "tests/common/FileSizeLimit.h"
#include <sys/resource.h>
#include <sys/stat.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <string>

#include "platform/AtomicFile.h"

namespace {

using kestrova::platform::readWholeFile;
using kestrova::platform::writeFileAtomic;

// Hidden files are listed too, since a leftover temporary may have a dot name; subfolders are left
// out.
QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}


TEST(AtomicFile, WritesAndReplacesWholeContents) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Log.log"));
    // The explicit length of 18 keeps the NUL at index 8 and the bytes after it; from the literal
    // alone the string would end after the first CR LF.
    const std::string first("line 1\r\n\0binary\xFF\r\n", 18);
    ASSERT_TRUE(writeFileAtomic(path, first));
    std::string read;
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(read, first);

    // Shorter than the 18 bytes before it, so an old tail would show if the file were overwritten
    // without being cut.
    ASSERT_TRUE(writeFileAtomic(path, "short"));
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(read, "short");

    ASSERT_TRUE(writeFileAtomic(path, ""));
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(read, "");
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("Log.log")});
}

TEST(AtomicFile, CutOffWriteLeavesTheOldFileAndNoTemporary) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Log.log"));
    const std::string old = "old contents\r\n";
    ASSERT_TRUE(writeFileAtomic(path, old));

    const std::string big(64 * 1024, 'x');
    // Starts as true, so that only the result of the call can satisfy the check for false.
    bool written = true;
    {
        // The inner block ends the limit's lifetime before the file is read back.
        const FileSizeLimit limit(1024);
        written = writeFileAtomic(path, big);
    }
    EXPECT_FALSE(written);
    std::string read;
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(read, old);
    EXPECT_EQ(folderEntries(dir.path()), QStringList{QStringLiteral("Log.log")});
}

TEST(AtomicFile, FailuresReportFalse) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(writeFileAtomic(dir.filePath(QStringLiteral("missing/Log.log")), "x"));
    EXPECT_FALSE(writeFileAtomic(QString(), "x"));
    ASSERT_TRUE(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    // The folder itself never shows in the listing below, which takes files only, so an empty list
    // means that none of the three refused writes left a file.
    EXPECT_FALSE(writeFileAtomic(dir.filePath(QStringLiteral("folder")), "x"));
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());

    std::string read = "unchanged";
    EXPECT_FALSE(readWholeFile(dir.filePath(QStringLiteral("none")), read));
    EXPECT_FALSE(readWholeFile(dir.filePath(QStringLiteral("folder")), read));
    EXPECT_EQ(read, "unchanged");
}

TEST(AtomicFile, ReplacingKeepsTheFileMode) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("view"));
    ASSERT_TRUE(writeFileAtomic(path, "a"));
    ASSERT_TRUE(
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));
    ASSERT_TRUE(writeFileAtomic(path, "b"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
    // Owner read and write plus group read make 0400 + 0200 + 0040 = 0640; the mask drops the file
    // type bits of st_mode.
    EXPECT_EQ(info.st_mode & 07777, 0640u);
}

TEST(AtomicFile, NonAsciiPath) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("記録 1.txt"));
    ASSERT_TRUE(writeFileAtomic(path, "data"));
    EXPECT_TRUE(QFile::exists(path));
    std::string read;
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(read, "data");
}

}  // namespace
