// Filling the recording list from a scan of a generated card of 10,000 recordings (300 event
// recordings, "SAVE" in the name, in 10 day folders), against the scan itself.
// Prints the scan's time (scan and sort), the time to fill the rows and select the first one,
// the time to check every row with the header click (with the repaint it causes), and the
// fill's share of the scan (goal: under a tenth), and the deletion of 1,000 checked rows (every
// tenth, the playing one among them; files on the page cache) against the fill of the list
// (goal: at most 1.0) and against unlink of copies of the same files in a plain loop (the
// kernel's share of the work). Runs under the offscreen platform unless
// QT_QPA_PLATFORM says otherwise; the card lies in a temporary folder removed afterwards.
// Usage: bench_list_fill [bytes per video frame of an event recording, default 2000]
#include "bench/GeneratedCard.h"
#include "frame/Dlg.h"
#include "library/ListView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

using benchcard::Recordings;

namespace {

double milliseconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double, std::milli>(d).count();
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
    const auto small = benchcard::clip(1000, 400, false);
    const auto event = benchcard::clip(60000, bytesPerFrame, false);
    const auto written = benchcard::writeCard(root, small, event);
    if (!written) {
        return 1;
    }
    const int events = static_cast<int>(written->size());

    TListControl list;
    int opened = 0;
    QObject::connect(&list, &TListControl::playFileRequested,
                     [&opened](const QString&) { ++opened; });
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
    list.ListView1ColumnClick(RecordingModel::ColumnCheck);
    QCoreApplication::processEvents();
    const double check = milliseconds(std::chrono::steady_clock::now() - t0);

    const int rowsFilled = list.Model->RowCount();
    const int checkedAll = list.GetCheckedCnt();

    // Deleting every tenth row, answered "はい" to the confirmation. The plain yardstick for the
    // same files: copies of them removed with unlink in a loop.
    list.ListView1ColumnClick(RecordingModel::ColumnCheck);  // every row unchecked again
    const QString copies = dir.path() + "/copies";
    QDir().mkpath(copies);
    std::vector<QByteArray> copyPaths;
    for (int row = 0; row < list.Model->RowCount(); row += 10) {
        list.Model->SetChecked(row, true);
        copyPaths.push_back(QFile::encodeName(copies + QString::asprintf("/%d.asf", row)));
        QFile::copy(list.Model->FullPath(row), QFile::decodeName(copyPaths.back()));
    }
    // Both sets written out, so neither pays for dirty pages the other has not.
    ::sync();
    t0 = std::chrono::steady_clock::now();
    for (const QByteArray& path : copyPaths) ::unlink(path.constData());
    const double unlinkOnly = milliseconds(std::chrono::steady_clock::now() - t0);
    const int toDelete = list.GetCheckedCnt();
    const int rowsBefore = list.Model->RowCount();
    TSDDlg dialog;
    SDDlg = &dialog;
    TSDDlg::SetAnswerer([](int, TSDDlg&) { return 1; });
    QCoreApplication::processEvents();
    t0 = std::chrono::steady_clock::now();
    list.DeleteCheckedFiles();
    QCoreApplication::processEvents();
    const double deletion = milliseconds(std::chrono::steady_clock::now() - t0);
    TSDDlg::SetAnswerer(nullptr);
    const int deleted = rowsBefore - list.Model->RowCount();

    std::printf("card: %d recordings (%d events of %.1f MB), rows %d, checked %d, opened %d\n",
                Recordings, events, static_cast<double>(event.bytes.size()) / 1e6, rowsFilled,
                checkedAll, opened);
    std::printf("scan and sort  %9.1f ms\n", scan);
    std::printf("fill           %9.1f ms  (%.3f of the scan; goal under 0.1)\n", fill,
                scan > 0 ? fill / scan : 0.0);
    std::printf("check all rows %9.1f ms  (%.3f of the scan)\n", check,
                scan > 0 ? check / scan : 0.0);
    std::printf("delete %d rows  %9.1f ms  (%d deleted; %.3f of the fill; goal at most 1.0)\n",
                toDelete, deletion, deleted, fill > 0 ? deletion / fill : 0.0);
    std::printf("unlink only    %9.1f ms  (the same %zu files' copies, unlink in a loop)\n",
                unlinkOnly, copyPaths.size());
    std::printf("ratio fill_vs_scan %.4f\n", scan > 0 ? fill / scan : 0.0);
    std::printf("ratio check_all_vs_scan %.4f\n", scan > 0 ? check / scan : 0.0);
    std::printf("ratio delete_1000_vs_fill %.4f\n", fill > 0 ? deletion / fill : 0.0);
    std::printf("ratio delete_1000_vs_unlink %.4f\n", unlinkOnly > 0 ? deletion / unlinkOnly : 0.0);
    return 0;
}
