/*
 * Runs the TFileList folder scan on real files in a temporary folder and checks the records it
 * yields, along with the text helpers and the sort order. The scan cases fill a DATA folder, call
 * CreateList and compare names, header fields, event texts or counters. A fake drive check,
 * progress box and stop callback stand around the list, so a test can act in the middle of a scan.
 * ScanFileCount is global: the fixture zeroes it, and the rescan tests clear the list and zero it
 * again before the next CreateList.
 */
#include "Fixtures.h"

#include <fcntl.h>
#include <sys/stat.h>
#include "catalogue/FileList.h"
#include "tests/recording/LogCapture.h"

#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <functional>
#include <set>
#include <thread>

// The listing's mode by name in the test names.
void PrintTo(TFileList::EntryTypes types, std::ostream* out) {
    *out << (types == TFileList::EntryTypes::AsListed ? "as listed" : "unknown");
}

namespace {

using libtest::recording;
using libtest::writeBytes;

TEST(ScanTexts, NameFilter) {
    struct Case {
        const char* name;
        bool taken;
    };
    // The ending counts in either case, but it must be the only .asf in the name: a.asf.asf is
    // refused although it ends correctly, while the bare .asf passes.
    const Case cases[] = {
        {"a.asf", true}, {"A.ASF", true},      {"b.Asf", true},      {"20230102_SAVE.asf", true},
        {".asf", true},  {"a.asf.bak", false}, {"a.asf.asf", false}, {"asf", false},
        {"a.as", false}, {"a_asf", false},     {"a.asfx", false},    {"x.ASF.asf", false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(kestrova::catalogue::IsRecordingName(QString::fromLatin1(c.name)), c.taken)
            << c.name;
    }
    EXPECT_TRUE(kestrova::catalogue::IsEventRecordingName(QStringLiteral("20230102_SAVE.asf")));
    EXPECT_TRUE(kestrova::catalogue::IsEventRecordingName(QStringLiteral("xSAVEy.asf")));
    EXPECT_FALSE(kestrova::catalogue::IsEventRecordingName(QStringLiteral("20230102_save.asf")));
    EXPECT_FALSE(kestrova::catalogue::IsEventRecordingName(QStringLiteral("20230102_Save.asf")));
}

TEST(ScanTexts, LengthAndDate) {
    struct Length {
        std::uint32_t duration;
        const char* text;
    };
    // By hand: minutes = d / 600000000, seconds = (d / 10000000) mod 60.
    const Length lengths[] = {
        {645000000U, "00:01:04"}, {0U, "00:00:00"},          {599999999U, "00:00:59"},
        {600000000U, "00:01:00"}, {4294967295U, "00:07:09"},  // 429 s: 7 min, 9 s
    };
    // A duration is a 32-bit count of 100 ns units and part seconds are dropped: 645000000 is 64.5
    // s and shows as 00:01:04. The largest value is under eight minutes, so the hours stay 00.
    for (const Length& l : lengths) {
        EXPECT_EQ(kestrova::catalogue::LengthTextOfDuration(l.duration),
                  QString::fromLatin1(l.text))
            << l.duration;
    }
    // FILETIME values from Python's datetime (see CivilTimeTest).
    EXPECT_EQ(kestrova::catalogue::DateTextOfFileTime(133171022450000000ULL),
              QStringLiteral("2023/01/02 03:04:05"));
    EXPECT_EQ(kestrova::catalogue::DateTextOfFileTime(133274223070000000ULL),
              QStringLiteral("2023/05/01 13:45:07"));
    EXPECT_EQ(kestrova::catalogue::DateTextOfFileTime(0x8000000000000000ULL),
              QStringLiteral("0000/00/00 00:00:00"));
    // The date text keeps four digits for the year: its first ten characters name a day folder
    // (YYYYMMDD), so a header whose date lies past 9999 (damaged bytes) gets the zero text, and
    // one copy or conversion run does not end at that row's folder.
    EXPECT_EQ(kestrova::catalogue::DateTextOfFileTime(2650467743999999999ULL),
              QStringLiteral("9999/12/31 23:59:59"));
    // This is one 100 ns tick after the last moment of 9999, so the pair pins the limit to the
    // exact tick.
    EXPECT_EQ(kestrova::catalogue::DateTextOfFileTime(2650467744000000000ULL),
              QStringLiteral("0000/00/00 00:00:00"));
    EXPECT_EQ(kestrova::catalogue::DateTextOfFileTime(0x7FFFFFFFFFFFFFFFULL),
              QStringLiteral("0000/00/00 00:00:00"));
}

TEST(ScanTexts, SortByDateThenPath) {
    const auto make = [](const char* date, const char* path) {
        auto d = std::make_unique<TFindData>();
        d->DateText = QString::fromLatin1(date);
        d->FullPath = QString::fromLatin1(path);
        return d;
    };
    // Items go in out of order, and three share one date so that the path has to decide. The date
    // texts have a fixed width with the year first, so their order as text is their order in time.
    TFileList list;
    list.AddItem(make("2023/01/02 03:04:06", "/d/a.asf"));
    list.AddItem(make("2023/01/02 03:04:05", "/d/b.asf"));
    list.AddItem(make("2023/01/02 03:04:05", "/d/B.asf"));  // 'B' (0x42) before 'b' (0x62)
    list.AddItem(make("2022/12/31 23:59:59", "/e/z.asf"));
    list.AddItem(make("2023/01/02 03:04:05", "/c/z.asf"));
    list.Sort();
    std::vector<QString> order;
    for (const auto& item : list) order.push_back(item->FullPath);
    EXPECT_EQ(order,
              (std::vector<QString>{"/e/z.asf", "/c/z.asf", "/d/B.asf", "/d/b.asf", "/d/a.asf"}));
    EXPECT_EQ(CompareFindData(*list.Get(0), *list.Get(1)), -1);
    EXPECT_EQ(CompareFindData(*list.Get(1), *list.Get(0)), 1);
    EXPECT_EQ(CompareFindData(*list.Get(2), *list.Get(2)), 0);
}

// A progress box that records what the scan did and can raise the stop flag.
class FakeProgress final : public kestrova::catalogue::IScanProgress {
public:
    void SetProgress(int position, int maximum, int kind) override {
        positions.push_back(position);
        EXPECT_EQ(maximum, 10000);
        EXPECT_EQ(kind, 3);
        if (onProgress) onProgress(position);
    }
    [[nodiscard]] bool StopRequested() const override { return stop; }
    void Hide() override { ++hidden; }

    std::vector<int> positions;
    std::function<void(int)> onProgress;
    bool stop = false;
    int hidden = 0;
};

// Every scan case runs twice: with the entry types the folder listing gives, and with none
// (DT_UNKNOWN), as some file systems list their folders, so every entry is looked at by itself.
class Scan : public ::testing::TestWithParam<TFileList::EntryTypes> {
protected:
    // ScanFileCount would otherwise carry the last test's count into this one. The classifier gets
    // its thresholds from a callable, here with default values, so no settings file decides the
    // event texts.
    Scan() {
        ScanFileCount = 0;
        list_.ListedTypes = GetParam();
        list_.Classifier = kestrova::catalogue::EventClassifier(
            [] { return kestrova::catalogue::EventThresholds{}; });
        list_.Progress = &progress_;
        list_.OnStopped = [this] { ++repaints_; };
    }
    // DATA lies one level below the temporary folder, so a test can put files beside the scanned
    // tree. It does not exist until file() or the test creates it.
    QString root() const { return dir_.path() + "/DATA"; }
    // Makes the missing parent folders first; a second call for the same name writes the new bytes
    // over the old file. It uses EXPECT because the fatal ASSERT macros only work in functions
    // that return void.
    QString file(const QString& relative, const std::vector<std::uint8_t>& bytes) {
        const QString p = root() + "/" + relative;
        EXPECT_TRUE(QDir().mkpath(QFileInfo(p).path()));
        EXPECT_TRUE(writeBytes(p, bytes));
        return p;
    }
    QString file(const QString& relative) { return file(relative, {1, 2, 3}); }
    std::set<QString> listedNames() const {
        std::set<QString> names;
        for (const auto& item : list_) names.insert(item->FullPath.mid(root().size() + 1));
        return names;
    }
    const TFindData* find(const QString& relative) const {
        for (const auto& item : list_) {
            if (item->FullPath == root() + "/" + relative) return item.get();
        }
        return nullptr;
    }

    // Member order matters: the volumes register themselves before the other members are built and
    // go last, and list_ stands at the end so that it is destroyed while progress_, which it
    // points to, still exists.
    libtest::FixedVolumes volumes_{true};
    LogCapture log_;
    QTemporaryDir dir_;
    FakeProgress progress_;
    int repaints_ = 0;
    TFileList list_;
};

// A depth of 2 takes the root and its direct subfolders, so sub/deeper/t.asf stays out. The folder
// sub.asf passes the name filter but is walked as a folder, not listed.
TEST_P(Scan, NamesLevelsAndEntryKinds) {
    for (const char* name : {"a.asf", "A.ASF", "b.Asf", "a.asf.bak", "a.asf.asf", "asf",
                             "sub/s.asf", "sub/deeper/t.asf", "sub.asf/u.asf"}) {
        file(QString::fromLatin1(name));
    }
    file("empty.asf", {});
    // A FIFO must not be opened (it would block); links to folders are not followed, links to
    // files stand for the file.
    ASSERT_EQ(::mkfifo(QFile::encodeName(root() + "/x.asf").constData(), 0600), 0);
    QDir().mkpath(dir_.path() + "/elsewhere");
    writeBytes(dir_.path() + "/elsewhere/far.asf", {1});
    ASSERT_EQ(::symlink(QFile::encodeName(dir_.path() + "/elsewhere").constData(),
                        QFile::encodeName(root() + "/linked").constData()),
              0);
    ASSERT_EQ(::symlink(QFile::encodeName(root() + "/a.asf").constData(),
                        QFile::encodeName(root() + "/alias.asf").constData()),
              0);

    // Six names are listed, and empty.asf brings the count to 7; the FIFO x.asf is not counted.
    list_.CreateList(root(), 2);
    EXPECT_EQ(listedNames(), (std::set<QString>{"A.ASF", "a.asf", "alias.asf", "b.Asf",
                                                "sub.asf/u.asf", "sub/s.asf"}));
    // The empty file is counted but not listed.
    EXPECT_EQ(ScanFileCount, 7U);
    const TFindData* a = find("a.asf");
    ASSERT_NE(a, nullptr);
    EXPECT_EQ(a->Size, 3);
    EXPECT_FALSE(a->Deleted);
    EXPECT_EQ(a->MarkImage, -1);
    // A scan that runs to its end calls neither OnStopped nor Hide; both belong to a stop.
    EXPECT_EQ(repaints_, 0);
    EXPECT_EQ(progress_.hidden, 0);
}

TEST_P(Scan, NothingForAnAbsentDriveAnEmptyNameOrDepthZero) {
    file("a.asf");
    list_.CreateList(root(), 0);
    list_.CreateList(QString(), 2);
    {
        const libtest::FixedVolumes pulled(false);
        list_.CreateList(root(), 2);
    }
    // The destructor of pulled leaves no volumes set at all rather than the earlier ones, so the
    // fixture's must be set again before the next scan.
    kestrova::platform::setVolumes(&volumes_);
    list_.CreateList(root() + "/missing", 2);
    EXPECT_EQ(list_.Count(), 0);
    list_.CreateList(root(), 1);
    EXPECT_EQ(list_.Count(), 1);
}

// The telemetry is 150 samples of 8 counts, that is 15 s at 8 * 0.063 = 0.504 G lengthwise. In the
// table below it yields an event text only where the name has SAVE and the packets are whole.
TEST_P(Scan, HeaderFieldsEventsAndDamagedFiles) {
    // 2023-01-02 03:04:05 and 64.5 s.
    file("20230102_SAVE.asf", recording({{150, 0, 8}}, 133171022450000000ULL, 645000000ULL).bytes);
    // The name differs from the one above only by case, so the file system must tell case apart,
    // or this file would replace the first.
    file("20230102_save.asf", recording({{150, 0, 8}}, 133171022450000000ULL, 645000000ULL).bytes);
    // Too short for both fields; long enough for the date only.
    const auto whole = recording({{150, 0, 8}}, 133274223070000000ULL, 645000000ULL).bytes;
    file("cut50_SAVE.asf", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 50));
    file("cut90_SAVE.asf", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 90));
    auto packets = recording({{150, 0, 8}});
    // The cut falls 4000 bytes into the packets. The header before them stays whole, so date and
    // length are still read while the event text stays empty.
    kestrova::asfbuild::truncate(packets, packets.firstPacketOffset + 4000);
    file("cutpackets_SAVE.asf", packets.bytes);
    std::vector<std::uint8_t> garbage = whole;
    // Bytes before 120 stay as they are, which covers both header fields. The rest is changed by a
    // pattern that depends only on the position, so each run sees the same damage.
    for (std::size_t i = 120; i < garbage.size(); ++i)
        garbage[i] ^= static_cast<std::uint8_t>(i * 131);
    file("garbage_SAVE.asf", garbage);
    file("zz_after.asf", whole);

