// The player's playback without its widgets: the filter graph of the run and its filters, the play
// state, rate and position, the recording's telemetry holder. The player form owns one and forwards
// its transport to it; the other forms follow its signals.
#pragma once

#include <QObject>
#include <QString>
#include <cstdint>
#include <memory>
#include <string>

#include "platform/media/FilterGraph.h"
#include "platform/media/WindowlessVideoControl.h"
#include "recording/DataLoad.h"
#include "recording/GpsInfo.h"

class TPlayControl;

// 0 stopped, 1 paused (also during speed play), 2 playing at normal speed.
extern std::int32_t PlayState;
// Duration of the media in the graph, 100 ns; 0 for the idle dummy recording.
extern std::int64_t MediaDuration;

// The second video window as the player drives it (TForm1, player/DoubleClick.h).
class IPlayerSecondView {
public:
    virtual ~IPlayerSecondView() = default;
    [[nodiscard]] virtual bool Showing() const = 0;
    // Releases its graph and builds it again on the file (by its name's bytes when given).
    virtual void Rebuild(const QString& path, const std::string& nativePath) = 0;
    virtual void Seek(kestrova::media::REFERENCE_TIME position) = 0;
    virtual void StopWhenReady() = 0;
    virtual void Stop() = 0;
    virtual void Run() = 0;
    virtual void Pause() = 0;
    virtual void WaitForState(long timeoutMs) = 0;
};

namespace kestrova::player {

// What an opening of a recording gave: open; not open (the idle clip is loaded in its place);
// declined with the card away, the recording held before still in the graph.
enum class OpenResult { Opened, NotOpened, Declined };

class Playback : public QObject {
    Q_OBJECT
public:
    Playback() = default;
    ~Playback() override = default;
    Playback(const Playback&) = delete;
    Playback& operator=(const Playback&) = delete;

    // ---- The play state ----
    // Sets the global PlayState, with stateChanged when it changes.
    void SetPlayState(std::int32_t state);
    // The play rate (1 at normal speed), and rateChanged.
    void SetRate(float rate);

    float PlayRate = 1.0F;
    // Not playing at normal speed nor stepping (paused or stopped).
    bool NotPlaying = true;
    // The stop button used since the list was last filled.
    bool StoppedOnce = false;
    // A recording prepared in the graph; its file taken by the source.
    bool MediaPrepared = false;
    bool FileLoaded = false;
    // A recording opens cued at its end (a step back past the start), or the step forward past
    // the end opened the next one.
    bool OpenAtEnd = false;
    bool AdvancedPastEnd = false;
    // Where the graph stood when it last ran while the second window showed (100 ns), and the
    // length of a frame step.
    std::int64_t RunPosition = 0;
    std::int32_t FrameStep = 2000000;
    // Where the player's graph stood when the second window opened (100 ns).
    std::int64_t DblClickPosition = 0;

    // ---- Transport on the graph (the second window follows while it shows) ----
    // Runs the graph from where it stands; on success the state is playing.
    media::HRESULT RunMedia();
    // Stops a running or paused graph; on success the state is stopped.
    media::HRESULT StopMedia();
    // Pauses a playing graph (the drive checked by the caller); on success the state is paused.
    media::HRESULT PauseMedia();
    media::HRESULT Seek(media::REFERENCE_TIME position);
    // The seek of a forward step on the paused graph: the same frame shown, by frame steps
    // where the graph can prove they land there.
    media::HRESULT SeekForward(media::REFERENCE_TIME position);
    // The knob dropped at position (100 ns, read as unsigned): the graph (and the second
    // window's) seeks there and keeps its run, pause or stop; the seek's result.
    media::HRESULT SeekKeepingState(std::int32_t position);
    // ---- Building the graph at start-up ----
    // Makes the graph (by the test seam's factory when one is set); false without its builder.
    bool MakeGraph();
    // Makes the registered filter of that name into member and adds it to the graph by the name.
    enum class Added { Yes, NotMade, NotAdded };
    Added AddNamedFilter(media::FilterPtr& member, const QString& name);
    // Takes the graph's control, seeking, volume and event interfaces.
    void TakeControls();
    // The dummy recording's video pin connects to the video decoder (its source is taken out
    // again).
    bool DummyConnects(const QString& dummyPath);

