#include "catalogue/CopyJob.h"

#include "JobFixtures.h"
#include "catalogue/SafeFile.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/FileSizeLimit.h"

#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTimer>

namespace kestrova::catalogue {

namespace {

using kestrova::test::run;
using libtest::FakeProgress;
using libtest::FakeRows;
using libtest::ScriptedMessages;

bool sameBytes(const QString& a, const QString& b) {
    return run({QFile::encodeName(QStringLiteral("cmp")).toStdString(),
                QFile::encodeName(a).toStdString(), QFile::encodeName(b).toStdString()})
               .exitCode == 0;
}

class CopyJobTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(dir_.isValid());
        data_ = dir_.path() + "/data";
        out_ = dir_.path() + "/out";
        ASSERT_TRUE(QDir().mkpath(data_));
        ASSERT_TRUE(QDir().mkpath(out_));
    }
    // A recording of size bytes (a pattern of seed) dated day at 12:00:00.
    QString recording(const QString& name, int seed, qint64 size = 5000) {
        const QString path = data_ + "/" + name;
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        QByteArray bytes(size, '\0');
        for (qint64 i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 31 + seed) & 0xFF);
        file.write(bytes);
        file.close();
        return path;
    }
    CopyExit copy(RowSelection selection = RowSelection::Checked, QString destination = {}) {
        if (destination.isEmpty()) destination = out_;
        return RunCopyJob(rows_, selection, safefile::ToNative(destination),
                          CountSelected(rows_, selection), lastTarget_, [this] { ++repaints_; });
    }
    QStringList filesIn(const QString& folder) const {
        return QDir(folder).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot,
                                      QDir::Name);
    }

    QTemporaryDir dir_;
    QString data_, out_;
    FakeRows rows_;
    FakeProgress progress_;
    ScriptedMessages messages_;
    QString lastTarget_;
    int repaints_ = 0;
};

// Rows of two days go into two day folders, byte for byte and with the source's modification
// time; unchecked rows stay behind; the progress counts copies against the checked rows.
TEST_F(CopyJobTest, TwoDaysTwoDayFolders) {
    const QString a = recording("20230517_120000.asf", 1);
    const QString b = recording("20230517_120100.asf", 2);
    const QString c = recording("20230518_080000.asf", 3);
    const QString d = recording("20230518_090000.asf", 4);
    ASSERT_EQ(run({"touch", "-d", "@1684324800", QFile::encodeName(a).toStdString()}).exitCode, 0);
    rows_.add(a, "2023/05/17 12:00:00", true);
    rows_.add(b, "2023/05/17 12:01:00", true);
    rows_.add(c, "2023/05/18 08:00:00", true);
    rows_.add(d, "2023/05/18 09:00:00", false);

    EXPECT_EQ(copy(), CopyExit::Done);
    EXPECT_EQ(filesIn(out_ + "/20230517"),
              (QStringList{"20230517_120000.asf", "20230517_120100.asf"}));
    EXPECT_EQ(filesIn(out_ + "/20230518"), QStringList{"20230518_080000.asf"});
    EXPECT_TRUE(sameBytes(a, out_ + "/20230517/20230517_120000.asf"));
    EXPECT_TRUE(sameBytes(c, out_ + "/20230518/20230518_080000.asf"));
    EXPECT_EQ(QFileInfo(out_ + "/20230517/20230517_120000.asf").lastModified().toSecsSinceEpoch(),
              1684324800);
    EXPECT_EQ(messages_.shown, std::vector<int>{21});
    EXPECT_EQ(repaints_, 1);
    EXPECT_EQ(progress_.title, "\x83\x52\x83\x73\x81\x5b\x92\x86....");  // CP932
    EXPECT_EQ(progress_.steps, (std::vector<std::pair<int, int>>{{0, 3}, {1, 3}, {2, 3}, {3, 3}}));
    EXPECT_FALSE(progress_.shown);
}

