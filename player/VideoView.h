// The player form: the one filter graph of the run, rendering a recording into it, the transport
// and the window messages the player receives.
#pragma once

#include <QString>
#include <QWidget>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "platform/Timer.h"
#include "platform/WindowMessage.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/Filters.h"
#include "recording/DataLoad.h"
#include "recording/GpsInfo.h"

namespace km = kestrova::media;

// Graph notifications, repaint requests and the main window's snapshot lock.
inline constexpr unsigned WM_GRAPH_NOTIFY = 0x8001;
inline constexpr unsigned WM_SNAPSHOT_LOCK = 0x8003;
inline constexpr unsigned WM_VIDEO_REPAINT = 0x8005;

// 0 stopped, 1 paused (also during speed play), 2 playing at normal speed.
extern std::int32_t PlayState;
// Duration of the media in the graph, 100 ns; 0 for the idle dummy recording.
extern std::int64_t MediaDuration;
// The camera view the picture shows (2, 4, 11..14; see player/CameraViews.h); 4 at start.
// Written only by TPlayControl::ShowChanel.
extern std::int32_t ScreenMode;

// The recording list as the player sees it (the list form fills it in later).
class IPlayerList {
public:
    virtual ~IPlayerList() = default;
    // The selected row, -1 when none.
    [[nodiscard]] virtual int ItemIndex() const = 0;
    // The selected recording's path; empty when there is none.
    [[nodiscard]] virtual QString CurrentPath() const = 0;
    // Select the next (previous) row, wrapping around, and open it through PlayFile.
    virtual void PlayNextFile() = 0;
    virtual void PlayPrevFile() = 0;
    virtual void SetFolderChangeEnabled(bool enabled) = 0;
};

// The second video window as the player drives it (that window fills it in later).
class IPlayerSecondView {
public:
    virtual ~IPlayerSecondView() = default;
    [[nodiscard]] virtual bool Showing() const = 0;
    // Releases its graph and builds it again on the file.
    virtual void Rebuild(const QString& path) = 0;
    virtual void Seek(km::REFERENCE_TIME position) = 0;
    virtual void StopWhenReady() = 0;
    virtual void Run() = 0;
    virtual void Pause() = 0;
    virtual void WaitForState(long timeoutMs) = 0;
};

// Where the player reaches forms that are built after it. Every hook may stay empty.
struct TPlayerHooks {
    // Main window: the position knob's Enabled, the play button's hint, the knob's position
    // (0..1), the speed buttons after a rate change.
    std::function<void(bool)> SetTrackEnabled;
    std::function<void(const QString&)> SetPlayHint;
    std::function<void(double)> SetTrackPos;
    std::function<void()> UpdateSpeedButtons;
    // Main window: stop TimerGps and clear the graph view before a recording opens; on a
    // finished telemetry load reset LastGpsTime and LastPosMs to -1 and start TimerGps.
    std::function<void()> StopGpsAndClearGraph;
    std::function<void()> StartGpsSync;
    // The speed and G graph's SetGraphData.
    std::function<void(TAsfFileInfo*)> SetGraphData;
    // Position, seek bar and time label: ConfigureSeekbar, ReadMediaPosition, UpdatePosition,
    // and the position timer's tick.
    std::function<void()> ConfigureSeekbar;
    std::function<void()> ReadMediaPosition;
    std::function<void(std::int32_t)> UpdatePosition;
    std::function<void()> Timer1Timer;
    // Repaint request (WM_VIDEO_REPAINT); without a hook the picture is repainted.
    std::function<void()> OnVideoRepaint;
    // Main window: its CameraLayout (1 two cameras, 2 four cameras); empty counts as 2.
    std::function<int()> CameraLayout;
};

class TPlayControl : public QWidget {
    Q_OBJECT
public:
    explicit TPlayControl(QWidget* owner);
    ~TPlayControl() override;
    TPlayControl(const TPlayControl&) = delete;
    TPlayControl& operator=(const TPlayControl&) = delete;

    // ---- Filter discovery and pin connection ----
    // With a graph: creates the registered filter of exactly that name and adds it under it.
    bool AddFilterFromFriendlyName(km::IGraphBuilder* graph, km::FilterPtr& filter,
                                   const QString& friendlyName);
    km::HRESULT InitializeWindowlessVMR(km::IGraphBuilder* graph, km::FilterPtr* filter,
                                        std::shared_ptr<km::TWindowlessControl>* control,
                                        QWidget* clippingWindow);
    static km::HRESULT GetPinByName(km::TMediaFilter* filter, const QString& name,
                                    km::PIN_DIRECTION direction, km::TMediaPin*& pin);
    // printf-style text to the debugger output (at most 1023 bytes).
    static void RetailOutput(const char* format, ...) __attribute__((format(printf, 1, 2)));

    // ---- Graph construction ----
    void IninGraph();
    bool TestPinConnect();
    km::HRESULT FreeGraph();

