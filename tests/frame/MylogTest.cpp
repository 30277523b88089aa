#include <gtest/gtest.h>

#include <sys/resource.h>
#include "tests/support/FileSizeLimit.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <atomic>
#include <charconv>
#include <csignal>
#include <map>
#include <memory>
#include <mutex>
#include <regex>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include "frame/AppGlobals.h"
#include "frame/Mylog.h"
#include "platform/AtomicFile.h"
#include "platform/MessageBox.h"
#include "platform/Volumes.h"

namespace {

using kestrova::platform::BoxIcon;

const std::regex& stampPattern() {
    static const std::regex pattern(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2})");
    return pattern;
}

// A line the log wrote now: a time stamp, the level's tag and the text, nothing else.
::testing::AssertionResult isLogLine(const std::string& line, const std::string& tag,
                                     const std::string& text) {
    // The size is checked first: it guarantees at least 19 characters, so the substr calls below
    // cannot throw on a short line. "NEW" with errorTag needs 19 + 19 + 3 = 41 characters.
    if (line.size() != 19 + tag.size() + text.size() ||
        !std::regex_search(line.substr(0, 19), stampPattern()) ||
        line.substr(19, tag.size()) != tag || line.substr(19 + tag.size()) != text) {
        return ::testing::AssertionFailure() << "line \"" << line << "\" is not " << tag << text;
    }
    return ::testing::AssertionSuccess();
}

// The blanks belong to the tags and are compared too. The first two tags are 10 characters long
// and the last two 19, so the text starts at the same column within each pair.
const std::string debugTag = " [Debug]  ";
const std::string infoTag = " [Info]   ";
const std::string warningTag = " [W A R N I N G]   ";
const std::string errorTag = " [E  R  R  O  R]   ";

// A fixture line with a time stamp some seconds after 2020/01/01 00:00:00.
std::string stampAt(int seconds) {
    auto two = [](int value) {
        return std::string(1, static_cast<char>('0' + value / 10)) +
               static_cast<char>('0' + value % 10);
    };
    // 500 seconds give 00:08:20, as 500 / 60 is 8 and 500 % 60 is 20. With the fixed width,
    // comparing stamps as text orders them by time.
    return "2020/01/01 " + two(seconds / 3600) + ":" + two(seconds / 60 % 60) + ":" +
           two(seconds % 60);
}

std::string oldLine(int seconds, int number) {
    return stampAt(seconds) + debugTag + "old " + std::to_string(number);
}

// Volumes whose presence a test switches, as when the memory card is pulled.
class SwitchableVolumes final : public kestrova::platform::IVolumes {
public:
    [[nodiscard]] QString driveRootOf(const QString&) const override { return QStringLiteral("/"); }
    // Notes the path even when the drive counts as away. The lock is needed because askedPaths_
    // changes in a const method that log calls on several threads may reach at once.
    [[nodiscard]] bool isPathDriveReady(const QString& path) const override {
        const std::lock_guard lock(mutex_);
        askedPaths_.insert(path);
        return present;
    }
    [[nodiscard]] std::set<QString> askedPaths() const {
        const std::lock_guard lock(mutex_);
        return askedPaths_;
    }
    // Tests set this without taking mutex_, so it is atomic.
    std::atomic<bool> present{true};

private:
    mutable std::mutex mutex_;
    mutable std::set<QString> askedPaths_;
};

struct Box {
    QString caption;
    QString text;
    BoxIcon icon;
    std::vector<std::string> linesWhenShown;
};

// Records boxes instead of showing them; also notes what the log held at that moment.
class RecordingPresenter final : public kestrova::platform::IMessageBoxPresenter {
public:
    void show(const QString& caption, const QString& text, BoxIcon icon) override {
        // Reading the lines takes the log's lock: this would hang if the box were shown
        // while the writer holds it.
        boxes.push_back(
            {caption, text, icon, log != nullptr ? log->lines() : std::vector<std::string>()});
    }
    std::vector<Box> boxes;
    const TMyLogModule* log = nullptr;
};

