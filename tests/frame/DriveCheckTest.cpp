#include <gtest/gtest.h>

#include <cstdlib>

#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "frame/AppGlobals.h"
#include "frame/DriveCheck.h"
#include "frame/Mylog.h"
#include "platform/Exception.h"
#include "platform/Process.h"
#include "platform/UserStore.h"
#include "platform/Volumes.h"
#include "tests/support/TestApplication.h"

namespace kestrova::frame {

namespace {

using kestrova::testing::RecordingPresenter;

// A card reader whose card can be pulled.
class FakeVolumes final : public platform::IVolumes {
public:
    QString driveRootOf(const QString& path) const override {
        return path.startsWith(root) ? root : QString();
    }
    bool isPathDriveReady(const QString& path) const override {
        // Counted before the path is looked at, so a query with an empty path would show up too.
        ++queries;
        // Every string starts with the empty string, so without the check for an empty root every
        // path would count as ready.
        return present && !root.isEmpty() && path.startsWith(root);
    }
    QString root;
    bool present = true;
    // Mutable because the interface's query is const but still has to be counted.
    mutable int queries = 0;
};

class RecordingLauncher final : public platform::IProgramLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingFolder) override {
        // Keeps the call for later comparison and reports success, so the caller continues as if
        // the new process were running.
        starts.push_back({program, arguments, workingFolder});
        return true;
    }
    struct Start {
        QString program;
        QStringList arguments;
        QString workingFolder;
    };
    std::vector<Start> starts;
};

class DriveCheckTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir.isValid());
        // The program folder lies below the fake drive's root, so its paths belong to the card.
        // The user store is placed outside it, so the stored count does not depend on the card.
        AppPath = dir.filePath(QStringLiteral("card/viewer"));
        ASSERT_TRUE(QDir().mkpath(AppPath + QStringLiteral("/Icon")));
        volumes.root = dir.filePath(QStringLiteral("card"));
        platform::setVolumes(&volumes);
        platform::setUserStoreFolder(dir.filePath(QStringLiteral("config/Kestrova")));
        platform::setProgramLauncher(&launcher);
    }
    void TearDown() override {
        // The globals hold pointers to members of this fixture, so they are reset before those
        // members are destroyed.
        platform::setProgramLauncher(nullptr);
        platform::setUserStoreFolder(QString());
        platform::setVolumes(nullptr);
        AppPath.clear();
    }
    // The file that the write check creates and deletes again.
    QString probe() const { return AppPath + QStringLiteral("/Icon/.rd"); }

    QTemporaryDir dir;
    FakeVolumes volumes;
    RecordingLauncher launcher;
};

TEST_F(DriveCheckTest, PulledCardMakesEveryPresenceTestFalseWithoutABox) {
    RecordingPresenter presenter;
    const QString root = volumes.root;
    EXPECT_TRUE(IsDriveReady(root));
    EXPECT_TRUE(IsPathDriveReady(AppPath + QStringLiteral("/Icon/Log.log")));

    // Only the flag changes; the folders still exist on the disk. The answers must therefore come
    // from the volume query and not from a look at the file system.
    volumes.present = false;
    EXPECT_FALSE(IsDriveReady(root));
    EXPECT_FALSE(IsPathDriveReady(AppPath));
    EXPECT_FALSE(IsPathDriveReady(AppPath + QStringLiteral("/Icon/Log.log")));
    EXPECT_TRUE(presenter.boxes.empty());

    // No drive at all: an empty root or path is never asked about.
    volumes.present = true;
    // Set back to 0 because the checks above have already asked; the card is present again, so a
    // false below is due to the empty argument alone.
    volumes.queries = 0;
    EXPECT_FALSE(IsDriveReady(QString()));
    EXPECT_FALSE(IsPathDriveReady(QString()));
    EXPECT_EQ(volumes.queries, 0);
}

