// The CPU cost of the second video window: one recording played for the same stretch of wall
// time by the player alone (the yardstick) and by the player with the second window open (its
// own decode of the same recording and its stretched picture), on an X server this benchmark
// starts; the CPU time of the process and of the X server for each, the median of several rounds.
// Then moving the open window while both graphs run (each move re-fits the picture and runs a
// running graph again) against moving a plain window of the same size the same number of times. Run
// by hand.
//
//   bench_second_window [rounds]     (default 5; 6 s of play each)
#include <time.h>

#include <QCoreApplication>
#include <QDir>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <algorithm>
#include <array>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "bench/ProgramStandIns.h"
#include "bench/RealProgram.h"
#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/InstallSettings.h"
#include "frame/Mylog.h"
#include "platform/Application.h"
#include "platform/MessageBox.h"
#include "platform/Process.h"
#include "platform/UserStore.h"
#include "platform/Volumes.h"
#include "platform/media/FilterRegistry.h"
#include "player/DoubleClick.h"
#include "player/VideoView.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;
namespace platform = kestrova::platform;
using namespace kestrova::media;

namespace {

constexpr int kPlayMs = 6000;
constexpr int kMoves = 400;

using kestrova::bench::CardVolumes;
using kestrova::bench::NoBoxes;
using kestrova::bench::NoLauncher;
// The X server whose CPU counts with this process's.
const kestrova::bench::OwnXServer* Server = nullptr;

double CpuSeconds() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_nsec) * 1e-9 +
           (Server != nullptr ? Server->Cpu() : 0.0);
}

// Runs the event loop for ms, sleeping while there is nothing to do (as the program does).
void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

double Median(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

void WriteRecording(const QString& path, std::uint32_t ms, int width, int height) {
    ab::CompositeOptions options;
    options.durationMs = ms;
    options.width = width;
    options.height = height;
    options.keyInterval = 15;
    options.picture = ab::CompositePicture::MovingPatterns;
    ab::RecordingPlan plan;
    plan.durationMs = ms;
    plan.width = width;
    plan.height = height;
    plan.video = ab::encodeCompositeH264(options);
    plan.audio = ab::toneAudio(ms, plan.audioRate);
    // Key frames scrambled as the recorder does (the installation's base XOR mask below).
    plan.scrambleKey =
        std::array<std::uint8_t, 4>{0x5A ^ 0x21, 0xC3 ^ 0x0F, 0x17 ^ 0xB4, 0x9E ^ 0x66};
    ab::writeFile(path.toStdString(), ab::buildRecording(plan).bytes);
}

}  // namespace

int main(int argc, char** argv) {
    const kestrova::bench::OwnXServer x;
    if (!x.Ok()) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    Server = &x;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    int rounds = 5;
    if (argc > 1)
        std::from_chars(argv[1], argv[1] + std::char_traits<char>::length(argv[1]), rounds);
    rounds = std::max(1, rounds);

    auto& app = *new platform::Application(argc, argv);
    (void)app;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const QString card = dir.filePath(QStringLiteral("card"));
    AppPath = card + QStringLiteral("/viewer");
    AppDriveRoot = card;
    QDir().mkpath(AppPath + QStringLiteral("/Icon"));
    QDir().mkpath(AppPath + QStringLiteral("/FFDShow"));
    QDir().mkpath(card + QStringLiteral("/DATA"));
    {
        ab::CompositeOptions black;
        black.durationMs = 1000;
        black.width = 320;
        black.height = 240;
        black.colours = {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
        ab::RecordingPlan dummy;
        dummy.durationMs = 1000;
        dummy.width = 320;
        dummy.height = 240;
        dummy.video = ab::encodeCompositeH264(black);
        dummy.audio.assign(dummy.audioRate, 0);
        ab::writeFile((AppPath + QStringLiteral("/FFDShow/DummyFile.ASF")).toStdString(),
                      ab::buildRecording(dummy).bytes);
    }
    const QString clip = card + QStringLiteral("/DATA/clip.asf");
    WriteRecording(clip, kPlayMs + 4000, 640, 480);

    CardVolumes volumes(card);
    NoLauncher launcher;
    NoBoxes boxes;
    platform::setVolumes(&volumes);
    platform::setUserStoreFolder(dir.filePath(QStringLiteral("config")));
    platform::setProgramLauncher(&launcher);
    platform::setMessageBoxPresenter(&boxes);
    kestrova::frame::InstallSettings settings;
    settings.recordingKeyBase = {0x5A, 0xC3, 0x17, 0x9E};
    settings.recordingKeyMask = {0x21, 0x0F, 0xB4, 0x66};
    kestrova::frame::SetInstallSettings(settings);
    FilterRegistry::Instance().Register(kSoundRendererName,
                                        SoundRendererFactory({"fakesink", {{"sync", "true"}}}));
    TMyLogModule log;
    MyLogModule = &log;
    TSDDlg dialog;
    SDDlg = &dialog;
    TSDDlg::SetAnswerer([](int, TSDDlg&) { return 1; });

    std::vector<double> alone;
    std::vector<double> withSecond;
    double moveSecond = 0;
    double movePlain = 0;
    {
        TPlayControl player(nullptr);
        PlayControl = &player;
        player.resize(640, 504);
        player.show();
        player.FormCreate(2);
        TForm1 second;
        Form1 = &second;

        // One play of kPlayMs from the start; the CPU time it took. (The transport's own
        // primitives: there is no recording list here for the play button to ask.)
        const auto play = [&](bool open) {
            player.StopMedia();
            player.PlayFile(clip);
            Pump(300);
            if (open) {
                player.StoppedOnce = true;
                player.Panel9DblClick();
                Pump(300);
            }
            const double begin = CpuSeconds();
            player.RunMedia();
            Pump(kPlayMs);
            const double used = CpuSeconds() - begin;
            player.PauseMedia();
            if (open) second.close();
            Pump(200);
            return used;
        };
        play(false);  // warm-up
        for (int round = 0; round < rounds; ++round) {
            alone.push_back(play(false));
            withSecond.push_back(play(true));
        }

        // Moves while both graphs run, against a plain window's.
        player.StopMedia();
        player.PlayFile(clip);
        player.StoppedOnce = true;
        player.Panel9DblClick();
        player.RunMedia();
        Pump(300);
        const auto moves = [](QWidget& window) {
            const double begin = CpuSeconds();
            for (int i = 0; i < kMoves; ++i) {
                window.move(100 + i % 50, 100 + (i * 7) % 50);
                QCoreApplication::processEvents();
            }
            return CpuSeconds() - begin;
        };
        moveSecond = moves(second);
        QWidget plain;
        plain.resize(second.size());
        plain.show();
        Pump(100);
        movePlain = moves(plain);
        player.PauseMedia();
        second.close();
        Pump(200);
        Form1 = nullptr;
        PlayControl = nullptr;
    }
    const double a = Median(alone);
    const double b = Median(withSecond);
    std::printf(
        "recording 640x480, %d ms of play, %d rounds (median CPU seconds, with the X server's)\n",
        kPlayMs, rounds);
    std::printf("player alone (yardstick):      %.3f s\n", a);
    std::printf("player with the second window: %.3f s\n", b);
    std::printf("%d moves of the open window while playing: %.4f s; of a plain window: %.4f s\n",
                kMoves, moveSecond, movePlain);
    std::printf("ratio second_window_cpu_vs_without %.3f\n", a > 0 ? b / a : 0.0);
    std::printf("ratio second_window_move_vs_plain_window_move %.3f\n",
                movePlain > 0 ? moveSecond / movePlain : 0.0);
    return 0;
}