// Gives each test its own program folder, drive state and box record. AppPath, the volumes and the
// presenter are global, so SetUp replaces them before a test builds its log and TearDown puts
// AppPath back.
class LogTest : public ::testing::Test {
protected:
    void SetUp() override {
        ASSERT_TRUE(root_.isValid());
        savedAppPath_ = AppPath;
        AppPath = root_.filePath(QStringLiteral("app"));
        ASSERT_TRUE(QDir().mkpath(iconFolder()));
        kestrova::platform::setVolumes(&volumes_);
        kestrova::platform::setMessageBoxPresenter(&presenter_);
    }
    void TearDown() override {
        // The fixture owns both objects, so the global pointers are cleared while the objects
        // still exist.
        kestrova::platform::setMessageBoxPresenter(nullptr);
        kestrova::platform::setVolumes(nullptr);
        AppPath = savedAppPath_;
    }

    [[nodiscard]] QString iconFolder() const { return AppPath + QStringLiteral("/Icon"); }
    // Worked out from AppPath on each call, so the result follows a test that moves AppPath.
    [[nodiscard]] QString logFile() const { return iconFolder() + QStringLiteral("/Log.log"); }

    void writeFixture(const std::string& bytes) const {
        QFile file(logFile());
        // WriteOnly empties an old file, and without the Text flag the line ends reach the disk as
        // given. The file is closed when the function returns, before a test opens its log on it.
        ASSERT_TRUE(file.open(QIODevice::WriteOnly));
        ASSERT_EQ(file.write(bytes.data(), static_cast<qint64>(bytes.size())),
                  static_cast<qint64>(bytes.size()));
    }

    [[nodiscard]] bool fileExists() const { return QFile::exists(logFile()); }

    [[nodiscard]] std::string rawFile() const {
        std::string bytes;
        EXPECT_TRUE(kestrova::platform::readWholeFile(logFile(), bytes));
        return bytes;
    }

    // The saved file's lines; fails the test unless every line ends with CR LF.
    [[nodiscard]] std::vector<std::string> savedLines() const {
        const std::string bytes = rawFile();
        std::vector<std::string> lines;
        std::size_t start = 0;
        while (start < bytes.size()) {
            const std::size_t end = bytes.find("\r\n", start);
            if (end == std::string::npos) {
                ADD_FAILURE() << "last line without CR LF";
                // Without leaving here, end + 2 would wrap round to 1 and the loop would not
                // finish.
                break;
            }
            const std::string line = bytes.substr(start, end - start);
            // Finds a CR or LF standing alone inside the line, which the search for the pair
            // passes over.
            EXPECT_EQ(line.find_first_of("\r\n"), std::string::npos) << "stray line end";
            lines.push_back(line);
            start = end + 2;
        }
        return lines;
    }

    [[nodiscard]] QStringList iconFolderEntries() const {
        // Hidden files are listed too, so a leftover temporary whose name starts with a dot would
        // show.
        return QDir(iconFolder()).entryList(QDir::Files | QDir::Hidden | QDir::NoDotAndDotDot);
    }

    QTemporaryDir root_;
    QString savedAppPath_;
    SwitchableVolumes volumes_;
    RecordingPresenter presenter_;
};

// --- Loading an existing file: where the next line goes ----------------------------------

struct LoadCase {
    const char* name;
    std::vector<std::string> lines;
    std::string lineEnd;  // written after every line
    bool lastLineEnded;   // false: the last line has no line end
    std::size_t expectedSlot;
};

// GoogleTest finds this by argument lookup and prints the case's name in failure messages instead
// of its raw bytes.
void PrintTo(const LoadCase& c, std::ostream* os) { *os << c.name; }

