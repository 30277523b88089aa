// Saving, loading and making the print picture of a report against the report build of the same
// day, all through the report dialog (offscreen).
// Usage: bench_report_file [recordings] [rounds]   (default 1400 one-minute recordings, 3 rounds;
// page cache warm: the files were just written). Prints the times side by side and the ratios.
#include <QApplication>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/Harness.h"
#include "bench/ReportDay.h"
#include "frame/AppGlobals.h"
#include "reports/ReportBuild.h"
#include "reports/Tyouhyou.h"
#include "tests/support/ReportRequest.h"

using namespace kestrova::bench;

using namespace kestrova::reports;
using namespace kestrova::catalogue;

namespace {

// The dialog set to build the report of the day's recordings.
void AskForTheDay(TTyouhyouDlg& report, const ReportDay& day) {
    kestrova::tests::AskForReport(report, kestrova::platform::CivilDateTime{2012, 6, 29, 0, 0, 0},
                                  kestrova::platform::CivilDateTime{2012, 6, 29, 23, 59, 59},
                                  day.paths, day.dates);
}

}  // namespace

int main(int argc, char** argv) {
    const int recordings = IntArgument(argc, argv, 1, 1400);
    const int rounds = IntArgument(argc, argv, 2, 3);
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    const QApplication app(argc, argv);

    QTemporaryDir dir;
    AppPath = dir.path();
    const auto day = WriteReportDay(dir.path(), recordings);
    if (!day) return 1;

    NoProgress progress;
    SetReportProgress(&progress);
    // The report that is saved, loaded and printed.
    TTyouhyouDlg report;
    AskForTheDay(report, *day);
    report.show();
    report.MemoCommand->setPlainText(QStringLiteral("一日の運転\n急ブレーキに注意"));
    const QString saved = dir.filePath(QStringLiteral("r0.dat"));

    // Each round builds the report once and saves, loads and prints it twenty times (the small
    // jobs are timed over more rounds); each figure is the best of its runs.
    constexpr int kSmallRuns = 20;
    std::vector<double> builds, saves, loads, prints;
    QImage picture;
    for (int round = 0; round < rounds; ++round) {
        builds.push_back(SecondsOf([&] {
            TTyouhyouDlg fresh;
            AskForTheDay(fresh, *day);
            fresh.show();
            fresh.hide();
        }));
        for (int run = 0; run < kSmallRuns; ++run) {
            const QString target =
                dir.filePath(QStringLiteral("r%1.dat").arg(round * kSmallRuns + run));
            report.ChooseSaveFile = [&target](const QString&) { return target; };
            saves.push_back(SecondsOf([&] { report.BtnSaveClick(); }));
        }
        if (!QFile::exists(saved)) {
            std::fprintf(stderr, "the report was not saved\n");
            return 1;
        }
        for (int run = 0; run < kSmallRuns; ++run) {
            loads.push_back(SecondsOf([&] {
                TTyouhyouDlg loaded;
                loaded.reportFile = saved;
                loaded.getData();
            }));
        }
        for (int run = 0; run < kSmallRuns; ++run)
            prints.push_back(SecondsOf([&] { picture = report.PrintPicture(); }));
    }
    const double build = Best(builds), save = Best(saves), load = Best(loads), print = Best(prints);
    SetReportProgress(nullptr);

    std::printf("recordings: %d, counts %s %s %s %s %s, print picture %d x %d, file %lld bytes\n",
                recordings, qPrintable(report.LblKasoku->text()),
                qPrintable(report.LblBreak->text()), qPrintable(report.LblHandle->text()),
                qPrintable(report.LblChouka->text()), qPrintable(report.LblGoukei->text()),
                picture.width(), picture.height(), static_cast<long long>(QFile(saved).size()));
    std::printf("report build:          %9.3f ms\n", 1000 * build);
    std::printf("report save:           %9.3f ms\n", 1000 * save);
    std::printf("report load:           %9.3f ms\n", 1000 * load);
    std::printf("report print picture:  %9.3f ms\n", 1000 * print);
    PrintRatio("report_save_vs_build", save / build, 5);
    PrintRatio("report_load_vs_build", load / build, 5);
    PrintRatio("report_print_vs_build", print / build, 5);
    return 0;
}
