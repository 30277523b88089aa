#pragma once

#include <QString>
#include <QStringList>
#include <array>
#include <cstddef>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "catalogue/EventDetector.h"
#include "catalogue/EventThresholds.h"
#include "platform/CivilTime.h"

class TAsfFileInfo;
class TGetGPSFromASF;

namespace kestrova::reports {

// The method under whose handler a report build runs: every error line of a build carries its
// name (LogMethodError).
inline constexpr const char* ReportBuildMethod = "TTyouhyouDlg::FormShow";

// ---- period ----

// Column of an event line on a strip of the given width: trunc((timeMs + offsetMs) x width /
// spanMs), cut toward zero. Values beyond the strip (also those beyond the int range, and a
// period of no length) come back as -1 or width, both outside the picture.
int StripLineX(double timeMs, double offsetMs, int width, double spanMs);

// The period labels of a report from its first and last instants.
struct PeriodLabels {
    QString DateTimeFrom;  // "2012年06月29日 13時"
    QString DateTimeTo;
    QString TimeFrom;  // "13:00"
    QString TimeMiddle;
    QString TimeTo;  // "23:59" becomes "24:00"
};
// Throws platform::EConvertError unless both are valid whole seconds of the years 1 to 9999.
PeriodLabels ReportPeriodLabels(const platform::CivilDateTime& startDateTime,
                                const platform::CivilDateTime& endDateTime);

// ---- progress ----

// The progress of a report build, one step per recording. The program's default goes through
// the progress box ProgForm; tests put their own in with SetReportProgress.
class ReportProgress {
public:
    virtual ~ReportProgress() = default;
    // Shows the progress with its stop button and the title "読込み中....".
    virtual void Start() = 0;
    // Before recording position (1-based) of count; true when the user asked to stop.
    virtual bool StepStopRequested(int position, int count) = 0;
    // Hides the progress.
    virtual void Finish() = 0;
};
// Installs the progress of report builds (not owned); nullptr returns to the progress box.
void SetReportProgress(ReportProgress* progress);
// The installed progress, or the progress box when none is.
ReportProgress& CurrentReportProgress();

// ---- build ----

// The four strips of a report, each with the events of one kind (steering: both sides).
enum class ReportStrip : std::size_t { Acceleration, Braking, Steering, Speeding };
inline constexpr std::size_t ReportStripCount = 4;

struct ReportBuildRequest {
    // The period's first and last instants, whole seconds (the build fails unless they are valid
    // dates and times of the years 1 to 9999).
    platform::CivilDateTime StartDateTime;
    platform::CivilDateTime EndDateTime;
    QStringList Paths;  // full paths of the recordings, in list order
    QStringList Dates;  // their date texts "YYYY/MM/DD hh:mm:ss", same order
    // Their paths in the file system's bytes, which open them, same order; a recording beyond
    // the end of this list is opened by its text path.
    std::vector<std::string> NativePaths;
    catalogue::EventThresholds Thresholds;
    std::array<int, ReportStripCount> StripWidths{};  // in pixels, indexed by ReportStrip
};

struct ReportBuildResult {
    // Totals over the recordings read.
    kestrova::catalogue::ReportEventCounts Counts;
    // Per strip (indexed by ReportStrip), the column of every event line in the order found,
    // StripLineX of the event's time; columns outside the strip are kept.
    std::array<std::vector<int>, ReportStripCount> Lines;
    // The progress asked to stop before the last recording was read.
    bool Stopped = false;
    // The message of an exception that ended the build part-way; the lines found until then
    // are kept, the counts are not to be shown.
    std::optional<std::string> Failure;

    [[nodiscard]] const std::vector<int>& LinesOf(ReportStrip strip) const {
        return Lines[static_cast<std::size_t>(strip)];
    }
};

// The report's events over a period of recordings, on the calling thread. One progress step
// before each recording; a stop ends the build there. Each recording gets a new telemetry
// holder (asfData, naming the recording by its text path) and a reader of its own (asfReader,
// opening it by its native path), both empty again once that recording is done (and when the
// build ends). The reader reads only the speed and G values the pass needs
// (TGetGPSFromASF::GetSpeedAndG, the same samples as its full walk); whatever samples were read
// are used, also after a read failure. The detector runs when some threshold is on and the
// recording has G-sensor samples; a recording whose date text cannot be read is logged and
// contributes nothing.
ReportBuildResult RunReportBuild(const ReportBuildRequest& request, ReportProgress& progress,
                                 std::unique_ptr<TAsfFileInfo>& asfData,
                                 std::unique_ptr<TGetGPSFromASF>& asfReader);

}  // namespace kestrova::reports