std::vector<std::string> numberedLines(std::size_t count, std::size_t newest) {
    // Oldest line right after the newest one, as the ring leaves them.
    std::vector<std::string> lines;
    for (std::size_t i = 0; i < count; ++i) {
        // Adding count keeps the unsigned difference from wrapping below zero. With count 5 and
        // newest 0, slots 0 to 4 get the ages 0, 4, 3, 2, 1 and so the stamps 5, 1, 2, 3, 4
        // seconds.
        const std::size_t age = (newest + count - i) % count;  // 0 for the newest
        lines.push_back(oldLine(static_cast<int>(count - age), static_cast<int>(i)));
    }
    return lines;
}

std::vector<LoadCase> loadCases() {
    std::vector<LoadCase> cases;
    cases.push_back({"EmptyFile", {}, "\r\n", true, 0});
    // A full ring: slot 120 holds the oldest line, which the next one replaces.
    cases.push_back({"Full300NewestInSlot119", numberedLines(300, 119), "\r\n", true, 120});
    cases.push_back({"NewestInSlot299", numberedLines(300, 299), "\r\n", true, 0});
    cases.push_back({"NewestInSlot298", numberedLines(300, 298), "\r\n", true, 299});
    cases.push_back({"FiveLinesNewestLast", numberedLines(5, 4), "\r\n", true, 5});
    cases.push_back({"NewestInSlot0", numberedLines(5, 0), "\r\n", true, 1});
    {
        std::vector<std::string> lines = numberedLines(60, 5);
        // Both stamps are later than the others, which end at 60 seconds. Of two equal newest
        // lines the one in the higher slot counts, so the next slot is 41 and not 11.
        lines[10] = stampAt(500) + infoTag + "first of two";
        lines[40] = stampAt(500) + debugTag + "second of two";
        cases.push_back({"EqualNewestInSlots10And40", lines, "\r\n", true, 41});
    }
    {
        // Only the first 19 characters count: the text after the stamp does not.
        std::vector<std::string> lines = {stampAt(9) + infoTag + "zzz",
                                          stampAt(9) + debugTag + "aaa",
                                          stampAt(1) + debugTag + "older"};
        // Compared in full, " [Info]" would sort after " [Debug]" and make slot 0 the newest; the
        // stamps alone are equal, so slot 1 wins and slot 2 is next.
        cases.push_back({"TextAfterStampIgnored", lines, "\r\n", true, 2});
    }
    // No entry here is long enough to count as a stamp. The result is then slot 1, as if slot 0
    // were the newest, whereas a file without lines gives slot 0.
    cases.push_back({"AllShortOrZero", {"0", "short", "123456789", "0", ""}, "\r\n", true, 1});
    {
        // 10 characters qualify and compare by byte order; 9 characters do not.
        std::vector<std::string> lines = {oldLine(1, 0), "9999999999", oldLine(2, 2), "zzzzzzzzz"};
        cases.push_back({"TenCharactersQualify", lines, "\r\n", true, 2});
    }
    {
        // A shorter entry compares as its whole text: "2020/01/01" sorts before any stamp.
        std::vector<std::string> lines = {oldLine(1, 0), "2020/01/01", oldLine(0, 2)};
        cases.push_back({"ShortEntryIsItsWholeText", lines, "\r\n", true, 1});
    }
    {
        // The empty lines keep their slots: if they were skipped, the newest line would count as
        // slot 0 and the next slot would be 1.
        std::vector<std::string> lines = {"", oldLine(3, 1), "", oldLine(1, 3)};
        cases.push_back({"EmptyLinesAreEntries", lines, "\r\n", true, 2});
    }
    // LF or CR alone also ends a line when loading, but the save writes CR LF, which savedLines
    // checks.
    cases.push_back({"LfLineEnds", numberedLines(4, 1), "\n", true, 2});
    cases.push_back({"CrLineEnds", numberedLines(4, 1), "\r", true, 2});
    cases.push_back({"LastLineWithoutEnd", numberedLines(3, 2), "\r\n", false, 3});
    // If CR and LF counted as two ends, an empty entry would appear between the lines and the
    // saved file would hold three instead of two.
    cases.push_back({"LoneCrLfPairStaysOneEnd", numberedLines(2, 0), "\r\n", false, 1});
    {
        // More than 300 lines: the ring never writes past slot 299, the rest stays.
        cases.push_back({"Over300NewestInSlot50", numberedLines(305, 50), "\r\n", true, 51});
        // Slot 303 would be past the ring, so writing starts at 0. The saved file still has all
        // 305 lines.
        cases.push_back({"Over300NewestInSlot302", numberedLines(305, 302), "\r\n", true, 0});
    }
    return cases;
}

