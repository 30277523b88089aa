// Two costs of the map view and the position timer:
//  - one tick of the position timer (the GPS search and the CarMarker text, as the tick builds it
//    for the map page) on a 60-sample clip, in forward play and after a seek backward, against
//    the timer's 100 ms interval (yardstick: the interval the tick must fit in);
//  - the time from the program's start to the first frame of a recording with the map view (the
//    real browser opening the map page) and without it (yardstick: the same start without the
//    map view), each start in a fresh process.
// Runs offscreen. Ends with the lines "ratio map_start_vs_without V" and
// "ratio sync_tick_vs_interval V".
#include <QApplication>
#include <QCoreApplication>
#include <QDir>
#include <QImage>
#include <QProcess>
#include <QTemporaryDir>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "frame/AppGlobals.h"
#include "mainwindow/GpsSync.h"
#include "mainwindow/Main.h"
#include "mainwindow/MapView.h"
#include "mainwindow/Skin.h"
#include "platform/Codepage.h"
#include "platform/media/FilterRegistry.h"
#include "platform/media/Filters.h"
#include "platform/media/VideoSurface.h"
#include "platform/web/MapBrowser.h"
#include "player/VideoView.h"
#include "recording/GpsInfo.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;
using Clock = std::chrono::steady_clock;

namespace {

double Median(std::vector<double> v) {
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
}

// The tick's views: the graph calls cost nothing here; the map call builds the page's script
// text and its UTF-16 form as the map view does.
class ScriptViews final : public kestrova::mainwindow::GpsTickViews {
public:
    void SetPos(std::int32_t) override {}
    void SetSpeed(const std::string&) override {}
    bool SetCarPos(const std::string& latitude, const std::string& longitude,
                   float direction) override {
        const QString script = kestrova::platform::fromAnsi(
            TMapControl::CarMarkerScript(latitude, longitude, direction));
        sent += script.size();
        return true;
    }
    long long sent = 0;
};

void FillClip(TAsfFileInfo& info) {
    for (int k = 0; k < 60; ++k) {
        auto gps = std::make_unique<TGpsInfo>();
        gps->Time = static_cast<std::uint32_t>(k * 1000);
        gps->Latitude = kestrova::platform::toAnsi(QString::number(35.658581 + k * 0.0001, 'f', 6));
        gps->Longitude =
            kestrova::platform::toAnsi(QString::number(139.745433 + k * 0.0001, 'f', 6));
        gps->Speed = "34";
        gps->Direction = 20.0F + static_cast<float>(k);
        info.AddGpsInfo(std::move(gps));
    }
    info.Loaded = true;
}

// Microseconds per tick: forward play over the clip (ticks every 100 ms of play), and one tick
// after a seek from the clip's end back to its start.
void TickCosts(double& forward, double& backward) {
    TAsfFileInfo info;
    FillClip(info);
    ScriptViews views;
    std::vector<double> forwardRuns;
    std::vector<double> backwardRuns;
    for (int run = 0; run < 200; ++run) {
        std::int32_t lastGpsTime = -1;
        std::int32_t lastPosMs = -1;
        float lastLat = 0.0F;
        float lastLon = 0.0F;
        const kestrova::mainwindow::GpsTickState state{lastGpsTime, lastPosMs, lastLat, lastLon};
        info.GpsIndex = 0;
        const auto start = Clock::now();
        for (std::int32_t ms = 0; ms < 60000; ms += 100)
            kestrova::mainwindow::GpsTick(ms, info, state, views);
        forwardRuns.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - start).count() / 600.0);
        constexpr int kSeeks = 1000;
        const auto seekStart = Clock::now();
        for (int i = 0; i < kSeeks; ++i) {
            info.GpsIndex = 60;
            lastGpsTime = 59000;
            lastPosMs = 59900;
            kestrova::mainwindow::GpsTick(500, info, state, views);
        }
        backwardRuns.push_back(
            std::chrono::duration<double, std::micro>(Clock::now() - seekStart).count() / kSeeks);
    }
    forward = Median(forwardRuns);
    backward = Median(backwardRuns);
    std::printf("(script characters sent: %lld)\n", views.sent);
}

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