    // ---- Rendering a recording into the graph (the drive checked by the caller) ----
    // The failures of rendering that are not the graph's own result codes: no file at the path
    // (or no path), and a file the source filter does not take.
    static constexpr int NoRecordingFile = -9900;
    static constexpr int NotARecording = -9901;
    // Puts the recording at path, opened by the name's bytes nativePath, in the place of the
    // graph's source and connects its streams; the second window is built again on it.
    int RenderFile(const QString& path, const std::string& nativePath);
    // Links the source's picture to the renderer and its sound to the sound renderer.
    media::HRESULT RenderOutputPins(media::IGraphBuilder* graph, media::MediaFilter* source);
    // The idle dummy recording at path in the place of the graph's source (and of the second
    // window's recording).
    media::HRESULT RenderDummy(const QString& path);
    // The recording just rendered cued, stopped, at its start (at its end with OpenAtEnd), in
    // both windows; MediaDuration its length. The seek's result.
    media::HRESULT CueRecording();
    // The dummy recording just rendered cued at its start; MediaDuration 0.
    media::HRESULT CueDummy();
    // Takes the recording's source out of the graph.
    void RemoveSource();
    [[nodiscard]] bool SecondShowing() const;
    // A frame step on the paused graph: where it went, or that it would leave the recording
    // (OpenAtEnd or AdvancedPastEnd then set: the next one opens at the right end).
    struct Step {
        enum Kind { NoPosition, PastStart, PastEnd, Moved } kind = NoPosition;
        media::REFERENCE_TIME position = 0;
    };
    // One frame back.
    Step StepBack();
    // One frame on (single), or the speed play's step: the rate's share of a frame and of the
    // time the pause took.
    Step StepForward(bool single);
    // Ends the graph's notifications and lets go of the graph, its interfaces and filters (the
    // recording's source taken out first); the notifications' result.
    media::HRESULT ReleaseGraph();

    // ---- The graph ----
    std::shared_ptr<media::FilterGraph> Graph;  // owner of the graph interfaces below
    std::shared_ptr<media::IGraphBuilder> GraphBuilder;
    std::shared_ptr<media::IMediaSeeking> MediaSeeking;
    std::shared_ptr<media::IMediaControl> MediaControl;
    std::shared_ptr<media::IMediaEventEx> MediaEventEx;
    std::shared_ptr<media::WindowlessVideoControl> WindowlessControl;
    media::FilterPtr SourceFilter;
    media::FilterPtr VideoDecoder;
    media::FilterPtr SoundRenderer;
    media::FilterPtr TeeFilter;
    // The second video window while it exists (not owned): the transport moves its graph along.
    IPlayerSecondView* SecondView = nullptr;

    // ---- The recording's telemetry ----
    std::unique_ptr<TDataLoad> Loader;
    std::unique_ptr<TAsfFileInfo> FileInfo;
    // The recording's telemetry holder (the one the player's telemetryLoaded hands over); the
    // main window's position timer moves its sample cursor.
    [[nodiscard]] TAsfFileInfo* Telemetry() const { return FileInfo.get(); }
    // Asks the loader for the current recording's telemetry, its answers posted to window; a
    // busy loader is asked again once it is idle.
    void RequestTelemetry(QObject* window);
    // Ends the loader; a later answer can no longer reach any view.
    void EndLoader();

private:
    friend class ::TPlayControl;
    // What only the player form touches: the filters and interfaces of its graph set-up, the
    // recording it opened last.
    media::FilterPtr VmrFilter;
    std::shared_ptr<media::IBasicAudio> BasicAudio;
    media::FilterPtr AudioDecoder;
    media::FilterPtr AviDecompressor;
    media::FilterPtr ColourConverter;
    // The recording PlayFile opened last, for matching the loader's answers, and its name bytes.
    QString currentFile_;
    std::string currentNative_;
    // A request that the busy loader refused, to be made once it is idle.
    bool telemetryWanted_ = false;
    // The graph state SeekKeepingState read last (kept when a read delivers none).
    media::FILTER_STATE knobDropState_ = media::State_Stopped;

signals:
    // The play state after a change (stopped, paused, playing).
    void stateChanged(std::int32_t state);
    // The play rate after a change (the speed buttons and the rate label follow it).
    void rateChanged(float rate);
};

}  // namespace kestrova::player

// Connects a named output pin directly to a named input pin; passes over a link whose pins are
// both connected already.
kestrova::media::HRESULT ConnectFiltersByName(kestrova::media::IGraphBuilder* graph,
                                              kestrova::media::MediaFilter* upstream,
                                              const QString& outputPin,
                                              kestrova::media::MediaFilter* downstream,
                                              const QString& inputPin, const GstCaps* mediaType);