class LogLoadTest : public LogTest, public ::testing::WithParamInterface<LoadCase> {};

TEST_P(LogLoadTest, NextLineGoesIntoTheSlotAfterTheNewest) {
    const LoadCase& c = GetParam();
    std::string bytes;
    for (std::size_t i = 0; i < c.lines.size(); ++i) {
        bytes += c.lines[i];
        if (i + 1 < c.lines.size() || c.lastLineEnded) bytes += c.lineEnd;
    }
    writeFixture(bytes);

    {
        TMyLogModule log;
        EXPECT_EQ(log.nextIndex(), static_cast<int>(c.expectedSlot));
        log.LogError("NEW");
        // The index is not wrapped here: after a write to slot 299 it reads 300, and the next
        // write goes to slot 0.
        EXPECT_EQ(log.nextIndex(), static_cast<int>(c.expectedSlot) + 1);

        // The error line saved the whole list at once.
        std::vector<std::string> expected = c.lines;
        const std::vector<std::string> saved = savedLines();
        // With five lines and slot 5 the file grows to six lines; with 300 lines and slot 120 it
        // stays at 300. The check is fatal because the loop indexes expected.
        ASSERT_EQ(saved.size(), std::max(expected.size(), c.expectedSlot + 1));
        for (std::size_t i = 0; i < saved.size(); ++i) {
            SCOPED_TRACE(i);
            if (i == c.expectedSlot) {
                EXPECT_TRUE(isLogLine(saved[i], errorTag, "NEW"));
            } else {
                EXPECT_EQ(saved[i], expected[i]);
            }
        }
    }
    // Closing saves the same lines once more.
    EXPECT_EQ(savedLines().size(), std::max(c.lines.size(), c.expectedSlot + 1));
}

INSTANTIATE_TEST_SUITE_P(Files, LogLoadTest, ::testing::ValuesIn(loadCases()),
                         [](const ::testing::TestParamInfo<LoadCase>& info) {
                             return std::string(info.param.name);
                         });

// --- Writing -------------------------------------------------------------------------------

TEST_F(LogTest, WithoutFileTheLinesFillSlotsFromZero) {
    TMyLogModule log;
    EXPECT_EQ(log.logPath(), logFile());
    log.LogDebug("first");
    log.LogInfo("second");
    EXPECT_FALSE(fileExists());  // levels 0 and 1 do not save
    log.LogError("third");
    const std::vector<std::string> saved = savedLines();
    ASSERT_EQ(saved.size(), 3u);
    EXPECT_TRUE(isLogLine(saved[0], debugTag, "first"));
    EXPECT_TRUE(isLogLine(saved[1], infoTag, "second"));
    EXPECT_TRUE(isLogLine(saved[2], errorTag, "third"));
    EXPECT_EQ(log.nextIndex(), 3);
    // The drive test is asked about the log file itself.
    EXPECT_EQ(volumes_.askedPaths(), std::set<QString>{logFile()});
}

TEST_F(LogTest, LowLevelLinesReachTheFileAtClose) {
    {
        TMyLogModule log;
        log.LogDebug("debug line");
        log.LogInfo("info line");
        EXPECT_FALSE(fileExists());
    }
    const std::vector<std::string> saved = savedLines();
    ASSERT_EQ(saved.size(), 2u);
    EXPECT_TRUE(isLogLine(saved[0], debugTag, "debug line"));
    EXPECT_TRUE(isLogLine(saved[1], infoTag, "info line"));
}

