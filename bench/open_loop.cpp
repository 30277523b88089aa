// Resident memory over many opens: the player is built as start-up builds it, with a recording
// list of builder recordings, and plays them at x16 the way a reviewer does, each to its end,
// where the list opens the next. Prints the resident size after 20 and after 200 opens and
// their ratio; run by hand.
//
//   bench_open_loop [opens]       (default 200; the first figure is always after 20)
//
// MALLOC_ARENA_MAX=1 or KESTROVA_BENCH_TRIM=1 (malloc_trim before each reading) tell growth of
// the allocator's own from what the program keeps.
#include <malloc.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QItemSelectionModel>
#include <QTableView>
#include <QTemporaryDir>
#include <charconv>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "bench/Harness.h"
#include "bench/ProgramStandIns.h"
#include "bench/Recordings.h"
#include "library/ListView.h"
#include "platform/Application.h"
#include "player/VideoView.h"
#include "tests/support/TestApplication.h"

namespace ab = kestrova::asfbuild;
using namespace kestrova::bench;
using namespace kestrova::media;

using namespace kestrova::frame;

namespace {

constexpr int kFirstReading = 20;

// Resident size in kB (VmRSS of /proc/self/status).
long ResidentKb() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line)) {
        if (line.rfind("VmRSS:", 0) != 0) continue;
        const std::size_t digits = line.find_first_of("0123456789");
        long kb = 0;
        if (digits != std::string::npos)
            std::from_chars(line.data() + digits, line.data() + line.size(), kb);
        return kb;
    }
    return 0;
}

struct Reading {
    long residentKb = 0;
    // What the program holds from malloc (every arena, mapped chunks included) and what the
    // arenas keep free: in use flat while the resident size grows is the allocator's own.
    double inUseKb = 0;
    double freeKb = 0;
    int arenas = 0;
};

// The number of malloc arenas (one per "<heap" of malloc_info).
int Arenas() {
    char* text = nullptr;
    std::size_t size = 0;
    FILE* stream = open_memstream(&text, &size);
    if (stream == nullptr) return 0;
    malloc_info(0, stream);
    std::fclose(stream);
    int count = 0;
    for (const char* at = text; (at = std::strstr(at, "<heap nr=")) != nullptr; ++at) ++count;
    std::free(text);
    return count;
}

Reading Read() {
    if (std::getenv("KESTROVA_BENCH_TRIM") != nullptr) malloc_trim(0);
    const struct mallinfo2 info = mallinfo2();
    return {ResidentKb(), static_cast<double>(info.uordblks + info.hblkhd) / 1024.0,
            static_cast<double>(info.fordblks) / 1024.0, Arenas()};
}

// A drive clip as the recorder writes it, scaled down: picture, sound and telemetry.
void WriteRecording(const QString& path, std::uint32_t ms, std::uint32_t routeOffsetMs,
                    ab::CompositePicture picture) {
    auto plan = CompositePlan(
        {.durationMs = ms, .width = 320, .height = 240, .keyInterval = 15, .picture = picture});
    ab::DriveOptions drive;
    drive.durationMs = ms;
    drive.winding = true;
    drive.routeOffsetMs = routeOffsetMs;
    plan.telemetry = ab::driveTelemetry(drive);
    WritePlan(path.toStdString(), plan);
}

}  // namespace