    list_.CreateList(root(), 2);
    ASSERT_EQ(list_.Count(), 7);
    struct Expect {
        const char* name;
        const char* date;
        const char* length;
        std::uint32_t duration;
        const char16_t* event;
    };
    const Expect expected[] = {
        {"20230102_SAVE.asf", "2023/01/02 03:04:05", "00:01:04", 645000000U, u"急ブレーキ"},
        {"20230102_save.asf", "2023/01/02 03:04:05", "00:01:04", 645000000U, u""},
        {"cut50_SAVE.asf", "0000/00/00 00:00:00", "00:00:00", 0, u""},
        {"cut90_SAVE.asf", "2023/05/01 13:45:07", "00:00:00", 0, u""},
        {"cutpackets_SAVE.asf", "2023/05/01 13:45:07", "00:01:04", 645000000U, u""},
        {"zz_after.asf", "2023/05/01 13:45:07", "00:01:04", 645000000U, u""},
    };
    for (const Expect& e : expected) {
        const TFindData* d = find(QString::fromLatin1(e.name));
        ASSERT_NE(d, nullptr) << e.name;
        EXPECT_EQ(d->DateText, QString::fromLatin1(e.date)) << e.name;
        EXPECT_EQ(d->LengthText, QString::fromLatin1(e.length)) << e.name;
        EXPECT_EQ(d->PlayDuration, e.duration) << e.name;
        EXPECT_EQ(d->EventText, QString::fromUtf16(e.event)) << e.name;
    }
    ASSERT_NE(find("garbage_SAVE.asf"), nullptr);
}

