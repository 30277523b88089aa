#include "library/ListView.h"

#include "Fixtures.h"
#include "JobFixtures.h"
#include "catalogue/SafeFile.h"
#include "platform/RemovableDrive.h"
#include "tests/support/CardVolumes.h"
#include "tests/support/FrameGuiApp.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QByteArray>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <memory>
#include <set>
#include <vector>

namespace {

// One minute in FILETIME ticks of 100 ns: 60 s * 10,000,000 = 600,000,000.
constexpr std::uint64_t Minute100ns = 600000000ULL;
// 2023/01/02 03:04:05 as a FILETIME.
constexpr std::uint64_t Base = 133171022450000000ULL;

using kestrova::test::InstalledCardVolumes;

// Answers the removable-drive query for as long as it lives: the constructor registers the object
// itself and the destructor clears the registration. Copying is deleted because the end of a copy
// would clear the registration while the first object is still in use.
class FixedRemovable final : public kestrova::platform::IRemovableDrives {
public:
    FixedRemovable() { kestrova::platform::setRemovableDrives(this); }
    ~FixedRemovable() override { kestrova::platform::setRemovableDrives(nullptr); }
    FixedRemovable(const FixedRemovable&) = delete;
    FixedRemovable& operator=(const FixedRemovable&) = delete;
    [[nodiscard]] bool isRemovable(const QString&) const override { return removable; }
    bool removable = true;
};

// A card with the recordings r0.asf .. r5.asf in its folder DATA, one minute apart, listed in
// that order; the list's requests of the player are counted.
class ListDeleteTest : public ::testing::Test {
protected:
    static constexpr int Rows = 6;

    void SetUp() override {
        kestrova::tests::guiApp();
        ASSERT_TRUE(card_.isValid());
        // The old stand-in goes first: its end would put the system's volumes back.
        list_.reset();
        volumes_.reset();
        // make_unique builds the new object before the assignment would destroy an old one, hence
        // the separate reset above: otherwise the old destructor would run last and undo the new
        // installation.
        volumes_ = std::make_unique<InstalledCardVolumes>(card_.path());
        data_ = card_.path() + "/DATA";
        ASSERT_TRUE(QDir().mkpath(data_));
        // Creation times rise with the number, so order by date and order by name agree: r3.asf is
        // dated Base + 3 minutes, 03:07:05.
        for (int i = 0; i < Rows; ++i) {
            ASSERT_TRUE(libtest::writeBytes(
                file(i), libtest::recording({{20, 0, 0}}, Base + i * Minute100ns).bytes));
        }
        // Answer 1 to message 12 lets the deletion go on. It is set on every SetUp(); a test that
        // wants a refusal overwrites it afterwards.
        messages.answers[12] = 1;
        list_ = std::make_unique<TListControl>();
        // The start-up timer would scan by itself; the rows here come from the explicit
        // ListRefresh() below.
        list_->TimerInit->SetEnabled(false);
        list_->resize(300, 400);
        TListControl* const l = list_.get();
        QObject::connect(l, &TListControl::playFileRequested,
                         [this](const QString& path) { opened.push_back(name(path)); });
        QObject::connect(l, &TListControl::playerStopRequested, [this] { ++stops; });
        QObject::connect(l, &TListControl::dummyMediaRequested, [this] { ++dummies; });
        QObject::connect(l, &TListControl::gpsTraceStopRequested, [this] { ++traceStops; });
        QObject::connect(l, &TListControl::graphClearRequested, [this] { ++graphClears; });
        QObject::connect(l, &TListControl::playControlsEnabledChanged,
                         [this](bool enabled) { playControls = enabled; });
        QObject::connect(l, &TListControl::videoRepaintPosted,
                         [this](std::uintptr_t wParam) { repaints.push_back(wParam); });
        list_->dataFolder = data_;
        list_->ListRefresh(data_);
        ASSERT_EQ(list_->Model->RowCount(), Rows);
    }
    // The remover is static and would outlast the test that set it; an empty function takes it out
    // again.
    void TearDown() override { TListControl::SetFileRemover({}); }