TEST_F(LogTest, RingWrapsAfter300Lines) {
    TMyLogModule log;
    for (int i = 0; i < 305; ++i) log.LogDebug("n" + std::to_string(i));
    log.CloseLog();
    const std::vector<std::string> saved = savedLines();
    ASSERT_EQ(saved.size(), 300u);
    for (int slot = 0; slot < 300; ++slot) {
        // The last five lines replaced the first: slot 3 holds n303, slot 5 still n5.
        const int number = slot < 5 ? 300 + slot : slot;
        EXPECT_TRUE(isLogLine(saved[static_cast<std::size_t>(slot)], debugTag,
                              "n" + std::to_string(number)));
    }
}

// Whatever a caller hands in, an entry is one line: each CR and LF in it becomes a blank (the
// encoder's progress text holds carriage returns); CP932 characters stay whole.
TEST_F(LogTest, LineEndsInsideAnEntryBecomeBlanks) {
    struct Case {
        std::string text;
        std::string stored;
    };
    const Case cases[] = {
        {"frame=    1 fps=0.0 q=0.0\rframe= 1089 fps=540 q=31.0 Lsize=1024kB",
         "frame=    1 fps=0.0 q=0.0 frame= 1089 fps=540 q=31.0 Lsize=1024kB"},
        {"a\nb", "a b"},
        {"a\r\nb", "a  b"},
        {"\r", " "},
        {"ends\r\n", "ends  "},
        {"\n\nstarts", "  starts"},
        // "日本\r\n語" in CP932 (bytes from the iconv command).
        {"\x93\xfa\x96\x7b\r\n\x8c\xea", "\x93\xfa\x96\x7b  \x8c\xea"},
        {"plain", "plain"},
    };
    {
        TMyLogModule log;
        log.LogWithBox("box\r\ntext", 2);
        for (const Case& c : cases) log.LogError(c.text);
    }
    ASSERT_EQ(presenter_.boxes.size(), 1u);
    EXPECT_EQ(presenter_.boxes[0].text, QStringLiteral("box\r\ntext"));  // the box as given
    const std::vector<std::string> saved = savedLines();
    ASSERT_EQ(saved.size(), std::size(cases) + 1);
    EXPECT_TRUE(isLogLine(saved[0], warningTag, "box  text"));
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(i);
        EXPECT_TRUE(isLogLine(saved[i + 1], errorTag, cases[i].stored));
    }
}

// Entries with line ends, more than the ring holds, and restarts: the file never holds more
// than 300 lines and every line begins with its time stamp.
TEST_F(LogTest, EntriesWithLineEndsKeepTheRingAcrossRestarts) {
    const std::string progress =
        "  frame=    1 fps=0.0 q=0.0 size=0kB time=00:00:00.00\rframe=   40 fps=0.0 q=31.0 "
        "size=256kB time=00:00:01.33\rframe= 1089 fps=540 q=31.0 Lsize=1024kB time=00:00:36.30\r";
    for (int start = 0; start < 3; ++start) {
        SCOPED_TRACE(start);
        {
            TMyLogModule log;
            for (int i = 0; i < 120; ++i) {
                // Saved at the close, and the last error line at once.
                log.LogInfo("encoder failed (exit 1) for /out/AVI_20230517/" + std::to_string(i) +
                            ".AVI");
                log.LogDebug("two\nlines " + std::to_string(i));
                log.WriteLog(progress, i == 119 ? 3 : 1, false);
            }
        }
        const std::vector<std::string> saved = savedLines();
        EXPECT_EQ(saved.size(), 300u);
        for (const std::string& line : saved) {
            EXPECT_TRUE(std::regex_search(line, stampPattern())) << line;
        }
    }
}