// The creation date ends at byte 86 and the play duration at byte 98: a file of exactly that
// length has the field, one byte less has not.
TEST_P(Scan, HeaderFieldsAtTheEndOfAShortFile) {
    // 2023-05-01 13:45:07 and 64.5 s.
    const auto whole = recording({{150, 0, 8}}, 133274223070000000ULL, 645000000ULL).bytes;
    struct Case {
        std::size_t length;
        const char* date;
        const char* duration;
        std::uint32_t playDuration;
    };
    const Case cases[] = {
        {85, "0000/00/00 00:00:00", "00:00:00", 0},
        {86, "2023/05/01 13:45:07", "00:00:00", 0},
        {97, "2023/05/01 13:45:07", "00:00:00", 0},
        {98, "2023/05/01 13:45:07", "00:01:04", 645000000U},
    };
    for (const Case& c : cases) {
        file(QStringLiteral("cut%1.asf").arg(c.length),
             std::vector<std::uint8_t>(whole.begin(),
                                       whole.begin() + static_cast<std::ptrdiff_t>(c.length)));
    }
    list_.CreateList(root(), 2);
    ASSERT_EQ(list_.Count(), 4);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.length);
        const TFindData* d = find(QStringLiteral("cut%1.asf").arg(c.length));
        ASSERT_NE(d, nullptr);
        EXPECT_EQ(d->DateText, QString::fromLatin1(c.date));
        EXPECT_EQ(d->LengthText, QString::fromLatin1(c.duration));
        EXPECT_EQ(d->PlayDuration, c.playDuration);
    }
}

