// The player form: the one filter graph of the run, rendering a recording into it, the transport
// and the window messages the player receives.
#pragma once

#include <QSize>
#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include "platform/FormReference.h"

#include "platform/Timer.h"
#include "platform/WindowMessage.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/WindowlessVideoControl.h"
#include "player/Playback.h"
#include "recording/DataLoad.h"
#include "recording/GpsInfo.h"

// Graph notifications, repaint requests and the main window's snapshot lock.
inline constexpr unsigned WM_GRAPH_NOTIFY = 0x8001;
inline constexpr unsigned WM_SNAPSHOT_LOCK = 0x8003;
inline constexpr unsigned WM_VIDEO_REPAINT = 0x8005;
// Posted by the main window's play and stop buttons to the second video window while it shows.
inline constexpr unsigned WM_ENLARGED_PLAY = 0x800A;
inline constexpr unsigned WM_ENLARGED_STOP = 0x800B;

// The camera view the picture shows (2, 4, 11..14; see player/CameraViews.h); 4 at start.
// Written only by TPlayControl::ShowChanel.
extern std::int32_t ScreenMode;

class TPlayControl;
// Null while the form does not exist.
extern TPlayControl* PlayControl;

class TPlayControl : public QWidget {
    Q_OBJECT
public:
    explicit TPlayControl(QWidget* owner);
    ~TPlayControl() override;
    TPlayControl(const TPlayControl&) = delete;
    TPlayControl& operator=(const TPlayControl&) = delete;

    // ---- Filter discovery and pin connection ----
    // With a graph: creates the registered filter of exactly that name and adds it under it.
    bool AddFilterFromFriendlyName(kestrova::media::IGraphBuilder* graph,
                                   kestrova::media::FilterPtr& filter, const QString& friendlyName);
    kestrova::media::HRESULT InitializeWindowlessVMR(
        kestrova::media::IGraphBuilder* graph, kestrova::media::FilterPtr* filter,
        std::shared_ptr<kestrova::media::WindowlessVideoControl>* control, QWidget* clippingWindow);
    static kestrova::media::HRESULT GetPinByName(kestrova::media::MediaFilter* filter,
                                                 const QString& name,
                                                 kestrova::media::PIN_DIRECTION direction,
                                                 kestrova::media::MediaPin*& pin);
    // printf-style text (at most 1023 bytes) as a debug line of the log.
    static void RetailOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // ---- Graph construction ----
    void IninGraph();
    bool TestPinConnect();
    kestrova::media::HRESULT FreeGraph();

    // ---- Rendering ----
    // The failures of RenderWMFile and PrepareMedia that are not the graph's own result codes:
    // no file at the path (or no path), and a file the source filter does not take.
    static constexpr int NoRecordingFile = kestrova::player::Playback::NoRecordingFile;
    static constexpr int NotARecording = kestrova::player::Playback::NotARecording;
    // nativePath: the file name's own bytes when known, else path's.
    int RenderWMFile(const QString& path, const std::string& nativePath = {});
    kestrova::media::HRESULT RenderOutputPins(kestrova::media::IGraphBuilder* graph,
                                              kestrova::media::MediaFilter* source);
    kestrova::media::HRESULT RenderDummyFile(const QString& path);
    kestrova::media::HRESULT PrepareDummyMedia();
    int PrepareMedia(const QString& path, const std::string& nativePath = {});
    // AppPath + "/FFDShow/DummyFile.ASF", the folder found in either spelling.
    [[nodiscard]] static QString DummyFilePath();

    // ---- Transport ----
    kestrova::media::HRESULT RunMedia();
    kestrova::media::HRESULT StopMedia();
    kestrova::media::HRESULT PauseMedia();
    // Opens the recording at path cued at its first frame; when one was playing or paused, the
    // new one plays at once. True when it is open. nativePath: the file name's own bytes when
    // known (the scan's; a name need not be valid text), else path's. lengthText: the length of
    // the list's row, shown after the time label's slash ("00:00:01" without a row).
    bool PlayFile(const QString& path, const std::string& nativePath = {},
                  const std::optional<QString>& lengthText = std::nullopt);
    // PlayFile, telling also whether anything was done: a decline (the card is away) leaves the
    // graph with the recording it held.
    kestrova::player::OpenResult OpenRecording(
        const QString& path, const std::string& nativePath = {},
        const std::optional<QString>& lengthText = std::nullopt);
    void ImagePlayClick(QObject* sender = nullptr);
    void ImageStopClick(QObject* sender = nullptr);
    void ImageComaPreClick(QObject* sender = nullptr);
    void ImageComaNextClick(QObject* sender = nullptr);
    void PlayPrevFrame();
    void PlayNextFrame(bool single);
    void ChangePlaySpeed(float rate);
    void ImageSpeedUpClick(QObject* sender = nullptr);
    void ImageSpeedDownClick(QObject* sender = nullptr);
    void ImageSpeedNoneClick(QObject* sender = nullptr);
    void TimerSpeedTimer(QObject* sender = nullptr);

