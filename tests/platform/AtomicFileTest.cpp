/*
 * Checks that a file is either replaced whole or left as it was, using real files in a temporary
 * folder for each test. Contents written with writeFileAtomic are read back with readWholeFile,
 * and some tests list the folder afterwards to show that no temporary file is left. Failures are
 * provoked by a file size limit, a missing folder, an empty path and a folder in the file's place.
 */
#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <csignal>
#include <string>

#include "platform/AtomicFile.h"

namespace {

using kestrova::platform::readWholeFile;
using kestrova::platform::writeFileAtomic;

// Hidden files are included so that a leftover with a dot name would show; subfolders are not
// listed.
QStringList folderEntries(const QString& folder) {
    return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
}

TEST(AtomicFile, WritesAndReplacesWholeContents) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("Log.log"));
    // The length is given because the text holds a NUL, at which a plain C string would end.
    const std::string first("line 1\r\n\0binary\xFF\r\n", 18);
    ASSERT_TRUE(writeFileAtomic(path, first));
    std::string read;
    ASSERT_TRUE(readWholeFile(path, read));
    EXPECT_EQ(read, first);

    // Shorter than before, 5 bytes over 18, so a leftover tail would show.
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
    // Starts as true, so the false checked below can only come from the call.
    bool written = true;
    {
        // The limit ends with this block, before the file is read back.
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
    EXPECT_FALSE(writeFileAtomic(dir.filePath(QStringLiteral("folder")), "x"));
    EXPECT_TRUE(folderEntries(dir.path()).isEmpty());

    // A failed read must leave the caller's string alone.
    std::string read = "unchanged";
    EXPECT_FALSE(readWholeFile(dir.filePath(QStringLiteral("none")), read));
    EXPECT_FALSE(readWholeFile(dir.filePath(QStringLiteral("folder")), read));
    EXPECT_EQ(read, "unchanged");
}

TEST(AtomicFile, ReplacingKeepsTheFileMode) {
    // Under umask 077 a new file is 0600, and a file made with the old mode loses its group and
    // other bits: only a mode set afresh gives these back.
    struct UmaskScope {
        // umask returns the mask it replaces. It holds for the whole process, so the destructor
        // puts it back for later tests.
        mode_t old = ::umask(077);
        ~UmaskScope() { ::umask(old); }
    } const umaskScope;
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    // Cut by the umask, these would come out as 0600 and 0700.
    for (const mode_t mode : {mode_t{0604}, mode_t{0751}}) {
        SCOPED_TRACE(mode);
        const QString path = dir.filePath(QStringLiteral("view"));
        ASSERT_TRUE(writeFileAtomic(path, "a"));
        // chmod is not subject to the umask, so the file really gets this mode.
        ASSERT_EQ(::chmod(QFile::encodeName(path).constData(), mode), 0);
        ASSERT_TRUE(writeFileAtomic(path, "b"));
        struct stat info {};
        ASSERT_EQ(::stat(QFile::encodeName(path).constData(), &info), 0);
        EXPECT_EQ(info.st_mode & 07777, mode);
        ASSERT_TRUE(QFile::remove(path));
    }
    // A new file: 0666 less the umask.
    const QString fresh = dir.filePath(QStringLiteral("fresh"));
    ASSERT_TRUE(writeFileAtomic(fresh, "a"));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(fresh).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 07777, 0600u);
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