// An existing target: the second button skips it (not counted, left as it was), the first
// replaces it; message 10 names it.
TEST_F(CopyJobTest, ExistingTargetsAnswered) {
    struct Case {
        int answer;
        bool replaced;
    };
    for (const Case c : {Case{2, false}, Case{1, true}}) {
        SCOPED_TRACE(c.answer);
        QDir(out_).removeRecursively();
        QDir().mkpath(out_ + "/20230517");
        rows_.rows.clear();
        messages_.shown.clear();
        const QString a = recording("20230517_120000.asf", 1);
        const QString old = out_ + "/20230517/20230517_120000.asf";
        const QString oldCopy = dir_.path() + "/old";
        QFile::remove(oldCopy);
        {
            QFile f(old);
            ASSERT_TRUE(f.open(QIODevice::WriteOnly));
            f.write("the old copy");
        }
        QFile::copy(old, oldCopy);
        rows_.add(a, "2023/05/17 12:00:00", true);
        messages_.answers[10] = c.answer;
        EXPECT_EQ(copy(), CopyExit::Done);
        EXPECT_EQ(messages_.shown, (std::vector<int>{10, 21}));
        EXPECT_EQ(lastTarget_, old);
        EXPECT_TRUE(sameBytes(old, c.replaced ? a : oldCopy));
        EXPECT_EQ(progress_.steps.back().first, 0);
        EXPECT_EQ(filesIn(out_ + "/20230517"), QStringList{"20230517_120000.asf"});
    }
}

// A target that cannot be replaced (a folder of that name) after "実行": message 11, only that
// row is skipped and left as it was; the rows after it are still copied and 21 comes at the end.
TEST_F(CopyJobTest, TargetThatCannotBeReplacedSkipsOnlyItsRow) {
    const QString a = recording("20230517_120000.asf", 1);
    const QString b = recording("20230517_120100.asf", 2);
    const QString c = recording("20230517_120200.asf", 3);
    const QString blocked = out_ + "/20230517/20230517_120000.asf";
    ASSERT_TRUE(QDir().mkpath(blocked));
    {
        QFile inside(blocked + "/kept");
        ASSERT_TRUE(inside.open(QIODevice::WriteOnly));
        inside.write("kept");
    }
    {
        QFile old(out_ + "/20230517/20230517_120200.asf");
        ASSERT_TRUE(old.open(QIODevice::WriteOnly));
        old.write("old");
    }
    rows_.add(a, "2023/05/17 12:00:00", true);
    rows_.add(b, "2023/05/17 12:01:00", true);
    rows_.add(c, "2023/05/17 12:02:00", true);
    messages_.answers[10] = 1;

    EXPECT_EQ(copy(), CopyExit::Done);
    EXPECT_EQ(messages_.shown, (std::vector<int>{10, 11, 10, 21}));
    EXPECT_EQ(lastTarget_, out_ + "/20230517/20230517_120200.asf");
    EXPECT_EQ(QDir(blocked).entryList(QDir::Files), QStringList{"kept"});
    EXPECT_TRUE(sameBytes(b, out_ + "/20230517/20230517_120100.asf"));
    EXPECT_TRUE(sameBytes(c, out_ + "/20230517/20230517_120200.asf"));
    EXPECT_EQ(filesIn(out_ + "/20230517"),
              (QStringList{"20230517_120100.asf", "20230517_120200.asf"}));
    EXPECT_EQ(progress_.steps.back().first, 1);
    EXPECT_EQ(repaints_, 1);
}

// Copying a copy tree onto itself: the row is skipped, nothing asked, the file left whole.
TEST_F(CopyJobTest, SourceThatIsTheTargetIsNeverTouched) {
    QDir().mkpath(out_ + "/20230517");
    const QString same = out_ + "/20230517/20230517_120000.asf";
    QFile::rename(recording("20230517_120000.asf", 7), same);
    const QString keep = dir_.path() + "/keep";
    QFile::copy(same, keep);
    rows_.add(same, "2023/05/17 12:00:00", true);
    messages_.answers[10] = 1;
    EXPECT_EQ(copy(), CopyExit::Done);
    EXPECT_EQ(messages_.shown, std::vector<int>{21});
    EXPECT_TRUE(sameBytes(same, keep));
}

// Stop after three rows: exactly three copies, no message, the picture repainted.
TEST_F(CopyJobTest, StopAfterThreeRows) {
    for (int i = 0; i < 6; ++i) {
        rows_.add(recording(QString("20230517_12000%1.asf").arg(i), i), "2023/05/17 12:00:00",
                  true);
    }
    progress_.stopAfter = 3;
    EXPECT_EQ(copy(), CopyExit::Stopped);
    EXPECT_EQ(filesIn(out_ + "/20230517").size(), 3);
    EXPECT_TRUE(messages_.shown.empty());
    EXPECT_EQ(repaints_, 1);
}