TEST_P(Scan, NamesThatAreNoValidTextAreListedAndReadByTheirBytes) {
    // Bytes 0xFF and 0xFE never occur in UTF-8: the text of these names cannot give their bytes
    // back, so only the bytes themselves open them.
    const std::string nativeRoot = QFile::encodeName(root()).toStdString();
    // The temporary folder's clean-up goes by text and would miss them.
    struct RemovedAtTheEnd {
        std::string root;
        // Runs at every exit, also when an ASSERT leaves the test early, and before dir_ is
        // destroyed. The file inside the folder comes before the folder, since remove deletes a
        // folder only when it is empty.
        ~RemovedAtTheEnd() {
            for (const char* name : {"/bad\xff_SAVE.asf", "/d\xfe/in_SAVE.asf", "/d\xfe"}) {
                ::remove((root + name).c_str());
            }
        }
    } const removed{nativeRoot};
    const auto bytes = recording({{150, 0, 8}}, 133171022450000000ULL, 645000000ULL).bytes;
    ASSERT_TRUE(QDir().mkpath(root()));
    // The folder is made with mkdir, and the files below with writeFile, because QDir and file()
    // take a QString, which cannot carry the byte 0xFE.
    ASSERT_EQ(::mkdir((nativeRoot + "/d\xfe").c_str(), 0700), 0);
    struct Case {
        std::string nativeName;
        QString shownName;  // each byte that is no UTF-8 shown as U+FFFD
    };
    // A hex escape takes in every hex digit after it, so the character behind the escaped byte
    // must not be one; here the underscore and the slash end it.
    const Case cases[] = {
        {"bad\xff_SAVE.asf", QStringLiteral(u"bad\uFFFD_SAVE.asf")},
        {"d\xfe/in_SAVE.asf", QStringLiteral(u"d\uFFFD/in_SAVE.asf")},
        {"ok_SAVE.asf", QStringLiteral("ok_SAVE.asf")},
    };
    for (const Case& c : cases) {
        ASSERT_TRUE(kestrova::asfbuild::writeFile(nativeRoot + "/" + c.nativeName, bytes));
    }
    list_.CreateList(root(), 2);
    ASSERT_EQ(list_.Count(), 3);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.nativeName);
        // The record is looked up by its bytes in NativePath. FullPath holds the shown text, in
        // which 0xFF and 0xFE would look alike.
        const auto found = std::find_if(list_.begin(), list_.end(), [&](const auto& item) {
            return item->NativePath == nativeRoot + "/" + c.nativeName;
        });
        ASSERT_NE(found, list_.end());
        EXPECT_EQ((*found)->FullPath, root() + "/" + c.shownName);
        EXPECT_EQ((*found)->DateText, QStringLiteral("2023/01/02 03:04:05"));
        EXPECT_EQ((*found)->PlayDuration, 645000000U);
        EXPECT_EQ((*found)->Size, static_cast<std::int64_t>(bytes.size()));
        // The event recording's telemetry is read by the same bytes.
        EXPECT_EQ((*found)->EventText, QStringLiteral(u"急ブレーキ"));
    }
    EXPECT_FALSE(log_.contains("Cannot open file"));
}

