// The report dialog's build: period labels, counts, and the strips' pixels for recordings made with
// the recording builder. Expected events come from a separate simulation of the report's rules
// (moving mean over 100 samples, re-arming, both steering sides, speeding per G index) written in
// Python; its figures are quoted at each case.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <optional>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReportsFixture.h"
#include "frame/ProgBar.h"
#include "reports/ReportBuild.h"
#include "reports/Tyouhyou.h"
#include "tests/support/ReportRequest.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace {

using kestrova::reports::EventStrip;
using kestrova::reports::ReportProgress;
using kestrova::reports::SetReportProgress;

using reports_test::Environment;
using reports_test::GpsSample;
using reports_test::GSample;
using reports_test::recordingA;
using reports_test::recordingB;
using reports_test::recordingC;

// Counts progress steps; stops before the given step (0: never).
class StepProgress final : public ReportProgress {
public:
    // Registers this object as the build's progress for as long as it lives. Only one progress is
    // registered at a time, so a test must not hold two together. It is declared before the
    // dialog, so it is destroyed after it.
    explicit StepProgress(int stopAt = 0) : stopAt_(stopAt) { SetReportProgress(this); }
    ~StepProgress() override { SetReportProgress(nullptr); }
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;
    void Start() override { ++starts; }
    bool StepStopRequested(int position, int count) override {
        // The step is noted before the answer is given, so a refused step is in the list too:
        // stopping at 2 leaves two entries, not one.
        steps.push_back({position, count});
        // Positions start at 1, so the default 0 matches no step and the build runs to its end.
        return position == stopAt_;
    }
    void Finish() override { ++finishes; }
    int starts = 0;
    int finishes = 0;
    std::vector<std::pair<int, int>> steps;

private:
    int stopAt_;
};

// The columns of a strip that are blue from top to bottom; fails on any other colour.
std::set<int> blueColumns(const QImage& picture) {
    std::set<int> columns;
    for (int x = 0; x < picture.width(); ++x) {
        const QRgb top = picture.pixel(x, 0);
        for (int y = 0; y < picture.height(); ++y) {
            const QRgb pixel = picture.pixel(x, y);
            EXPECT_EQ(pixel, top) << x << "," << y;
            EXPECT_TRUE(pixel == qRgb(255, 255, 255) || pixel == qRgb(0, 0, 255)) << x << "," << y;
        }
        if (top == qRgb(0, 0, 255)) columns.insert(x);
    }
    return columns;
}

// paths and dates run in parallel: entry i of one belongs to entry i of the other, so both grow
// together. The folder and its files go when the card is destroyed, so the card has to outlive the
// build.
struct Card {
    QTemporaryDir dir;
    QStringList paths;
    QStringList dates;
    void add(const QString& name, const QString& date, const std::vector<std::uint8_t>& bytes) {
        paths.append(reports_test::writeBytes(dir.path(), name, bytes));
        dates.append(date);
    }
    // Lists a path in the card's folder without writing a file there.
    void addMissing(const QString& name, const QString& date) {
        paths.append(dir.filePath(name));
        dates.append(date);
    }
};

// A threshold of 0 switches its kind off, as ThresholdsSwitchKindsOff checks, so all four are
// non-zero here.
const std::string thresholdsWithSpeed =
    "[SYSTEM]\r\nKASOKU=0.45\r\nBREAK=0.45\r\nHANDLE=0.45\r\nSPEEDBEYOND=60\r\n";

// Builds a report of the 13:00 to 17:00 period over the card's recordings.
void build(TTyouhyouDlg& report, const Card& card) {
    kestrova::tests::AskForReport(report, kestrova::platform::CivilDateTime{2012, 6, 29, 13, 0, 0},
                                  kestrova::platform::CivilDateTime{2012, 6, 29, 17, 0, 0},
                                  card.paths, card.dates);
    // The tests check labels and strips right after this call without running an event loop, so
    // the whole build has to happen inside show().
    report.show();
}

// The label texts in full, with their counter suffix, as UTF-8. goukei is the sum of the other
// four, for example 1 + 3 + 2 + 4 = 10.
struct Counts {
    const char *kasoku, *brake, *handle, *chouka, *goukei;
};
void expectCounts(const TTyouhyouDlg& report, const Counts& c) {
    EXPECT_EQ(report.LblKasoku->text(), QString::fromUtf8(c.kasoku));
    EXPECT_EQ(report.LblBreak->text(), QString::fromUtf8(c.brake));
    EXPECT_EQ(report.LblHandle->text(), QString::fromUtf8(c.handle));
    EXPECT_EQ(report.LblChouka->text(), QString::fromUtf8(c.chouka));
    EXPECT_EQ(report.LblGoukei->text(), QString::fromUtf8(c.goukei));
}