int main(int argc, char** argv) {
    OffscreenUnlessSet();
    const int total = IntArgument(argc, argv, 1, 200, kFirstReading);

    // Never destroyed: the forms go with DestroyForms, the application with the process.
    auto& app = *new kestrova::platform::Application(argc, argv);
    QTemporaryDir dir;
    if (!dir.isValid()) return 1;

    // The card: the program folder with the dummy recording, and a day of clips.
    std::optional<PlayerCard> card(std::in_place, dir.path());
    std::vector<QString> clips;
    for (int i = 0; i < 4; ++i) {
        clips.push_back(card->Card() + QStringLiteral("/DATA/clip%1.asf").arg(i));
        WriteRecording(
            clips.back(), 4000, static_cast<std::uint32_t>(i) * 4000,
            i % 2 == 0 ? ab::CompositePicture::MovingPatterns : ab::CompositePicture::SolidColours);
    }

    int opens = 0;
    Reading at20;
    Reading atEnd;
    {
        TPlayControl player(nullptr);
        player.resize(640, 504);
        player.show();
        TListControl list;
        list.TimerInit->SetEnabled(false);
        QObject::connect(&list, &TListControl::playFileRequested, &player,
                         [&](const QString& path) {
                             ++opens;
                             player.PlayFile(path);
                         });
        // What the telemetry views do with it: read it while it is theirs.
        std::size_t samples = 0;
        QObject::connect(&player, &TPlayControl::telemetryLoaded, [&](TAsfFileInfo* info) {
            samples += static_cast<std::size_t>(info->GSensorInfoList->Count());
        });
        std::vector<int> ids;
        for (const QString& path : clips) {
            auto record = std::make_unique<TFindData>();
            record->FullPath = path;
            record->DateText = QStringLiteral("2023/05/01 07:30:00");
            ids.push_back(list.recordingList.AddItem(std::move(record)));
        }
        list.Model->SetRows(std::move(ids), false);

        // Select the first clip as a click does, then play at x16: every speed tick steps 3.2 s;
        // past the end the list opens the next clip, which plays on at once.
        list.currentRow = 0;
        list.ListView1->selectionModel()->setCurrentIndex(
            list.Model->index(0, 0),
            QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
        list.PlaySelListFiles();
        player.ChangePlaySpeed(16.0F);
        player.ImagePlayClick();

        QElapsedTimer clock;
        clock.start();
        // Each reading is taken with the recording just opened stopped and cued at its start,
        // so that every figure finds the same pictures on their way through the graph.
        const auto cuedReading = [&] {
            player.ImageStopClick();
            FILTER_STATE state = State_Stopped;
            player.Media().MediaControl->GetState(5000, &state);
            QCoreApplication::processEvents();
            const Reading reading = Read();
            player.ImagePlayClick();
            return reading;
        };
        const bool reached20 =
            kestrova::testing::processEventsUntil([&] { return opens >= kFirstReading; }, 600000);
        at20 = cuedReading();
        const bool reachedEnd = reached20 && kestrova::testing::processEventsUntil(
                                                 [&] { return opens >= total; }, 3600000);
        atEnd = cuedReading();
        if (!reachedEnd) {
            std::fprintf(stderr, "only %d opens\n", opens);
            return 1;
        }
        std::printf("clips: %zu of 4 s, 320x240, sound and telemetry; x16 speed play\n",
                    clips.size());
        std::printf("opens: %d in %.1f s; telemetry samples read: %zu\n", opens,
                    clock.elapsed() / 1000.0, samples);
        player.ImageStopClick();
    }
    const auto show = [](int n, const Reading& r) {
        std::printf(
            "after %3d opens: rss %8ld kB, malloc in use %9.0f kB, free in %d arenas %8.0f kB\n", n,
            r.residentKb, r.inUseKb, r.arenas, r.freeKb);
    };
    show(kFirstReading, at20);
    show(total, atEnd);
    const double opensBetween = total - kFirstReading;
    std::printf("growth per open: rss %.1f kB, malloc in use %.1f kB\n",
                static_cast<double>(atEnd.residentKb - at20.residentKb) / opensBetween,
                (atEnd.inUseKb - at20.inUseKb) / opensBetween);
    PrintRatio("rss_" + std::to_string(total) + "_vs_" + std::to_string(kFirstReading) + "_opens",
               Ratio(static_cast<double>(atEnd.residentKb), static_cast<double>(at20.residentKb)));
    card.reset();
    app.DestroyForms();
    return 0;
}