    QString file(int i) const { return data_ + QString::asprintf("/r%d.asf", i); }
    // Strips the folder and the last suffix, so ".../r4.asf" compares as "r4", the form
    // filesLeft() returns.
    static QString name(const QString& path) { return QFileInfo(path).completeBaseName(); }

    // Plays row (as a click would) and checks the rows; the counters start afresh.
    void prepare(int playing, const std::vector<int>& checked) {
        // Selecting a row that is not current opens it, which is why the counters are cleared only
        // after this. Boxes, progress and playControls are not reset here; a test that repeats
        // cases has to see to them itself.
        list_->SelectRow(playing);
        ASSERT_EQ(list_->currentRow, playing);
        for (const int row : checked) list_->Model->SetChecked(row, true);
        opened.clear();
        stops = 0;
        dummies = 0;
        traceStops = 0;
        graphClears = 0;
        repaints.clear();
        messages.shown.clear();
    }

    // What the model shows, in row order. Tests compare it with filesLeft(), which asks the disk,
    // so a row dropped without its file, or a file without its row, is noticed.
    std::vector<QString> rowNames() const {
        std::vector<QString> names;
        for (int i = 0; i < list_->Model->RowCount(); ++i) {
            names.push_back(name(list_->Model->FullPath(i)));
        }
        return names;
    }
    // Looks for r0 to r5 only, so the marker file in the same folder never appears in the result.
    std::vector<QString> filesLeft() const {
        std::vector<QString> names;
        for (int i = 0; i < Rows; ++i) {
            if (QFile::exists(file(i))) names.push_back(QString::asprintf("r%d", i));
        }
        return names;
    }
    QString marker() const { return data_ + "/FILE_DEL"; }

