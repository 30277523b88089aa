/*
 * Puts a widget around one Playback object and turns button clicks, timer ticks and window
 * messages into steps of its filter graph. Play at rate 1 lets the graph run by itself with Timer1
 * beside it; at other rates the graph is paused and TimerSpeed advances it frame by frame. Both
 * ways share playback_.NotPlaying, which makes the play button a toggle, and PlayState, where 0
 * means stopped. Steps past either end of a recording go to ListControl, which may open another
 * one here. Graph and telemetry notifications arrive as WindowMessage events and pass through
 * event() to Dispatch(), while results leave as Qt signals or as messages posted to the main
 * window.
 */
#include "player/VideoView.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QThread>

#include "frame/AppGlobals.h"
#include "frame/Dlg.h"
#include "frame/Guarded.h"
#include "frame/Mylog.h"
#include "library/ListView.h"
#include "platform/Application.h"
#include "platform/media/GraphNotify.h"
#include "player/CameraViews.h"
#include "player/PlayerCommon.h"
#include "player/PlayerTexts.h"

using namespace kestrova::media;
using namespace kestrova::player;
using kestrova::frame::Guarded;
using kestrova::frame::GuardedOr;
using kestrova::frame::LogDebugLine;
using kestrova::frame::LogErrorLine;
using kestrova::frame::MainFormWindow;

std::int32_t ScreenMode = ScreenModeFourCameras;
TPlayControl* PlayControl = nullptr;

// ---------------------------------------------------------------------------------------------
// Graph construction.

TPlayControl::TPlayControl(QWidget* owner) : QWidget(owner) {
    LogDebugLine("TPlayControl::TPlayControl() START");
    Guarded("TPlayControl::TPlayControl", [&] {
        setWindowTitle(QStringLiteral("PlayControl"));
        setWindowFlag(Qt::FramelessWindowHint);
        setAutoFillBackground(true);
        QPalette black = palette();
        black.setColor(QPalette::Window, Qt::black);
        setPalette(black);
        resize(640, 504);
        // The picture panel is placed by the camera view (ShowChanel); until then it fills us.
        Panel9 = new QWidget(this);
        Panel9->setAutoFillBackground(true);
        Panel9->setPalette(black);
        Panel9->setGeometry(rect());
        // The filter is what brings double-clicks on the panel to eventFilter below.
        Panel9->installEventFilter(this);

        // Starts as true because ImagePlayClick toggles on it: the first click has to take the
        // play branch, not the pause branch.
        playback_.NotPlaying = true;
        Timer1.SetEnabled(false);
        Timer1.SetInterval(100);
        Timer1.SetOnTimer([this] { Timer1Timer(); });
        TimerSpeed.SetEnabled(false);
        TimerSpeed.SetOnTimer([this] { TimerSpeedTimer(); });
        TimerRefresh.SetInterval(1000);

        playback_.Loader = std::make_unique<TDataLoad>(telemetryReader());
        playback_.FileInfo = std::make_unique<TAsfFileInfo>();
        if (QCoreApplication* application = QCoreApplication::instance())
            connect(application, &QCoreApplication::aboutToQuit, this, [this] { EndLoader(); });
        // Comes after the panel is made, because the panel is the renderer's clipping window.
        IninGraph();
    });
}

TPlayControl::~TPlayControl() {
    LogDebugLine("-----------------TPlayControl::~TPlayControl START----------");
    // The loader fills FileInfo and answers to this form, so it has to end before either goes
    // away; FileInfo itself is released only at the end of the destructor.
    EndLoader();
    FreeGraph();
    // Also with the drive gone: no streaming thread may outlive the panel it paints on.
    playback_.WindowlessControl.reset();
    playback_.MediaControl.reset();
    playback_.MediaSeeking.reset();
    playback_.BasicAudio.reset();
    playback_.MediaEventEx.reset();
    playback_.VideoDecoder.reset();
    playback_.AudioDecoder.reset();
    playback_.SourceFilter.reset();
    playback_.SoundRenderer.reset();
    playback_.TeeFilter.reset();
    playback_.AviDecompressor.reset();
    playback_.ColourConverter.reset();
    playback_.GraphBuilder.reset();
    playback_.Graph.reset();
    playback_.VmrFilter.reset();
    QThread::msleep(100);
    playback_.FileInfo.reset();
    LogDebugLine("-----------------TPlayControl::~TPlayControl END ----------");
}

void TPlayControl::EndLoader() { playback_.EndLoader(); }

// ---------------------------------------------------------------------------------------------
// Transport.

