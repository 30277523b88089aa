#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/IniFile.h"
#include "platform/UserStore.h"
#include "tests/platform/FifoWatchdog.h"

namespace kestrova::platform {

namespace {

using kestrova::testing::FifoWatchdog;
using kestrova::testing::makeFifo;

// Files the program reads but did not make (settings, installation values, the stored counter)
// can be anything a user or a broken card puts there. A FIFO in their place must never hold up
// the program (an open for reading waits for a writer), and a device is no file either.
TEST(OutsideFile, ReadersTakeRegularFilesOnly) {
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    platform::setUserStoreFolder(dir.filePath(QStringLiteral("store")));
    ASSERT_TRUE(QDir().mkpath(dir.filePath(QStringLiteral("store"))));

    struct Case {
        const char* what;
        QString path;
        std::function<void(const QString&)> read;
    };
    const std::vector<Case> cases = {
        {"whole-file read", dir.filePath(QStringLiteral("Log.log")),
         [](const QString& path) {
             std::string bytes = "unchanged";
             EXPECT_FALSE(platform::readWholeFile(path, bytes));
             EXPECT_EQ(bytes, "unchanged");
         }},
        {"settings read", dir.filePath(QStringLiteral("view")),
         [](const QString& path) {
             const platform::IniFile settings(path);
             EXPECT_EQ(settings.readInteger("SYSTEM", "screen", 4), 4);
             EXPECT_FALSE(settings.valueExists("SYSTEM", "p_m"));
         }},
        {"settings write (reads the file first)", dir.filePath(QStringLiteral("view2")),
         [](const QString& path) {
             platform::IniFile settings(path);
             // A file that is there but cannot be read is never replaced.
             EXPECT_FALSE(settings.writeInteger("SYSTEM", "screen", 2));
             EXPECT_TRUE(QFileInfo(path).exists() && !QFileInfo(path).isFile());
         }},
        {"stored counter", dir.filePath(QStringLiteral("store/restart_cnt")),
         [](const QString&) { EXPECT_EQ(platform::readUserValue("restart_cnt"), std::nullopt); }},
    };
    struct Kind {
        const char* what;
        std::function<bool(const QString&)> make;
    };
    const std::vector<Kind> kinds = {
        {"FIFO", makeFifo},
        // A device behind a link: it reads nothing, or without end.
        {"device",
         [](const QString& path) { return QFile::link(QStringLiteral("/dev/null"), path); }},
    };
    for (const Kind& kind : kinds) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(kind.what) + " for " + c.what);
            ASSERT_TRUE(kind.make(c.path));
            {
                const FifoWatchdog watchdog(c.path);
                c.read(c.path);
                EXPECT_FALSE(watchdog.fired()) << "the read waited for a writer";
            }
            ASSERT_TRUE(QFile::remove(c.path));
        }
    }
    platform::setUserStoreFolder(QString());

    // A link to a regular file is read as that file.
    const QString target = dir.filePath(QStringLiteral("real"));
    ASSERT_TRUE(platform::writeFileAtomic(target, "[SYSTEM]\r\nscreen=2\r\n"));
    const QString link = dir.filePath(QStringLiteral("linked"));
    ASSERT_TRUE(QFile::link(target, link));
    EXPECT_EQ(platform::IniFile(link).readInteger("SYSTEM", "screen", 4), 2);
}

}  // namespace

}  // namespace kestrova::platform
