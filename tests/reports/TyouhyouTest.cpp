// The report build: period labels, counts, and the strips' pixels for recordings made with
// the recording builder. Expected events come from a separate simulation of the report's rules
// (moving mean over 100 samples, re-arming, both steering sides, speeding per G index) written in
// Python; its figures are quoted at each case.
#include <gtest/gtest.h>

#include <QDir>
#include <QLabel>
#include <QTemporaryDir>
#include <cmath>
#include <limits>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReportsFixture.h"
#include "frame/ProgBar.h"
#include "reports/Tyouhyou.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace {

using reports_test::Environment;
using reports_test::GpsSample;
using reports_test::GSample;

TEST(ReportLabels, PeriodTexts) {
    const struct {
        const char* start;
        const char* end;
        const char* from;
        const char* to;
        const char* timeFrom;
        const char* middle;
        const char* timeTo;
    } cases[] = {
        {"2012/06/29 13:00:00", "2012/06/29 17:00:00", "2012年06月29日 13時", "2012年06月29日 17時",
         "13:00", "15:00", "17:00"},
        // Midpoint 11:59:59.5: shown as 12:00; the end 23:59 as 24:00.
        {"2012/06/29 00:00:00", "2012/06/29 23:59:59", "2012年06月29日 00時", "2012年06月29日 23時",
         "00:00", "12:00", "24:00"},
        {"2012/06/28 00:00:00", "2012/06/30 23:59:59", "2012年06月28日 00時", "2012年06月30日 23時",
         "00:00", "12:00", "24:00"},
        {"2012/06/29 14:00:00", "2012/06/29 15:00:00", "2012年06月29日 14時", "2012年06月29日 15時",
         "14:00", "14:30", "15:00"},
        {"2012/06/29 22:00:00", "2012/06/30 01:00:00", "2012年06月29日 22時", "2012年06月30日 01時",
         "22:00", "23:30", "01:00"},
        {"2012/12/31 23:00:00", "2013/01/01 00:00:00", "2012年12月31日 23時", "2013年01月01日 00時",
         "23:00", "23:30", "00:00"},
        // Leap day inside: 2012/02/28 12:00 to 2012/03/01 12:00 is 48 hours, middle 02/29 12:00.
        {"2012/02/28 12:00:00", "2012/03/01 12:00:00", "2012年02月28日 12時", "2012年03月01日 12時",
         "12:00", "12:00", "12:00"},
        // Every midpoint of 11:59 reads 12:00 (11:59:00 here); other times stay as they are.
        {"2012/06/29 11:00:00", "2012/06/29 12:58:00", "2012年06月29日 11時", "2012年06月29日 12時",
         "11:00", "12:00", "12:58"},
        {"2012/06/29 11:00:00", "2012/06/29 12:56:00", "2012年06月29日 11時", "2012年06月29日 12時",
         "11:00", "11:58", "12:56"},
    };
    for (const auto& c : cases) {
        const TReportPeriodLabels labels =
            ReportPeriodLabels(QString::fromUtf8(c.start), QString::fromUtf8(c.end));
        EXPECT_EQ(labels.DateTimeFrom, QString::fromUtf8(c.from)) << c.start;
        EXPECT_EQ(labels.DateTimeTo, QString::fromUtf8(c.to)) << c.end;
        EXPECT_EQ(labels.TimeFrom, QString::fromUtf8(c.timeFrom)) << c.start;
        EXPECT_EQ(labels.TimeMiddle, QString::fromUtf8(c.middle)) << c.start << " " << c.end;
        EXPECT_EQ(labels.TimeTo, QString::fromUtf8(c.timeTo)) << c.end;
    }
}