// One start in this process: main window, player, the map view when asked, then the recording
// opened; prints the milliseconds from the process's start to the recording's first frame.
int StartOnce(const Clock::time_point started, const QString& viewer, const QString& recording,
              bool withMap) {
    kestrova::platform::PrepareBrowserEnvironment();
    int argc = 1;
    char name[] = "bench_map_sync";
    char* argv[] = {name, nullptr};
    QApplication application(argc, argv);
    AppPath = viewer;
    AppDriveRoot = QDir(viewer).absoluteFilePath(QStringLiteral(".."));
    kestrova::media::FilterRegistry::Instance().Register(
        kestrova::media::kSoundRendererName,
        kestrova::media::SoundRendererFactory({"fakesink", {{"sync", "true"}}}));
    SetSkinPictureSource([](const QString&) {
        QImage picture(4, 4, QImage::Format_RGB32);
        picture.fill(Qt::gray);
        return picture;
    });
    TMainForm::SetWorkAreaSource([] { return QRect(0, 0, 1920, 1080); });
    auto main = std::make_unique<TMainForm>();
    MainForm = main.get();
    auto player = std::make_unique<TPlayControl>(nullptr);
    PlayControl = player.get();
    player->FormCreate(2);
    std::unique_ptr<TMapControl> map;
    if (withMap) {
        map = std::make_unique<TMapControl>();
        MapControl = map.get();
        // As the program joins them: the browser starts once the recording is cued.
        QObject::connect(
            player.get(), &TPlayControl::trackEnabledChanged, map.get(),
            [&map](bool enabled) {
                if (enabled) map->StartBrowser();
            },
            Qt::QueuedConnection);
    }
    main->show();
    if (!player->PlayFile(recording) || !player->WindowlessControl) {
        std::fprintf(stderr, "the recording did not open\n");
        return 1;
    }
    const auto deadline = Clock::now() + std::chrono::seconds(30);
    while (player->WindowlessControl->Frames()->Count() == 0 && Clock::now() < deadline)
        QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    const double ms = std::chrono::duration<double, std::milli>(Clock::now() - started).count();
    if (player->WindowlessControl->Frames()->Count() == 0) {
        std::fprintf(stderr, "no first frame\n");
        return 1;
    }
    std::printf("%.3f\n", ms);
    std::fflush(stdout);
    // The browser may still be loading the page: let it go before the forms do.
    map.reset();
    player.reset();
    main.reset();
    return 0;
}

double StartTime(const QString& self, const QString& viewer, const QString& recording,
                 bool withMap) {
    QProcess child;
    child.start(
        self, {QStringLiteral("--start"), withMap ? QStringLiteral("map") : QStringLiteral("plain"),
               viewer, recording});
    if (!child.waitForFinished(60000) || child.exitCode() != 0) {
        std::fprintf(stderr, "start failed: %s\n", child.readAllStandardError().constData());
        return -1;
    }
    return QString::fromLatin1(child.readAllStandardOutput()).trimmed().toDouble();
}

}  // namespace

int main(int argc, char** argv) {
    const Clock::time_point started = Clock::now();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    if (argc == 5 && std::strcmp(argv[1], "--start") == 0) {
        return StartOnce(started, QString::fromLocal8Bit(argv[3]), QString::fromLocal8Bit(argv[4]),
                         std::strcmp(argv[2], "map") == 0);
    }
    QCoreApplication application(argc, argv);

    double forward = 0;
    double backward = 0;
    TickCosts(forward, backward);
    constexpr double interval = 100000.0;  // microseconds
    std::printf(
        "position timer tick, 60-sample clip: forward play %.3f us, after a seek back "
        "%.3f us (median of 200 runs); interval %.0f us\n",
        forward, backward, interval);

    QTemporaryDir dir;
    const QString card = dir.filePath(QStringLiteral("card"));
    const QString viewer = card + QStringLiteral("/viewer");
    QDir().mkpath(viewer + QStringLiteral("/Icon"));
    QDir().mkpath(viewer + QStringLiteral("/FFDShow"));
    ab::writeFile((viewer + QStringLiteral("/FFDShow/DummyFile.ASF")).toStdString(),
                  ab::buildRecording(Plan(1000, true)).bytes);
    const QString recording = card + QStringLiteral("/clip.asf");
    ab::writeFile(recording.toStdString(), ab::buildRecording(Plan(10000, false)).bytes);
    QProcess layout;
    layout.start(QStringLiteral("bash"), {QStringLiteral(KESTROVA_SOURCE_DIR "/tools/mappage.sh"),
                                          viewer + QStringLiteral("/Icon")});
    layout.waitForFinished(30000);

    const QString self = QCoreApplication::applicationFilePath();
    std::vector<double> with;
    std::vector<double> without;
    for (int round = 0; round < 7; ++round) {
        const double plain = StartTime(self, viewer, recording, false);
        const double map = StartTime(self, viewer, recording, true);
        if (plain < 0 || map < 0) return 1;
        without.push_back(plain);
        with.push_back(map);
    }
    const double withMs = Median(with);
    const double withoutMs = Median(without);
    std::printf(
        "start to first frame: with the map view %.1f ms, without %.1f ms (median of %zu "
        "starts each)\n",
        withMs, withoutMs, with.size());
    std::printf("ratio map_start_vs_without %.6f\n", withMs / withoutMs);
    std::printf("ratio sync_tick_vs_interval %.8f\n", std::max(forward, backward) / interval);
    return 0;
}