namespace {
// The parameter is 1 once play has started and 0 for a pause or a completed stop. Without a main
// window nothing is posted.
void postSnapshotLock(kestrova::platform::WPARAM locked) {
    if (MainFormWindow != nullptr)
        kestrova::platform::PostMessage(MainFormWindow, WM_SNAPSHOT_LOCK, locked, 0);
}
}  // namespace

void TPlayControl::SetHint(const char8_t* hint) {
    emit playHintChanged(QString::fromUtf8(reinterpret_cast<const char*>(hint)));
}

void TPlayControl::ShowMessage(int number) {
    if (SDDlg != nullptr) SDDlg->ShowMsg(number);
}

HRESULT TPlayControl::RunMedia() {
    return GuardedOr("TPlayControl::RunMedia", E_FAIL, [&]() -> HRESULT {
        const HRESULT r = playback_.RunMedia();
        if (SUCCEEDED(r)) postSnapshotLock(1);
        return r;
    });
}

HRESULT TPlayControl::StopMedia() {
    return GuardedOr("TPlayControl::StopMedia", E_FAIL, [&]() -> HRESULT {
        // Read before the stop, which changes PlayState. The lock is released only when this call
        // took the graph from playing or paused to stopped, so stopping an idle graph posts
        // nothing.
        const bool running = PlayState != 0;
        const HRESULT r = playback_.StopMedia();
        if (running && PlayState == 0) postSnapshotLock(0);
        return r;
    });
}

HRESULT TPlayControl::PauseMedia() {
    return GuardedOr("TPlayControl::PauseMedia", E_FAIL, [&]() -> HRESULT {
        if (!DriveReady()) return E_FAIL;
        // Posted before the pause and whatever its result. Callers that pause the graph only to
        // step it at another rate must therefore post 1 again afterwards.
        postSnapshotLock(0);
        return playback_.PauseMedia();
    });
}

// False covers both a declined open and a failed one; callers that need to tell them apart use
// OpenRecording.
bool TPlayControl::PlayFile(const QString& path, const std::string& nativePath,
                            const std::optional<QString>& lengthText) {
    return OpenRecording(path, nativePath, lengthText) == OpenResult::Opened;
}

OpenResult TPlayControl::OpenRecording(const QString& path, const std::string& nativePath,
                                       const std::optional<QString>& lengthText) {
    if (!DriveReady()) return OpenResult::Declined;
    // Whatever the open gives, the next recording opens at its start and resumes as usual.
    const bool advancedPastEnd = playback_.AdvancedPastEnd;
    const bool openAtEnd = playback_.OpenAtEnd;
    // The destructor clears both flags on every way out from here on, including the early returns
    // and an exception. A decline on the drive check returns before this guard exists and leaves
    // the flags as they were.
    struct ClearFlags {
        TPlayControl& player;
        ~ClearFlags() {
            player.Media().OpenAtEnd = false;
            player.Media().AdvancedPastEnd = false;
        }
    } clearFlags{*this};
    return GuardedOr("TPlayControl::PlayFile", OpenResult::NotOpened, [&]() -> OpenResult {
        emit recordingOpening();
        // Set before the telemetry request, because an answer is matched by comparing its file
        // name with currentFile_.
        playback_.currentFile_ = path;
        playback_.currentNative_ = nativePath;
        rowLengthText_ = lengthText;
        RequestTelemetry();
        const int r = PrepareMedia(path, nativePath);
        // PrepareMedia still saw both flags. They are cleared before the failure branch, so that
        // the idle clip and the stop click run without them.
        playback_.OpenAtEnd = false;
        playback_.AdvancedPastEnd = false;
        if (r < 0) {
            // The idle clip takes the failed recording's place in the graph, and the stop click
            // then brings buttons, timers and position back to the stopped state.
            PrepareDummyMedia();
            if (playback_.MediaControl) {
                ImageStopClick();
                SetHint(kHintPlay);
            }
            if (r == NoRecordingFile) {
                ShowMessage(22);
                LogErrorLine("ASF file is not existing:" + ansi(path));
            } else if (r == NotARecording) {
                ShowMessage(7);
                LogErrorLine("TPlayControl::PlayFile ErrorCode: 00");
            } else {
                ShowMessage(23);
                LogErrorLine("TPlayControl::PlayFile ErrorCode: 01");
            }
            return OpenResult::NotOpened;
        }
        emit trackEnabledChanged(true);
        // FrameStep counts units of 100 ns and the timer takes milliseconds, so 10000 units make
        // one. A step of 400000, which is 25 frames a second, gives 40 ms; 333333 truncates to 33
        // ms.
        TimerSpeed.SetInterval(playback_.FrameStep / 10000);
        // Bar and label show a recording cued at its end at the end.
        playback_.OpenAtEnd = openAtEnd;
        ConfigureSeekbar();
        playback_.OpenAtEnd = false;
        // At rate 1 a recording opened with AdvancedPastEnd returns without a play click from
        // here. At any other rate it goes on to the tests below, where stepping play is started
        // again unless the recording is cued at its end.
        if (advancedPastEnd && playback_.PlayRate == 1.0F) return OpenResult::Opened;
        if (openAtEnd) return OpenResult::Opened;
        if (PlayState == 1 || PlayState == 2) {
            // ImagePlayClick is a toggle. If the previous recording was still playing, NotPlaying
            // is false and the click would pause the new one, so it is forced to true first.
            playback_.NotPlaying = true;
            ImagePlayClick();
            SetHint(kHintPause);
        }
        return OpenResult::Opened;
    });
}