// Quitting the program (as on SIGTERM) ends every event loop: the file being copied is finished,
// then the run ends as a stop, with no completion message and nothing more copied.
TEST_F(CopyJobTest, QuitDuringACopyIsAStop) {
    for (int i = 0; i < 3; ++i) {
        rows_.add(recording(QString("20230517_12000%1.asf").arg(i), i), "2023/05/17 12:00:00",
                  true);
    }
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    const CopyExit exit = copy();
    // The quit is over: loops of this process run again after the application loop ran once.
    QTimer::singleShot(0, [] { QCoreApplication::exit(0); });
    QCoreApplication::exec();
    EXPECT_EQ(exit, CopyExit::Stopped);
    EXPECT_EQ(filesIn(out_ + "/20230517"), QStringList{"20230517_120000.asf"});
    EXPECT_TRUE(sameBytes(data_ + "/20230517_120000.asf", out_ + "/20230517/20230517_120000.asf"));
    EXPECT_TRUE(messages_.shown.empty());
}

// The event copy takes only rows with an event text.
TEST_F(CopyJobTest, EventCopyTakesRowsWithAnEventText) {
    rows_.add(recording("a_SAVE.asf", 1), "2023/05/17 12:00:00", false,
              QString::fromUtf8("急ブレーキ"));
    rows_.add(recording("b_SAVE.asf", 2), "2023/05/17 12:01:00", true, QString());
    rows_.add(recording("c.asf", 3), "2023/05/17 12:02:00", true);
    EXPECT_EQ(copy(RowSelection::Events), CopyExit::Done);
    EXPECT_EQ(filesIn(out_ + "/20230517"), QStringList{"a_SAVE.asf"});
}

