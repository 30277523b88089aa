// The report build without its dialog: the period labels, the strip columns, and the counts and
// event columns of a period of recordings made with the recording builder. Expected events come
// from the same Python simulation of the report's rules as the dialog's tests (columns of a
// 400-pixel strip quoted there); other widths are worked out by hand at each case.
#include <gtest/gtest.h>

#include <QTemporaryDir>
#include <array>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

#include "ReportsFixture.h"
#include "platform/Exception.h"
#include "recording/Getgpsfromasf.h"
#include "recording/GpsInfo.h"
#include "reports/ReportBuild.h"

namespace {

using kestrova::reports::PeriodLabels;
using kestrova::reports::ReportBuildRequest;
using kestrova::reports::ReportBuildResult;
using kestrova::reports::ReportPeriodLabels;
using kestrova::reports::ReportProgress;
using kestrova::reports::ReportStrip;
using kestrova::reports::ReportStripCount;
using kestrova::reports::RunReportBuild;
using kestrova::reports::StripLineX;

using reports_test::Environment;
using Civil = kestrova::platform::CivilDateTime;

TEST(ReportLabels, PeriodTexts) {
    const struct {
        Civil start;
        Civil end;
        const char* from;
        const char* to;
        const char* timeFrom;
        const char* middle;
        const char* timeTo;
    } cases[] = {
        {Civil{2012, 6, 29, 13, 0, 0}, Civil{2012, 6, 29, 17, 0, 0}, "2012年06月29日 13時",
         "2012年06月29日 17時", "13:00", "15:00", "17:00"},
        // Midpoint 11:59:59.5: shown as 12:00; the end 23:59 as 24:00.
        {Civil{2012, 6, 29, 0, 0, 0}, Civil{2012, 6, 29, 23, 59, 59}, "2012年06月29日 00時",
         "2012年06月29日 23時", "00:00", "12:00", "24:00"},
        {Civil{2012, 6, 28, 0, 0, 0}, Civil{2012, 6, 30, 23, 59, 59}, "2012年06月28日 00時",
         "2012年06月30日 23時", "00:00", "12:00", "24:00"},
        {Civil{2012, 6, 29, 14, 0, 0}, Civil{2012, 6, 29, 15, 0, 0}, "2012年06月29日 14時",
         "2012年06月29日 15時", "14:00", "14:30", "15:00"},
        {Civil{2012, 6, 29, 22, 0, 0}, Civil{2012, 6, 30, 1, 0, 0}, "2012年06月29日 22時",
         "2012年06月30日 01時", "22:00", "23:30", "01:00"},
        {Civil{2012, 12, 31, 23, 0, 0}, Civil{2013, 1, 1, 0, 0, 0}, "2012年12月31日 23時",
         "2013年01月01日 00時", "23:00", "23:30", "00:00"},
        // Leap day inside: 2012/02/28 12:00 to 2012/03/01 12:00 is 48 hours, middle 02/29 12:00.
        {Civil{2012, 2, 28, 12, 0, 0}, Civil{2012, 3, 1, 12, 0, 0}, "2012年02月28日 12時",
         "2012年03月01日 12時", "12:00", "12:00", "12:00"},
        // Every midpoint of 11:59 reads 12:00 (11:59:00 here); other times stay as they are.
        {Civil{2012, 6, 29, 11, 0, 0}, Civil{2012, 6, 29, 12, 58, 0}, "2012年06月29日 11時",
         "2012年06月29日 12時", "11:00", "12:00", "12:58"},
        {Civil{2012, 6, 29, 11, 0, 0}, Civil{2012, 6, 29, 12, 56, 0}, "2012年06月29日 11時",
         "2012年06月29日 12時", "11:00", "11:58", "12:56"},
        // The widest period: four digits for the year at both ends; its middle is
        // 5000/07/02 11:59:59.5 (Python's datetime).
        {Civil{1, 1, 1, 0, 0, 0}, Civil{9999, 12, 31, 23, 59, 59}, "0001年01月01日 00時",
         "9999年12月31日 23時", "00:00", "12:00", "24:00"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from);
        SCOPED_TRACE(c.to);
        const PeriodLabels labels = ReportPeriodLabels(c.start, c.end);
        EXPECT_EQ(labels.DateTimeFrom, QString::fromUtf8(c.from));
        EXPECT_EQ(labels.DateTimeTo, QString::fromUtf8(c.to));
        EXPECT_EQ(labels.TimeFrom, QString::fromUtf8(c.timeFrom));
        EXPECT_EQ(labels.TimeMiddle, QString::fromUtf8(c.middle));
        EXPECT_EQ(labels.TimeTo, QString::fromUtf8(c.timeTo));
    }
}

// A period is whole seconds of the years 1 to 9999 (the widest one is among the texts above).
TEST(ReportLabels, PeriodLimits) {
    const Civil first{1, 1, 1, 0, 0, 0};
    const Civil last{9999, 12, 31, 23, 59, 59};
    const struct {
        const char* name;
        Civil time;
    } refused[] = {
        {"year 0", Civil{0, 12, 31, 23, 59, 59}},
        {"year 10000", Civil{10000, 1, 1, 0, 0, 0}},
        {"month 13", Civil{2012, 13, 29, 13, 0, 0}},
        {"February 30", Civil{2012, 2, 30, 0, 0, 0}},
        {"hour 24", Civil{2012, 6, 29, 24, 0, 0}},
        {"a millisecond", Civil{2012, 6, 29, 13, 0, 0, 1}},
    };
    for (const auto& r : refused) {
        SCOPED_TRACE(r.name);
        EXPECT_THROW(ReportPeriodLabels(r.time, last), kestrova::platform::EConvertError);
        EXPECT_THROW(ReportPeriodLabels(first, r.time), kestrova::platform::EConvertError);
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

// Stops before one step and throws before another (0: never).
class ScriptedProgress final : public ReportProgress {
public:
    ScriptedProgress(int stopAt, int throwAt) : stopAt_(stopAt), throwAt_(throwAt) {}
    void Start() override {}
    bool StepStopRequested(int position, int) override {
        ++steps;
        if (position == throwAt_) throw std::runtime_error("progress lost");
        return position == stopAt_;
    }
    void Finish() override {}
    int steps = 0;

private:
    int stopAt_;
    int throwAt_;
};

TEST(ReportBuildRun, CountsColumnsPerStripStopAndFailure) {
    using Columns = std::vector<int>;
    const struct {
        const char* name;
        int stopAt;
        int throwAt;
        std::array<int, ReportStripCount> widths;
        int steps;
        kestrova::catalogue::ReportEventCounts counts;
        std::array<Columns, ReportStripCount> lines;  // acceleration, braking, steering, speeding
        bool stopped;
        std::optional<std::string> failure;
    } cases[] = {
        // B's acceleration at 15:00:05 on 200 pixels: 7'205'000 x 200 / 14'400'000 = 100.07.
        // Speeding on 800 pixels: A's at 13:30:36, 13:32:24, 13:33:36 give 102, 108, 112; B's at
        // 15:00:00 gives 400. C's braking at 17:01:00 is kept as 400, beyond a 400-pixel strip.
        {"all read",
         0,
         0,
         {200, 400, 400, 800},
         3,
         {1, 3, 1, 1, 4},
         {Columns{100}, Columns{51, 53, 400}, Columns{52, 53}, Columns{102, 108, 112, 400}},
         false,
         std::nullopt},
        {"stopped before B",
         2,
         0,
         {400, 400, 400, 400},
         2,
         {0, 2, 1, 1, 3},
         {Columns{}, Columns{51, 53}, Columns{52, 53}, Columns{51, 54, 56}},
         true,
         std::nullopt},
        {"stopped before A", 1, 0, {400, 400, 400, 400}, 1, {}, {}, true, std::nullopt},
        // What was found before the failure is kept.
        {"failed before B",
         0,
         2,
         {400, 400, 400, 400},
         2,
         {0, 2, 1, 1, 3},
         {Columns{}, Columns{51, 53}, Columns{52, 53}, Columns{51, 54, 56}},
         false,
         std::string("progress lost")},
    };
    Environment env;
    QTemporaryDir dir;
    ReportBuildRequest request;
    request.StartDateTime = Civil{2012, 6, 29, 13, 0, 0};
    request.EndDateTime = Civil{2012, 6, 29, 17, 0, 0};
    request.Paths = {reports_test::writeBytes(dir.path(), "a.asf", reports_test::recordingA()),
                     reports_test::writeBytes(dir.path(), "b.asf", reports_test::recordingB()),
                     reports_test::writeBytes(dir.path(), "c.asf", reports_test::recordingC())};
    request.Dates = {QStringLiteral("2012/06/29 13:30:00"), QStringLiteral("2012/06/29 15:00:00"),
                     QStringLiteral("2012/06/29 16:59:00")};
    request.Thresholds = kestrova::catalogue::EventThresholds{0.45, 0.45, 0.45, 60};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        request.StripWidths = c.widths;
        ScriptedProgress progress(c.stopAt, c.throwAt);
        std::unique_ptr<TAsfFileInfo> asfData;
        std::unique_ptr<TGetGPSFromASF> asfReader;
        const ReportBuildResult result = RunReportBuild(request, progress, asfData, asfReader);
        EXPECT_EQ(progress.steps, c.steps);
        EXPECT_EQ(result.Counts, c.counts);
        EXPECT_EQ(result.LinesOf(ReportStrip::Acceleration), c.lines[0]);
        EXPECT_EQ(result.LinesOf(ReportStrip::Braking), c.lines[1]);
        EXPECT_EQ(result.LinesOf(ReportStrip::Steering), c.lines[2]);
        EXPECT_EQ(result.LinesOf(ReportStrip::Speeding), c.lines[3]);
        EXPECT_EQ(result.Stopped, c.stopped);
        EXPECT_EQ(result.Failure, c.failure);
        EXPECT_FALSE(asfData);
        EXPECT_FALSE(asfReader);
    }
}

// A request with fewer date texts than recordings: each recording without its date is read and
// logged but places nothing; the others count as they would with all dates.
TEST(ReportBuildRun, RecordingsBeyondTheDateTextsContributeNothing) {
    using Columns = std::vector<int>;
    Environment env;
    QTemporaryDir dir;
    ReportBuildRequest request;
    request.StartDateTime = Civil{2012, 6, 29, 13, 0, 0};
    request.EndDateTime = Civil{2012, 6, 29, 17, 0, 0};
    request.Paths = {reports_test::writeBytes(dir.path(), "a.asf", reports_test::recordingA()),
                     reports_test::writeBytes(dir.path(), "b.asf", reports_test::recordingB()),
                     reports_test::writeBytes(dir.path(), "c.asf", reports_test::recordingC())};
    request.Thresholds = kestrova::catalogue::EventThresholds{0.45, 0.45, 0.45, 60};
    request.StripWidths = {400, 400, 400, 400};
    struct Case {
        int dates;
        kestrova::catalogue::ReportEventCounts counts;
        std::array<Columns, ReportStripCount> lines;
    };
    // B's acceleration at 15:00:05: 7'205'000 x 400 / 14'400'000 = 200.14; its speeding at
    // 15:00:00 is 200; C's braking at 17:01:00 is 400.
    const Case cases[] = {
        {3,
         {1, 3, 1, 1, 4},
         {Columns{200}, Columns{51, 53, 400}, Columns{52, 53}, Columns{51, 54, 56, 200}}},
        {2,
         {1, 2, 1, 1, 4},
         {Columns{200}, Columns{51, 53}, Columns{52, 53}, Columns{51, 54, 56, 200}}},
        {1, {0, 2, 1, 1, 3}, {Columns{}, Columns{51, 53}, Columns{52, 53}, Columns{51, 54, 56}}},
        {0, {}, {}},
    };
    const QStringList allDates = {QStringLiteral("2012/06/29 13:30:00"),
                                  QStringLiteral("2012/06/29 15:00:00"),
                                  QStringLiteral("2012/06/29 16:59:00")};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.dates);
        request.Dates = allDates.mid(0, c.dates);
        ScriptedProgress progress(0, 0);
        std::unique_ptr<TAsfFileInfo> asfData;
        std::unique_ptr<TGetGPSFromASF> asfReader;
        const ReportBuildResult result = RunReportBuild(request, progress, asfData, asfReader);
        EXPECT_EQ(progress.steps, 3);
        EXPECT_EQ(result.Counts, c.counts);
        EXPECT_EQ(result.LinesOf(ReportStrip::Acceleration), c.lines[0]);
        EXPECT_EQ(result.LinesOf(ReportStrip::Braking), c.lines[1]);
        EXPECT_EQ(result.LinesOf(ReportStrip::Steering), c.lines[2]);
        EXPECT_EQ(result.LinesOf(ReportStrip::Speeding), c.lines[3]);
        EXPECT_FALSE(result.Stopped);
        EXPECT_EQ(result.Failure, std::nullopt);
        // The cases run from all dates down, so each one's newly dateless recording is the first
        // to be logged for it.
        const std::string noStart = "TTyouhyouDlg::FormShow ERROR:no recording start for ";
        if (c.dates == 3) {
            EXPECT_FALSE(env.logged(noStart));
        } else {
            EXPECT_TRUE(env.logged(noStart + request.Paths.at(c.dates).toStdString()));
        }
    }
}

}  // namespace
