// The position bar, the time label and the volume knob with the real main window (layout 0 unless
// a case says otherwise) joined to the real player on recordings made by the builder.
#include <QLabel>
#include <QMouseEvent>
#include <algorithm>
#include <cmath>
#include <sstream>
#include <stdexcept>

#include "mainwindow/Main.h"
#include "mainwindow/Skin.h"
#include "platform/VolumeMixer.h"
#include "player/PositionText.h"
#include "player/VolumeSteps.h"
#include "tests/support/ExternalTools.h"
#include "tests/support/PlayerFixture.h"
#include "tools/asfbuild/AsfBuilder.h"

using namespace kestrova::media;

namespace kestrova::test {
namespace {

// A mixer whose range and value the test sets; it counts what reaches it.
class FakeMixer final : public platform::IVolumeMixer {
public:
    std::optional<platform::VolumeRange> Range() override {
        // Counted ahead of the availability check, here and in the other two methods, so an
        // unchanged count proves that the mixer was not approached at all.
        ++calls;
        return available ? std::optional(range) : std::nullopt;
    }
    std::optional<std::int64_t> Volume() override {
        ++calls;
        // Throwing takes precedence over being unavailable, and only reading is affected; Range
        // and SetVolume still answer normally.
        if (throws) throw std::runtime_error("mixer read broke");
        return available ? std::optional(value) : std::nullopt;
    }
    bool SetVolume(std::int64_t v) override {
        ++calls;
        // A refused write changes neither value nor written, so written lists just the accepted
        // values, in order. The range is not checked here: a value out of bounds would show up in
        // the test's comparison.
        if (!available) return false;
        value = v;
        written.push_back(v);
        return true;
    }
    platform::VolumeRange range{0, 65535};
    std::int64_t value = 0;
    bool available = true;
    bool throws = false;
    int calls = 0;
    std::vector<std::int64_t> written;
};

// The graph's seeking, with its seeks failing or throwing when the test says so.
class FailingSeeking final : public IMediaSeeking {
public:
    // Shares ownership of the real object, which therefore stays alive while this one stands in
    // the player's place.
    explicit FailingSeeking(std::shared_ptr<IMediaSeeking> real) : real_(std::move(real)) {}
    HRESULT GetDuration(REFERENCE_TIME* d) override { return real_->GetDuration(d); }
    HRESULT GetCurrentPosition(REFERENCE_TIME* p) override { return real_->GetCurrentPosition(p); }
    HRESULT SetPositions(REFERENCE_TIME* c, std::uint32_t cf, REFERENCE_TIME* s,
                         std::uint32_t sf) override {
        // Counts attempts, including those that then fail or throw.
        ++seeks;
        if (mode == 1) return E_FAIL;
        if (mode == 2) throw std::runtime_error("seek broke");
        return real_->SetPositions(c, cf, s, sf);
    }
    int mode = 0;  // 0 passes on, 1 fails, 2 throws
    int seeks = 0;

private:
    std::shared_ptr<IMediaSeeking> real_;
};

// Every frame of a recording as ffmpeg decodes it, in presentation order (8-bit RGB); with
// lastSeconds, only the frames of that many last seconds.
std::vector<QImage> FfmpegFrames(const std::filesystem::path& file, int width, int height,
                                 int lastSeconds = 0) {
    std::vector<std::string> command{"ffmpeg", "-v", "error"};
    if (lastSeconds > 0) command.insert(command.end(), {"-sseof", std::to_string(-lastSeconds)});
    command.insert(command.end(), {"-i", file.string(), "-map", "0:v:0", "-fps_mode", "passthrough",
                                   "-f", "rawvideo", "-pix_fmt", "rgb24", "-"});
    const RunResult r = run(command);
    std::vector<QImage> frames;
    const auto size = static_cast<std::size_t>(width) * static_cast<std::size_t>(height) * 3;
    for (std::size_t at = 0; r.exitCode == 0 && at + size <= r.output.size(); at += size)
        frames.push_back(QImage(reinterpret_cast<const uchar*>(r.output.data() + at), width, height,
                                width * 3, QImage::Format_RGB888)
                             .copy());
    return frames;
}

// The start of every video frame in 100 ns, as ffprobe reads them.
std::vector<REFERENCE_TIME> FfprobeFrameStarts(const std::filesystem::path& file) {
    const RunResult r = run({"ffprobe", "-v", "error", "-select_streams", "v:0", "-show_entries",
                             "frame=best_effort_timestamp_time", "-of", "csv=p=0", file.string()});
    std::vector<REFERENCE_TIME> starts;
    std::istringstream lines(r.output);
    for (std::string line; std::getline(lines, line);) {
        const auto dot = line.find('.');
        if (dot == std::string::npos || line.size() < dot + 7) continue;
        starts.push_back(std::stoll(line.substr(0, dot)) * 10000000 +
                         std::stoll(line.substr(dot + 1, 6)) * 10);
    }
    std::sort(starts.begin(), starts.end());
    return starts;
}

// Index of the frame that the picture is (the least mean difference of the colours; the two
// colour conversions differ by a level or two, neighbouring moving frames by far more).
int NearestFrame(const std::vector<QImage>& frames, const QImage& shown) {
    const QImage picture = shown.convertToFormat(QImage::Format_RGB888);
    int best = -1;
    double bestDifference = 0;
    for (std::size_t i = 0; i < frames.size(); ++i) {
        if (frames[i].size() != picture.size()) continue;
        double sum = 0;
        for (int y = 0; y < picture.height(); ++y) {
            const uchar* a = picture.constScanLine(y);
            const uchar* b = frames[i].constScanLine(y);
            for (int x = 0; x < picture.width() * 3; ++x) sum += std::abs(int{a[x]} - int{b[x]});
        }
        const double difference = sum / (picture.width() * picture.height() * 3.0);
        if (best < 0 || difference < bestDifference) {
            best = static_cast<int>(i);
            bestDifference = difference;
        }
    }
    return bestDifference < 4.0 ? best : -1;
}

class PositionTest : public PlayerTest {
protected:
    void SetUp() override {
        PlayerTest::SetUp();
        platform::setVolumeMixer(&mixer);
        kestrova::mainwindow::SetSkinPictureSource([](const QString&) {
            QImage picture(4, 4, QImage::Format_RGB32);
            picture.fill(Qt::gray);
            return picture;
        });
        MakeWindow(1080, 1920);
    }
    void TearDown() override {
        player.reset();
        main.reset();
        PlayControl = nullptr;
        MainForm = nullptr;
        kestrova::mainwindow::SetSkinPictureSource(nullptr);
        TMainForm::SetWorkAreaSource(nullptr);
        platform::setVolumeMixer(nullptr);
        LayoutIndex = -1;
        PlayerTest::TearDown();
    }
    // The main window on a work area of that size, and the player joined to it as the program
    // joins them.
    void MakeWindow(int height, int width) {
        player.reset();
        main.reset();
        area = QRect(0, 0, width, height);
        TMainForm::SetWorkAreaSource([this] { return area; });
        main = std::make_unique<TMainForm>();
        MainForm = main.get();
        main->EnablePlayControls(true);
        MakePlayer();
        PlayControl = player.get();
        QObject::connect(player.get(), &TPlayControl::trackPositionChanged, main.get(),
                         &TMainForm::SetTrackPos);
        QObject::connect(player.get(), &TPlayControl::trackScaleChanged, main.get(),
                         &TMainForm::SetTrackScale);
        QObject::connect(player.get(), &TPlayControl::timeTextChanged, main.get(),
                         [this](const QString& text) {
                             main->LabelPlayTime->setText(text);
                             ++labelWrites;
                         });
        QObject::connect(player.get(), &TPlayControl::volumePositionChanged, main.get(),
                         &TMainForm::SetVolumePos);
        TMainForm* window = main.get();
        player->SetTrackPosReader([window] { return window->GetTrackPos(); });
    }
    void Open(const std::vector<QString>& rows, const QString& lengthText = QString()) {
        list.SetRows(rows);
        for (int i = 0; i < static_cast<int>(rows.size()); ++i)
            list.form->recordingList.Get(i)->LengthText = lengthText;
        list.Select(0);
        ASSERT_TRUE(list.form->PlaySelListFiles());
        // Only the openings after this one are counted.
        list.opened = 0;
    }
    // A press, a move and a release on a knob's area, X given in the main window's coordinates.
    static void Drag(kestrova::mainwindow::SkinImage& area, int fromX, int toX) {
        const auto send = [&area](QEvent::Type type, int x, Qt::MouseButtons buttons) {
            const QPointF at(x - area.x(), 2);
            QMouseEvent event(type, at, area.mapToGlobal(at), Qt::LeftButton, buttons,
                              Qt::NoModifier);
            QCoreApplication::sendEvent(&area, &event);
        };
        send(QEvent::MouseButtonPress, fromX, Qt::LeftButton);
        send(QEvent::MouseMove, (fromX + toX) / 2, Qt::LeftButton);
        send(QEvent::MouseMove, toX, Qt::LeftButton);
        send(QEvent::MouseButtonRelease, toX, Qt::NoButton);
    }
    REFERENCE_TIME Position() const {
        REFERENCE_TIME p = -1;
        player->Media().MediaSeeking->GetCurrentPosition(&p);
        return p;
    }
    FILTER_STATE GraphState() const {
        FILTER_STATE s = State_Stopped;
        player->Media().MediaControl->GetState(1000, &s);
        return s;
    }
    QString Label() const { return main->LabelPlayTime->text(); }
    int KnobLeft() const { return main->ImageTrack->x(); }