// A day folder that cannot be made: 9, then 21 (as the system has always said), repaint.
TEST_F(CopyJobTest, DayFolderThatCannotBeMade) {
    rows_.add(recording("a.asf", 1), "2023/05/17 12:00:00", true);
    {
        QFile blocker(out_ + "/20230517");  // a file where the folder should go
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    EXPECT_EQ(copy(), CopyExit::FolderFailed);
    EXPECT_EQ(messages_.shown, (std::vector<int>{9, 21}));
    EXPECT_EQ(repaints_, 1);
}

// A target volume that fills up part way: message 9, the run ends, no partial file under any
// name, an old target replaced only in name stays whole.
TEST_F(CopyJobTest, FullTargetLeavesNoPartialFile) {
    const QString big = recording("20230517_120000.asf", 5, 400000);
    const QString second = recording("20230517_120100.asf", 6, 400000);
    QDir().mkpath(out_ + "/20230517");
    const QString old = out_ + "/20230517/20230517_120100.asf";
    {
        QFile f(old);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("old");
    }
    rows_.add(second, "2023/05/17 12:01:00", true);
    rows_.add(big, "2023/05/17 12:00:00", true);
    messages_.answers[10] = 1;
    {
        const FileSizeLimit limit(100000);
        EXPECT_EQ(copy(), CopyExit::CopyFailed);
    }
    EXPECT_EQ(messages_.shown, (std::vector<int>{10, 9}));
    EXPECT_EQ(filesIn(out_ + "/20230517"), QStringList{"20230517_120100.asf"});
    QFile f(old);
    ASSERT_TRUE(f.open(QIODevice::ReadOnly));
    EXPECT_EQ(f.readAll(), QByteArray("old"));
    EXPECT_EQ(repaints_, 0);

    // And a new target.
    rows_.rows.erase(rows_.rows.begin());
    messages_.shown.clear();
    {
        const FileSizeLimit limit(100000);
        EXPECT_EQ(copy(), CopyExit::CopyFailed);
    }
    EXPECT_EQ(messages_.shown, std::vector<int>{9});
    EXPECT_EQ(filesIn(out_ + "/20230517"), QStringList{"20230517_120100.asf"});
}

// The driver's name as one folder: what is refused everywhere and what only on FAT.
TEST(SafeFile, DriverNameIsOneComponent) {
    struct Case {
        const char* name;
        bool anywhere;
        bool onFat;
    };
    const Case cases[] = {
        {"", true, true},       {"山田", true, true},   {"a b", true, true},
        {".", false, false},    {"..", false, false},   {"a/b", false, false},
        {"a\\b", false, false}, {"a\tb", false, false}, {"...", true, true},
        {"a:b", true, false},   {"a*", true, false},    {"a?", true, false},
        {"\"a\"", true, false}, {"<a>", true, false},   {"a|b", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(safefile::ValidComponent(QString::fromUtf8(c.name), false), c.anywhere);
        EXPECT_EQ(safefile::ValidComponent(QString::fromUtf8(c.name), true), c.onFat);
    }
    EXPECT_FALSE(safefile::ValidComponent(QString(QChar(u'\0')) + "a", false));
}

// The chooser's start folder below the home folder, made one level at a time; none without home.
TEST(SafeFile, ChooserStartFolder) {
    QTemporaryDir home;
    const QByteArray saved = qgetenv("HOME");
    qputenv("HOME", QFile::encodeName(home.path()));
    EXPECT_EQ(safefile::ChooserStartFolder(), home.path() + "/Pelmar/Data");
    EXPECT_TRUE(QFileInfo(home.path() + "/Pelmar/Data").isDir());
    qputenv("HOME", QFile::encodeName(home.path() + "/missing"));
    EXPECT_EQ(safefile::ChooserStartFolder(), QString());
    qunsetenv("HOME");
    EXPECT_EQ(safefile::ChooserStartFolder(), QString());
    qputenv("HOME", saved);
}

// A target that refuses the new copy (a folder, empty or not) is not replaced: nothing of it
// changes and no temporary file stays; a file, a link or a free name can be replaced.
TEST(SafeFile, CopyReplaceOverAFolderReplacesNothing) {
    QTemporaryDir dir;
    const std::string source = safefile::ToNative(dir.path() + "/s");
    {
        QFile s(dir.path() + "/s");
        ASSERT_TRUE(s.open(QIODevice::WriteOnly));
        s.write("new");
    }
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/empty"));
    ASSERT_TRUE(QDir().mkpath(dir.path() + "/full"));
    ASSERT_TRUE(QFile(dir.path() + "/full/kept").open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile(dir.path() + "/file").open(QIODevice::WriteOnly));
    ASSERT_TRUE(QFile::link(dir.path() + "/nowhere", dir.path() + "/link"));
    for (const char* name : {"empty", "full"}) {
        SCOPED_TRACE(name);
        const std::string target = safefile::ToNative(dir.path() + "/" + name);
        EXPECT_FALSE(safefile::Replaceable(target));
        std::string error;
        EXPECT_EQ(safefile::CopyReplace(source, target, error), safefile::CopyResult::NotReplaced);
        EXPECT_FALSE(error.empty());
        EXPECT_TRUE(QFileInfo(dir.path() + "/" + name).isDir());
    }
    EXPECT_EQ(QDir(dir.path() + "/full").entryList(QDir::Files), QStringList{"kept"});
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden | QDir::System),
              (QStringList{"file", "link", "s"}));
    for (const char* name : {"file", "link", "free"}) {
        SCOPED_TRACE(name);
        EXPECT_TRUE(safefile::Replaceable(safefile::ToNative(dir.path() + "/" + name)));
    }
}

// A copy never replaces a target that appeared meanwhile, and keeps no temporary file.
TEST(SafeFile, CopyNewRefusesAnExistingTarget) {
    QTemporaryDir dir;
    const std::string source = safefile::ToNative(dir.path() + "/s");
    const std::string target = safefile::ToNative(dir.path() + "/t");
    ASSERT_TRUE(QFile(dir.path() + "/s").open(QIODevice::WriteOnly));
    {
        QFile t(dir.path() + "/t");
        ASSERT_TRUE(t.open(QIODevice::WriteOnly));
        t.write("keep");
    }
    std::string error;
    EXPECT_EQ(safefile::CopyNew(source, target, error), safefile::CopyResult::TargetExists);
    EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
    QFile t(dir.path() + "/t");
    ASSERT_TRUE(t.open(QIODevice::ReadOnly));
    EXPECT_EQ(t.readAll(), QByteArray("keep"));
}

}  // namespace

}  // namespace kestrova::catalogue
