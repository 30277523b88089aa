/*
 * Checks the store that keeps each named value as a small file in one folder. The folder setting
 * is shared by the whole process, so the fixture points it into a temporary folder before each
 * test and resets it afterwards.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <cstdlib>

#include "platform/AtomicFile.h"
#include "platform/UserStore.h"

namespace kestrova::platform {

namespace {

class UserStoreTest : public ::testing::Test {
protected:
    // Only the path is set here; the folder does not exist until a write creates it.
    void SetUp() override { platform::setUserStoreFolder(dir.filePath(QStringLiteral("store"))); }
    void TearDown() override { platform::setUserStoreFolder(QString()); }
    QTemporaryDir dir;
};

TEST_F(UserStoreTest, MissingValueReadsEmptyAndWrittenValueReadsBack) {
    // A value never written reads as an empty string; std::nullopt is kept for a store that cannot
    // be read.
    EXPECT_EQ(platform::readUserValue("restart_cnt"), std::string());
    ASSERT_TRUE(platform::writeUserValue("restart_cnt", "3"));
    EXPECT_EQ(platform::readUserValue("restart_cnt"), std::string("3"));
    std::string stored;
    ASSERT_TRUE(platform::readWholeFile(dir.filePath(QStringLiteral("store/restart_cnt")), stored));
    // The file holds the bare value, with no line end added.
    EXPECT_EQ(stored, "3");
}

TEST_F(UserStoreTest, StoreThatCannotBeCreatedReadsNothingAndWritesNothing) {
    // A regular file in the folder's place makes its creation fail whatever rights the test runs
    // with.
    QFile blocker(dir.filePath(QStringLiteral("store")));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    EXPECT_EQ(platform::readUserValue("restart_cnt"), std::nullopt);
    EXPECT_FALSE(platform::writeUserValue("restart_cnt", "1"));
    // Names that would leave the folder are refused.
    platform::setUserStoreFolder(dir.filePath(QStringLiteral("other")));
    EXPECT_FALSE(platform::writeUserValue("../escape", "1"));
    EXPECT_FALSE(platform::writeUserValue("", "1"));
}

TEST_F(UserStoreTest, DefaultFolderFollowsTheConfigurationFolder) {
    // Undoes SetUp's folder, which would otherwise hide the default.
    platform::setUserStoreFolder(QString());
    ::setenv("XDG_CONFIG_HOME", "/somewhere/config", 1);
    EXPECT_EQ(platform::userStoreFolder(), QStringLiteral("/somewhere/config/Kestrova"));
    ::unsetenv("XDG_CONFIG_HOME");
    ::setenv("HOME", "/home/driver", 1);
    // HOME counts only once XDG_CONFIG_HOME is gone.
    EXPECT_EQ(platform::userStoreFolder(), QStringLiteral("/home/driver/.config/Kestrova"));
}

}  // namespace

}  // namespace kestrova::platform