TEST_F(LogTest, BoxesComeFirstWithCaptionIconAndConvertedText) {
    TMyLogModule log;
    presenter_.log = &log;
    // "ファイルのコピーが失敗しました。" in CP932, bytes from the iconv command.
    const std::string cp932Text =
        "\x83\x74\x83\x40\x83\x43\x83\x8b\x82\xcc\x83\x52\x83\x73\x81\x5b\x82\xaa\x8e\xb8\x94\x73"
        "\x82\xb5\x82\xdc\x82\xb5\x82\xbd\x81\x42";
    log.LogWithBox(cp932Text, 3);
    log.LogWithBox("warned", 2);
    log.WriteLog("other level", 1, true);

    ASSERT_EQ(presenter_.boxes.size(), 3u);
    EXPECT_EQ(presenter_.boxes[0].caption, QStringLiteral("Error"));
    EXPECT_EQ(presenter_.boxes[0].icon, BoxIcon::Error);
    EXPECT_EQ(presenter_.boxes[0].text, QStringLiteral("ファイルのコピーが失敗しました。"));
    EXPECT_TRUE(presenter_.boxes[0].linesWhenShown.empty());  // the line came after the box
    EXPECT_EQ(presenter_.boxes[1].caption, QStringLiteral("Warning"));
    EXPECT_EQ(presenter_.boxes[1].icon, BoxIcon::Warning);
    EXPECT_EQ(presenter_.boxes[1].linesWhenShown.size(), 1u);
    EXPECT_EQ(presenter_.boxes[2].caption, QStringLiteral("Warning"));

    const std::vector<std::string> saved = savedLines();
    ASSERT_EQ(saved.size(), 2u);                            // the level 1 line is not saved yet
    EXPECT_TRUE(isLogLine(saved[0], errorTag, cp932Text));  // the text is stored unchanged
    EXPECT_TRUE(isLogLine(saved[1], warningTag, "warned"));
    EXPECT_EQ(log.lines().size(), 3u);
}

TEST_F(LogTest, NegativeLevelShowsTheBoxAndWritesNothing) {
    TMyLogModule log;
    log.WriteLog("nothing", -1, true);
    log.WriteLog("nothing", -1, false);
    EXPECT_EQ(presenter_.boxes.size(), 1u);
    EXPECT_TRUE(log.lines().empty());
    EXPECT_EQ(log.nextIndex(), 0);
}

TEST_F(LogTest, AfterCloseOnlyTheBoxRemains) {
    TMyLogModule log;
    log.LogError("last line");
    log.CloseLog();
    const std::string before = rawFile();
    EXPECT_EQ(log.logPath(), QStringLiteral("0"));

    log.LogError("after close");
    log.LogDebug("after close");
    log.LogWithBox("box after close", 3);
    log.CloseLog();  // a second close does nothing

    ASSERT_EQ(presenter_.boxes.size(), 1u);
    EXPECT_EQ(presenter_.boxes[0].text, QStringLiteral("box after close"));
    EXPECT_TRUE(log.lines().empty());
    // The list in memory is empty after the close, so a second save would have changed the file.
    EXPECT_EQ(rawFile(), before);
}

TEST_F(LogTest, PulledCardKeepsLinesInMemoryUntilItReturns) {
    TMyLogModule log;
    log.LogError("before");
    ASSERT_EQ(savedLines().size(), 1u);

    volumes_.present = false;
    // With the file gone, a save made while the card is out would show as a new file.
    ASSERT_TRUE(QFile::remove(logFile()));
    log.LogDebug("away 1");
    log.LogWithBox("away 2", 2);
    log.LogError("away 3");
    EXPECT_FALSE(fileExists());  // no file access while the card is out
    EXPECT_EQ(log.lines().size(), 4u);
    EXPECT_EQ(presenter_.boxes.size(), 1u);

    volumes_.present = true;
    // The card's return alone saves nothing, and neither does a debug line; the warning after it
    // writes all six lines.
    log.LogDebug("back");
    EXPECT_FALSE(fileExists());
    log.LogWithBox("saved again", 2);
    const std::vector<std::string> saved = savedLines();
    ASSERT_EQ(saved.size(), 6u);
    EXPECT_TRUE(isLogLine(saved[0], errorTag, "before"));
    EXPECT_TRUE(isLogLine(saved[1], debugTag, "away 1"));
    EXPECT_TRUE(isLogLine(saved[2], warningTag, "away 2"));
    EXPECT_TRUE(isLogLine(saved[3], errorTag, "away 3"));
    EXPECT_TRUE(isLogLine(saved[4], debugTag, "back"));
    EXPECT_TRUE(isLogLine(saved[5], warningTag, "saved again"));
}