// The strips are 400 columns wide for 240 minutes, so a column is 36 seconds. A starts at 13:30,
// which is 30 / 240 * 400 = column 50, and B at 15:00, which is column 200. C starts at 16:59,
// column 398.
TEST(ReportBuild, CountsLabelsAndStripsOfAPeriod) {
    Environment env;
    env.writeSettings(thresholdsWithSpeed);
    const StepProgress progress;
    Card card;
    card.add(QStringLiteral("a.asf"), QStringLiteral("2012/06/29 13:30:00"), recordingA());
    card.add(QStringLiteral("b.asf"), QStringLiteral("2012/06/29 15:00:00"), recordingB());
    card.add(QStringLiteral("c.asf"), QStringLiteral("2012/06/29 16:59:00"), recordingC());
    TTyouhyouDlg report;
    build(report, card);

    EXPECT_EQ(progress.starts, 1);
    EXPECT_EQ(progress.finishes, 1);
    // One step for each recording, as position and total.
    EXPECT_EQ(progress.steps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_TRUE(report.memoCheck);
    EXPECT_EQ(report.LblDateTimeFrom->text(), QStringLiteral("2012年06月29日 13時"));
    EXPECT_EQ(report.LblDateTimeTo->text(), QStringLiteral("2012年06月29日 17時"));
    EXPECT_EQ(report.LblTimeFrom->text(), QStringLiteral("13:00"));
    EXPECT_EQ(report.LblTimeMiddle->text(), QStringLiteral("15:00"));
    EXPECT_EQ(report.LblTimeTo->text(), QStringLiteral("17:00"));
    // Simulation: A spd 51, 54, 56; brk 51, 53; pos 52; neg 53. B spd 200, acc 200. C brk 401.
    expectCounts(report, {"1回", "3回", "2回", "4回", "10回"});

    // The braking at column 401 in C lies past the last column, 399. It is counted, which makes 3,
    // but Image2 shows only the two lines of A. The other strips show all their events.
    const struct {
        const EventStrip* strip;
        int height;
        std::set<int> columns;
    } strips[] = {
        {report.Image1, 34, {200}},
        {report.Image2, 35, {51, 53}},
        {report.Image3, 35, {52, 53}},
        {report.Image4, 35, {51, 54, 56, 200}},
    };
    for (const auto& s : strips) {
        // Ends the test here, since blueColumns would take a null picture for a strip without
        // lines.
        ASSERT_FALSE(s.strip->Picture().isNull());
        EXPECT_EQ(s.strip->Picture().size(), QSize(400, s.height));
        EXPECT_EQ(blueColumns(s.strip->Picture()), s.columns);
    }
    // Both are empty again after the build, and also after the failing one further down.
    EXPECT_FALSE(report.asfData);
    EXPECT_FALSE(report.asfReader);
}

// Recording A alone, under different settings. Its events are two brakings, two steerings and
// three speedings, so each case shows which kinds the settings let through.
TEST(ReportBuild, ThresholdsSwitchKindsOff) {
    const struct {
        const char* name;
        std::string settings;
        Counts counts;
        bool gPictures;
        bool speedPicture;
    } cases[] = {
        {"only speeding",
         "[SYSTEM]\r\nKASOKU=0\r\nBREAK=0\r\nHANDLE=0\r\nSPEEDBEYOND=60\r\n",
         {"0回", "0回", "0回", "3回", "3回"},
         false,
         true},
        {"all off",
         "[SYSTEM]\r\nKASOKU=0\r\nBREAK=0\r\nHANDLE=0\r\nSPEEDBEYOND=0\r\n",
         {"0回", "0回", "0回", "0回", "0回"},
         false,
         false},
        // No file: 0.45 for the G kinds and no speeding.
        {"defaults", "", {"0回", "2回", "2回", "0回", "4回"}, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        // Writing an empty settings file would be a different case from having no file, which is
        // what the last entry is about.
        if (!c.settings.empty()) env.writeSettings(c.settings);
        const StepProgress progress;
        Card card;
        card.add(QStringLiteral("a.asf"), QStringLiteral("2012/06/29 13:30:00"), recordingA());
        TTyouhyouDlg report;
        build(report, card);
        expectCounts(report, c.counts);
        // A strip without events gets no picture at all, not a blank white one. The same holds
        // below for a kind that is switched off.
        EXPECT_EQ(!report.Image1->Picture().isNull(), false);  // A has no acceleration
        EXPECT_EQ(!report.Image2->Picture().isNull(), c.gPictures);
        EXPECT_EQ(!report.Image3->Picture().isNull(), c.gPictures);
        EXPECT_EQ(!report.Image4->Picture().isNull(), c.speedPicture);
        if (c.speedPicture) {
            EXPECT_EQ(blueColumns(report.Image4->Picture()), (std::set<int>{51, 54, 56}));
        }
    }
}

TEST(ReportBuild, StopEndsTheBuildWithTheCountsSoFar) {
    Environment env;
    env.writeSettings(thresholdsWithSpeed);
    const StepProgress progress(2);
    Card card;
    card.add(QStringLiteral("a.asf"), QStringLiteral("2012/06/29 13:30:00"), recordingA());
    card.add(QStringLiteral("b.asf"), QStringLiteral("2012/06/29 15:00:00"), recordingB());
    card.add(QStringLiteral("c.asf"), QStringLiteral("2012/06/29 16:59:00"), recordingC());
    TTyouhyouDlg report;
    build(report, card);
    // The second step was asked and refused, so the third was never asked.
    EXPECT_EQ(progress.steps.size(), 2U);
    EXPECT_EQ(progress.finishes, 1);
    // These are A's events alone: 0 + 2 + 2 + 3 = 7. B would have added an acceleration and a
    // speeding, C a braking.
    expectCounts(report, {"0回", "2回", "2回", "3回", "7回"});
    // The only acceleration is in B, which was not read, so this strip has no picture.
    EXPECT_TRUE(report.Image1->Picture().isNull());
}

// A progress whose step before the given recording throws, as any failure inside the build.
class ThrowingProgress final : public ReportProgress {
public:
    explicit ThrowingProgress(int throwAt) : throwAt_(throwAt) { SetReportProgress(this); }
    ~ThrowingProgress() override { SetReportProgress(nullptr); }
    ThrowingProgress(const ThrowingProgress&) = delete;
    ThrowingProgress& operator=(const ThrowingProgress&) = delete;
    void Start() override {}
    // Throws when the step is asked, before that recording is read. With 2, the first recording is
    // complete and the second untouched.
    bool StepStopRequested(int position, int) override {
        if (position == throwAt_) throw std::runtime_error("progress lost");
        return false;
    }
    void Finish() override { ++finishes; }
    int finishes = 0;

private:
    int throwAt_;
};

// The exception must not leave show(). It is caught in the dialog and logged with its text, and
// the progress is still finished once.
TEST(ReportBuild, AFailurePartWayKeepsTheLinesDrawnAndLeavesTheCounts) {
    Environment env;
    env.writeSettings(thresholdsWithSpeed);
    const ThrowingProgress progress(2);
    Card card;
    card.add(QStringLiteral("a.asf"), QStringLiteral("2012/06/29 13:30:00"), recordingA());
    card.add(QStringLiteral("b.asf"), QStringLiteral("2012/06/29 15:00:00"), recordingB());
    TTyouhyouDlg report;
    build(report, card);
    EXPECT_EQ(progress.finishes, 1);
    EXPECT_TRUE(env.logged("TTyouhyouDlg::FormShow ERROR:progress lost"));
    // The period labels were set before the recordings were read; the counts keep the design.
    EXPECT_EQ(report.LblDateTimeFrom->text(), QStringLiteral("2012年06月29日 13時"));
    // A alone would give 0回 and 7回, so a partial count written to the labels would show here. This
    // differs from a stopped build, which does write the counts so far.
    EXPECT_EQ(report.LblKasoku->text(), QStringLiteral("3回"));
    EXPECT_EQ(report.LblGoukei->text(), QStringLiteral("27回"));
    // A's lines stay on the strips (simulation as above); B was never read.
    EXPECT_TRUE(report.Image1->Picture().isNull());
    EXPECT_EQ(blueColumns(report.Image2->Picture()), (std::set<int>{51, 53}));
    EXPECT_EQ(blueColumns(report.Image3->Picture()), (std::set<int>{52, 53}));
    EXPECT_EQ(blueColumns(report.Image4->Picture()), (std::set<int>{51, 54, 56}));
    EXPECT_FALSE(report.asfData);
    EXPECT_FALSE(report.asfReader);
}

// Seven entries, of which only two add to the counts. Each bad one must cost no more than its own
// events, and the build must go on to the next.
TEST(ReportBuild, DamagedRecordingsAreReportedWithoutACrash) {
    Environment env;
    env.writeSettings(thresholdsWithSpeed);
    const StepProgress progress;
    Card card;
    const std::vector<std::uint8_t> a = recordingA();
    // Cut inside the header, inside the first packets, and a file of garbage.
    card.add(QStringLiteral("cut-header.asf"), QStringLiteral("2012/06/29 13:10:00"),
             std::vector<std::uint8_t>(a.begin(), a.begin() + 60));
    card.add(QStringLiteral("empty.asf"), QStringLiteral("2012/06/29 13:11:00"), {});
    std::vector<std::uint8_t> garbage(20000);
    // A fixed pattern, so a failure can be repeated: 7, 138, 13 and so on. As 131 is odd, each run
    // of 256 bytes holds every byte value once.
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
    card.add(QStringLiteral("garbage.asf"), QStringLiteral("2012/06/29 13:12:00"), garbage);
    card.addMissing(QStringLiteral("missing.asf"), QStringLiteral("2012/06/29 13:13:00"));
    // Garbage telemetry texts between good samples are dropped; the good ones count.
    std::vector<GSample> g;
    // Sample times from 0 to 4900 ms. Only timeMs is used below; the text for the value is written
    // out there, where F6 is -10 as a signed byte.
    for (int i = 0; i < 50; ++i) g.push_back({static_cast<std::uint32_t>(100 * i), 0, -10});
    {
        kestrova::asfbuild::RecordingPlan plan;
        plan.creationFileTime = kestrova::asfbuild::fileTimeFromCivil({2012, 6, 29, 13, 14, 0});
        plan.durationMs = 1000;
        plan.fps = 5;
        plan.video = kestrova::asfbuild::syntheticVideo(plan.durationMs, plan.fps, 200, 5);
        for (const GSample& s : g) {
            plan.telemetry.push_back({"$GX,00,$GY,00,$GZ,F6\r\n", s.timeMs});
            // A hex escape takes in all hex digits that follow it, so the comma after \xff is
            // needed to end it. A digit or a letter from a to f in its place would change the
            // byte.
            plan.telemetry.push_back({"$GX,zz,$GY,\x81\xff,$GZ,,,,\r\n", s.timeMs});
            plan.telemetry.push_back({"$GPRMC,,,,,,,,,,\r\n", s.timeMs});
        }
        card.add(QStringLiteral("bad-telemetry.asf"), QStringLiteral("2012/06/29 14:00:00"),
                 kestrova::asfbuild::buildRecording(plan).bytes);
    }
    // Stands after the damaged files on purpose: its events are counted only if the build went on
    // past them.
    card.add(QStringLiteral("a.asf"), QStringLiteral("2012/06/29 13:30:00"), a);
    // The recording itself is good, so only the date can keep its acceleration and its speeding
    // out of the counts.
    card.add(QStringLiteral("bad-date.asf"), QStringLiteral("0000/00/00 00:00:00"), recordingB());
    TTyouhyouDlg report;
    build(report, card);
    // Unreadable and missing files take a step like the others.
    EXPECT_EQ(progress.steps.size(), 7U);
    // bad-telemetry: one acceleration (14:00: column 100); A as before; bad-date: nothing.
    expectCounts(report, {"1回", "2回", "2回", "3回", "8回"});
    EXPECT_EQ(blueColumns(report.Image1->Picture()), (std::set<int>{100}));
    EXPECT_TRUE(env.logged("TTyouhyouDlg::FormShow ERROR:"));
}

// Registers no progress object of its own, so the build runs with the program's progress box.
TEST(ReportBuild, RunsUnderTheProgressBox) {
    Environment env;
    env.writeSettings(thresholdsWithSpeed);
    TProgForm box;
    ProgForm = &box;
    Card card;
    card.add(QStringLiteral("b.asf"), QStringLiteral("2012/06/29 15:00:00"), recordingB());
    TTyouhyouDlg report;
    build(report, card);
    // The global must not keep pointing at box, which is destroyed at the end of this test.
    ProgForm = nullptr;
    EXPECT_FALSE(box.isVisible());
    // B holds one acceleration and one speeding, both at column 200.
    expectCounts(report, {"1回", "0回", "0回", "1回", "2回"});
}

// The period fails before any label is set, whether a date is impossible or an end is absent. The
// path names no real file, and the progress is still finished once.
TEST(ReportBuild, ABadPeriodIsLoggedAndLeavesTheLabels) {
    using Civil = kestrova::platform::CivilDateTime;
    const struct {
        const char* name;
        std::optional<Civil> start;
        std::optional<Civil> end;
    } cases[] = {
        {"month 13", Civil{2012, 13, 29, 13, 0, 0}, Civil{2012, 6, 29, 17, 0, 0}},
        {"no period", std::nullopt, std::nullopt},
        {"no end", Civil{2012, 6, 29, 13, 0, 0}, std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Environment env;
        const StepProgress progress;
        TTyouhyouDlg report;
        kestrova::tests::AskForReport(report, c.start, c.end, {QStringLiteral("/nowhere.asf")},
                                      {QStringLiteral("2012/06/29 13:30:00")});
        report.show();
        EXPECT_TRUE(env.logged("TTyouhyouDlg::FormShow ERROR:"));
        EXPECT_EQ(progress.finishes, 1);
        EXPECT_EQ(report.LblKasoku->text(), QStringLiteral("3回"));  // the design text
        // In the case without a period the request holds no start time, so this text can only be
        // the design's.
        EXPECT_EQ(report.LblTimeFrom->text(), QStringLiteral("13:00"));
    }
}

}  // namespace