void TPlayControl::ImagePlayClick(QObject* /*sender*/) {
    if (!DriveReady()) return;
    Guarded("TPlayControl::ImagePlayClick", [&] {
        if (playback_.NotPlaying) {
            // Cleared ahead of the checks; the branches that give up set it back to true, or the
            // next click would be taken for a pause.
            playback_.NotPlaying = false;
            if (!RowSelected()) {
                ShowMessage(8);
                playback_.NotPlaying = true;
                return;
            }
            if (!playback_.SourceFilter || !playback_.FileLoaded) {
                playback_.NotPlaying = true;
                ShowMessage(7);
                return;
            }
            // Changing the folder is barred during play; the pause branch below and ImageStopClick
            // allow it again.
            if (ListControl != nullptr) ListControl->SetFolderChangeEnabled(false);
            if (playback_.PlayRate == 1.0F) {
                if (FAILED(RunMedia()))
                    playback_.NotPlaying = true;
                else
                    Timer1.SetEnabled(true);
                return;
            }
            // At another rate the graph is run and at once paused, and from then on TimerSpeed
            // moves it one step per tick.
            if (FAILED(RunMedia())) {
                playback_.NotPlaying = true;
                return;
            }
            const HRESULT paused = PauseMedia();
            TimerSpeed.SetEnabled(true);
            // PauseMedia has just posted 0, but for the main window this is still play, so the
            // lock is posted again.
            postSnapshotLock(1);
            if (FAILED(paused)) playback_.NotPlaying = true;
            return;
        }
        // Either timer may be the one in use, depending on the rate at which play began, so this
        // branch turns both off.
        TimerSpeed.SetEnabled(false);
        playback_.NotPlaying = true;
        if (ListControl != nullptr) ListControl->SetFolderChangeEnabled(true);
        PauseMedia();
        Timer1.SetEnabled(false);
    });
}

void TPlayControl::ImageStopClick(QObject* /*sender*/) {
    // Also with the drive gone (the stop button has no drive check): the graph stops, and only
    // the rewind needs the drive.
    Guarded("TPlayControl::ImageStopClick", [&] {
        if (PlayState == 1 || PlayState == 2) {
            playback_.NotPlaying = true;
            Timer1.SetEnabled(false);
            TimerSpeed.SetEnabled(false);
            StopMedia();
            if (playback_.MediaControl) {
                FILTER_STATE state = State_Stopped;
                // Waits up to 500 ms for the graph to finish its change of state, so that the seek
                // below does not meet a graph still stopping. The state returned is not used.
                playback_.MediaControl->GetState(500, &state);
            }
            if (DriveReady()) playback_.Seek(0);
            if (playback_.SecondShowing()) {
                playback_.SecondView->Seek(0);
                playback_.SecondView->StopWhenReady();
            }
            // As in DirectShow, the graph queues data before it stops, so the picture follows the
            // seek to the start instead of keeping the last frame played.
            if (playback_.MediaControl) playback_.MediaControl->StopWhenReady();
            ReadMediaPosition();
            if (ListControl != nullptr) ListControl->SetFolderChangeEnabled(true);
        }
        SetHint(kHintPlay);
        // Set even when nothing was playing, since it stands outside the PlayState test. It is one
        // of the conditions under which a double-click on the picture opens the second window.
        playback_.StoppedOnce = true;
    });
}

void TPlayControl::ImageComaPreClick(QObject* /*sender*/) {
    Guarded("TPlayControl::ImageComaPreClick", [&] {
        if (!RowSelected()) {
            ShowMessage(8);
            return;
        }
        if (!playback_.SourceFilter || !playback_.FileLoaded) return;
        // NotPlaying is false here, so the click takes the pause branch: a single step starts from
        // a paused picture with both timers off.
        if (!playback_.NotPlaying) ImagePlayClick();
        PlayPrevFrame();
        // A stopped graph would not show the frame stepped to; cueing it and stopping again does.
        if (PlayState == 0 && playback_.MediaControl) playback_.MediaControl->StopWhenReady();
    });
}

