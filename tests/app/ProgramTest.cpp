/*
 * Runs the built program as a separate process and judges it from outside, by its exit status, its
 * stderr text, its log file and its instance lock. The fixture prepares the card and program
 * folder, and each test then launches the program through one helper that fixes its environment.
 * The lock probe uses the same runtime folder that the helper passes to the program, so both look
 * at the same lock. The log is read from the program folder once the process has ended.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QProcess>
#include <string>
#include <thread>
#include <vector>

#include "platform/AtomicFile.h"
#include "platform/Codepage.h"
#include "platform/InstanceLock.h"
#include "tests/support/ProgramCard.h"

namespace kestrova::app {

namespace {

// The real program in a program folder of its own, on a card made of a temporary folder, with
// its own runtime and configuration folders. Boxes are written to stderr.
class ProgramTest : public kestrova::tests::ProgramCardTest {
protected:
    void SetUp() override {
        // A failed ASSERT inside a helper returns only from that helper; the wrapper makes SetUp
        // stop as well.
        ASSERT_NO_FATAL_FAILURE(ProgramCardTest::SetUp());
        ASSERT_NO_FATAL_FAILURE(MakeProgramFolder());
    }

    std::unique_ptr<QProcess> start(const QStringList& extraEnvironment = {}) const {
        auto process = std::make_unique<QProcess>();
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KESTROVA_DRIVE_ROOT"), root);
        environment.insert(QStringLiteral("KESTROVA_BOXES_TO_STDERR"), QStringLiteral("1"));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), runtime);
        environment.insert(QStringLiteral("XDG_CONFIG_HOME"), dir.filePath(QStringLiteral("cfg")));
        // Extra entries go in last, so they override the defaults above. Each is split at its
        // first equals sign: "KESTROVA_INSTANCE_ATTEMPTS=3" sets that name to "3", and a value may
        // itself contain an equals sign.
        for (const QString& entry : extraEnvironment) {
            const qsizetype equals = entry.indexOf(QLatin1Char('='));
            environment.insert(entry.left(equals), entry.mid(equals + 1));
        }
        process->setProcessEnvironment(environment);
        process->setWorkingDirectory(program);
        process->start(QStringLiteral(KESTROVA_PROGRAM), {});
        // EXPECT, because ASSERT can't be used in a function that returns a value.
        EXPECT_TRUE(process->waitForStarted());
        return process;
    }

    // True once a running program holds the single-instance lock.
    bool lockHeldByOther() const {
        platform::SingleInstanceLock probe;
        // Only Busy counts as held; every other result reads as not held.
        return probe.acquire(runtime, "MUX_Kestrova", 0, std::chrono::milliseconds(0)) ==
               platform::SingleInstanceLock::Result::Busy;
    }

    std::vector<std::string> logMessages() const {
        std::string text;
        if (!platform::readWholeFile(program + QStringLiteral("/Icon/Log.log"), text)) return {};
        std::vector<std::string> lines;
        std::size_t start = 0;
        // Only text ended by CR LF becomes a line; an unterminated tail is dropped.
        for (std::size_t end; (end = text.find("\r\n", start)) != std::string::npos;
             start = end + 2) {
            const std::string line = text.substr(start, end - start);
            const std::size_t tag = line.find(" [Debug]  ");
            // The tag is 10 characters long, both trailing spaces included, so only the message
            // remains; a line without the tag is kept whole.
            lines.push_back(tag == std::string::npos ? line : line.substr(tag + 10));
        }
        return lines;
    }
};

TEST_F(ProgramTest, SecondStartGivesUpWhileTheFirstRunsAndTheFirstEndsInOrder) {
    const auto first = start();
    QElapsedTimer clock;
    clock.start();
    // A started process need not have the lock yet, and a second one launched too early could take
    // it first.
    while (!lockHeldByOther()) {
        ASSERT_EQ(first->state(), QProcess::Running) << first->readAllStandardError().toStdString();
        ASSERT_LT(clock.elapsed(), 30000) << "the first instance never took the lock";
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }

    // The wait shortened from 80 x 100 ms to 3 x 10 ms.
    const auto second = start({QStringLiteral("KESTROVA_INSTANCE_ATTEMPTS=3"),
                               QStringLiteral("KESTROVA_INSTANCE_INTERVAL_MS=10")});
    ASSERT_TRUE(second->waitForFinished(30000));
    EXPECT_EQ(second->exitStatus(), QProcess::NormalExit);
    // The refusal also exits with 0, so only the stderr text tells it from an ordinary run.
    EXPECT_EQ(second->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(second->readAllStandardError()).trimmed(),
              QStringLiteral("Error: ビューワは既に起動しています。"));
    EXPECT_EQ(first->state(), QProcess::Running);  // untouched

    // A logout ends the first one in order.
    first->terminate();
    ASSERT_TRUE(first->waitForFinished(30000));
    EXPECT_EQ(first->exitStatus(), QProcess::NormalExit);
    EXPECT_EQ(first->exitCode(), 0);

    const std::vector<std::string> lines = logMessages();
    // Guards the indexing below: the first two and last two entries are then four different lines.
    ASSERT_GE(lines.size(), 4u);
    EXPECT_EQ(lines.front(),
              "================================== Application [Kestrova] START!  (App Path:" +
                  platform::toAnsi(program) + ")========================");
    EXPECT_EQ(lines[1], "TMainForm::TMainForm() START");
    EXPECT_EQ(lines[2], "TPassWordInput::TPassWordInput() START");
    EXPECT_EQ(lines.back(), "TMainForm::~TMainForm() END");
    // The forms are destroyed in the reverse of their construction order.
    EXPECT_EQ(lines[lines.size() - 2], "TPassWordInput::~TPassWordInput() END");
    EXPECT_FALSE(lockHeldByOther());
}

TEST_F(ProgramTest, UnwritableProgramFolderShowsTheDriveBoxAndWritesNoLog) {
    ASSERT_TRUE(QDir(program + QStringLiteral("/Icon")).removeRecursively());
    const auto process = start();
    // Nothing terminates the process here; it has to end by itself after the box.
    ASSERT_TRUE(process->waitForFinished(30000));
    EXPECT_EQ(process->exitCode(), 0);
    EXPECT_EQ(QString::fromUtf8(process->readAllStandardError()).trimmed(),
              QStringLiteral("Error: ドライブ（") + root +
                  QStringLiteral("：内）の書き込みに失敗しました。"));
    // The removed folder must not be created again by the program.
    EXPECT_FALSE(QFileInfo::exists(program + QStringLiteral("/Icon")));
}

}  // namespace

}  // namespace kestrova::app
