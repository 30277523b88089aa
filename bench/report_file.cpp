// Saving, loading and making the print picture of a report against the report build of the same
// day, all through the report dialog (offscreen).
// Usage: bench_report_file [recordings] [rounds]   (default 1400 one-minute recordings, 3 rounds;
// page cache warm: the files were just written). Prints the times side by side and the ratios.
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QLabel>
#include <QPlainTextEdit>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "frame/AppGlobals.h"
#include "reports/ReportBuild.h"
#include "reports/Tyouhyou.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;

namespace {

using kestrova::reports::ReportProgress;
using kestrova::reports::SetReportProgress;

double seconds(std::chrono::steady_clock::duration d) {
    return std::chrono::duration<double>(d).count();
}

class NoProgress final : public ReportProgress {
public:
    void Start() override {}
    bool StepStopRequested(int, int) override { return false; }
    void Finish() override {}
};

// One minute of driving; some variants drive faster than the limit, some brake hard.
std::vector<std::uint8_t> variant(int index) {
    ab::RecordingPlan plan;
    plan.creationFileTime = ab::fileTimeFromCivil({2012, 6, 29, 0, 0, 0});
    plan.durationMs = 60000;
    plan.fps = 10;
    plan.video = ab::syntheticVideo(plan.durationMs, plan.fps, 400, 10);
    ab::DriveOptions drive;
    drive.durationMs = plan.durationMs;
    drive.speedKmh = 35 + 10 * index;
    plan.telemetry = ab::driveTelemetry(drive);
    if (index % 3 == 1) {
        for (ab::TelemetrySample& sample : plan.telemetry) {
            if (sample.text.rfind("$GX", 0) == 0 && sample.ptsMs >= 20000 && sample.ptsMs < 26000) {
                sample.text = "$GX,10,$GY,00,$GZ,10\r\n";
            }
        }
    }
    return ab::buildRecording(plan).bytes;
}

template <typename Work>
double best(int rounds, Work work) {
    double fastest = 1e9;
    for (int r = 0; r < rounds; ++r) {
        const auto t0 = std::chrono::steady_clock::now();
        work(r);
        fastest = std::min(fastest, seconds(std::chrono::steady_clock::now() - t0));
    }
    return fastest;
}

}  // namespace

int main(int argc, char** argv) {
    const int recordings = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1400;
    const int rounds = argc > 2 ? std::max(1, std::atoi(argv[2])) : 3;
    ::setenv("QT_QPA_PLATFORM", "offscreen", 1);
    int qtArgc = 1;
    char name[] = "bench_report_file";
    char* qtArgv[] = {name, nullptr};
    const QApplication app(qtArgc, qtArgv);

    QTemporaryDir dir;
    QDir(dir.path()).mkpath(QStringLiteral("Icon"));
    AppPath = dir.path();
    {
        QFile settings(dir.path() + QStringLiteral("/Icon/view"));
        if (!settings.open(QIODevice::WriteOnly)) return 1;
        settings.write(
            "[SYSTEM]\r\nKASOKU=0.45\r\nBREAK=0.45\r\nHANDLE=0.45\r\nSPEEDBEYOND=60\r\n");
    }
    std::vector<std::vector<std::uint8_t>> variants;
    for (int v = 0; v < 7; ++v) variants.push_back(variant(v));
    QStringList paths;
    QStringList dates;
    for (int i = 0; i < recordings; ++i) {
        const int second = 30 + 60 * i;
        char date[32];
        std::snprintf(date, sizeof date, "2012/06/29 %02d:%02d:%02d", second / 3600 % 24,
                      second / 60 % 60, second % 60);
        char file[32];
        std::snprintf(file, sizeof file, "%05d_SAVE.asf", i);
        const std::string path = QDir(dir.path()).filePath(file).toStdString();
        if (!ab::writeFile(path, variants[static_cast<std::size_t>(i) % variants.size()])) {
            std::fprintf(stderr, "cannot write %s\n", path.c_str());
            return 1;
        }
        paths.append(QString::fromStdString(path));
        dates.append(QString::fromLatin1(date));
    }

    NoProgress progress;
    SetReportProgress(&progress);
    TTyouhyouDlg report;
    const double build = best(rounds, [&](int) {
        TTyouhyouDlg fresh;
        fresh.startDateTime = kestrova::platform::CivilDateTime{2012, 6, 29, 0, 0, 0};
        fresh.endDateTime = kestrova::platform::CivilDateTime{2012, 6, 29, 23, 59, 59};
        fresh.fileList = paths;
        fresh.fileTimeList = dates;
        fresh.mode = TTyouhyouDlg::ModeBuild;
        fresh.show();
        fresh.hide();
    });
    // The report that is saved, loaded and printed.
    report.startDateTime = kestrova::platform::CivilDateTime{2012, 6, 29, 0, 0, 0};
    report.endDateTime = kestrova::platform::CivilDateTime{2012, 6, 29, 23, 59, 59};
    report.fileList = paths;
    report.fileTimeList = dates;
    report.mode = TTyouhyouDlg::ModeBuild;
    report.show();
    report.MemoCommand->setPlainText(QStringLiteral("一日の運転\n急ブレーキに注意"));

    const int many = 20 * rounds;  // the small jobs are timed over more rounds
    const double save = best(many, [&](int r) {
        const QString target = dir.filePath(QStringLiteral("r%1.dat").arg(r));
        report.ChooseSaveFile = [&target](const QString&) { return target; };
        report.BtnSaveClick();
    });
    const QString saved = dir.filePath(QStringLiteral("r0.dat"));
    if (!QFile::exists(saved)) {
        std::fprintf(stderr, "the report was not saved\n");
        return 1;
    }
    const double load = best(many, [&](int) {
        TTyouhyouDlg loaded;
        loaded.reportFile = saved;
        loaded.getData();
    });
    QImage picture;
    const double print = best(many, [&](int) { picture = report.PrintPicture(); });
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
    std::printf("ratio report_save_vs_build %.5f\n", save / build);
    std::printf("ratio report_load_vs_build %.5f\n", load / build);
    std::printf("ratio report_print_vs_build %.5f\n", print / build);
    return 0;
}
