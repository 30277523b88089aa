/*
 * Sets up a player with its surroundings for each test: a card folder, the program's globals, a
 * log, a message dialog and test recordings. SetUp points the globals at objects the fixture owns,
 * MakePlayer then builds the player, and TearDown clears the globals again. The recordings are
 * built once and shared by all tests of the process. Tests drive playback by pumping events
 * through RunUntil, and read the results from the log lines, the message numbers and the frame
 * count.
 */
#include "tests/support/PlayerFixture.h"

#include <QItemSelectionModel>
#include <QTableView>

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <chrono>
#include <cstdlib>

#include "frame/AppGlobals.h"
#include "frame/InstallSettings.h"
#include "platform/Codepage.h"
#include "platform/UserStore.h"
#include "platform/media/FilterRegistry.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/TestApplication.h"
#include "tools/asfbuild/AsfBuilder.h"

namespace ab = kestrova::asfbuild;
using namespace kestrova::media;

namespace kestrova::test {

// The one application object of the process, shared with the tests that ask for a plain
// widget application: two would take each other's place as Qt's instance.
platform::Application& App() { return kestrova::testing::testApplication(); }

// The condition is tested before the clock, so one that already holds succeeds even with a limit
// of 0. Events are handled between the tests, in rounds of about 10 ms, so timers and queued
// signals go on working during the wait.
bool RunUntil(const std::function<bool()>& condition, int limitMs) {
    QElapsedTimer clock;
    clock.start();
    while (!condition()) {
        if (clock.elapsed() > limitMs) return false;
        QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
    }
    return true;
}

namespace {
// Duration and size go into both the video options and the plan, so that the picture data and the
// recording agree. The options are a copy; the caller's stay as they were.
ab::RecordingPlan plan(std::uint32_t ms, bool sound, ab::CompositeOptions options = {}) {
    options.durationMs = ms;
    options.width = 320;
    options.height = 240;
    options.keyInterval = 15;
    ab::RecordingPlan p;
    p.durationMs = ms;
    p.width = options.width;
    p.height = options.height;
    p.video = ab::encodeCompositeH264(options);
    if (sound) p.audio = ab::toneAudio(ms, p.audioRate);
    return p;
}
void write(const std::filesystem::path& file, const ab::RecordingPlan& p) {
    ab::writeFile(file.string(), ab::buildRecording(p).bytes);
}
}  // namespace

const Recordings& TestRecordings() {
    // Built before the recordings and so destroyed after them, at the end of the process. The
    // files stay valid for every test until then.
    static ScratchDir scratch;
    static const Recordings recordings = [] {
        Recordings r;
        r.plain = scratch.file("plain.asf");
        write(r.plain, plan(2000, true));
        r.silent = scratch.file("silent.asf");
        write(r.silent, plan(2000, false));
        ab::CompositeOptions moving;
        moving.picture = ab::CompositePicture::MovingPatterns;
        r.shortA = scratch.file("a.asf");
        write(r.shortA, plan(1000, true, moving));
        r.shortB = scratch.file("b.asf");
        write(r.shortB, plan(1000, true));
        r.notAsf = scratch.file("notasf.asf");
        const std::string text = "RIFF this is not a recording, only some text";
        ab::writeFile(r.notAsf.string(), {text.begin(), text.end()});
        ab::CompositeOptions black;
        black.colours = {{{0, 0, 0}, {0, 0, 0}, {0, 0, 0}, {0, 0, 0}}};
        // Made without sound, because the audio is filled in by hand on the next line: audioRate
        // zero samples last as long as the 1000 ms of video.
        ab::RecordingPlan dummy = plan(1000, false, black);
        dummy.audio.assign(dummy.audioRate, 0);  // one second of silence
        r.dummy = scratch.file("DummyFile.ASF");
        write(r.dummy, dummy);
        return r;
    }();
    return recordings;
}

void TestList::Make(TPlayControl& player) {
    form = std::make_unique<TListControl>();
    // Stopped so that it cannot fire while a test pumps events.
    form->TimerInit->SetEnabled(false);
    // The player is the context object, so Qt drops this connection when the player is destroyed.
    // The request is counted before PlayFile runs, so opened is right even during that call.
    QObject::connect(form.get(), &TListControl::playFileRequested, &player,
                     [this, &player](const QString& path, const std::string& nativePath,
                                     const QString& lengthText) {
                         ++opened;
                         player.PlayFile(path, nativePath, lengthText);
                     });
    QObject::connect(form.get(), &TListControl::folderChangeEnabledChanged,
                     [this](bool enabled) { folderChange = enabled; });
}

void TestList::SetRows(const std::vector<QString>& rows) {
    // The selection goes first, so that it does not refer to a row whose record is about to be
    // removed.
    Select(-1);
    form->recordingList.ClearItems();
    std::vector<int> ids;
    for (const QString& path : rows) {
        auto record = std::make_unique<TFindData>();
        record->FullPath = path;
        record->DateText = QStringLiteral("2023/05/01 07:30:00");
        // The model gets the ids in the order of the paths. The same path given twice makes two
        // records and two rows.
        ids.push_back(form->recordingList.AddItem(std::move(record)));
    }
    form->Model->SetRows(std::move(ids), false);
}

void TestList::Select(int row) {
    // Set before the selection model changes, so that code run by its signals already sees the new
    // row.
    form->currentRow = row;
    if (row < 0) {
        form->ListView1->selectionModel()->clearSelection();
        return;
    }
    form->ListView1->selectionModel()->setCurrentIndex(
        form->Model->index(row, 0),
        QItemSelectionModel::ClearAndSelect | QItemSelectionModel::Rows);
}

// The application comes first, since the Qt objects made later need it. A failed ASSERT ends the
// set-up at that point.
void PlayerTest::SetUp() {
    App();
    ASSERT_TRUE(dir.isValid());
    const Recordings& r = TestRecordings();
    appPath = dir.filePath(QStringLiteral("card/viewer"));
    ASSERT_TRUE(QDir().mkpath(appPath + QStringLiteral("/Icon")));
    ASSERT_TRUE(QDir().mkpath(appPath + QStringLiteral("/FFDShow")));
    ASSERT_TRUE(QFile::copy(Path(r.dummy), appPath + QStringLiteral("/FFDShow/DummyFile.ASF")));
    AppPath = appPath;
    volumes.root = dir.filePath(QStringLiteral("card"));
    kestrova::frame::AppDriveRoot = volumes.root;
    platform::setVolumes(&volumes);
    platform::setUserStoreFolder(dir.filePath(QStringLiteral("config")));
    platform::setProgramLauncher(&launcher);
    platform::setMessageBoxPresenter(&boxes);

    kestrova::frame::InstallSettings settings;
    settings.recordingKeyBase = {0x5A, 0xC3, 0x17, 0x9E};
    settings.recordingKeyMask = {0x21, 0x0F, 0xB4, 0x66};
    kestrova::frame::SetInstallSettings(settings);
    FilterRegistry& registry = FilterRegistry::Instance();
    registry.Reset();
    // GStreamer's fakesink throws the sound away, so no sound device is needed. With sync it still
    // keeps to the clock, so playback takes its real time.
    registry.Register(kSoundRendererName, SoundRendererFactory({"fakesink", {{"sync", "true"}}}));

    log = std::make_unique<TMyLogModule>();
    MyLogModule = log.get();
    dialog = std::make_unique<TSDDlg>();
    SDDlg = dialog.get();
    // Notes the number of each message and answers 1, so a test can check which messages came up
    // and in what order.
    TSDDlg::SetAnswerer([this](int number, TSDDlg&) {
        messages.push_back(number);
        return 1;
    });
    // These globals outlive a test, so a value left by the one before is cleared here.
    PlayState = 0;
    MediaDuration = 0;
}

void PlayerTest::MakePlayer(bool withList) {
    firstLine = log->lines().size();
    player = std::make_unique<TPlayControl>(nullptr);
    player->resize(320, 240);
    if (withList) list.Make(*player);
}

void PlayerTest::TearDown() {
    // The list goes before the player, because its requests call the player. The player goes
    // before the dialog and the log, which are still reachable through the globals while it shuts
    // down. Each of those globals is cleared before its object is freed.
    list.Reset();
    player.reset();
    TSDDlg::SetAnswerer(nullptr);
    SDDlg = nullptr;
    dialog.reset();
    MyLogModule = nullptr;
    log.reset();
    TPlayControl::SetGraphFactory({});
    TPlayControl::SetDebugOutput({});
    FilterRegistry::Instance().Reset();
    platform::setMessageBoxPresenter(nullptr);
    platform::setProgramLauncher(nullptr);
    platform::setUserStoreFolder(QString());
    platform::setVolumes(nullptr);
    App().DestroyForms();
    AppPath.clear();
    kestrova::frame::AppDriveRoot.clear();
}

// Converts the lines from the ANSI code page to UTF-8, so that they can be compared with the UTF-8
// texts in the tests.
std::vector<std::string> PlayerTest::Lines() const {
    std::vector<std::string> out;
    const std::vector<std::string> all = log->lines();
    // The ring is laid out in advance; its unused slots are empty.
    for (const std::string& line : all)
        if (!line.empty()) out.push_back(platform::fromAnsi(line).toStdString());
    return out;
}

// Compares only the end of a line, so whatever stands before the text does not matter. The index
// counts the non-empty lines that Lines() returns. To check an order, pass the index found plus
// one as from for the next text.
int PlayerTest::LineIndex(const std::string& utf8, int from) const {
    const std::vector<std::string> lines = Lines();
    for (int i = from; i < static_cast<int>(lines.size()); ++i) {
        const std::string& line = lines[i];
        if (line.size() >= utf8.size() &&
            line.compare(line.size() - utf8.size(), utf8.size(), utf8) == 0)
            return i;
    }
    return -1;
}

bool PlayerTest::HasLine(const std::string& utf8) const { return LineIndex(utf8) >= 0; }

std::uint64_t PlayerTest::Frames() const {
    return player && player->Media().WindowlessControl
               ? player->Media().WindowlessControl->Frames()->Count()
               : 0;
}

// Waits for a count above seen, so passing the present Frames() waits for a new picture. Without a
// player or its control it gives false at once and does not wait for one to appear.
bool PlayerTest::WaitFrame(std::uint64_t seen) const {
    if (!player || !player->Media().WindowlessControl) return false;
    const auto& frames = player->Media().WindowlessControl->Frames();
    return RunUntil([&] { return frames->Count() > seen; });
}

}  // namespace kestrova::test