TEST_F(LogTest, CloseWithoutCardSavesNothing) {
    {
        TMyLogModule log;
        log.LogDebug("never saved");
        volumes_.present = false;
    }
    EXPECT_FALSE(fileExists());
}

TEST_F(LogTest, MissingProgramFolderPreventsSaves) {
    TMyLogModule log;
    const QString realAppPath = AppPath;
    AppPath = root_.filePath(QStringLiteral("gone"));
    log.LogError("kept in memory");
    EXPECT_FALSE(fileExists());
    AppPath = realAppPath;
    log.LogError("saved");
    EXPECT_EQ(savedLines().size(), 2u);
}

TEST_F(LogTest, CutOffSaveLeavesTheOldFileWhole) {
    TMyLogModule log;
    // The 20 filler lines and the line after them make 835 bytes with their line ends; the cut-off
    // save would need 60 more.
    for (int i = 0; i < 20; ++i) log.LogDebug("filler " + std::to_string(i));
    log.LogError("saved");
    const std::string before = rawFile();
    ASSERT_GT(before.size(), 500u);

    {
        // The next save is bigger than the limit, so its write is cut off.
        const FileSizeLimit limit(static_cast<rlim_t>(before.size()));
        log.LogError("this save is cut off");
    }
    EXPECT_EQ(rawFile(), before);
    EXPECT_EQ(iconFolderEntries(), QStringList{QStringLiteral("Log.log")});  // no temporary left
    EXPECT_EQ(log.lines().size(), 22u);

    log.LogWithBox("next save", 2);
    const std::vector<std::string> saved = savedLines();
    ASSERT_EQ(saved.size(), 23u);
    EXPECT_TRUE(isLogLine(saved[21], errorTag, "this save is cut off"));
    EXPECT_EQ(iconFolderEntries(), QStringList{QStringLiteral("Log.log")});
}

TEST_F(LogTest, UnreadableLogFileStartsAnEmptyRing) {
    // A folder in place of the file is not a log file to load.
    ASSERT_TRUE(QDir().mkpath(logFile()));
    TMyLogModule log;
    EXPECT_EQ(log.nextIndex(), 0);
    log.LogError("still logging");  // saving fails; the writer returns normally
    EXPECT_EQ(log.lines().size(), 1u);
}

TEST_F(LogTest, FreeFunctionsWriteThroughTheGlobalModule) {
    ASSERT_EQ(MyLogModule, nullptr);
    kestrova::frame::LogErrorLine("dropped");  // no module yet: nothing happens
    TMyLogModule log;
    MyLogModule = &log;
    kestrova::frame::LogErrorLine("error line");
    kestrova::frame::LogDebugLine("debug line");
    MyLogModule = nullptr;
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_TRUE(isLogLine(lines[0], errorTag, "error line"));
    EXPECT_TRUE(isLogLine(lines[1], debugTag, "debug line"));
}

// --- Several threads --------------------------------------------------------------------