TEST_P(Scan, StopEndsEveryLevelWithTheRecordsSoFar) {
    // Folders are walked in name order: four files in the root and r00 to r05 in b make ten, so
    // the stop falls inside b, one level down, and c is not reached.
    for (int i = 0; i < 4; ++i) file(QStringLiteral("a%1.asf").arg(i));
    for (int i = 0; i < 25; ++i) file(QStringLiteral("b/r%1.asf").arg(i, 2, 10, QChar('0')));
    for (int i = 0; i < 5; ++i) file(QStringLiteral("c/r%1.asf").arg(i));
    progress_.onProgress = [this](int position) {
        if (position == 10) progress_.stop = true;
    };
    list_.CreateList(root(), 2);
    // The 10th name is still taken; the scan ends at the next entry.
    EXPECT_EQ(list_.Count(), 10);
    EXPECT_EQ(ScanFileCount, 10U);
    // The stop passes through two folder levels, yet Hide and OnStopped run once for the whole
    // scan.
    EXPECT_EQ(progress_.hidden, 1);
    EXPECT_EQ(repaints_, 1);
    EXPECT_EQ(find("c/r0.asf"), nullptr);
}

TEST_P(Scan, ASecondJobDuringTheScanDoesNothing) {
    for (int i = 0; i < 20; ++i) file(QStringLiteral("a%1.asf").arg(i, 2, 10, QChar('0')));
    QDir().mkpath(dir_.path() + "/other");
    writeBytes(dir_.path() + "/other/o.asf", {1});
    // Twenty names bring progress reports at 10 and 20, so the hook runs while the list is still
    // being filled.
    progress_.onProgress = [this](int) {
        // What a click pumped by the progress box could start.
        list_.CreateList(dir_.path() + "/other", 2);
        list_.ClearItems();
        list_.Sort();
    };
    list_.CreateList(root(), 2);
    EXPECT_EQ(list_.Count(), 20);
    EXPECT_EQ(find("a00.asf"), list_.Get(0));
    EXPECT_FALSE(list_.Scanning());
}

