// Filling the recording list from a scan of a generated card of 10,000 recordings (300 event
// recordings, "SAVE" in the name, in 10 day folders), against the scan itself.
// Prints the scan's time (scan and sort), the time to fill the rows and select the first one,
// the time to check every row with the header click (with the repaint it causes), and the
// fill's share of the scan (goal: under a tenth). Runs under the offscreen platform unless
// QT_QPA_PLATFORM says otherwise; the card lies in a temporary folder removed afterwards.
// Usage: bench_list_fill [bytes per video frame of an event recording, default 2000]
#include "library/ListView.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>

namespace ab = kestrova::asfbuild;

namespace {

constexpr int Recordings = 10000;
constexpr int EventRecordings = 300;
constexpr int Days = 10;

double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
}

ab::BuiltRecording build(std::uint32_t durationMs, std::size_t bytesPerFrame) {
    ab::RecordingPlan plan;
    plan.durationMs = durationMs;
    plan.creationFileTime = ab::fileTimeFromCivil({});
    plan.fps = 30;
    plan.video = ab::syntheticVideo(durationMs, plan.fps, bytesPerFrame, 30);
    ab::DriveOptions drive;
    drive.durationMs = durationMs;
    plan.telemetry = ab::driveTelemetry(drive);
    return ab::buildRecording(plan);
}

}  // namespace

int main(int argc, char** argv) {
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication app(argc, argv);
    const std::size_t bytesPerFrame =
        argc > 1 ? static_cast<std::size_t>(std::max(500, std::atoi(argv[1]))) : 2000;
    QTemporaryDir dir;
    if (!dir.isValid()) {
        std::fprintf(stderr, "no temporary folder\n");
        return 1;
    }
    const QString root = dir.path() + "/DATA";
    const ab::BuiltRecording small = build(1000, 400);
    const ab::BuiltRecording event = build(60000, bytesPerFrame);
    for (int day = 0; day < Days; ++day)
        QDir().mkpath(root + QStringLiteral("/2023050%1").arg(day));
    int events = 0;
    for (int i = 0; i < Recordings; ++i) {
        const bool isEvent = i % (Recordings / EventRecordings) == 0 && events < EventRecordings;
        const QString path = root + QStringLiteral("/2023050%1/%2%3.asf")
                                        .arg(i % Days)
                                        .arg(i, 5, 10, QChar('0'))
                                        .arg(isEvent ? QStringLiteral("_SAVE") : QString());
        if (!ab::writeFile(QFile::encodeName(path).toStdString(),
                           isEvent ? event.bytes : small.bytes)) {
            std::fprintf(stderr, "cannot write %s\n", qPrintable(path));
            return 1;
        }
        events += isEvent ? 1 : 0;
    }

    TListControl list;
    int opened = 0;
    list.Hooks.PlayFile = [&opened](const QString&) {
        ++opened;
        return true;
    };
    list.TimerInit->SetEnabled(false);
    list.resize(320, 700);
    list.show();
    QCoreApplication::processEvents();

    auto t0 = std::chrono::steady_clock::now();
    ScanFileCount = 0;
    list.recordingList.ClearItems();
    list.recordingList.CreateList(root, 2);
    list.recordingList.Sort();
    const double scan = milliseconds(std::chrono::steady_clock::now() - t0);

    t0 = std::chrono::steady_clock::now();
    list.eventOnlyNext = false;
    list.FillListView(0);
    QCoreApplication::processEvents();  // the view lays out and paints the new rows
    const double fill = milliseconds(std::chrono::steady_clock::now() - t0);

    t0 = std::chrono::steady_clock::now();
    list.ListView1ColumnClick(TRecordingModel::ColumnCheck);
    QCoreApplication::processEvents();
    const double check = milliseconds(std::chrono::steady_clock::now() - t0);

    std::printf("card: %d recordings (%d events of %.1f MB), rows %d, checked %d, opened %d\n",
                Recordings, events, static_cast<double>(event.bytes.size()) / 1e6,
                list.Model->RowCount(), list.GetCheckedCnt(), opened);
    std::printf("scan and sort  %9.1f ms\n", scan);
    std::printf("fill           %9.1f ms  (%.3f of the scan; goal under 0.1)\n", fill,
                scan > 0 ? fill / scan : 0.0);
    std::printf("check all rows %9.1f ms  (%.3f of the scan)\n", check,
                scan > 0 ? check / scan : 0.0);
    return 0;
}
