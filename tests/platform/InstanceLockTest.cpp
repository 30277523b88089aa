/*
 * Plays several lock objects against each other on one named lock file and checks who gets in.
 * Apart from the last test, which asks for the default folder, each works in a fresh temporary
 * folder, so tests cannot block one another. acquire gets the folder, the name, a retry count and
 * the pause between tries, and its result keeps a lock held elsewhere (Busy) apart from a folder
 * that cannot be used (Unavailable). release opens the way for the next holder.
 */
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <atomic>
#include <chrono>
#include <cstdlib>
#include <thread>

#include "platform/InstanceLock.h"
#include "platform/NumberText.h"

namespace {

using kestrova::platform::SingleInstanceLock;
using Result = SingleInstanceLock::Result;
using std::chrono::milliseconds;

constexpr const char* lockName = "MUX_Kestrova";

TEST(SingleInstanceLock, SecondHolderWaitsItsAttemptsThenGivesUp) {
    QTemporaryDir dir;
    SingleInstanceLock first;
    // A retry count of 0 still makes one try, which is enough when nobody holds the lock.
    ASSERT_EQ(first.acquire(dir.path(), lockName, 0, milliseconds(0)), Result::Acquired);
    EXPECT_TRUE(QFileInfo(dir.filePath(QString::fromLatin1(lockName))).isFile());

    SingleInstanceLock second;
    // Both objects live in one process, so locking that excludes only other processes would
    // wrongly let this call through.
    EXPECT_EQ(second.acquire(dir.path(), lockName, 3, milliseconds(1)), Result::Busy);
    EXPECT_FALSE(second.held());
    // Another name is another lock.
    SingleInstanceLock other;
    EXPECT_EQ(other.acquire(dir.path(), "MUX_Other", 0, milliseconds(0)), Result::Acquired);

    first.release();
    // The object that was refused before is used again: a Busy result must leave it fit for
    // another acquire.
    EXPECT_EQ(second.acquire(dir.path(), lockName, 0, milliseconds(0)), Result::Acquired);
}

TEST(SingleInstanceLock, WaiterStartsOnceThePredecessorReleases) {
    QTemporaryDir dir;
    SingleInstanceLock predecessor;
    ASSERT_EQ(predecessor.acquire(dir.path(), lockName, 0, milliseconds(0)), Result::Acquired);

    std::atomic<bool> started{false};
    // A plain variable is enough, because it is read only after join, which orders the thread's
    // write before the read.
    Result waited = Result::Busy;
    std::thread waiter([&] {
        SingleInstanceLock lock;
        started = true;
        // 100000 tries 1 ms apart allow at least about 100 seconds, so a slow machine does not
        // turn the result into Busy.
        waited = lock.acquire(dir.path(), lockName, 100000, milliseconds(1));
    });
    while (!started) std::this_thread::yield();
    // started is set before acquire is called, so the pause gives the waiter time to run into the
    // held lock first.
    std::this_thread::sleep_for(milliseconds(20));
    predecessor.release();
    waiter.join();
    EXPECT_EQ(waited, Result::Acquired);
}

TEST(SingleInstanceLock, StartedProgramDoesNotInheritTheLock) {
    QTemporaryDir dir;
    SingleInstanceLock lock;
    ASSERT_EQ(lock.acquire(dir.path(), lockName, 0, milliseconds(0)), Result::Acquired);
    QProcess child;
    // The child must start while the lock is held, since only descriptors open at that moment
    // could pass to it.
    child.start(QStringLiteral("sleep"), {QStringLiteral("30")});
    ASSERT_TRUE(child.waitForStarted());
    lock.release();

    // Were the descriptor inherited, the still running child would hold the lock.
    SingleInstanceLock next;
    EXPECT_EQ(next.acquire(dir.path(), lockName, 0, milliseconds(0)), Result::Acquired);
    child.kill();
    child.waitForFinished();
}

TEST(SingleInstanceLock, UnusableFolderMeansNoProtection) {
    QTemporaryDir dir;
    SingleInstanceLock lock;
    EXPECT_EQ(lock.acquire(dir.filePath(QStringLiteral("missing")), lockName, 5, milliseconds(1)),
              Result::Unavailable);
    EXPECT_EQ(lock.acquire(QString(), lockName, 5, milliseconds(1)), Result::Unavailable);
}

TEST(SingleInstanceLock, DefaultFolderIsTheRuntimeFolderOrAPrivateOne) {
    QTemporaryDir runtime;
    ::setenv("XDG_RUNTIME_DIR", runtime.path().toLocal8Bit().constData(), 1);
    EXPECT_EQ(SingleInstanceLock::defaultFolder(), runtime.path());

    ::unsetenv("XDG_RUNTIME_DIR");
    const QString fallback = SingleInstanceLock::defaultFolder();
    EXPECT_EQ(fallback,
              QString::fromStdString("/tmp/kestrova-" + kestrova::platform::intToText(::getuid())));
    struct stat info {};
    // Nothing in this test creates the folder, so stat succeeds only if defaultFolder leaves an
    // existing one behind.
    ASSERT_EQ(::stat(fallback.toLocal8Bit().constData(), &info), 0);
    // The mask drops the file type bits: 040700 for a folder becomes 0700, access for the owner
    // alone.
    EXPECT_EQ(info.st_mode & 0777, 0700u);
}

}  // namespace
