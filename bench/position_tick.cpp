// The cost of one 100 ms position tick of the player (position read, knob placement, knob read
// and, when the knob moved, the label) while a recording plays, against the frame interval of
// 30 fps playback; and the cost of the drive check that runs in the tick. Run by hand.
#include <QApplication>
#include <QDir>
#include <QImage>
#include <QLabel>
#include <QTemporaryDir>
#include <algorithm>
#include <cstdio>
#include <vector>

#include "bench/Harness.h"
#include "bench/Recordings.h"
#include "frame/AppGlobals.h"
#include "frame/DriveCheck.h"
#include "mainwindow/Main.h"
#include "mainwindow/Skin.h"
#include "platform/media/FilterRegistry.h"
#include "player/VideoView.h"

using namespace kestrova::bench;
using namespace kestrova::media;

// The form and the player are joined through signals and a position reader, and `Timer1Timer` is
// then called directly instead of waiting for its 100 ms timer, so 2000 ticks can be timed in a
// short run.
int main(int argc, char** argv) {
    // Qt picks its platform plugin while the application object is constructed, so this has to
    // come first; it replaces any value the caller set.
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QApplication application(argc, argv);
    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card"));
    AppPath = card + QStringLiteral("/viewer");
    kestrova::frame::AppDriveRoot = card;
    QDir().mkpath(AppPath + QStringLiteral("/Icon"));
    QDir().mkpath(AppPath + QStringLiteral("/FFDShow"));
    WriteDummyRecording((AppPath + QStringLiteral("/FFDShow/DummyFile.ASF")).toStdString());
    const QString recording = card + QStringLiteral("/clip.asf");
    WritePlan(recording.toStdString(),
              CompositePlan({.durationMs = 30000, .width = 320, .height = 240, .keyInterval = 15}));
    // With sync on, fakesink holds each buffer until its clock time, so the sound branch keeps
    // real-time pace without a sound device.
    FilterRegistry::Instance().Register(kSoundRendererName,
                                        SoundRendererFactory({"fakesink", {{"sync", "true"}}}));
    // Any picture name yields the same 4 x 4 gray image, so the form needs no skin files; set
    // before the form is constructed.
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
    // Sender and receiver share one thread, so these default connections call the slots directly:
    // knob and label work done through them counts in the timed tick.
    QObject::connect(&player, &TPlayControl::trackPositionChanged, &main, &TMainForm::SetTrackPos);
    QObject::connect(&player, &TPlayControl::trackScaleChanged, &main, &TMainForm::SetTrackScale);
    QObject::connect(&player, &TPlayControl::timeTextChanged, main.LabelPlayTime, &QLabel::setText);
    // The reader holds a reference to the form, which is declared before the player and so is
    // destroyed after it.
    player.SetTrackPosReader([&main] { return main.GetTrackPos(); });
    if (!player.PlayFile(recording) || !player.Media().MediaControl) {
        std::fprintf(stderr, "the recording did not open\n");
        return 1;
    }
    player.Media().MediaControl->Run();
    for (const Timer started; started.Milliseconds() < 500;)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);

    // Ticks back to back, with events between them so that the knob moves as in play.
    constexpr int kTicks = 2000;
    std::vector<double> ticks;
    ticks.reserve(kTicks);
    int labelChanges = 0;
    QString last = main.LabelPlayTime->text();
    for (int i = 0; i < kTicks; ++i) {
        QCoreApplication::processEvents();
        // Started after the events are handled, so their cost stays out of the sample.
        const Timer timer;
        player.Timer1Timer();
        ticks.push_back(timer.Microseconds());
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
        const Timer timer;
        // The call stands left of `&&` so that it still runs once `present` is false; the other
        // way round, later samples would time nothing.
        present = IsDriveReady(kestrova::frame::AppDriveRoot) && present;
        checks.push_back(timer.Microseconds());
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
    PrintRatio("tick_vs_frame_interval", tick / frameInterval, 6);
    // One call against 33333.3 us: a 5 us check would give 0.00015.
    PrintRatio("drive_check_vs_frame_interval", check / frameInterval, 6);
    // Both globals point at locals of this function, so they are cleared before those are
    // destroyed.
    PlayControl = nullptr;
    MainForm = nullptr;
    return 0;
}