TEST_F(LogTest, ConcurrentWritersLoseNoLineAndSaveWholeFiles) {
    constexpr int threadCount = 8;
    constexpr int linesPerThread = 200;
    TMyLogModule log;

    std::atomic<bool> writing{true};
    // Just the watcher touches this until it is joined, so it needs no lock.
    std::vector<std::string> malformed;
    // Reads the file over and over while the writers save it.
    std::thread watcher([&] {
        const std::regex linePattern(
            R"(\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}( \[Debug\]  | \[W A R N I N G\]   | \[E  R  R  O  R\]   )T\d+-\d+)");
        while (writing.load()) {
            std::string bytes;
            if (!kestrova::platform::readWholeFile(logFile(), bytes)) continue;
            // A save must appear whole: an empty file or one without a final CR LF means that a
            // half-written state was seen.
            if (bytes.size() < 2 || bytes.compare(bytes.size() - 2, 2, "\r\n") != 0) {
                malformed.push_back(bytes);
                continue;
            }
            std::size_t start = 0;
            int count = 0;
            while (start < bytes.size()) {
                // Always found, as the check above made sure that the bytes end with CR LF.
                const std::size_t end = bytes.find("\r\n", start);
                const std::string line = bytes.substr(start, end - start);
                if (!std::regex_match(line, linePattern)) malformed.push_back(line);
                ++count;
                start = end + 2;
            }
            if (count > TMyLogModule::RingSize) malformed.push_back("too many lines");
        }
    });

    std::vector<std::thread> writers;
    for (int t = 0; t < threadCount; ++t) {
        // t is captured by value because the loop changes it while the thread runs.
        writers.emplace_back([&log, t] {
            for (int n = 0; n < linesPerThread; ++n) {
                std::string text = "T" + std::to_string(t) + "-" + std::to_string(n);
                // Per thread this gives 10 warnings, 27 errors and 163 debug lines, so saves keep
                // happening while other threads add lines.
                if (n % 20 == 0) {
                    log.WriteLog(std::move(text), 2, false);
                } else if (n % 7 == 0) {
                    log.LogError(std::move(text));
                } else {
                    log.LogDebug(std::move(text));
                }
            }
        });
    }
    for (std::thread& writer : writers) writer.join();
    // The order matters: the watcher runs until writing is false, so joining it before would wait
    // for ever.
    writing = false;
    watcher.join();
    // The message is built only on failure, so front() is not called on an empty vector.
    EXPECT_TRUE(malformed.empty())
        << malformed.size() << " malformed, first: " << malformed.front();

    // The ring holds the newest 300 lines; read in slot order from the next slot on, each
    // thread's lines are the end of its sequence, without gaps.
    const std::vector<std::string> lines = log.lines();
    ASSERT_EQ(lines.size(), 300u);
    // The remainder is needed because the index can read 300. Here 1600 lines leave it at 100, so
    // slot 100 holds the oldest line and slot 99 the newest.
    const int start = log.nextIndex() % 300;
    EXPECT_EQ(start, (threadCount * linesPerThread) % 300);
    std::map<int, std::vector<int>> byThread;
    const std::regex textPattern(R"(T(\d+)-(\d+)$)");
    for (int k = 0; k < 300; ++k) {
        const std::string& line = lines[static_cast<std::size_t>((start + k) % 300)];
        std::smatch match;
        ASSERT_TRUE(std::regex_search(line, match, textPattern)) << line;
        byThread[std::stoi(match[1])].push_back(std::stoi(match[2]));
    }
    std::size_t total = 0;
    for (const auto& [thread, numbers] : byThread) {
        SCOPED_TRACE(thread);
        total += numbers.size();
        for (std::size_t i = 0; i < numbers.size(); ++i) {
            // The numbers must run up to 199 without a gap: a thread with 40 lines left has 160 at
            // i = 0 and 199 at i = 39.
            EXPECT_EQ(numbers[i], linesPerThread - static_cast<int>(numbers.size() - i));
        }
    }
    EXPECT_EQ(total, 300u);

    log.CloseLog();
    // lines was copied before the close, which empties the list in memory.
    EXPECT_EQ(savedLines(), lines);
    EXPECT_EQ(iconFolderEntries(), QStringList{QStringLiteral("Log.log")});
}

}  // namespace