    FakeMixer mixer;
    QRect area;
    std::unique_ptr<TMainForm> main;
    int labelWrites = 0;
};

TEST_F(PositionTest, TheBarOfLayoutZeroConvertsBetweenKnobAndPosition) {
    EXPECT_EQ(main->TrackMinX, 178);
    EXPECT_EQ(main->TrackMaxX, 1058);
    // The placeholder scale: a knob off its minimum has no 32-bit position.
    main->ImageTrack->move(179, main->ImageTrack->y());
    EXPECT_EQ(main->GetTrackPos(), std::numeric_limits<std::int32_t>::min());
    main->SetTrackScale(600000000);  // 60 s
    // Knob Left -> position, as IEEE doubles compute it (Python: trunc((x - 178) / (880 / 6e8))).
    struct Case {
        int left;
        std::int32_t position;
    };
    // The bar is 1058 - 178 = 880 pixels wide, so one pixel is 600000000 / 880 = 681818.18 units.
    // Left 1057 gives 879 x 681818.18 = 599318181.8, cut to 599318181; rounding would give one
    // more.
    for (const Case& c : {Case{178, 0}, Case{618, 300000000}, Case{179, 681818},
                          Case{1058, 600000000}, Case{1057, 599318181}}) {
        SCOPED_TRACE(c.left);
        main->ImageTrack->move(c.left, main->ImageTrack->y());
        EXPECT_EQ(main->GetTrackPos(), c.position);
    }
    // Fraction -> knob Left: trunc(178 + 880 x f), no further than the right end.
    struct Place {
        double fraction;
        int left;
    };
    // 0.99999 gives 178 + 879.99 = 1057.99, cut to 1057, so the knob does not touch the right end
    // before the fraction reaches 1.
    for (const Place& p : {Place{0.0, 178}, Place{0.5, 618}, Place{0.2, 354}, Place{1.0, 1058},
                           Place{1.5, 1058}, Place{0.99999, 1057}}) {
        SCOPED_TRACE(p.fraction);
        main->SetTrackPos(p.fraction);
        EXPECT_EQ(KnobLeft(), p.left);
    }
    // A length of 0 or less keeps the scale (and says so in the log).
    for (const std::int32_t length : {0, -5}) {
        // Left 618 must still read 300000000, the middle of the 60 s scale set above, which shows
        // that the refused length changed nothing.
        main->SetTrackScale(length);
        main->ImageTrack->move(618, main->ImageTrack->y());
        EXPECT_EQ(main->GetTrackPos(), 300000000);
    }
    EXPECT_TRUE(HasLine("TMainForm::SetTrackScale: no scale for length -5"));
}

TEST_F(PositionTest, TheLabelFollowsThePositionWhenTheKnobMoves) {
    struct Case {
        const char* name;
        std::int64_t duration;
        std::int32_t totalSeconds;
        std::int32_t position;
        QString label;
    };
    const Case cases[] = {
        {"12 s of 60", 600000000, 60, 120000000, "00:00:12/"},
        {"just under a second", 600000000, 60, 9999999, "00:00:00/"},
        {"past the last whole second", 605000000, 60, 609999999, "00:01:00/"},
        {"minutes", 2100000000, 210, 2000000000, "00:03:20/"},
        {"no length", 0, 0, 120000000, "00:00:00/"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(kestrova::player::PositionText(c.position, c.totalSeconds, c.duration), c.label);
    }
    // The player's label: the seconds of the position passed, capped at the recording's whole
    // seconds, then the row's length text; written only when the knob has moved.
    Open({Path(TestRecordings().plain)}, QStringLiteral("00:01:00"));  // 2 s
    const QString before = QStringLiteral("before");
    main->SetTrackPos(0.5);
    player->UpdatePosition(12000000);
    EXPECT_EQ(Label(), QStringLiteral("00:00:01/00:01:00"));
    main->SetTrackPos(0.75);
    player->UpdatePosition(120000000);
    EXPECT_EQ(Label(), QStringLiteral("00:00:02/00:01:00"));
    main->LabelPlayTime->setText(before);
    player->UpdatePosition(15000000);
    EXPECT_EQ(Label(), before);
}

TEST_F(PositionTest, OpeningARecordingPreparesBarAndLabel) {
    const QString plain = Path(TestRecordings().plain);  // 2 s
    // With the row's length text.
    Open({plain}, QStringLiteral("00:00:02"));
    EXPECT_EQ(MediaDuration, 20000000);
    EXPECT_EQ(Label(), QStringLiteral("00:00:00/00:00:02"));
    EXPECT_EQ(KnobLeft(), 178);
    EXPECT_DOUBLE_EQ(main->TrackPxPerUnit, 880.0 / 20000000.0);
    // No row selected.
    list.Select(-1);
    ASSERT_TRUE(player->PlayFile(plain));
    EXPECT_EQ(Label(), QStringLiteral("00:00:00/00:00:01"));
    // Cued at the end: the knob at the right end and the whole length shown twice.
    list.Select(0);
    player->Media().OpenAtEnd = true;
    ASSERT_TRUE(list.form->PlaySelListFiles());
    EXPECT_EQ(Label(), QStringLiteral("00:00:02/00:00:02"));
    EXPECT_EQ(KnobLeft(), 1058);
    // The idle dummy recording has no length: the knob goes left, the label reads zero.
    player->PrepareDummyMedia();
    EXPECT_EQ(MediaDuration, 0);
    player->ConfigureSeekbar();
    EXPECT_EQ(Label(), QStringLiteral("00:00:00/00:00:02"));
    EXPECT_EQ(KnobLeft(), 178);
}

// The list left without rows (every row deleted, an event-only view with none): the idle clip's
// label no longer carries the length of the recording that went.
TEST_F(PositionTest, TheIdleClipOnAnEmptyListShowsNoRowsLength) {
    Open({Path(TestRecordings().plain)}, QStringLiteral("00:01:00"));
    ASSERT_EQ(Label(), QStringLiteral("00:00:00/00:01:00"));
    list.SetRows({});
    player->PrepareDummyMedia();
    EXPECT_EQ(Label(), QStringLiteral("00:00:00/00:00:01"));
    EXPECT_EQ(KnobLeft(), 178);
    // The stop on the idle clip keeps it.
    player->ImageStopClick();
    EXPECT_EQ(Label(), QStringLiteral("00:00:00/00:00:01"));
}

TEST_F(PositionTest, PlayingMovesTheKnobAndTheLabel) {
    Open({Path(TestRecordings().plain)}, QStringLiteral("00:00:02"));
    player->ImagePlayClick();
    ASSERT_TRUE(player->PositionTimerOn());
    ASSERT_TRUE(RunUntil([&] { return Label() == QStringLiteral("00:00:01/00:00:02"); }));
    EXPECT_GT(KnobLeft(), 178 + 880 / 2 - 60);
    // Between two ticks that leave the knob where it is, the label is not written again (the
    // first tick after the pause takes the position the pause stopped at).
    player->ImagePlayClick();
    player->Timer1Timer();
    const int writes = labelWrites;
    player->Timer1Timer();
    player->Timer1Timer();
    EXPECT_EQ(labelWrites, writes);
}

TEST_F(PositionTest, ADropSeeksAndKeepsPlayPauseOrStop) {
    struct Case {
        const char* name;
        std::int32_t playState;
        FILTER_STATE graph;
    };
    const Case cases[] = {
        {"paused", 1, State_Paused}, {"stopped", 0, State_Stopped}, {"playing", 2, State_Running}};
    const QString shortA = Path(TestRecordings().shortA);  // 1 s, moving pictures, 30 fps
    constexpr REFERENCE_TIME frame = 10000000 / 30;
    const std::vector<REFERENCE_TIME> starts = FfprobeFrameStarts(TestRecordings().shortA);
    const std::vector<QImage> pictures = FfmpegFrames(TestRecordings().shortA, 320, 240);
    ASSERT_EQ(starts.size(), 30u);
    ASSERT_EQ(pictures.size(), 30u);
    ASSERT_EQ(starts[15], 5000000);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open({shortA}, QStringLiteral("00:00:01"));
        if (c.playState != 0) {
            player->ImagePlayClick();
            if (c.playState == 1) player->ImagePlayClick();
        }
        ASSERT_EQ(PlayState, c.playState);
        const std::uint64_t seen = Frames();
        // Half the bar: 0.5 s.
        Drag(*main->ImageTrackRect, 300, 178 + 440);
        EXPECT_FALSE(main->TrackDragging);
        EXPECT_TRUE(player->PositionTimerOn());
        EXPECT_EQ(PlayState, c.playState);
        EXPECT_EQ(GraphState(), c.graph);
        if (c.graph == State_Running) {
            ASSERT_TRUE(RunUntil([&] { return Position() > 5000000 + 2 * frame; }));
        } else {
            // 0.5 s is frame 15's start (frame 14 starts at 0.467 s and lasts 33.333 ms).
            EXPECT_EQ(Position(), 5000000);
            ASSERT_TRUE(WaitFrame(seen));
            FILTER_STATE state{};
            player->Media().MediaControl->GetState(5000, &state);
            RunUntil([] { return false; }, 100);
            const auto& shown = *player->Media().WindowlessControl->Frames();
            EXPECT_EQ(shown.CurrentTime(), starts[15]);
            EXPECT_EQ(NearestFrame(pictures, shown.Current()), 15);
        }
        player->ImageStopClick();
    }
    EXPECT_TRUE(messages.empty());
}

TEST_F(PositionTest, DropsBeyondTheEndsSeekToTheEndsOfTheRecording) {
    Open({Path(TestRecordings().plain)}, QStringLiteral("00:00:02"));
    player->ImagePlayClick();
    player->ImagePlayClick();  // paused
    const std::size_t lines = Lines().size();
    // 1600 and -300 are window coordinates beyond the bar's 178 to 1058, so both the knob and the
    // seek must be held at the ends.
    Drag(*main->ImageTrackRect, 600, 1600);
    EXPECT_EQ(KnobLeft(), 1058);
    // The right end seeks one unit short of the length, to 19999999, so the position stays inside
    // the recording.
    EXPECT_EQ(Position(), 20000000 - 1);
    EXPECT_EQ(PlayState, 1);
    EXPECT_EQ(GraphState(), State_Paused);
    Drag(*main->ImageTrackRect, 600, -300);
    EXPECT_EQ(KnobLeft(), 178);
    EXPECT_EQ(Position(), 0);
    // Neither drop left an error or a message, and the recording is still the one open.
    RunUntil([] { return false; }, 500);
    EXPECT_EQ(Lines().size(), lines);
    EXPECT_TRUE(messages.empty());
    EXPECT_EQ(list.opened, 0);
}

TEST_F(PositionTest, PausedADropAtTheRightEndShowsTheLastFrame) {
    // 31 s of moving pictures: the demuxer sends no picture for a target after the last frame's
    // start (30.967 s), and the drop at the right end seeks to one unit before 31 s.
    static const ScratchDir scratch;
    static const std::filesystem::path file = [] {
        namespace ab = kestrova::asfbuild;
        ab::CompositeOptions options;
        options.durationMs = 31000;
        options.width = 320;
        options.height = 240;
        options.keyInterval = 15;
        options.picture = ab::CompositePicture::MovingPatterns;
        ab::RecordingPlan plan;
        plan.durationMs = options.durationMs;
        plan.width = options.width;
        plan.height = options.height;
        plan.video = ab::encodeCompositeH264(options);
        plan.audio = ab::toneAudio(options.durationMs, plan.audioRate);
        const std::filesystem::path path = scratch.file("long.asf");
        ab::writeFile(path.string(), ab::buildRecording(plan).bytes);
        return path;
    }();
    const std::vector<REFERENCE_TIME> starts = FfprobeFrameStarts(file);
    const std::vector<QImage> lastSecond = FfmpegFrames(file, 320, 240, 1);
    ASSERT_EQ(starts.size(), 930u);
    ASSERT_GE(lastSecond.size(), 2u);
    Open({Path(file), Path(TestRecordings().plain)}, QStringLiteral("00:00:31"));
    player->ImagePlayClick();
    player->ImagePlayClick();  // paused
    ASSERT_EQ(PlayState, 1);
    const auto& shown = *player->Media().WindowlessControl->Frames();
    // Paused at 30 s (the bar's 880 pixels over 31 s: 30 s lies 851.6 pixels in).
    std::uint64_t seen = Frames();
    Drag(*main->ImageTrackRect, 300, 178 + 852);
    ASSERT_TRUE(WaitFrame(seen));
    ASSERT_GE(Position(), 300000000);
    ASSERT_LT(Position(), 300000000 + 400000);
    // Then to the right end.
    seen = Frames();
    Drag(*main->ImageTrackRect, 600, 1600);
    EXPECT_EQ(KnobLeft(), 1058);
    EXPECT_EQ(Position(), 310000000 - 1);
    ASSERT_TRUE(WaitFrame(seen));
    EXPECT_EQ(GraphState(), State_Paused);
    RunUntil([] { return false; }, 300);
    EXPECT_EQ(shown.CurrentTime(), starts.back());
    EXPECT_EQ(NearestFrame(lastSecond, shown.Current()), static_cast<int>(lastSecond.size()) - 1);
    // trunc((310000000 - 1) / 10^7) whole seconds of the row's length.
    EXPECT_EQ(Label(), QStringLiteral("00:00:30/00:00:31"));
    // The end of the stream behind the last frame starts nothing while paused.
    RunUntil([] { return false; }, 700);
    EXPECT_EQ(list.opened, 0);
    EXPECT_EQ(PlayState, 1);
    EXPECT_EQ(list.Index(), 0);
    EXPECT_TRUE(messages.empty());
}

TEST_F(PositionTest, NoDragStartsWithoutALengthOrWithTheKnobDisabled) {
    Open({Path(TestRecordings().plain)}, QStringLiteral("00:00:02"));
    for (const bool disabled : {false, true}) {
        SCOPED_TRACE(disabled);
        // Each pass blocks the drag for one reason only: first a length of 0 with the knob
        // enabled, then a valid length with the knob disabled.
        MediaDuration = disabled ? 20000000 : 0;
        main->ImageTrack->setEnabled(!disabled);
        Drag(*main->ImageTrackRect, 300, 800);
        EXPECT_EQ(KnobLeft(), 178);
        EXPECT_EQ(Position(), 0);
    }
}

TEST_F(PositionTest, AFailingSeekEndsTheDragAndRestoresTheTimers) {
    struct Case {
        const char* name;
        int mode;
        float rate;
        bool timerSpeed;
    };
    const Case cases[] = {{"failing, normal play", 1, 1.0F, false},
                          {"throwing, normal play", 2, 1.0F, false},
                          {"failing, slow play", 1, 0.5F, true},
                          {"throwing, slow play", 2, 0.5F, true}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Open({Path(TestRecordings().plain)}, QStringLiteral("00:00:02"));
        player->ChangePlaySpeed(c.rate);
        player->ImagePlayClick();
        auto seeking = std::make_shared<FailingSeeking>(player->Media().MediaSeeking);
        seeking->mode = c.mode;
        const std::shared_ptr<IMediaSeeking> real = player->Media().MediaSeeking;
        player->Media().MediaSeeking = seeking;
        const int from = static_cast<int>(Lines().size());
        Drag(*main->ImageTrackRect, 300, 700);
        EXPECT_EQ(seeking->seeks, 1);
        EXPECT_FALSE(main->TrackDragging);
        EXPECT_TRUE(player->PositionTimerOn());
        EXPECT_EQ(player->SpeedTimerOn(), c.timerSpeed);
        EXPECT_GE(LineIndex(c.mode == 1 ? "failed (2147500037)"
                                        : "TPlayControl::HandleTrackbar "
                                          "ERROR:seek broke",
                            from),
                  0);
        player->Media().MediaSeeking = real;
        player->ImageStopClick();
        player->ChangePlaySpeed(1.0F);
    }
}

TEST_F(PositionTest, AKeyboardActivationSeeksAgainAndAClickActivationDoesNot) {
    Open({Path(TestRecordings().plain)}, QStringLiteral("00:00:02"));
    auto seeking = std::make_shared<FailingSeeking>(player->Media().MediaSeeking);
    player->Media().MediaSeeking = seeking;
    // Long after any press of an earlier case.
    RunUntil([] { return false; }, 400);
    // Handled after the activation event.
    QEvent activate(QEvent::WindowActivate);
    QCoreApplication::sendEvent(main.get(), &activate);
    EXPECT_EQ(seeking->seeks, 0);
    ASSERT_TRUE(RunUntil([&] { return seeking->seeks == 1; }));
    // A press on the window just before: the activation is the click's.
    QMouseEvent press(QEvent::MouseButtonPress, QPointF(5, 5), QPointF(5, 5), Qt::LeftButton,
                      Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(main->ImageBase, &press);
    QCoreApplication::sendEvent(main.get(), &activate);
    RunUntil([] { return false; }, 100);
    EXPECT_EQ(seeking->seeks, 1);
}

// ---- Volume ----

// The knob re-reads the mixer when the window has its focus back after losing it to another
// program, not on a focus gain without a loss.
TEST_F(PositionTest, AFocusRegainedAfterALossShowsTheVolumeSetMeanwhile) {
    Open({Path(TestRecordings().plain)});
    mixer.range = {0, 30};
    mixer.value = 10;
    main->SetVolumePos(10);
    const int atTen = main->ImageVolume->x();
    const auto activate = [this] {
        QEvent event(QEvent::WindowActivate);
        QCoreApplication::sendEvent(main.get(), &event);
        RunUntil([] { return false; }, 50);
    };
    // Gained without a loss: the knob stays although the mixer moved.
    mixer.value = 25;
    activate();
    EXPECT_EQ(main->ImageVolume->x(), atTen);
    // Lost to another program, then gained: the knob shows the mixer's step.
    QEvent deactivate(QEvent::WindowDeactivate);
    QCoreApplication::sendEvent(main.get(), &deactivate);
    ASSERT_TRUE(main->HadKillFocus);
    activate();
    EXPECT_FALSE(main->HadKillFocus);
    main->SetVolumePos(25);
    const int atTwentyFive = main->ImageVolume->x();
    EXPECT_NE(atTwentyFive, atTen);
    main->SetVolumePos(10);
    activate();  // no loss since
    EXPECT_EQ(main->ImageVolume->x(), atTen);
    QCoreApplication::sendEvent(main.get(), &deactivate);
    activate();
    EXPECT_EQ(main->ImageVolume->x(), atTwentyFive);
}

TEST_F(PositionTest, VolumeStepsMapOntoTheMixerRangeAndBack) {
    struct Case {
        platform::VolumeRange range;
        std::int32_t step;
        std::int64_t written;
        std::int32_t readBack;
    };
    // Written values: min + (max - min) x step / 30 truncated (Python's integer division).
    const Case cases[] = {
        {{0, 65535}, 15, 32767, 15}, {{0, 65535}, 1, 2184, 1},    {{0, 65535}, 30, 65535, 30},
        {{0, 65535}, -1, 0, 0},      {{0, 65535}, 31, 65535, 30}, {{0, 87}, 15, 43, 15},
        {{0, 87}, 1, 2, 1},          {{0, 87}, 29, 84, 29},       {{0, 65536}, 15, 32768, 15},
        {{-10, 77}, 15, 33, 15},     {{-10, 77}, 1, -8, 1},       {{-10, 77}, 0, -10, 0},
    };
    // Writing cuts off, reading back must not: on -10 to 77, step 1 is 87 / 30 = 2.9, written as
    // -10 + 2 = -8. Read back, 2 x 30 / 87 = 0.69 has to come out as 1, where cutting would give
    // 0. Steps -1 and 31 are held to 0 and 30.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.range.Max) + " step " + std::to_string(c.step));
        mixer.range = c.range;
        EXPECT_TRUE(player->SetVolume(c.step));
        EXPECT_EQ(mixer.value, c.written);
        EXPECT_EQ(player->GetVolume(), c.readBack);
    }
    // Every step comes back as itself on these ranges (checked with Python; a span as small as
    // 31 does not give every step back, which is the rounding's own limit).
    for (const platform::VolumeRange range :
         {platform::VolumeRange{0, 65535}, {0, 87}, {0, 65536}, {-10, 77}, {0, 60}}) {
        mixer.range = range;
        for (std::int32_t step = 0; step <= 30; ++step) {
            ASSERT_TRUE(player->SetVolume(step));
            EXPECT_EQ(player->GetVolume(), step) << range.Max << " " << step;
        }
    }
}

TEST_F(PositionTest, WithoutAMixerTheLastKnownVolumeIsShown) {
    // Before any success the cache reads 0.
    mixer.available = false;
    EXPECT_EQ(player->GetVolume(), 0);
    EXPECT_FALSE(player->SetVolume(12));
    mixer.available = true;
    mixer.range = {0, 300};
    mixer.value = 200;
    // 200 x 30 / 300 = 20, and this success is what fills the cache for the checks that follow.
    EXPECT_EQ(player->GetVolume(), 20);
    // Gone again, or with bounds that give no steps, or broken: the last value stays.
    mixer.available = false;
    EXPECT_EQ(player->GetVolume(), 20);
    // A failed write must not reach the cache either, or the next reading would be 3.
    EXPECT_FALSE(player->SetVolume(3));
    EXPECT_EQ(player->GetVolume(), 20);
    mixer.available = true;
    // Equal bounds leave a span of 0, by which no step can be computed.
    mixer.range = {500, 500};
    EXPECT_EQ(player->GetVolume(), 20);
    mixer.range = {0, 300};
    // The exception has to end inside the player: the caller still gets 20, and the error appears
    // in the log.
    mixer.throws = true;
    EXPECT_EQ(player->GetVolume(), 20);
    EXPECT_TRUE(HasLine("TPlayControl::IGetMasterVolume ERROR:mixer read broke"));
    mixer.throws = false;
    // With the drive absent: 0 and success, the mixer untouched.
    volumes.present = false;
    // Compared after both calls, to show that they return before asking the mixer for anything,
    // even its range.
    const int calls = mixer.calls;
    EXPECT_EQ(player->GetVolume(), 0);
    EXPECT_TRUE(player->SetVolume(25));
    EXPECT_EQ(mixer.calls, calls);
    volumes.present = true;
    EXPECT_EQ(player->GetVolume(), 20);
}

TEST_F(PositionTest, TheVolumeKnobShowsAndSetsEveryStepInEveryLayout) {
    struct Layout {
        int height, width, index;
    };
    for (const Layout& l : {Layout{1080, 1920, 0}, Layout{1050, 1920, 1}, Layout{768, 1024, 2},
                            Layout{600, 800, 3}}) {
        SCOPED_TRACE(l.index);
        MakeWindow(l.height, l.width);
        ASSERT_EQ(LayoutIndex, l.index);
        mixer.range = {0, 65535};
        // 65535 x step / 30 for each step, the quotient truncated.
        const std::int64_t written[31] = {0,     2184,  4369,  6553,  8738,  10922, 13107, 15291,
                                          17476, 19660, 21845, 24029, 26214, 28398, 30583, 32767,
                                          34952, 37136, 39321, 41505, 43690, 45874, 48059, 50243,
                                          52428, 54612, 56797, 58981, 61166, 63350, 65535};
        for (std::int32_t step = 0; step <= 30; ++step) {
            main->SetVolumePos(step);
            const int left = main->ImageVolume->x();
            mixer.written.clear();
            Drag(*main->ImageVolumeRect, left, left);
            ASSERT_EQ(mixer.written.size(), 1U);
            EXPECT_EQ(mixer.written[0], written[step]) << step;
            EXPECT_EQ(main->ImageVolume->x(), left);
        }
    }
    // Layout 0: a span of 251 - 13 - 6 = 232 pixels; step 15 is 116 pixels in.
    MakeWindow(1080, 1920);
    main->SetVolumePos(15);
    EXPECT_EQ(main->ImageVolume->x() - main->VolumeMinX, 116);
    mixer.written.clear();
    Drag(*main->ImageVolumeRect, main->VolumeMinX + 10, main->VolumeMinX + 5000);
    Drag(*main->ImageVolumeRect, main->VolumeMinX + 10, main->VolumeMinX - 5000);
    EXPECT_EQ(mixer.written, (std::vector<std::int64_t>{65535, 0}));
}

TEST_F(PositionTest, TheVolumeKnobFollowsTheMixerAtCreationAndResizeButNotOnOpening) {
    // With 30 as the upper bound the mixer value equals the step, so pixel positions can be worked
    // out directly.
    mixer.range = {0, 30};
    mixer.value = 15;
    player->FormCreate();
    const int minX = main->VolumeMinX;
    EXPECT_EQ(main->ImageVolume->x(), minX + 116);  // 232 x 15 / 30
    mixer.value = 30;
    Open({Path(TestRecordings().plain)}, QStringLiteral("00:00:02"));
    // The mixer already stands at 30, but opening a recording does not read it, so the knob keeps
    // step 15 until ResizeView asks again.
    EXPECT_EQ(main->ImageVolume->x(), minX + 116);
    player->ResizeView();
    EXPECT_EQ(main->ImageVolume->x(), minX + 232);
}

}  // namespace
}  // namespace kestrova::test