TEST_P(Scan, LimitOfTenThousandNamesCutsTheSameNames) {
    // Five digits with leading zeros make name order the same as number order, so f10000 is the
    // 10001st name and the one that falls out.
    for (int i = 0; i <= 10000; ++i) {
        file(QStringLiteral("f%1.asf").arg(i, 5, 10, QChar('0')), {1});
    }
    file("sub/later.asf", {1});  // "sub" comes after every "f" name
    list_.CreateList(root(), 2);
    EXPECT_EQ(list_.Count(), 10000);
    EXPECT_EQ(find("f10000.asf"), nullptr);
    EXPECT_NE(find("f09999.asf"), nullptr);
    EXPECT_EQ(find("sub/later.asf"), nullptr);
    EXPECT_EQ(ScanFileCount, 10001U);  // the root level ends at its 10001st name
    // Progress is reported at every tenth name, 10000 / 10 = 1000 times, and the name over the
    // limit brings no further report.
    EXPECT_EQ(progress_.positions.size(), 1000U);
    EXPECT_EQ(progress_.positions.back(), 10000);
    EXPECT_TRUE(log_.contains("more than 10000 recordings"));
}

TEST_P(Scan, RescanTakesEventTextsFromTheCache) {
    // A positive lengthwise count reads as braking and a negative one as acceleration. c.asf has
    // the telemetry of a_SAVE.asf but no event name, so it causes neither a miss nor a hit in the
    // classifier's cache, which outlives ClearItems.
    file("a_SAVE.asf", recording({{150, 0, 8}}).bytes);
    file("b_SAVE.asf", recording({{150, 0, -8}}).bytes);
    file("c.asf", recording({{150, 0, 8}}).bytes);
    list_.CreateList(root(), 2);
    list_.Sort();
    std::vector<QString> first;
    for (const auto& item : list_) first.push_back(item->EventText);
    EXPECT_EQ(list_.Classifier.CacheMisses(), 2U);

    list_.ClearItems();
    ScanFileCount = 0;
    list_.CreateList(root(), 2);
    list_.Sort();
    std::vector<QString> second;
    for (const auto& item : list_) second.push_back(item->EventText);
    EXPECT_EQ(second, first);
    EXPECT_EQ(first, (std::vector<QString>{QStringLiteral(u"急ブレーキ"), QStringLiteral(u"急加速"),
                                           QString()}));
    EXPECT_EQ(list_.Classifier.CacheHits(), 2U);
    EXPECT_EQ(list_.Classifier.CacheMisses(), 2U);
}

