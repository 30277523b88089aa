// The cost of one 100 ms position tick of the player (position read, knob placement, knob read
// and, when the knob moved, the label) while a recording plays, against the frame interval of
// 30 fps playback; and the cost of the drive check that runs in the tick. Run by hand.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <vector>

#include "frame/AppGlobals.h"
#include "frame/DriveCheck.h"
#include "mainwindow/Main.h"
#include "mainwindow/Skin.h"
#include "platform/media/FilterRegistry.h"
#include "player/VideoView.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;
using namespace kestrova::media;
using Clock = std::chrono::steady_clock;

namespace {

ab::RecordingPlan Plan(std::uint32_t ms, bool silence) {
    ab::CompositeOptions options;
    options.durationMs = ms;
    options.width = 320;
    options.height = 240;
    options.keyInterval = 15;
    ab::RecordingPlan p;
    p.durationMs = ms;
    p.width = options.width;
    p.height = options.height;
    p.video = ab::encodeCompositeH264(options);
    p.audio = silence ? std::vector<std::int16_t>(p.audioRate * ms / 1000, 0)
                      : ab::toneAudio(ms, p.audioRate);
    return p;
}

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card"));
    AppPath = card + QStringLiteral("/viewer");
    AppDriveRoot = card;
    QDir().mkpath(AppPath + QStringLiteral("/Icon"));
    QDir().mkpath(AppPath + QStringLiteral("/FFDShow"));
    ab::writeFile((AppPath + QStringLiteral("/FFDShow/DummyFile.ASF")).toStdString(),
                  ab::buildRecording(Plan(1000, true)).bytes);
    const QString recording = card + QStringLiteral("/clip.asf");
    ab::writeFile(recording.toStdString(), ab::buildRecording(Plan(30000, false)).bytes);
    FilterRegistry::Instance().Register(kSoundRendererName,
                                        SoundRendererFactory({"fakesink", {{"sync", "true"}}}));
    kestrova::mainwindow::SetSkinPictureSource([](const QString&) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        return picture;
    });
    TMainForm::SetWorkAreaSource([] { return QRect(0, 0, 1920, 1080); });

    TMainForm main;
    MainForm = &main;
    TPlayControl player(nullptr);
    PlayControl = &player;
    QObject::connect(&player, &TPlayControl::trackPositionChanged, &main, &TMainForm::SetTrackPos);
    QObject::connect(&player, &TPlayControl::trackScaleChanged, &main, &TMainForm::SetTrackScale);
    QObject::connect(&player, &TPlayControl::timeTextChanged, main.LabelPlayTime, &QLabel::setText);
    player.TrackPosReader = [&main] { return main.GetTrackPos(); };
    if (!player.PlayFile(recording) || !player.Media().MediaControl) {
        std::fprintf(stderr, "the recording did not open\n");
        return 1;
    }
    player.Media().MediaControl->Run();
    const auto until = Clock::now() + std::chrono::milliseconds(500);
    while (Clock::now() < until) QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // Ticks back to back, with events between them so that the knob moves as in play.
    constexpr int kTicks = 2000;
    std::vector<double> ticks;
    ticks.reserve(kTicks);
    int labelChanges = 0;
    QString last = main.LabelPlayTime->text();
    for (int i = 0; i < kTicks; ++i) {
        QCoreApplication::processEvents();
        const auto start = Clock::now();
        player.Timer1Timer();
        ticks.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
        if (main.LabelPlayTime->text() != last) {
            ++labelChanges;
            last = main.LabelPlayTime->text();
        }
    }
    constexpr int kChecks = 20000;
    std::vector<double> checks;
    checks.reserve(kChecks);
    bool present = true;
    for (int i = 0; i < kChecks; ++i) {
        const auto start = Clock::now();
        present = IsDriveReady(AppDriveRoot) && present;
        checks.push_back(std::chrono::duration<double, std::micro>(Clock::now() - start).count());
    }
    player.Media().MediaControl->Stop();

    const double tick = Median(ticks);
    const double check = Median(checks);
    constexpr double frameInterval = 1e6 / 30.0;  // microseconds
    std::printf("position tick: median %.2f us, max %.2f us over %d ticks (%d label changes)\n",
                tick, *std::max_element(ticks.begin(), ticks.end()), kTicks, labelChanges);
    std::printf("drive check (IsDriveReady, %s): median %.2f us over %d calls; 3 per tick\n",
                present ? "present" : "absent", check, kChecks);
    std::printf("frame interval at 30 fps: %.1f us\n", frameInterval);
    std::printf("ratio tick_vs_frame_interval %.6f\n", tick / frameInterval);
    std::printf("ratio drive_check_vs_frame_interval %.6f\n", check / frameInterval);
    PlayControl = nullptr;
    MainForm = nullptr;
    return 0;
}