void TPlayControl::ImageComaNextClick(QObject* /*sender*/) {
    Guarded("TPlayControl::ImageComaNextClick", [&] {
        if (!RowSelected()) {
            ShowMessage(8);
            return;
        }
        if (!playback_.SourceFilter || !playback_.FileLoaded) return;
        if (!playback_.NotPlaying) ImagePlayClick();
        PlayNextFrame(true);
        if (PlayState == 0 && playback_.MediaControl) playback_.MediaControl->StopWhenReady();
    });
}

void TPlayControl::PlayPrevFrame() {
    if (!DriveReady()) return;
    Guarded("TPlayControl::PlayPrevFrame", [&] {
        const Playback::Step step = playback_.StepBack();
        // Stepping back from the start goes to the list's previous file. That may open another
        // recording, so nothing of this step is used afterwards.
        if (step.kind == Playback::Step::PastStart) {
            if (ListControl != nullptr) ListControl->PlayPrevFile();
            return;
        }
        if (step.kind != Playback::Step::Moved) return;
        // Guards the division. The knob takes a fraction: position 50000000 in a length of
        // 200000000 gives 0.25.
        if (MediaDuration != 0) {
            emit trackPositionChanged(static_cast<double>(step.position) /
                                      static_cast<double>(MediaDuration));
            // Only the low 32 bits are passed on. A position of 300 s is 3000000000 units and
            // arrives as -1294967296, so the receiver has to read the value as unsigned.
            UpdatePosition(static_cast<std::int32_t>(step.position));
        }
    });
}

void TPlayControl::PlayNextFrame(bool single) {
    if (!DriveReady()) return;
    Guarded("TPlayControl::PlayNextFrame", [&] {
        const Playback::Step step = playback_.StepForward(single);
        if (step.kind == Playback::Step::PastEnd) {
            if (ListControl != nullptr) ListControl->PlayNextFile();
            return;
        }
        if (step.kind != Playback::Step::Moved) return;
        // The length is needed for the knob's fraction only; the label is written even when it is
        // 0.
        if (MediaDuration != 0)
            emit trackPositionChanged(static_cast<double>(step.position) /
                                      static_cast<double>(MediaDuration));
        UpdatePosition(static_cast<std::int32_t>(step.position));
    });
}

void TPlayControl::ChangePlaySpeed(float rate) {
    if (!DriveReady()) return;
    Guarded("TPlayControl::ChangePlaySpeed", [&] {
        playback_.SetRate(rate);
        // Back to normal speed during stepping play: the timers change places and the graph runs
        // by itself again. When neither this test nor the next holds, the new rate is only stored,
        // and the next play click picks the way to play from it.
        if (rate == 1.0F && TimerSpeed.Enabled()) {
            Timer1.SetEnabled(true);
            TimerSpeed.SetEnabled(false);
            RunMedia();
            return;
        }
        // The graph was running by itself and changes to stepping: it is paused, TimerSpeed takes
        // over from Timer1, and the lock that the pause released is posted again.
        if (PlayState == 2) {
            TimerSpeed.SetInterval(playback_.FrameStep / 10000);
            TimerSpeed.SetEnabled(true);
            Timer1.SetEnabled(false);
            PauseMedia();
            postSnapshotLock(1);
        }
    });
}

void TPlayControl::ImageSpeedUpClick(QObject* /*sender*/) {
    // Doubling and halving are exact in float, so 1, 2, 4, 2, 1 ends at exactly 1.0F and the
    // equality tests on the rate hold.
    ChangePlaySpeed(playback_.PlayRate * 2.0F);
}
void TPlayControl::ImageSpeedDownClick(QObject* /*sender*/) {
    ChangePlaySpeed(playback_.PlayRate * 0.5F);
}
void TPlayControl::ImageSpeedNoneClick(QObject* /*sender*/) {
    // The test matters: with rate 1 already set and the graph running, ChangePlaySpeed(1.0F) would
    // find TimerSpeed off, fall through to its second branch and turn normal play into stepping.
    if (playback_.PlayRate != 1.0F) ChangePlaySpeed(1.0F);
}

