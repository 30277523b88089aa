// Copying and converting a day of recordings, against the plain tools for the same work:
//  - the copy job (day folders, safe copy) against `cp` of the same files (goal: at least 0.9
//    of cp's throughput);
//  - the unscrambled copy of one recording against a plain copy of it, the safe copy of the
//    copy job (one kernel copy_file_range of the whole file; goal: at most 1.3 times);
//  - the conversion job of one recording (unscrambled copy, encoder, rename) against ffmpeg run
//    directly on its plain twin with the same arguments (goal: at most 1.1 times).
// The recordings are built in a temporary folder (removed afterwards) and stay in the page
// cache, so the figures compare the programs' own work, not the disk.
// Usage: bench_copy_convert [recordings [bytes per video frame]]   (default 12 and 20000:
//   about 36 MB per one-minute recording at 30 frames a second)
#include "bench/Harness.h"
#include "bench/Recordings.h"
#include "catalogue/AviConvert.h"
#include "catalogue/CopyJob.h"
#include "catalogue/SafeFile.h"
#include "frame/InstallSettings.h"
#include "recording/Asffileencode.h"
#include "tools/asfbuild/AsfBuilder.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <cstdio>
#include <string>
#include <vector>

namespace ab = kestrova::asfbuild;
using namespace kestrova::bench;

using namespace kestrova::catalogue;
using namespace kestrova::frame;