TEST_P(Scan, RescanRereadsTheHeaderOfAChangedFileOnly) {
    // 2023-05-01 13:45:07 and 2023-05-02 08:00:00 as FILETIME (Python's datetime).
    const QString changed = file("a.asf", recording({{10, 0, 0}}, 133274223070000000ULL).bytes);
    file("b.asf", recording({{10, 0, 0}}, 133274223070000000ULL).bytes);
    list_.CreateList(root(), 2);
    ASSERT_EQ(list_.Count(), 2);
    EXPECT_EQ(find("a.asf")->DateText, QStringLiteral("2023/05/01 13:45:07"));

    // The same size, a new header and a new modification time: the rescan reads it again.
    file("a.asf", recording({{10, 0, 0}}, 133274880000000000ULL).bytes);
    // UTIME_OMIT leaves the access time alone. The modification time gets a fixed value, so it
    // differs from the first scan's even if both writes fall in one clock tick.
    struct timespec times[2] = {{0, UTIME_OMIT}, {1700000000, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(changed).constData(), times, 0), 0);
    list_.ClearItems();
    ScanFileCount = 0;
    list_.CreateList(root(), 2);
    ASSERT_EQ(list_.Count(), 2);
    EXPECT_EQ(find("a.asf")->DateText, QStringLiteral("2023/05/02 08:00:00"));
    EXPECT_EQ(find("b.asf")->DateText, QStringLiteral("2023/05/01 13:45:07"));
    EXPECT_EQ(list_.HeaderCacheSize(), 2);

    // Replaced with the size and the modification time kept (cp -p onto it; a new file renamed
    // over it as rsync -a does): read again all the same. File times move by clock ticks.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    // After this call size and modification time no longer tell the files apart. What utimensat
    // cannot put back is the inode's change time, and the renamed file has a different inode as
    // well.
    const auto keepTime = [](const QString& path, const struct stat& old) {
        const struct timespec kept[2] = {old.st_atim, old.st_mtim};
        ASSERT_EQ(::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), kept, 0), 0);
    };
    struct stat oldA {};
    struct stat oldB {};
    ASSERT_EQ(::stat(QFile::encodeName(changed).constData(), &oldA), 0);
    ASSERT_EQ(::stat(QFile::encodeName(root() + "/b.asf").constData(), &oldB), 0);
    file("a.asf", recording({{10, 0, 0}}, 133171022450000000ULL).bytes);  // 2023-01-02 03:04:05
    keepTime(changed, oldA);
    // The times are set before the rename, which moves the file over b.asf with its modification
    // time unchanged. Nothing named b.new is left for the scan to meet.
    const QString renamed = file("b.new", recording({{10, 0, 0}}, 133171022450000000ULL).bytes);
    keepTime(renamed, oldB);
    ASSERT_EQ(::rename(QFile::encodeName(renamed).constData(),
                       QFile::encodeName(root() + "/b.asf").constData()),
              0);
    list_.ClearItems();
    ScanFileCount = 0;
    list_.CreateList(root(), 2);
    ASSERT_EQ(list_.Count(), 2);
    for (const char* name : {"a.asf", "b.asf"}) {
        struct stat now {};
        ASSERT_EQ(::stat(QFile::encodeName(root() + "/" + name).constData(), &now), 0);
        const struct stat& old = name[0] == 'a' ? oldA : oldB;
        // These checks hold the precondition: if size or time differed, even in the nanoseconds,
        // the reread would prove nothing about a replaced file with kept times.
        ASSERT_EQ(now.st_size, old.st_size) << name;
        ASSERT_EQ(now.st_mtim.tv_sec, old.st_mtim.tv_sec) << name;
        ASSERT_EQ(now.st_mtim.tv_nsec, old.st_mtim.tv_nsec) << name;
        EXPECT_EQ(find(QString::fromLatin1(name))->DateText, QStringLiteral("2023/01/02 03:04:05"))
            << name;
    }
}

// The TEST_P cases run only through this instantiation, once per listing mode. The name function
// replaces the default number suffix, and GoogleTest accepts only unique names of letters, digits
// and underscores there.
INSTANTIATE_TEST_SUITE_P(Listing, Scan,
                         ::testing::Values(TFileList::EntryTypes::AsListed,
                                           TFileList::EntryTypes::Unknown),
                         [](const ::testing::TestParamInfo<TFileList::EntryTypes>& info) {
                             return info.param == TFileList::EntryTypes::AsListed
                                        ? std::string("TypesListed")
                                        : std::string("TypesUnknown");
                         });

}  // namespace