    // ---- Camera views ----
    // Places the picture panel and the renderer's destination for mode (2, 4, 11..14) in the
    // video area of ViewWidth x ViewHeight, and makes it the ScreenMode.
    void ShowChanel(std::int32_t mode);
    // Once the form is docked: it takes its parent's size, and the first camera view follows the
    // main window's camera layout (1 two cameras, 2 four cameras).
    void FormCreate(std::int32_t cameraLayout = 2);
    // The parent (the main window's video panel) changed size: the current view again.
    void ResizeView();
    // The video area the camera views are laid out in.
    [[nodiscard]] QSize ViewSize() const { return {ViewWidth, ViewHeight}; }
    // The frame now shown, cut to the camera view, saved as a JPEG to fileName or (print)
    // printed. False when the renderer has no picture or saving or printing failed; true also
    // for a cancelled print dialog.
    bool SaveBMP(const QString& fileName, bool print);

    // ---- Position, seek bar and time label ----
    // A recording has just been rendered and cued: duration, bar scale, total time and knob.
    void ConfigureSeekbar();
    // Knob and time label follow the graph's position.
    void ReadMediaPosition();
    // The time label shows position (100 ns, low 32 bits).
    void UpdatePosition(std::int32_t position);
    // Every 100 ms during normal play.
    void Timer1Timer();
    // The user dropped the knob at position (100 ns, read as unsigned): the graph seeks there and
    // keeps its run, pause or stop. False (and a log line) when the seek or a graph step failed.
    bool HandleTrackbar(std::int32_t position);
    // The main window was activated other than by a click: the graph is sought to where it is
    // again, and runs on while playing.
    void RePositions();
    // What reads the main window's position knob (TMainForm::GetTrackPos); the program sets it.
    // Empty: the knob reads 0.
    void SetTrackPosReader(std::function<std::int32_t()> reader) {
        TrackPosReader = std::move(reader);
    }

    // ---- Volume (the system's speaker volume, steps 0..30) ----
    // The mixer's volume as a step; the last known one when the mixer cannot be read; 0 while the
    // drive is absent.
    std::int32_t GetVolume();
    // Sets the mixer to the step (clamped to 0..30); true when set or when the drive is absent.
    bool SetVolume(std::int32_t volume);
    // Looks up the speaker control and its bounds.
    bool InitMasterVolumeControl();
    bool IGetMasterVolume(std::int32_t& volume);

    // ---- Window messages ----
    void Dispatch(kestrova::platform::WindowMessage& message);
    // WM_VIDEO_REPAINT: the picture is drawn again while the card is there and the list exists.
    void OnVideoRepaint();
    // Once a second: the picture is drawn again while the card is there.
    void TimerRefreshTimer();
    void OnGInfoLoadEnd(kestrova::platform::WindowMessage& message);
    // Ends the telemetry loader; a later answer can no longer reach any view. Runs on its own
    // when the application's message loop ends, before any form is destroyed.
    void EndLoader();

    // ---- State ----
    // The playback: the graph and its filters, the play state, rate and position, the telemetry
    // holder.
    [[nodiscard]] kestrova::player::Playback& Media() { return playback_; }
    [[nodiscard]] const kestrova::player::Playback& Media() const { return playback_; }

    // The picture panel: the renderer's clipping window.
    [[nodiscard]] QWidget* PicturePanel() const { return Panel9; }

    // The double-click on the picture: opens the second window on the current recording while
    // one plays, is paused, or the stop button was used since the list was last filled.
    void Panel9DblClick();
    // The main window's icons that must not change the view while the second window shows.
    void EnableViewButtons(bool enable);