TEST_F(DriveCheckTest, WriteProbe) {
    struct Case {
        const char* name;
        // A plain function pointer is enough because the lambdas capture nothing; they get the
        // folder as an argument.
        void (*prepare)(const QString& appPath);
        bool expected;
    };
    const std::vector<Case> cases = {
        {"writable folder", [](const QString&) {}, true},
        {"probe left over",
         [](const QString& app) {
             QFile left(app + QStringLiteral("/Icon/.rd"));
             ASSERT_TRUE(left.open(QIODevice::WriteOnly));
         },
         true},
        {"no Icon folder",
         [](const QString& app) {
             ASSERT_TRUE(QDir(app + QStringLiteral("/Icon")).removeRecursively());
         },
         false},
        {"Icon is a file",
         [](const QString& app) {
             ASSERT_TRUE(QDir(app + QStringLiteral("/Icon")).removeRecursively());
             QFile file(app + QStringLiteral("/Icon"));
             ASSERT_TRUE(file.open(QIODevice::WriteOnly));
         },
         false},
        {"probe that cannot be deleted",
         [](const QString& app) {
             // The probe's name is taken by a folder with something in it, which can neither be
             // opened for writing nor deleted as a file.
             ASSERT_TRUE(QDir().mkpath(app + QStringLiteral("/Icon/.rd/inside")));
         },
         false},
    };
    for (const Case& c : cases) {
        // Each case starts from an empty Icon folder, as the case before may have removed it or
        // put a file in its place.
        QDir(AppPath).removeRecursively();
        QFile::remove(AppPath);
        ASSERT_TRUE(QDir().mkpath(AppPath + QStringLiteral("/Icon")));
        c.prepare(AppPath);
        EXPECT_EQ(CheckAppFolderWritable(), c.expected) << c.name;
        if (c.expected) {
            // A successful check must clean up after itself, also when the probe was already there
            // from an earlier run.
            EXPECT_FALSE(QFileInfo::exists(probe())) << c.name;
        }
    }

    // A write-protected card: a read-only folder for a normal user; the superuser writes into
    // those, so for it the folder is made immutable (where the file system allows that).
    QDir(AppPath).removeRecursively();
    ASSERT_TRUE(QDir().mkpath(AppPath + QStringLiteral("/Icon")));
    const QByteArray icon = QFile::encodeName(AppPath + QStringLiteral("/Icon"));
    // The mode 0555 takes away the right to write, and 0755 gives it back so that the temporary
    // folder can be deleted.
    if (::geteuid() != 0) {
        ::chmod(icon.constData(), 0555);
        EXPECT_FALSE(CheckAppFolderWritable());
        ::chmod(icon.constData(), 0755);
    } else if (std::system(("chattr +i '" + icon.toStdString() + "' 2>/dev/null").c_str()) == 0) {
        EXPECT_FALSE(CheckAppFolderWritable());
        // Lifted again for the same reason: an immutable folder could not be removed. If setting
        // the flag fails, this part is left out without failing the test.
        EXPECT_EQ(std::system(("chattr -i '" + icon.toStdString() + "'").c_str()), 0);
    }
}

