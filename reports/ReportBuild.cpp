/*
 * Turns a period and its list of recordings into the event columns and counts of a report, and
 * makes the period's labels. RunReportBuild reads one recording at a time, hands its samples to
 * the event detector and maps each event's time to a column through StripLineX. It asks the
 * ReportProgress it is given before each recording whether to stop; Start and Finish are left to
 * its caller. The installed progress is a plain pointer without a lock.
 */
#include "reports/ReportBuild.h"

#include <cmath>
#include <cstdint>
#include <exception>

#include "frame/Guarded.h"
#include "frame/ProgBar.h"
#include "platform/CivilTime.h"
#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "recording/Getgpsfromasf.h"
#include "recording/GpsInfo.h"

namespace kestrova::reports {
namespace {

// ---- period ----

// The period's instant in ms, for a valid date and time of whole seconds in the years 1 to 9999.
std::int64_t periodMs(const platform::CivilDateTime& time) {
    // A time with milliseconds is refused too, which lets ReportPeriodLabels halve a period of
    // whole seconds without losing a fraction.
    if (!platform::isValidCivil(time) || time.year > 9999 || time.millisecond != 0) {
        throw platform::EConvertError("'" + platform::formatDateTime(time) +
                                      "' is not a valid date and time");
    }
    return platform::civilToMs(time);
}

// Pads on the left and never cuts: digits(6, 2) gives "06", while a value longer than the width
// keeps all its digits.
QString digits(int value, int width) {
    QString text = QString::fromStdString(platform::intToText(value));
    while (text.size() < width) text.prepend(QLatin1Char('0'));
    return text;
}

QString hourMinute(int hour, int minute) {
    return digits(hour, 2) + QStringLiteral(":") + digits(minute, 2);
}

// "2012年06月29日 13時".
QString dateHourLabel(const platform::CivilDateTime& time) {
    // The year is padded to four digits so that each part keeps its position; ProposedReportName
    // picks the digits out of such a text by index.
    return digits(time.year, 4) + QStringLiteral("年") + digits(time.month, 2) +
           QStringLiteral("月") + digits(time.day, 2) + QStringLiteral("日") + QStringLiteral(" ") +
           digits(time.hour, 2) + QStringLiteral("時");
}

// ---- progress ----

// The progress box of the program.
class ProgressBoxProgress final : public ReportProgress {
public:
    void Start() override {
        // Without a progress box the three methods do nothing and no stop is asked for, so a build
        // still runs to its end.
        if (ProgForm == nullptr) return;
        ProgForm->StartProgress(true);
        ProgForm->SetTitle(platform::toAnsi(QStringLiteral("読込み中....")));
    }
    bool StepStopRequested(int position, int count) override {
        if (ProgForm == nullptr) return false;
        ProgForm->SetProgress(position, count, 3);
        return ProgForm->StopRequested;
    }
    void Finish() override {
        if (ProgForm != nullptr) ProgForm->hide();
    }
};

// Not owned: the installed object must stay alive until another one, or nullptr, is installed.
ReportProgress* installedProgress = nullptr;

// ---- build ----

ReportStrip stripOf(kestrova::catalogue::ReportEventKind kind) {
    switch (kind) {
        case kestrova::catalogue::ReportEventKind::Acceleration:
            return ReportStrip::Acceleration;
        case kestrova::catalogue::ReportEventKind::Braking:
            return ReportStrip::Braking;
        case kestrova::catalogue::ReportEventKind::SteeringPositive:
        case kestrova::catalogue::ReportEventKind::SteeringNegative:
            return ReportStrip::Steering;
        case kestrova::catalogue::ReportEventKind::Speeding:
            return ReportStrip::Speeding;
    }
    return ReportStrip::Speeding;
}

}  // namespace

int StripLineX(double timeMs, double offsetMs, int width, double spanMs) {
    // Example: offset 3,600,000 ms, event at 1,000 ms, width 600 and span 21,600,000 ms give
    // 100.03, so column 100.
    const double x = std::trunc((timeMs + offsetMs) * width / spanMs);
    // A span of 0 gives an infinity or, for 0 / 0, NaN. NaN fails every ordering test, so it is
    // caught here and becomes width before it could reach the int conversion.
    if (std::isnan(x) || x < 0) return x < 0 ? -1 : width;
    // Clamp in floating point first: the int conversion of a value beyond its range is undefined.
    if (x >= width) return width;
    return static_cast<int>(x);
}

PeriodLabels ReportPeriodLabels(const platform::CivilDateTime& startDateTime,
                                const platform::CivilDateTime& endDateTime) {
    const std::int64_t start = periodMs(startDateTime);
    const std::int64_t end = periodMs(endDateTime);
    PeriodLabels labels;
    labels.DateTimeFrom = dateHourLabel(startDateTime);
    labels.DateTimeTo = dateHourLabel(endDateTime);
    labels.TimeFrom = hourMinute(startDateTime.hour, startDateTime.minute);
    labels.TimeTo = hourMinute(endDateTime.hour, endDateTime.minute);
    if (labels.TimeTo == QStringLiteral("23:59")) labels.TimeTo = QStringLiteral("24:00");
    // Halfway in whole milliseconds (the periods are whole seconds, so this is exact).
    const platform::CivilDateTime middle = platform::civilFromMs(start + (end - start) / 2);
    // For 00:00:00 to 23:59:59 the span is 86,399,000 ms and its half 43,199,500 ms, that is
    // 11:59:59.5. The label first reads "11:59", which the next step turns into "12:00".
    labels.TimeMiddle = hourMinute(middle.hour, middle.minute);
    if (labels.TimeMiddle == QStringLiteral("11:59")) labels.TimeMiddle = QStringLiteral("12:00");
    return labels;
}

void SetReportProgress(ReportProgress* progress) { installedProgress = progress; }

ReportProgress& CurrentReportProgress() {
    static ProgressBoxProgress progressBox;
    return installedProgress != nullptr ? *installedProgress : progressBox;
}

ReportBuildResult RunReportBuild(const ReportBuildRequest& request, ReportProgress& progress,
                                 std::unique_ptr<TAsfFileInfo>& asfData,
                                 std::unique_ptr<TGetGPSFromASF>& asfReader) {
    ReportBuildResult result;
    // The speed and G values of the recording being read; its storage serves every recording.
    recording::SpeedAndG values;
    // The period is converted inside the try, so an invalid date ends up in Failure, like a
    // standard exception from the reader or detector, and does not reach the caller as a throw.
    try {
        const std::int64_t periodStart = periodMs(request.StartDateTime);
        const double spanMs = static_cast<double>(periodMs(request.EndDateTime) - periodStart);

        const int recordings = static_cast<int>(request.Paths.size());
        for (int i = 0; i < recordings; ++i) {
            if (progress.StepStopRequested(i + 1, recordings)) {
                result.Stopped = true;
                break;
            }

            asfData = std::make_unique<TAsfFileInfo>();
            asfReader = std::make_unique<TGetGPSFromASF>();
            const QString& path = request.Paths.at(i);
            asfData->FileName = path;
            // Whatever samples were read are used, also when the reader reports a failure. The
            // pass needs the speeds and G values alone, not the records of the graph and map.
            values.clear();
            const std::size_t index = static_cast<std::size_t>(i);
            asfReader->GetSpeedAndG(
                path, values,
                index < request.NativePaths.size() ? request.NativePaths[index] : std::string());

            // A date list shorter than the paths counts as an unreadable date, not as an error
            // that ends the build.
            const std::optional<platform::CivilDateTime> recordingStart =
                i < request.Dates.size() ? platform::parseDateTime(request.Dates.at(i))
                                         : std::nullopt;
            if (!recordingStart) {
                // A recording without a readable start cannot be placed on the strips.
                kestrova::frame::LogMethodError(
                    ReportBuildMethod,
                    platform::EConvertError("no recording start for " + platform::toAnsi(path)));
            } else if (request.Thresholds.anyCheckOn() && !values.G.empty()) {
                // Negative for a recording that began before the period: with -600,000 an event at
                // 660,000 ms lies 60,000 ms into the period, while one at 300,000 ms falls before
                // it.
                const double offsetMs =
                    static_cast<double>(platform::civilToMs(*recordingStart) - periodStart);
                const kestrova::catalogue::ReportDetection found =
                    kestrova::catalogue::DetectReportEvents(values, request.Thresholds);
                // The counts take in the whole recording, including events whose columns fall
                // outside the strip.
                result.Counts += found.Counts;
                for (const kestrova::catalogue::ReportEvent& event : found.Events) {
                    const auto strip = static_cast<std::size_t>(stripOf(event.Kind));
                    result.Lines[strip].push_back(StripLineX(static_cast<double>(event.TimeMs),
                                                             offsetMs, request.StripWidths[strip],
                                                             spanMs));
                }
            }
            // Emptied before the next progress step, so that the caller's pointers hold no
            // finished recording while the stop is being asked for.
            asfData.reset();
            asfReader.reset();
        }
    } catch (const std::exception& error) {
        asfData.reset();
        asfReader.reset();
        result.Failure = error.what();
    }
    return result;
}

}  // namespace kestrova::reports