    libtest::ScriptedMessages messages;
    libtest::RecordedBoxes boxes;
    libtest::FakeProgress progress;
    FixedRemovable removable;
    QTemporaryDir card_;
    std::unique_ptr<InstalledCardVolumes> volumes_;
    QString data_;
    std::unique_ptr<TListControl> list_;
    std::vector<QString> opened;
    int stops = 0;
    int dummies = 0;
    int traceStops = 0;   // the map's trace cleared
    int graphClears = 0;  // the graph emptied
    bool playControls = true;
    std::vector<std::uintptr_t> repaints;
};

// The selection follows the playing recording, not its row number. With 3 playing and 0, 1 and 4
// deleted, two rows above it vanish, so it is now row 3 - 2 = 1 and nothing is reopened. If the
// playing row itself goes, the next one left takes over: deleting 2 and 3 brings r4 to row 2. Past
// the end it wraps round to row 0.
TEST_F(ListDeleteTest, CheckedRowsGoAndThePlayingOneIsReplaced) {
    struct Case {
        const char* what;
        int playing;
        std::vector<int> checked;
        int stopAfter;                    // steps before the stop button is pressed; -1 never
        std::vector<QString> left;        // files and rows that stay
        int selected;                     // the selected row and currentRow afterwards
        std::vector<QString> openedNext;  // the recording opened afterwards
        bool stopped;                     // playback touched
    };
    const std::vector<Case> cases = {
        {"2 and 5 while 4 plays", 4, {2, 5}, -1, {"r0", "r1", "r3", "r4"}, 3, {}, false},
        {"the playing row and the next", 2, {2, 3}, -1, {"r0", "r1", "r4", "r5"}, 2, {"r4"}, true},
        {"the last row plays", 5, {5}, -1, {"r0", "r1", "r2", "r3", "r4"}, 0, {"r0"}, true},
        {"rows above and below the playing row",
         3,
         {0, 1, 4},
         -1,
         {"r2", "r3", "r5"},
         1,
         {},
         false},
        {"stop after two of five",
         1,
         {0, 1, 2, 3, 4},
         2,
         {"r2", "r3", "r4", "r5"},
         0,
         {"r2"},
         true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The framework has already called SetUp() once before the loop; calling it again is
        // possible because it drops the old list and volumes first and rewrites all six files.
        SetUp();
        prepare(c.playing, c.checked);
        progress.stopAfter = c.stopAfter;
        progress.stopNow = false;
        list_->DeleteCheckedFiles();
        EXPECT_EQ(messages.shown, std::vector<int>{12});
        EXPECT_EQ(filesLeft(), c.left);
        EXPECT_EQ(rowNames(), c.left);
        EXPECT_EQ(list_->SelectedRow(), c.selected);
        EXPECT_EQ(list_->currentRow, c.selected);
        EXPECT_EQ(opened, c.openedNext);
        EXPECT_EQ(stops, c.stopped ? 1 : 0);
        EXPECT_EQ(dummies, 0);
        EXPECT_EQ(repaints, std::vector<std::uintptr_t>{1});
        EXPECT_FALSE(progress.shown);
        // Every deletion counted on the progress box: the last step shows the rows gone so far.
        ASSERT_FALSE(progress.steps.empty());
        // The second number of a step is the total of checked rows, not of rows done: the run
        // stopped after two of five must still end with 5 here.
        EXPECT_EQ(progress.steps.back().second, static_cast<int>(c.checked.size()));
        EXPECT_TRUE(QFile::exists(marker()));
        // Rows left over from a stop keep their check box.
        if (c.stopAfter >= 0) {
            // Five rows were checked and two deleted before the stop, which leaves 5 - 2 = 3.
            EXPECT_EQ(list_->GetCheckedCnt(), 3);
        }
        TearDown();
        list_.reset();
        volumes_.reset();
        // The marker lies in this folder too, so removing the folder lets the next case start
        // without one.
        QDir(data_).removeRecursively();
    }
}

TEST_F(ListDeleteTest, AllRowsLeaveTheDummyRecording) {
    prepare(2, {0, 1, 2, 3, 4, 5});
    list_->DeleteCheckedFiles();
    EXPECT_TRUE(filesLeft().empty());
    EXPECT_EQ(list_->Model->RowCount(), 0);
    EXPECT_EQ(list_->currentRow, -1);
    EXPECT_EQ(dummies, 1);
    // The graph and the map's trace do not go on showing a recording that is gone.
    EXPECT_EQ(traceStops, 1);
    EXPECT_EQ(graphClears, 1);
    // prepare() does not touch this flag, so false means that a signal has switched the controls
    // off.
    EXPECT_FALSE(playControls);
    EXPECT_TRUE(opened.empty());
    // The model's rows and the records are kept apart, joined by FileId. The rows are gone here,
    // while a record still in the list must carry the Deleted flag.
    for (int i = 0; i < list_->recordingList.Count(); ++i) {
        EXPECT_TRUE(list_->recordingList.Get(i)->Deleted);
    }
}

TEST_F(ListDeleteTest, NothingCheckedOrNotConfirmed) {
    prepare(1, {});
    list_->DeleteCheckedFiles();
    // With nothing checked, message 18 comes instead of the question 12.
    EXPECT_EQ(messages.shown, std::vector<int>{18});
    // The second prepare() empties messages.shown, so the 18 from above does not mix with the 12
    // expected below.
    prepare(1, {3});
    messages.answers[12] = 2;
    list_->DeleteCheckedFiles();
    EXPECT_EQ(messages.shown, std::vector<int>{12});
    EXPECT_EQ(filesLeft().size(), static_cast<std::size_t>(Rows));
    EXPECT_EQ(list_->Model->RowCount(), Rows);
    EXPECT_TRUE(progress.steps.empty());
    EXPECT_FALSE(QFile::exists(marker()));
}

// The deletion itself does not depend on the drive type, only the marker does. An existing marker
// must keep its content, which the word "kept" proves: a file created anew or truncated would read
// back empty.
TEST_F(ListDeleteTest, MarkerOnlyOnARemovableCardAndAnExistingOneUntouched) {
    struct Case {
        const char* what;
        bool removable;
        bool markerBefore;
        bool markerAfter;
    };
    const std::vector<Case> cases = {
        {"removable card", true, false, true},
        {"fixed drive", false, false, false},
        {"existing marker", true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        removable.removable = c.removable;
        if (c.markerBefore) {
            QFile old(marker());
            ASSERT_TRUE(old.open(QIODevice::WriteOnly));
            old.write("kept");
        }
        prepare(0, {4});
        list_->DeleteCheckedFiles();
        EXPECT_FALSE(QFile::exists(file(4)));
        EXPECT_EQ(QFile::exists(marker()), c.markerAfter);
        if (c.markerAfter) {
            QFile kept(marker());
            ASSERT_TRUE(kept.open(QIODevice::ReadOnly));
            EXPECT_EQ(kept.readAll(), c.markerBefore ? QByteArray("kept") : QByteArray());
        }
        // One folder of that name in any letter case: no second "Data" beside "DATA".
        EXPECT_EQ(QDir(card_.path()).entryList(QDir::Dirs | QDir::NoDotAndDotDot),
                  QStringList{"DATA"});
        TearDown();
        list_.reset();
        volumes_.reset();
        QDir(data_).removeRecursively();
    }
}

TEST_F(ListDeleteTest, MarkerFolderMadeAtTheCardRootAndItsFailure) {
    // The recordings lie in another folder of the card: the marker goes into a new "Data".
    const QString other = card_.path() + "/rec";
    ASSERT_TRUE(QDir(card_.path()).rename("DATA", "rec"));
    // file() and filesLeft() build their paths from data_, so it must follow the rename. marker()
    // follows it as well and would now point into "rec", so the marker's path is written out
    // below.
    data_ = other;
    list_->dataFolder = other;
    // The rows still hold paths under the old folder name; the new scan gives them paths that
    // exist.
    list_->ListRefresh(other);
    prepare(0, {1});
    list_->DeleteCheckedFiles();
    EXPECT_TRUE(QFile::exists(card_.path() + "/Data/FILE_DEL"));
    EXPECT_EQ(QFileInfo(card_.path() + "/Data/FILE_DEL").size(), 0);
    EXPECT_TRUE(messages.shown == std::vector<int>{12});

    // A file where the folder would be: message 41, and the rest of the ending still happens.
    ASSERT_TRUE(QDir(card_.path() + "/Data").removeRecursively());
    {
        QFile blocker(card_.path() + "/Data");
        ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    }
    // r1 went in the first round, so the rows are now r0, r2, r3, r4, r5. Deleting the playing r0
    // moves r2 to row 0, and that is the recording opened next.
    prepare(0, {0});
    list_->DeleteCheckedFiles();
    EXPECT_EQ(messages.shown, (std::vector<int>{12, 41}));
    EXPECT_EQ(opened, std::vector<QString>{"r2"});
    EXPECT_EQ(repaints, std::vector<std::uintptr_t>{1});
}

TEST_F(ListDeleteTest, RowsOfAVanishedDriveAreSkippedAndStayChecked) {
    prepare(0, {1, 2});
    volumes_->gone = {file(1), file(2)};
    list_->DeleteCheckedFiles();
    EXPECT_EQ(filesLeft().size(), static_cast<std::size_t>(Rows));
    EXPECT_EQ(list_->Model->RowCount(), Rows);
    EXPECT_TRUE(list_->Model->Checked(1));
    EXPECT_TRUE(list_->Model->Checked(2));
    EXPECT_FALSE(QFile::exists(marker()));
    // A skipped row is no failed deletion: no error box appears, unlike for files that refuse to
    // go.
    EXPECT_TRUE(boxes.boxes.empty());
    EXPECT_EQ(repaints, std::vector<std::uintptr_t>{1});
}

// The folder refuses every removal while this lives: immutable as root (who passes by the
// permissions), else without write permission. locked() is false where neither can be set.
class LockedFolder {
public:
    explicit LockedFolder(const QString& folder) : path_(QFile::encodeName(folder)) {
        if (::geteuid() == 0) {
            immutable_ = setImmutable(true);
            locked_ = immutable_;
        } else {
            // Mode 0555 still allows listing and entering the folder, but removing an entry needs
            // write permission on the folder that holds it.
            locked_ = ::chmod(path_.constData(), 0555) == 0;
        }
    }
    // Undoes just what the constructor achieved, so that the card's folder can be cleaned up
    // afterwards. After a chmod the mode becomes 0755, whatever it was before.
    ~LockedFolder() {
        if (immutable_) setImmutable(false);
        if (locked_ && !immutable_) ::chmod(path_.constData(), 0755);
    }
    LockedFolder(const LockedFolder&) = delete;
    LockedFolder& operator=(const LockedFolder&) = delete;
    [[nodiscard]] bool locked() const { return locked_; }

private:
    // Returns false when the folder cannot be opened, the file system does not support these
    // flags, or the process lacks the right to change them, which can happen even to root in a
    // container.
    bool setImmutable(bool on) const {
        const int fd = ::open(path_.constData(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool done = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (done) {
            // The flags are read first and only one bit is changed, because the set call replaces
            // the whole word: 0x80000 becomes 0x80010 when locking and 0x80000 again when
            // unlocking.
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            done = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return done;
    }
    QByteArray path_;
    bool locked_ = false;
    // Tells the destructor which of the two ways was used; locked_ is true for either.
    bool immutable_ = false;
};

TEST_F(ListDeleteTest, FilesThatCannotBeDeletedKeepTheirRowsAndAreReported) {
    struct Case {
        const char* what;
        bool byKernel;  // a folder that refuses; else the remover refuses all but r4
        std::vector<QString> kept;
        std::vector<QString> reported;
    };
    const std::vector<Case> cases = {
        {"a folder that refuses", true, {"r0", "r1", "r2", "r3", "r4", "r5"}, {"r1", "r2", "r4"}},
        {"some files refused", false, {"r0", "r1", "r2", "r3", "r5"}, {"r1", "r2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SetUp();
        // Neither SetUp() nor prepare() empties the boxes, and exactly one is expected per case.
        boxes.boxes.clear();
        std::unique_ptr<LockedFolder> lock;
        if (c.byKernel) {
            // Locked only after SetUp() has written the recordings, since the folder then takes no
            // new files either.
            lock = std::make_unique<LockedFolder>(data_);
            if (!lock->locked()) {
                ADD_FAILURE() << "the folder could not be made read-only here";
                continue;
            }
        } else {
            // r4 goes through the real removal with the device and inode stored in its record; the
            // others report a failure without touching the disk. One run thus mixes a success with
            // two failures.
            TListControl::SetFileRemover([](const TFindData& record, std::string& error) {
                if (record.FullPath.endsWith("r4.asf")) {
                    return kestrova::catalogue::safefile::RemoveListedFile(
                        record.NativePath, record.Device, record.Inode, error);
                }
                error = record.NativePath + ": Read-only file system";
                return kestrova::catalogue::safefile::RemoveResult::Failed;
            });
        }
        prepare(2, {1, 2, 4});
        list_->DeleteCheckedFiles();
        // Unlocks before the checks, so that the folder can be removed at the end of the case.
        lock.reset();
        EXPECT_EQ(filesLeft(), c.kept);
        EXPECT_EQ(rowNames(), c.kept);
        // All failures of one run share a single box, which names each file that stayed.
        ASSERT_EQ(boxes.boxes.size(), 1U);
        EXPECT_TRUE(boxes.boxes[0].startsWith("Error|"));
        for (const QString name : {"r1", "r2", "r4"}) {
            const bool reported =
                std::find(c.reported.begin(), c.reported.end(), name) != c.reported.end();
            EXPECT_EQ(boxes.boxes[0].contains(name + ".asf"), reported) << name.toStdString();
        }
        // The playing row stayed: it is still the current one and nothing else was opened.
        EXPECT_EQ(list_->SelectedRow(), 2);
        EXPECT_EQ(list_->currentRow, 2);
        EXPECT_TRUE(opened.empty());
        // Rows 1 and 2 are still r1 and r2 in both cases, since at most r4, further down, has
        // gone.
        for (const int row : {1, 2}) {
            EXPECT_FALSE(list_->recordingList.Get(list_->Model->FileId(row))->Deleted);
            EXPECT_TRUE(list_->Model->Checked(row));
        }
        // The marker follows deletions that happened, only.
        EXPECT_EQ(QFile::exists(marker()), !c.byKernel);
        TearDown();
        list_.reset();
        volumes_.reset();
        QDir(data_).removeRecursively();
    }
}

TEST_F(ListDeleteTest, AnotherCardWithTheSameNamesLosesNothing) {
    // The card is swapped for one with a file of the same name: the row no longer names the
    // file that was listed.
    ASSERT_TRUE(
        libtest::writeBytes(file(3) + ".new", libtest::recording({{20, 0, 0}}, Base).bytes));
    // The new file was written beside the old one while that still existed, so the two have
    // different inodes; the rename then puts the new one under the listed name. The row keeps the
    // device and inode read by the scan in SetUp().
    ASSERT_EQ(::rename(QFile::encodeName(file(3) + ".new").constData(),
                       QFile::encodeName(file(3)).constData()),
              0);
    prepare(0, {3, 4});
    list_->DeleteCheckedFiles();
    EXPECT_TRUE(QFile::exists(file(3)));
    EXPECT_FALSE(QFile::exists(file(4)));
    // The mismatch stops only its own row: r4, checked after it, is still deleted.
    EXPECT_EQ(rowNames(), (std::vector<QString>{"r0", "r1", "r2", "r3", "r5"}));
    ASSERT_EQ(boxes.boxes.size(), 1U);
    EXPECT_TRUE(boxes.boxes[0].contains("r3.asf"));
}

TEST(SafeFileRemove, ListedFileOnly) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const std::string path = QFile::encodeName(dir.filePath("a.asf")).toStdString();
    ASSERT_TRUE(kestrova::catalogue::safefile::CreateEmptyIfMissing(path));
    struct stat info {};
    // The device and inode reported here are the identity that the removal must match, as a scan
    // would have recorded them.
    ASSERT_EQ(::stat(path.c_str(), &info), 0);
    std::string error;
    EXPECT_EQ(
        kestrova::catalogue::safefile::RemoveListedFile(path, info.st_dev, info.st_ino + 1, error),
        kestrova::catalogue::safefile::RemoveResult::NotTheListedFile);
    EXPECT_TRUE(kestrova::catalogue::safefile::Exists(path));
    EXPECT_EQ(
        kestrova::catalogue::safefile::RemoveListedFile(path, info.st_dev, info.st_ino, error),
        kestrova::catalogue::safefile::RemoveResult::Removed);
    EXPECT_FALSE(kestrova::catalogue::safefile::Exists(path));
    // The path no longer exists; that gives the same result as a file with another identity.
    EXPECT_EQ(
        kestrova::catalogue::safefile::RemoveListedFile(path, info.st_dev, info.st_ino, error),
        kestrova::catalogue::safefile::RemoveResult::NotTheListedFile);
    // A folder is never removed.
    const std::string folder = QFile::encodeName(dir.filePath("sub")).toStdString();
    ASSERT_TRUE(kestrova::catalogue::safefile::MakeFolder(folder));
    // Only "not removed" is required; which of the other results a folder gives is left open.
    EXPECT_NE(kestrova::catalogue::safefile::RemoveListedFile(folder, 0, 0, error),
              kestrova::catalogue::safefile::RemoveResult::Removed);
    EXPECT_TRUE(kestrova::catalogue::safefile::IsFolder(folder));
}

}  // namespace