TEST_F(DriveCheckTest, RestartCountReadsTheStoredText) {
    struct Case {
        std::optional<std::string> stored;
        int expected;
    };
    const std::vector<Case> cases = {
        {std::nullopt, 0},
        {"", 0},
        {"0", 0},
        {"2", 2},
        {"3\n", 3},
        {"$A", 10},
        {"0x1F", 31},
        // Below the counter's range: counts as no relaunch made.
        {"-1", 0},
        {"-2147483648", 0},
        {"$FFFFFFFF", 0},
    };
    for (const Case& c : cases) {
        QFile::remove(platform::userStoreFolder() + QStringLiteral("/restart_cnt"));
        if (c.stored) {
            ASSERT_TRUE(platform::writeUserValue("restart_cnt", *c.stored));
        }
        EXPECT_EQ(GetRestartCount(), c.expected) << c.stored.value_or("(missing)");
    }
    ASSERT_TRUE(platform::writeUserValue("restart_cnt", "abc"));
    EXPECT_THROW(GetRestartCount(), kestrova::platform::EConvertError);

    EXPECT_EQ(SetRestartCount(2), 2);
    EXPECT_EQ(platform::readUserValue("restart_cnt"), std::string("2"));
    EXPECT_EQ(ResetRestartCount(), 0);
    EXPECT_EQ(GetRestartCount(), 0);

    // A store that cannot be opened reads as 0 and takes nothing.
    platform::setUserStoreFolder(AppPath + QStringLiteral("/Icon/.rdfile/none"));
    QFile blocker(AppPath + QStringLiteral("/Icon/.rdfile"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    EXPECT_EQ(SetRestartCount(5), 5);
    EXPECT_EQ(GetRestartCount(), 0);
}

// A start is allowed while the count is below 3: a stored 2 becomes 3 and the program is started.
// A stored 3 or 7 is refused and set back to 0, so a later failure can try again. -1 counts as 0
// and becomes 1.
TEST_F(DriveCheckTest, RelaunchAllowsThreeInARow) {
    platform::Application& application = kestrova::testing::testApplication();
    application.CreateForm(MyLogModule);

    struct Case {
        std::optional<std::string> stored;
        bool relaunched;
        std::string storedAfter;
    };
    const std::vector<Case> cases = {
        {std::nullopt, true, "1"}, {"2", true, "3"},  {"3", false, "0"},
        {"7", false, "0"},         {"-1", true, "1"},
    };
    for (const Case& c : cases) {
        launcher.starts.clear();
        QFile::remove(platform::userStoreFolder() + QStringLiteral("/restart_cnt"));
        if (c.stored) {
            ASSERT_TRUE(platform::writeUserValue("restart_cnt", *c.stored));
        }
        // The index the next log line will get. After a relaunch that line is looked up here;
        // after a refusal the index must not have moved.
        const std::size_t linesBefore = MyLogModule->nextIndex();

        EXPECT_EQ(RelaunchProgram(), c.relaunched) << c.storedAfter;
        EXPECT_EQ(platform::readUserValue("restart_cnt"), c.storedAfter);
        EXPECT_EQ(application.Terminated(), c.relaunched);
        if (c.relaunched) {
            // Must stop the test on failure, because the lines below read the first element.
            ASSERT_EQ(launcher.starts.size(), 1u);
            EXPECT_EQ(launcher.starts[0].program, AppPath + QStringLiteral("/Kestrova"));
            EXPECT_EQ(launcher.starts[0].arguments, QStringList{AppPath});
            EXPECT_EQ(launcher.starts[0].workingFolder, AppPath);
            const std::string line = MyLogModule->lines().at(linesBefore);
            EXPECT_NE(line.find(" [E  R  R  O  R]   Kestrova Restarting... ...  restart_cnt:" +
                                c.storedAfter),
                      std::string::npos)
                << line;
            // Searching alone would also accept a longer number, such as 10 for 1, so the end of
            // the line is compared as well.
            EXPECT_EQ(line.substr(line.size() - c.storedAfter.size()), c.storedAfter);
        } else {
            EXPECT_TRUE(launcher.starts.empty());
            EXPECT_EQ(static_cast<std::size_t>(MyLogModule->nextIndex()), linesBefore);
        }
        application.DestroyForms();  // clears the terminate request
        // DestroyForms has taken the log module down too, and the next case needs it again.
        application.CreateForm(MyLogModule);
    }
    application.DestroyForms();
}

// A launcher that throws leaves its error line after the relaunch line, and this instance still
// ends as after any relaunch.
TEST_F(DriveCheckTest, RelaunchWhoseLauncherThrowsIsLoggedAndStillEnds) {
    class ThrowingLauncher final : public platform::IProgramLauncher {
    public:
        bool startDetached(const QString&, const QStringList&, const QString&) override {
            throw std::runtime_error("no process");
        }
    };
    ThrowingLauncher throwing;
    platform::setProgramLauncher(&throwing);
    platform::Application& application = kestrova::testing::testApplication();
    application.CreateForm(MyLogModule);
    const std::size_t linesBefore = MyLogModule->nextIndex();

    EXPECT_TRUE(RelaunchProgram());
    EXPECT_TRUE(application.Terminated());
    ASSERT_EQ(static_cast<std::size_t>(MyLogModule->nextIndex()), linesBefore + 2);
    const std::string line = MyLogModule->lines().at(linesBefore + 1);
    const std::string expected = " [E  R  R  O  R]   RelaunchProgram ERROR:no process";
    ASSERT_GE(line.size(), expected.size());
    EXPECT_EQ(line.substr(line.size() - expected.size()), expected);
    application.DestroyForms();
}

// Starting from 0, three calls store 1, 2 and 3, and the fourth finds 3, refuses and stores 0. A
// negative value must not buy extra starts: "$FFFFFFF0" is -16 as a signed number, and counting up
// from there would allow far more than three.
TEST_F(DriveCheckTest, RelaunchesInARowStopAfterThreeWhateverWasStored) {
    platform::Application& application = kestrova::testing::testApplication();
    for (const char* stored : {"0", "-1", "-1000", "$FFFFFFF0"}) {
        ASSERT_TRUE(platform::writeUserValue("restart_cnt", stored));
        int inARow = 0;
        // Each successful call is one start of the program that failed its set-up again.
        while (RelaunchProgram() && inARow <= 10) {
            ++inARow;
            application.DestroyForms();  // clears the terminate request
        }
        EXPECT_EQ(inARow, 3) << stored;
        EXPECT_EQ(platform::readUserValue("restart_cnt"), std::string("0")) << stored;
    }
    application.DestroyForms();
}

}  // namespace

}  // namespace kestrova::frame