    // ---- Rendering ----
    int RenderWMFile(const QString& path);
    km::HRESULT RenderOutputPins(km::IGraphBuilder* graph, km::TMediaFilter* source);
    km::HRESULT RenderDummyFile(const QString& path);
    km::HRESULT PrepareDummyMedia();
    int PrepareMedia(const QString& path);
    // AppPath + "/FFDShow/DummyFile.ASF", the folder found in either spelling.
    [[nodiscard]] static QString DummyFilePath();

    // ---- Transport ----
    km::HRESULT RunMedia();
    km::HRESULT StopMedia();
    km::HRESULT PauseMedia();
    bool PlayFile();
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
    // main window's camera layout.
    void FormCreate();
    // The parent (the main window's video panel) changed size: the current view again.
    void ResizeView();
    std::int32_t ViewWidth = 0;
    std::int32_t ViewHeight = 0;
    // The frame now shown, cut to the camera view, saved as a JPEG to fileName or (print)
    // printed. False when the renderer has no picture or saving or printing failed; true also
    // for a cancelled print dialog.
    bool SaveBMP(const QString& fileName, bool print);

    // ---- Window messages ----
    void Dispatch(kestrova::platform::TWindowMessage& message);
    void OnGInfoLoadEnd(kestrova::platform::TWindowMessage& message);
    // Ends the telemetry loader; a later answer can no longer reach any view. Runs on its own
    // when the application's message loop ends, before any form is destroyed.
    void EndLoader();

    // ---- Graph members ----
    std::shared_ptr<km::TFilterGraph> Graph;  // owner of the graph interfaces below
    std::shared_ptr<km::IGraphBuilder> GraphBuilder;
    std::shared_ptr<km::IMediaSeeking> MediaSeeking;
    std::shared_ptr<km::IMediaControl> MediaControl;
    std::shared_ptr<km::IMediaEventEx> MediaEventEx;
    std::shared_ptr<km::TWindowlessControl> WindowlessControl;
    km::FilterPtr VmrFilter;
    km::FilterPtr SourceFilter;
    std::shared_ptr<km::IBasicAudio> BasicAudio;
    km::FilterPtr VideoDecoder;
    km::FilterPtr AudioDecoder;
    km::FilterPtr SoundRenderer;
    km::FilterPtr TeeFilter;
    km::FilterPtr AviDecompressor;
    km::FilterPtr ColourConverter;

    // ---- State ----
    std::int32_t LastBarValue = 0;
    bool OpenAtEnd = false;
    bool AdvancedPastEnd = false;
    QString TotalText;
    float PlayRate = 1.0F;
    bool NotPlaying = true;
    bool MediaPrepared = false;
    bool FileLoaded = false;
    bool StoppedOnce = false;
    std::int64_t RunPosition = 0;
    std::int32_t FrameStep = 2000000;
    std::unique_ptr<TDataLoad> Loader;
    std::unique_ptr<TAsfFileInfo> FileInfo;

    kestrova::platform::TTimer Timer1;
    kestrova::platform::TTimer TimerSpeed;
    kestrova::platform::TTimer TimerRefresh;
    // The picture panel: the renderer's clipping window.
    QWidget* Panel9 = nullptr;

    // Later forms.
    TPlayerHooks Hooks;
    IPlayerList* List = nullptr;              // not owned
    IPlayerSecondView* SecondView = nullptr;  // not owned

    // ---- Seams for tests ----
    // Where RetailOutput's text goes (stderr when empty).
    static void SetDebugOutput(std::function<void(const std::string&)> output);
    // Makes the graph (TFilterGraph::Create when empty).
    static void SetGraphFactory(std::function<std::shared_ptr<km::TFilterGraph>()> factory);
    // The telemetry reader the loader uses (the real one when empty).
    static void SetTelemetryReader(TGInfoReader reader);

protected:
    bool event(QEvent* event) override;

private:
    bool DriveReady() const;
    bool SecondShowing() const;
    km::HRESULT Seek(km::REFERENCE_TIME position);
    void RemoveSource();
    void SetHint(const char8_t* hint);
    void ShowMessage(int number);
    void OnGraphNotify();
    void OnLoaderIdle();
    void RequestTelemetry();

    // The recording PlayFile opened last, for matching the loader's answers.
    QString currentFile_;
    // A request that the busy loader refused, to be made once it is idle.
    bool telemetryWanted_ = false;
    bool inSpeedTick_ = false;
};

// Connects a named output pin directly to a named input pin; passes over a link whose pins are
// both connected already.
km::HRESULT ConnectFiltersByName(km::IGraphBuilder* graph, km::TMediaFilter* upstream,
                                 const QString& outputPin, km::TMediaFilter* downstream,
                                 const QString& inputPin, const GstCaps* mediaType);

extern TPlayControl* PlayControl;
