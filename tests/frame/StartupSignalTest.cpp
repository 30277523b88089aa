/*
 * Starts the helper program as a child process under conditions that make its start-up end in a
 * message box, sends it SIGTERM while the box is open and checks how it ends. Parent and child
 * meet in the fixture's folders, handed over as arguments and environment variables, and in the
 * child's stdout, whose lines tell the parent when the box is about to show.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <functional>
#include <string>
#include <vector>

#include "frame/Startup.h"
#include "platform/InstanceLock.h"
#include "tests/support/ProgramCard.h"

namespace kestrova::frame {

namespace {

// A start-up that ends with a box (the real, modal one, on the offscreen platform): a
// termination signal while the box waits for its answer ends the program in order.
class StartupSignalTest : public kestrova::tests::ProgramCardTest {};

TEST_F(StartupSignalTest, TerminationSignalEndsAStartWaitingOnItsBox) {
    struct Case {
        const char* what;
        std::function<void()> prepare;
    };
    // This process holds the lock, so the child finds it taken by another one. It is declared
    // before the table because the first preparation captures it by reference.
    platform::SingleInstanceLock running;
    const std::vector<Case> cases = {
        {"another instance runs",
         [&] {
             MakeProgramFolder();
             ASSERT_EQ(running.acquire(runtime, kestrova::frame::InstanceLockName, 0,
                                       std::chrono::milliseconds(0)),
                       platform::SingleInstanceLock::Result::Acquired);
         }},
        {"program folder not writable", [] {}},
        {"no installation file",
         [&] {
             MakeProgramFolder();
             ASSERT_TRUE(QFile::remove(program + QStringLiteral("/Icon/install")));
         }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Undoes the case before: a lock still held would make the later cases end in the wrong
        // box. Removing the whole folder is also the entire set-up of the second case, whose
        // preparation is empty.
        running.release();
        QDir(program).removeRecursively();
        c.prepare();

        QProcess helper;
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        environment.insert(QStringLiteral("KESTROVA_DRIVE_ROOT"), root);
        environment.insert(QStringLiteral("KESTROVA_INSTANCE_ATTEMPTS"), QStringLiteral("0"));
        helper.setProcessEnvironment(environment);
        helper.start(QStringLiteral(KESTROVA_STARTUP_HELPER), {program, runtime});
        ASSERT_TRUE(helper.waitForStarted());

        QByteArray output;
        QElapsedTimer clock;
        clock.start();
        // The line can arrive late or in pieces, so output is collected in slices of up to 100 ms.
        // The loop also ends when the child exits early or after 20 seconds, and the assertion
        // below then fails with the child's stderr.
        while (!output.contains("box\n") && helper.state() == QProcess::Running &&
               clock.elapsed() < 20000) {
            helper.waitForReadyRead(100);
            output += helper.readAllStandardOutput();
        }
        ASSERT_TRUE(output.contains("box\n")) << helper.readAllStandardError().toStdString();

        helper.terminate();  // SIGTERM, as a logout sends it
        // A child that hangs is killed and waited for, so that it cannot disturb the next case,
        // and the table goes on after the recorded failure.
        if (!helper.waitForFinished(20000)) {
            helper.kill();
            helper.waitForFinished();
            ADD_FAILURE() << "the box held the program up";
            continue;
        }
        output += helper.readAllStandardOutput();
        // A process that dies of the signal itself is reported as CrashExit, so NormalExit shows
        // that the signal was handled.
        EXPECT_EQ(helper.exitStatus(), QProcess::NormalExit);
        EXPECT_EQ(helper.exitCode(), 0);
        // The box closed and the start-up returned: the program ended through its own end.
        EXPECT_EQ(output.toStdString(), "box\nclosed\nended\n");
    }
}

}  // namespace

}  // namespace kestrova::frame
