// The CPU cost of the second video window: one recording played for the same stretch of wall
// time by the player alone (the yardstick) and by the player with the second window open (its
// own decode of the same recording and its stretched picture), on an X server this benchmark
// starts; the CPU time of the process and of the X server for each, the median of several rounds.
// Then moving the open window while both graphs run (each move re-fits the picture and runs a
// running graph again) against moving a plain window of the same size the same number of times. Run
// by hand.
//
//   bench_second_window [rounds]     (default 5; 6 s of play each)
#include <QCoreApplication>
#include <QEventLoop>
#include <QTemporaryDir>
#include <QTimer>
#include <QWidget>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include "bench/ProgramStandIns.h"
#include "bench/RealProgram.h"
#include "bench/Recordings.h"
#include "platform/Application.h"
#include "player/DoubleClick.h"
#include "player/VideoView.h"

using namespace kestrova::bench;

using namespace kestrova::frame;
using namespace kestrova::player;

namespace {

constexpr int kPlayMs = 6000;
constexpr int kMoves = 400;

// The X server whose CPU counts with this process's.
const OwnXServer* Server = nullptr;

double CpuSeconds() { return OwnCpuSeconds() + (Server != nullptr ? Server->Cpu() : 0.0); }

// Runs the event loop for ms, sleeping while there is nothing to do (as the program does).
void Pump(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// A recording of ms with moving patterns of width x height and sound, its key frames scrambled
// as the recorder does.
void WriteRecording(const QString& path, std::uint32_t ms, std::uint32_t width,
                    std::uint32_t height) {
    auto plan = CompositePlan({.durationMs = ms,
                               .width = width,
                               .height = height,
                               .keyInterval = 15,
                               .picture = kestrova::asfbuild::CompositePicture::MovingPatterns});
    plan.scrambleKey = PlayerCard::RecordingKey;
    WritePlan(path.toStdString(), plan);
}

}  // namespace

int main(int argc, char** argv) {
    const OwnXServer x;
    if (!x.Ok()) {
        std::fprintf(stderr, "no X server\n");
        return 1;
    }
    Server = &x;
    ::setenv("QT_QPA_PLATFORM", "xcb", 1);
    const int rounds = IntArgument(argc, argv, 1, 5);

    auto& app = *new kestrova::platform::Application(argc, argv);
    (void)app;
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;
    const PlayerCard card(dir.path());
    const QString clip = card.Card() + QStringLiteral("/DATA/clip.asf");
    WriteRecording(clip, kPlayMs + 4000, 640, 480);

    Sides cpu;  // the player alone, with the second window
    double moveSecond = 0;
    double movePlain = 0;
    double moveRatio = 0;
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
                player.Media().StoppedOnce = true;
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
        cpu = Alternate(
            rounds, [&](int) { return play(false); }, [&](int) { return play(true); });

        // Moves while both graphs run, against a plain window's.
        player.StopMedia();
        player.PlayFile(clip);
        player.Media().StoppedOnce = true;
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
        // The plain window stays hidden while the open one moves, and the two take turns over
        // the rounds: both graphs run through all of it, and neither side always meets the
        // same stretch of the recording.
        QWidget plain;
        plain.resize(second.size());
        const Sides moved = Alternate(
            rounds,
            [&](int) {
                plain.show();
                Pump(100);
                const double used = moves(plain);
                plain.hide();
                Pump(100);
                return used;
            },
            [&](int) { return moves(second); }, Turns::EachInTurn);
        moveSecond = moved.Measured();
        movePlain = moved.Yardstick();
        moveRatio = moved.MedianOfRatios();
        player.PauseMedia();
        second.close();
        Pump(200);
        Form1 = nullptr;
        PlayControl = nullptr;
    }
    const double a = cpu.Yardstick();
    const double b = cpu.Measured();
    std::printf(
        "recording 640x480, %d ms of play, %d rounds (median CPU seconds, with the X server's)\n",
        kPlayMs, rounds);
    std::printf("player alone (yardstick):      %.3f s\n", a);
    std::printf("player with the second window: %.3f s\n", b);
    std::printf(
        "%d moves of the open window while playing: %.4f s; of a plain window: %.4f s (medians "
        "of %d rounds in turn)\n",
        kMoves, moveSecond, movePlain, rounds);
    PrintRatio("second_window_cpu_vs_without", cpu.RatioOfMedians());
    PrintRatio("second_window_move_vs_plain_window_move", moveRatio);
    return 0;
}
