// Filling the recording list from a scan of a generated card of 10,000 recordings (300 event
// recordings, "SAVE" in the name, in 10 day folders), against the scan itself: the scan's time
// (scan and sort), the time to fill the rows and select the first one, the time to check every
// row with the header click (with the repaint it causes), each as a share of the scan (the
// fill's goal: under a tenth); medians of ROUNDS rounds.
// Then the deletion of 1,000 checked rows (spread over the list, the playing one among them;
// files written out and on the page cache) against unlink of copies of the same files in a plain
// loop, the two sides alternated (which one goes first changes every round) over ROUNDS rounds;
// each round deletes its own 1,000 rows. Runs under the offscreen platform unless
// QT_QPA_PLATFORM says otherwise; the card lies in a temporary folder removed afterwards.
// Usage: bench_list_fill [bytes per video frame of an event recording, default 2000 [ROUNDS, 5]]
#include "bench/GeneratedCard.h"
#include "bench/Harness.h"
#include "frame/Dlg.h"
#include "library/ListView.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <algorithm>
#include <cstdio>
#include <vector>

#include <unistd.h>

using namespace kestrova::library;
using namespace kestrova::catalogue;
using namespace kestrova::frame;

using namespace kestrova::bench;

int main(int argc, char** argv) {
    OffscreenUnlessSet();
    QApplication app(argc, argv);
    const auto bytesPerFrame = static_cast<std::size_t>(IntArgument(argc, argv, 1, 2000, 500));
    const int rounds = IntArgument(argc, argv, 2, 5);
    GeneratedCard card(bytesPerFrame, false);
    if (!card.Write()) {
        return 1;
    }
    const QString root = card.Root();
    const int events = static_cast<int>(card.eventPaths.size());

    TListControl list;
    int opened = 0;
    QObject::connect(&list, &TListControl::playFileRequested,
                     [&opened](const QString&) { ++opened; });
    list.TimerInit->SetEnabled(false);
    list.resize(320, 700);
    list.show();
    QCoreApplication::processEvents();

    std::vector<double> scans;
    std::vector<double> fills;
    std::vector<double> checks;
    int rowsFilled = 0;
    int checkedAll = 0;
    for (int r = 0; r < rounds; ++r) {
        // Every round scans as a first start does: the event recordings are read again.
        list.recordingList.Classifier.ClearCache();
        Timer timer;
        ScanFileCount = 0;
        list.recordingList.ClearItems();
        list.recordingList.CreateList(root, 2);
        list.recordingList.Sort();
        scans.push_back(timer.Milliseconds());

        timer.Restart();
        list.eventOnlyNext = false;
        list.FillListView(0);
        QCoreApplication::processEvents();  // the view lays out and paints the new rows
        fills.push_back(timer.Milliseconds());

        timer.Restart();
        list.ListView1ColumnClick(RecordingModel::ColumnCheck);
        QCoreApplication::processEvents();
        checks.push_back(timer.Milliseconds());
        rowsFilled = list.Model->RowCount();
        checkedAll = list.GetCheckedCnt();
        list.ListView1ColumnClick(RecordingModel::ColumnCheck);  // every row unchecked again
        QCoreApplication::processEvents();
    }
    const double scan = Median(scans);
    const double fill = Median(fills);
    const double check = Median(checks);

    // Deleting 1,000 rows spread over the list, answered "はい" to the confirmation. The plain
    // yardstick for the same files: copies of them removed with unlink in a loop.
    TSDDlg dialog;
    SDDlg = &dialog;
    TSDDlg::SetAnswerer([](int, TSDDlg&) { return 1; });
    constexpr int ToDelete = 1000;
    Sides deletes;  // unlink of the copies, the deletion of the rows
    int deletedAll = 0;
    for (int r = 0; r < rounds; ++r) {
        const int rows = list.Model->RowCount();
        const int step = std::max(1, rows / ToDelete);
        const QString copies = card.Folder() + QString::asprintf("/copies%d", r);
        QDir().mkpath(copies);
        std::vector<QByteArray> copyPaths;
        // Row 0 is the one playing (the fill opens it, and after each round the next one).
        for (int row = 0; row < rows && static_cast<int>(copyPaths.size()) < ToDelete;
             row += step) {
            list.Model->SetChecked(row, true);
            copyPaths.push_back(QFile::encodeName(copies + QString::asprintf("/%d.asf", row)));
            QFile::copy(list.Model->FullPath(row), QFile::decodeName(copyPaths.back()));
        }
        // Both sets written out, so neither pays for dirty pages the other has not.
        ::sync();
        const auto unlinkAll = [&](int) {
            const Timer timer;
            for (const QByteArray& path : copyPaths) ::unlink(path.constData());
            return timer.Milliseconds();
        };
        const auto deleteChecked = [&](int) {
            QCoreApplication::processEvents();
            const int before = list.Model->RowCount();
            const Timer timer;
            list.DeleteCheckedFiles();
            QCoreApplication::processEvents();
            const double ms = timer.Milliseconds();
            deletedAll += before - list.Model->RowCount();
            return ms;
        };
        RoundOfBoth(r, deletes, unlinkAll, deleteChecked, Turns::EachInTurn);
    }
    TSDDlg::SetAnswerer(nullptr);
    const double deletion = deletes.Measured();
    const double unlinkOnly = deletes.Yardstick();

    std::printf("card: %d recordings (%d events of %.1f MB), rows %d, checked %d, opened %d\n",
                GeneratedCard::Recordings, events,
                static_cast<double>(card.event.bytes.size()) / 1e6, rowsFilled, checkedAll, opened);
    std::printf("medians of %d rounds\n", rounds);
    std::printf("scan and sort  %9.1f ms\n", scan);
    std::printf("fill           %9.1f ms  (%.3f of the scan; goal under 0.1)\n", fill,
                Ratio(fill, scan));
    std::printf("check all rows %9.1f ms  (%.3f of the scan)\n", check, Ratio(check, scan));
    std::printf("delete %d rows %9.1f ms  (%d deleted over all rounds)\n", ToDelete, deletion,
                deletedAll);
    std::printf("unlink only    %9.1f ms  (copies of the same files, unlink in a loop)\n",
                unlinkOnly);
    PrintRatio("fill_vs_scan", Ratio(fill, scan), 4);
    PrintRatio("check_all_vs_scan", Ratio(check, scan), 4);
    PrintRatio("delete_1000_vs_unlink", deletes.RatioOfMedians(), 4);
    return 0;
}