void TPlayControl::TimerSpeedTimer(QObject* /*sender*/) {
    // The event processing below can deliver another tick while this one is still at work; the
    // flag makes that inner tick return at once.
    if (!DriveReady() || inSpeedTick_) return;
    inSpeedTick_ = true;
    struct Reset {
        bool& flag;
        ~Reset() { flag = false; }
    } reset{inSpeedTick_};
    // Lets waiting input and paint events through between steps, so that the buttons keep
    // answering at high step rates.
    for (int i = 0; i < 10; ++i) QCoreApplication::processEvents();
    // Asked again because the events just handled may include a pause, a stop or a return to
    // normal speed, after which no further step may be made.
    if (TimerSpeed.Enabled()) PlayNextFrame(false);
}

// ---------------------------------------------------------------------------------------------
// Window messages.

bool TPlayControl::event(QEvent* event) {
    // The type test has to come first, as the static_cast relies on it.
    if (event->type() == kestrova::platform::WindowMessage::Type()) {
        Dispatch(static_cast<kestrova::platform::WindowMessage&>(*event));
        return true;
    }
    return QWidget::event(event);
}

bool TPlayControl::eventFilter(QObject* watched, QEvent* event) {
    // The picture itself lets its double-clicks through to the panel.
    if (watched == Panel9 && event->type() == QEvent::MouseButtonDblClick &&
        static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) {
        Panel9DblClick();
        return true;
    }
    return QWidget::eventFilter(watched, event);
}

void TPlayControl::Dispatch(kestrova::platform::WindowMessage& message) {
    // Qt does not support exceptions passing through its event loop, so whatever a handler throws
    // ends here.
    try {
        switch (message.Msg) {
            case WM_GRAPH_NOTIFY:
                OnGraphNotify();
                break;
            case WM_VIDEO_REPAINT:
                OnVideoRepaint();
                break;
            case WM_GINFO_LOAD_END:
                OnGInfoLoadEnd(message);
                break;
            case WM_GINFO_LOAD_ERROR: {
                // The current recording's failed load is not asked again; another's answer
                // leaves this one still to be asked for.
                const auto* answer = reinterpret_cast<const GInfoLoadAnswer*>(message.LParam);
                // An answer without data counts as the current recording's and gives false, so it
                // is not asked for again.
                playback_.telemetryWanted_ =
                    answer != nullptr && answer->FileName != playback_.currentFile_;
                break;
            }
            case WM_GINFO_LOAD_IDLE:
                OnLoaderIdle();
                break;
            default:
                break;
        }
    } catch (...) {
        kestrova::platform::HandleCurrentException();
    }
}

void TPlayControl::OnVideoRepaint() {
    Guarded("TPlayControl::FormPaint", [&] {
        if (!DriveReady() || ListControl == nullptr) return;
        if (playback_.WindowlessControl) playback_.WindowlessControl->RepaintVideo();
    });
}

void TPlayControl::OnGraphNotify() {
    // A local reference: handling an event may open another recording.
    const std::shared_ptr<IMediaEventEx> events = playback_.MediaEventEx;
    if (!events) return;
    long code = 0;
    std::intptr_t param1 = 0;
    std::intptr_t param2 = 0;
    // With a timeout of 0 the call fails as soon as the queue is empty, which ends the loop.
    // Draining it matters because several events may be waiting behind one notification.
    while (SUCCEEDED(events->GetEvent(&code, &param1, &param2, 0))) {
        if (code == EC_COMPLETE && ListControl != nullptr) ListControl->PlayNextFile();
        // Frees what GetEvent allocated for this event, so it must run for events that are not
        // handled as well, and only after the parameters are no longer needed.
        events->FreeEventParams(code, param1, param2);
    }
}

void TPlayControl::OnGInfoLoadEnd(kestrova::platform::WindowMessage& message) {
    Guarded("TPlayControl::OnGInfoLoadEnd", [&] {
        const auto* answer = reinterpret_cast<const GInfoLoadAnswer*>(message.LParam);
        // Answers can be late: when A's telemetry was requested and B was opened meanwhile, A's
        // answer finds B in currentFile_ and must not reach the views. An answer without data is
        // taken as the current recording's.
        if (answer != nullptr && answer->FileName != playback_.currentFile_) {
            // Another recording's telemetry: the views keep waiting for this one's.
            playback_.telemetryWanted_ = true;
            return;
        }
        // This recording's telemetry is the views' now: no request of it is left to make, or the
        // loader would fill the holder again while they read it.
        playback_.telemetryWanted_ = false;
        emit telemetryLoaded(playback_.FileInfo.get());
    });
}

void TPlayControl::OnLoaderIdle() {
    // Second half of the retry: A's late answer set telemetryWanted_, and once the loader reports
    // itself idle, B's telemetry is requested here. With the flag false the message has no effect.
    if (playback_.telemetryWanted_) RequestTelemetry();
}