    // ---- The play state as the other forms read it ----
    // The play rate; not playing at normal speed nor stepping (paused or stopped); the stop
    // button used since the list was last filled; a recording prepared in the graph.
    [[nodiscard]] float Rate() const { return playback_.PlayRate; }
    [[nodiscard]] bool IsNotPlaying() const { return playback_.NotPlaying; }
    [[nodiscard]] bool HasStoppedOnce() const { return playback_.StoppedOnce; }
    [[nodiscard]] bool IsMediaPrepared() const { return playback_.MediaPrepared; }
    // The renderer has drawn a frame of the recording.
    [[nodiscard]] bool PictureShown() const;
    // The speed and position timers, as the position bar holds them during a drag.
    [[nodiscard]] bool SpeedTimerOn() const { return TimerSpeed.Enabled(); }
    [[nodiscard]] bool PositionTimerOn() const { return Timer1.Enabled(); }
    void SetSpeedTimerOn(bool on) { TimerSpeed.SetEnabled(on); }
    void SetPositionTimerOn(bool on) { Timer1.SetEnabled(on); }
    // The list was filled again: the stop button counts as not used since.
    void ClearStoppedOnce() { playback_.StoppedOnce = false; }

    // ---- Seams for tests ----
    // Where RetailOutput's text goes (the log when empty).
    static void SetDebugOutput(std::function<void(const std::string&)> output);
    // Makes the graph (FilterGraph::Create when empty).
    static void SetGraphFactory(
        std::function<std::shared_ptr<kestrova::media::FilterGraph>()> factory);
    // The telemetry reader the loader uses (the real one when empty).
    static void SetTelemetryReader(GInfoReader reader);

signals:
    // What the player tells the main window and the graph view; the program connects them.
    // The position knob's Enabled, the play button's hint and the knob's position (0..1); the
    // play rate's changes come from the playback (Playback::rateChanged).
    void trackEnabledChanged(bool enabled);
    void playHintChanged(const QString& hint);
    void trackPositionChanged(double position);
    // A recording is about to open: the main window stops TimerGps and clears the graph view.
    void recordingOpening();
    // The recording's telemetry is loaded: the main window starts TimerGps and the graph view
    // draws it (TGraphControl::SetGraphData). info stays the player's.
    void telemetryLoaded(TAsfFileInfo* info);
    // The time label's position (UpdatePosition).
    void positionUpdated(std::int32_t position);
    // TMainForm::SetTrackScale with the recording's length (100 ns, low 32 bits, above 0).
    void trackScaleChanged(std::int32_t length);
    // The time label's new caption.
    void timeTextChanged(const QString& text);
    // TMainForm::SetVolumePos with the mixer's step.
    void volumePositionChanged(std::int32_t volume);
    // ImageTime, Image4Screen and ImageZoom0 to ImageZoom4 enabled or disabled.
    void viewButtonsEnabledChanged(bool enabled);

protected:
    bool event(QEvent* event) override;
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    bool DriveReady() const;
    // A row of the recording list is selected.
    bool RowSelected() const;
    // The idle clip just cued: the knob at the left and the label at zero over the selected
    // row's length, or over the length of no row when none is selected.
    void ConfigureIdleSeekbar();
    void SetHint(const char8_t* hint);
    void ShowMessage(int number);
    void OnGraphNotify();
    void OnLoaderIdle();
    // The playback asks the loader for the current recording's telemetry; the answers come to
    // this form as window messages.
    void RequestTelemetry() { playback_.RequestTelemetry(this); }

    kestrova::player::Playback playback_;
    // The picture panel, and the video area of the camera views.
    QWidget* Panel9 = nullptr;
    std::int32_t ViewWidth = 0;
    std::int32_t ViewHeight = 0;
    // The recording's whole seconds, the time label's total and the knob's position the label
    // was last written for.
    std::int32_t TotalSeconds = 0;
    QString TotalText;
    std::int32_t LastBarValue = 0;
    // The length text of the row the recording was opened from; none without a row.
    std::optional<QString> rowLengthText_;
    std::function<std::int32_t()> TrackPosReader;
    // The mixer's bounds and the last step read or set (the volume).
    std::int32_t VolumeCache = 0;
    std::int64_t VolumeMin = 0;
    std::int64_t VolumeMax = 0;
    // The position timer (every 100 ms during normal play) and the speed play's step timer.
    kestrova::platform::Timer Timer1;
    kestrova::platform::Timer TimerSpeed;
    // The repaint once a second while the card is there.
    kestrova::platform::Timer TimerRefresh;

    bool inSpeedTick_ = false;

private:
    const kestrova::platform::FormReference<TPlayControl> reference_{PlayControl, this};
};