TEST(ReportLabels, StripColumnsAreCutTowardZeroAndKeptInRange) {
    const double hour = 3'600'000;
    const struct {
        double timeMs;
        double offsetMs;
        double spanMs;
        int x;
    } cases[] = {
        {0, 0, 4 * hour, 0},
        {35'999, 0, 4 * hour, 0},              // 0.99997
        {36'000, 0, 4 * hour, 1},              // exactly 1
        {0, 4 * hour - 1, 4 * hour, 399},      // 399.9999
        {0, 4 * hour, 4 * hour, 400},          // the right edge is outside
        {120'000, 14'340'000, 4 * hour, 400},  // 401.67: outside, reported as the edge
        {-10'000, 0, hour, -1},                // -1.1 cut to -1: outside
        {-5'000, 0, hour, 0},                  // -0.56 cut toward zero: column 0
        // The largest telemetry time in a one-hour period: 477218.6, beyond any strip.
        {4'294'967'295.0, 0, hour, 400},
        {4'294'967'295.0, 1e300, 1e-300, 400},  // far beyond the int range
        {-4'294'967'295.0, -1e300, 1e-300, -1},
        {1, 0, 0, 400},  // a period of no length
        {0, 0, 0, 400},  // 0 / 0
    };
    for (const auto& c : cases) {
        EXPECT_EQ(StripLineX(c.timeMs, c.offsetMs, 400, c.spanMs), c.x)
            << c.timeMs << " " << c.offsetMs << " " << c.spanMs;
    }
}

// Counts progress steps; stops before the given step (0: never).
class StepProgress final : public TReportProgress {
public:
    explicit StepProgress(int stopAt = 0) : stopAt_(stopAt) { SetReportProgress(this); }
    ~StepProgress() override { SetReportProgress(nullptr); }
    StepProgress(const StepProgress&) = delete;
    StepProgress& operator=(const StepProgress&) = delete;
    void Start() override { ++starts; }
    bool StepStopRequested(int position, int count) override {
        steps.push_back({position, count});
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

// Recording A (13:30:00): 400 G samples 360 ms apart; braking peaks (+16 counts, 1.008 G) on
// samples 100..149 and 300..349, steering +16 on 200..249 and -16 on 350..399; ten GPS samples
// 36 s apart with knots 0, 40, 40, 20, 40, 0, 40, 40, 40, 20 (40 kn = 74.08 km/h).
std::vector<std::uint8_t> recordingA() {
    std::vector<GSample> g;
    for (int i = 0; i < 400; ++i) {
        const int z = (i >= 100 && i < 150) || (i >= 300 && i < 350) ? 16 : 0;
        const int y = i >= 200 && i < 250 ? 16 : (i >= 350 ? -16 : 0);
        g.push_back({static_cast<std::uint32_t>(i * 360), y, z});
    }
    const char* knots[] = {"", "40.0", "40.0", "20.0", "40.0", "", "40.0", "40.0", "40.0", "20.0"};
    std::vector<GpsSample> gps;
    for (int j = 0; j < 10; ++j) gps.push_back({static_cast<std::uint32_t>(36000 * j), knots[j]});
    return reports_test::recordingBytes(g, gps);
}

// Recording B (15:00:00): 50 G samples from 5 s, all -10 counts (-0.63 G): one acceleration at
// the first sample; GPS 40, 20, 40 kn: only the first GPS sample is looked at.
std::vector<std::uint8_t> recordingB() {
    std::vector<GSample> g;
    for (int i = 0; i < 50; ++i) g.push_back({static_cast<std::uint32_t>(5000 + 100 * i), 0, -10});
    return reports_test::recordingBytes(g, {{0, "40.0"}, {1000, "20.0"}, {2000, "40.0"}});
}

// Recording C (16:59:00, a minute before the end): 50 braking samples from 120 s: one braking,
// its line beyond the right edge (column 401).
std::vector<std::uint8_t> recordingC() {
    std::vector<GSample> g;
    for (int i = 0; i < 50; ++i) g.push_back({static_cast<std::uint32_t>(120000 + 100 * i), 0, 16});
    return reports_test::recordingBytes(g, {});
}

struct Card {
    QTemporaryDir dir;
    QStringList paths;
    QStringList dates;
    void add(const QString& name, const QString& date, const std::vector<std::uint8_t>& bytes) {
        paths.append(reports_test::writeBytes(dir.path(), name, bytes));
        dates.append(date);
    }
    void addMissing(const QString& name, const QString& date) {
        paths.append(dir.filePath(name));
        dates.append(date);
    }
};

const std::string thresholdsWithSpeed =
    "[SYSTEM]\r\nKASOKU=0.45\r\nBREAK=0.45\r\nHANDLE=0.45\r\nSPEEDBEYOND=60\r\n";

// Builds a report of the 13:00 to 17:00 period over the card's recordings.
void build(TTyouhyouDlg& report, const Card& card) {
    report.startDateTime = QStringLiteral("2012/06/29 13:00:00");
    report.endDateTime = QStringLiteral("2012/06/29 17:00:00");
    report.fileList = card.paths;
    report.fileTimeList = card.dates;
    report.mode = TTyouhyouDlg::ModeBuild;
    report.show();
}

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
    EXPECT_EQ(progress.steps, (std::vector<std::pair<int, int>>{{1, 3}, {2, 3}, {3, 3}}));
    EXPECT_TRUE(report.memoCheck);
    EXPECT_EQ(report.LblDateTimeFrom->text(), QStringLiteral("2012年06月29日 13時"));
    EXPECT_EQ(report.LblDateTimeTo->text(), QStringLiteral("2012年06月29日 17時"));
    EXPECT_EQ(report.LblTimeFrom->text(), QStringLiteral("13:00"));
    EXPECT_EQ(report.LblTimeMiddle->text(), QStringLiteral("15:00"));
    EXPECT_EQ(report.LblTimeTo->text(), QStringLiteral("17:00"));
    // Simulation: A spd 51, 54, 56; brk 51, 53; pos 52; neg 53. B spd 200, acc 200. C brk 401.
    expectCounts(report, {"1回", "3回", "2回", "4回", "10回"});

    const struct {
        const TEventStrip* strip;
        int height;
        std::set<int> columns;
    } strips[] = {
        {report.Image1, 34, {200}},
        {report.Image2, 35, {51, 53}},
        {report.Image3, 35, {52, 53}},
        {report.Image4, 35, {51, 54, 56, 200}},
    };
    for (const auto& s : strips) {
        ASSERT_FALSE(s.strip->Picture().isNull());
        EXPECT_EQ(s.strip->Picture().size(), QSize(400, s.height));
        EXPECT_EQ(blueColumns(s.strip->Picture()), s.columns);
    }
    EXPECT_FALSE(report.asfData);
    EXPECT_FALSE(report.asfReader);
}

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
        if (!c.settings.empty()) env.writeSettings(c.settings);
        const StepProgress progress;
        Card card;
        card.add(QStringLiteral("a.asf"), QStringLiteral("2012/06/29 13:30:00"), recordingA());
        TTyouhyouDlg report;
        build(report, card);
        expectCounts(report, c.counts);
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
    EXPECT_EQ(progress.steps.size(), 2U);
    EXPECT_EQ(progress.finishes, 1);
    expectCounts(report, {"0回", "2回", "2回", "3回", "7回"});
    EXPECT_TRUE(report.Image1->Picture().isNull());
}

// A progress whose step before the given recording throws, as any failure inside the build.
class ThrowingProgress final : public TReportProgress {
public:
    explicit ThrowingProgress(int throwAt) : throwAt_(throwAt) { SetReportProgress(this); }
    ~ThrowingProgress() override { SetReportProgress(nullptr); }
    ThrowingProgress(const ThrowingProgress&) = delete;
    ThrowingProgress& operator=(const ThrowingProgress&) = delete;
    void Start() override {}
    bool StepStopRequested(int position, int) override {
        if (position == throwAt_) throw std::runtime_error("progress lost");
        return false;
    }
    void Finish() override { ++finishes; }
    int finishes = 0;

private:
    int throwAt_;
};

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

TEST(ReportBuild, DamagedRecordingsAreReportedWithoutACrash) {
    namespace ab = kestrova::asfbuild;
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
    for (std::size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = static_cast<std::uint8_t>(i * 131 + 7);
    card.add(QStringLiteral("garbage.asf"), QStringLiteral("2012/06/29 13:12:00"), garbage);
    card.addMissing(QStringLiteral("missing.asf"), QStringLiteral("2012/06/29 13:13:00"));
    // Garbage telemetry texts between good samples are dropped; the good ones count.
    std::vector<GSample> g;
    for (int i = 0; i < 50; ++i) g.push_back({static_cast<std::uint32_t>(100 * i), 0, -10});
    {
        ab::RecordingPlan plan;
        plan.creationFileTime = ab::fileTimeFromCivil({2012, 6, 29, 13, 14, 0});
        plan.durationMs = 1000;
        plan.fps = 5;
        plan.video = ab::syntheticVideo(plan.durationMs, plan.fps, 200, 5);
        for (const GSample& s : g) {
            plan.telemetry.push_back({"$GX,00,$GY,00,$GZ,F6\r\n", s.timeMs});
            plan.telemetry.push_back({"$GX,zz,$GY,\x81\xff,$GZ,,,,\r\n", s.timeMs});
            plan.telemetry.push_back({"$GPRMC,,,,,,,,,,\r\n", s.timeMs});
        }
        card.add(QStringLiteral("bad-telemetry.asf"), QStringLiteral("2012/06/29 14:00:00"),
                 ab::buildRecording(plan).bytes);
    }
    card.add(QStringLiteral("a.asf"), QStringLiteral("2012/06/29 13:30:00"), a);
    card.add(QStringLiteral("bad-date.asf"), QStringLiteral("0000/00/00 00:00:00"), recordingB());
    TTyouhyouDlg report;
    build(report, card);
    EXPECT_EQ(progress.steps.size(), 7U);
    // bad-telemetry: one acceleration (14:00: column 100); A as before; bad-date: nothing.
    expectCounts(report, {"1回", "2回", "2回", "3回", "8回"});
    EXPECT_EQ(blueColumns(report.Image1->Picture()), (std::set<int>{100}));
    EXPECT_TRUE(env.logged("TTyouhyouDlg::FormShow ERROR:"));
}

TEST(ReportBuild, RunsUnderTheProgressBox) {
    Environment env;
    env.writeSettings(thresholdsWithSpeed);
    TProgForm box;
    ProgForm = &box;
    Card card;
    card.add(QStringLiteral("b.asf"), QStringLiteral("2012/06/29 15:00:00"), recordingB());
    TTyouhyouDlg report;
    build(report, card);
    ProgForm = nullptr;
    EXPECT_FALSE(box.isVisible());
    expectCounts(report, {"1回", "0回", "0回", "1回", "2回"});
}

TEST(ReportBuild, ABadPeriodIsLoggedAndLeavesTheLabels) {
    Environment env;
    const StepProgress progress;
    TTyouhyouDlg report;
    report.startDateTime = QStringLiteral("2012/13/29 13:00:00");
    report.endDateTime = QStringLiteral("2012/06/29 17:00:00");
    report.fileList = {QStringLiteral("/nowhere.asf")};
    report.fileTimeList = {QStringLiteral("2012/06/29 13:30:00")};
    report.mode = TTyouhyouDlg::ModeBuild;
    report.show();
    EXPECT_TRUE(env.logged("TTyouhyouDlg::FormShow ERROR:"));
    EXPECT_EQ(progress.finishes, 1);
    EXPECT_EQ(report.LblKasoku->text(), QStringLiteral("3回"));  // the design text
    EXPECT_EQ(report.LblTimeFrom->text(), QStringLiteral("13:00"));
}

}  // namespace