namespace {

constexpr kestrova::recording::Key Key{0x4B, 0x17, 0xE2, 0x90};

class Rows final : public IJobRows {
public:
    [[nodiscard]] int JobRowCount() const override { return static_cast<int>(rows.size()); }
    bool JobRowAt(int row, JobRow& out) const override {
        out = rows[static_cast<std::size_t>(row)];
        return true;
    }
    std::vector<JobRow> rows;
};

int runTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.setProcessChannelMode(QProcess::MergedChannels);
    process.setStandardInputFile(QProcess::nullDevice());
    process.start(program, arguments);
    if (!process.waitForFinished(-1)) return -1;
    process.readAll();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

void clearFolder(const QString& folder) {
    QDir(folder).removeRecursively();
    QDir().mkpath(folder);
}

}  // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    const int count = IntArgument(argc, argv, 1, 12);
    const auto frameBytes = static_cast<std::size_t>(IntArgument(argc, argv, 2, 20000, 1000));
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString data = dir.path() + "/DATA";
    const QString ours = dir.path() + "/ours";
    const QString theirs = dir.path() + "/cp";
    QDir().mkpath(data);

    // A day of scrambled one-minute recordings.
    ab::RecordingPlan plan;
    plan.creationFileTime = ab::fileTimeFromCivil({2023, 5, 17, 12, 0, 0});
    plan.durationMs = 60000;
    plan.fps = 30;
    plan.video = ab::syntheticVideo(plan.durationMs, plan.fps, frameBytes, 30);
    for (ab::VideoFrame& frame : plan.video) {
        if (frame.keyFrame) frame.data.resize(frameBytes * 4, 0x5A);
    }
    plan.scrambleKey = Key;
    const std::vector<std::uint8_t> bytes = ab::buildRecording(plan).bytes;
    Rows rows;
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = data + QString::asprintf("/20230517_12%02d00.asf", i);
        if (!ab::writeFile(QFile::encodeName(path).toStdString(), bytes)) return 1;
        files << path;
        JobRow row;
        row.fileId = i;
        row.dateText = QString::asprintf("2023/05/17 12:%02d:00", i);
        row.checked = true;
        row.nativePath = QFile::encodeName(path).toStdString();
        rows.rows.push_back(row);
    }
    const double megabytes = static_cast<double>(bytes.size()) * count / 1e6;

    // 1. The copy job against cp, in turns, so that a busy spell of the machine falls on both
    // alike; the best of each.
    QString lastTarget;
    bool copiedAll = true;
    const Sides copies = Alternate(
        5,
        [&](int) {
            clearFolder(theirs + "/20230517");
            return SecondsOf([&] { runTool("cp", QStringList(files) << theirs + "/20230517/"); });
        },
        [&](int) {
            clearFolder(ours);
            return SecondsOf([&] {
                copiedAll &= RunCopyJob(rows, RowSelection::Checked, safefile::ToNative(ours),
                                        count, lastTarget, [] {}) == CopyExit::Done;
            });
        });
    const double copyJob = copies.BestMeasured();
    const double cp = copies.BestYardstick();

    // 2. The unscrambled copy against a plain copy of one recording.
    const std::string source = rows.rows[0].nativePath;
    const std::string plainCopy = safefile::ToNative(dir.path() + "/plain.asf");
    const std::string unscrambled = safefile::ToNative(dir.path() + "/unscrambled.ASF");
    TAsfFileEncode encoder(Key);
    int encodeCode = 0;
    const Sides unscrambling = Alternate(
        15,
        [&](int) {
            safefile::RemoveFile(plainCopy);
            return SecondsOf([&] {
                std::string error;
                safefile::CopyNew(source, plainCopy, error);
            });
        },
        [&](int) {
            safefile::RemoveFile(unscrambled);
            return SecondsOf([&] { encodeCode |= encoder.CreateEncodeFile(source, unscrambled); });
        });
    const double plain = unscrambling.BestYardstick();
    const double unscramble = unscrambling.BestMeasured();

    // 3. The conversion job of one decodable recording against ffmpeg on its plain twin.
    constexpr std::uint32_t kClipMs = 20000;
    auto clip = CompositePlan({.durationMs = kClipMs,
                               .picture = ab::CompositePicture::MovingPatterns,
                               .sound = Sound::None});
    clip.creationFileTime = plan.creationFileTime;
    const QString twin = dir.path() + "/twin.asf";
    ab::writeFile(QFile::encodeName(twin).toStdString(), ab::buildRecording(clip).bytes);
    clip.scrambleKey = Key;
    const QString scrambled = data + "/clip.asf";
    ab::writeFile(QFile::encodeName(scrambled).toStdString(), ab::buildRecording(clip).bytes);
    InstallSettings settings;
    settings.recordingKeyBase = Key;
    SetInstallSettings(settings);
    Rows one;
    JobRow row;
    row.dateText = QStringLiteral("2023/05/17 12:00:00");
    row.checked = true;
    row.nativePath = QFile::encodeName(scrambled).toStdString();
    one.rows.push_back(row);
    const QString aviOut = dir.path() + "/avi";
    bool convertedAll = true;
    avi::ExtStreamProp properties{};
    avi::GetVideoExtStreamProp(QFile::encodeName(twin).toStdString(), properties);
    const QString direct = dir.path() + "/direct.AVI";
    const Sides conversions = Alternate(
        3,
        [&](int) {
            QFile::remove(direct);
            return SecondsOf([&] {
                runTool(avi::FindEncoder(),
                        avi::EncoderArguments(twin, direct, avi::RatesOf(properties)));
            });
        },
        [&](int) {
            clearFolder(aviOut);
            return SecondsOf([&] {
                convertedAll &=
                    RunConvertJob(one, RowSelection::Checked, safefile::ToNative(aviOut), 1,
                                  lastTarget, [] {}) == ConvertExit::Done;
            });
        });
    const double convert = conversions.BestMeasured();
    const double ffmpeg = conversions.BestYardstick();
    convertedAll &= QFile(aviOut + "/AVI_20230517/clip.AVI").size() > 0;

    std::printf("%d recordings, %.1f MB\n", count, megabytes);
    std::printf("copy job: %.3f s (%.0f MB/s); cp: %.3f s (%.0f MB/s)\n", copyJob,
                megabytes / copyJob, cp, megabytes / cp);
    std::printf("unscrambled copy: %.4f s; plain copy: %.4f s (one %.1f MB recording)\n",
                unscramble, plain, static_cast<double>(bytes.size()) / 1e6);
    std::printf("conversion job: %.3f s; ffmpeg directly: %.3f s (%u s clip)\n", convert, ffmpeg,
                kClipMs / 1000);
    std::printf("all copied: %s; unscrambled copy code %d; converted: %s\n",
                copiedAll ? "yes" : "NO", encodeCode, convertedAll ? "yes" : "NO");
    PrintRatio("copy_vs_cp", Ratio(cp, copyJob));
    PrintRatio("unscrambled_copy_vs_copy", unscrambling.RatioOfBests());
    PrintRatio("convert_vs_ffmpeg", conversions.RatioOfBests());
    return copiedAll && encodeCode == 0 && convertedAll ? 0 : 1;
}
