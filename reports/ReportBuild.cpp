#include "reports/ReportBuild.h"

#include <cmath>
#include <cstdint>
#include <exception>

#include "frame/Mylog.h"
#include "frame/ProgBar.h"
#include "platform/CivilTime.h"
#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "platform/NumberText.h"
#include "recording/Getgpsfromasf.h"
#include "recording/GpsInfo.h"

namespace {

namespace platform = kestrova::platform;

// ---- period texts ----

std::int64_t periodMs(const QString& text) {
    const std::optional<platform::CivilDateTime> time = platform::parseDateTime(text);
    if (!time) {
        throw kestrova::platform::EConvertError("'" + platform::toAnsi(text) +
                                                "' is not a valid date and time");
    }
    return platform::civilToMs(*time);
}

QString twoDigits(int value) {
    QString text = QString::fromStdString(platform::intToText(value));
    if (text.size() < 2) text.prepend(QLatin1Char('0'));
    return text;
}

QString dateHourLabel(const QString& text) {
    return text.mid(0, 4) + QStringLiteral("年") + text.mid(5, 2) + QStringLiteral("月") +
           text.mid(8, 2) + QStringLiteral("日") + QStringLiteral(" ") + text.mid(11, 2) +
           QStringLiteral("時");
}

// ---- progress ----

// The progress box of the program.
class ProgressBoxProgress final : public ReportProgress {
public:
    void Start() override {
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
    const double x = std::trunc((timeMs + offsetMs) * width / spanMs);
    if (std::isnan(x) || x < 0) return x < 0 ? -1 : width;
    // Clamp in floating point first: the int conversion of a value beyond its range is undefined.
    if (x >= width) return width;
    return static_cast<int>(x);
}

PeriodLabels ReportPeriodLabels(const QString& startDateTime, const QString& endDateTime) {
    const std::int64_t start = periodMs(startDateTime);
    const std::int64_t end = periodMs(endDateTime);
    PeriodLabels labels;
    labels.DateTimeFrom = dateHourLabel(startDateTime);
    labels.DateTimeTo = dateHourLabel(endDateTime);
    labels.TimeFrom = startDateTime.mid(11, 5);
    labels.TimeTo = endDateTime.mid(11, 5);
    if (labels.TimeTo == QStringLiteral("23:59")) labels.TimeTo = QStringLiteral("24:00");
    // Halfway in whole milliseconds (the periods are whole seconds, so this is exact).
    const platform::CivilDateTime middle = platform::civilFromMs(start + (end - start) / 2);
    labels.TimeMiddle = twoDigits(middle.hour) + QStringLiteral(":") + twoDigits(middle.minute);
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
    kestrova::recording::SpeedAndG values;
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
            asfReader->GetSpeedAndG(path, values);

            const std::optional<platform::CivilDateTime> recordingStart =
                i < request.Dates.size() ? platform::parseDateTime(request.Dates.at(i))
                                         : std::nullopt;
            if (!recordingStart) {
                // A recording without a readable start cannot be placed on the strips.
                LogErrorLine(std::string(ReportErrorPrefix) + "no recording start for " +
                             platform::toAnsi(path));
            } else if (request.Thresholds.anyCheckOn() && !values.G.empty()) {
                const double offsetMs =
                    static_cast<double>(platform::civilToMs(*recordingStart) - periodStart);
                const kestrova::catalogue::ReportDetection found =
                    kestrova::catalogue::DetectReportEvents(values, request.Thresholds);
                result.Counts += found.Counts;
                for (const kestrova::catalogue::ReportEvent& event : found.Events) {
                    const auto strip = static_cast<std::size_t>(stripOf(event.Kind));
                    result.Lines[strip].push_back(StripLineX(static_cast<double>(event.TimeMs),
                                                             offsetMs, request.StripWidths[strip],
                                                             spanMs));
                }
            }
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
