/*
 * Drives the player's filter graph and moves a second window's graph along while that window
 * shows. MakeGraph comes first, because AddNamedFilter and TakeControls use the graph pointers
 * unchecked. RenderFile then swaps the source and links its pins, and CueRecording reads the
 * length and seeks to the start or the end. The transport methods work on that graph and share
 * PlayState, MediaDuration, FrameStep and PlayRate. ReleaseGraph drops the graph with its filters
 * and interfaces, but leaves those shared values as they are.
 */
#include "player/Playback.h"

#include <sys/stat.h>

#include <QFile>
#include <algorithm>
#include <chrono>

#include "frame/Guarded.h"
#include "platform/media/FilterRegistry.h"
#include "player/PictureChain.h"
#include "player/PlayerCommon.h"

std::int32_t PlayState = 0;
std::int64_t MediaDuration = 0;

namespace kestrova::player {

using namespace media;
using frame::GuardedOr;
using frame::LogMethodError;

namespace {
// Milliseconds cut to 32 bits, so the count wraps after about 49.7 days. Only differences are
// meaningful: unsigned subtraction gives the right span across a wrap, as from 4294967290 to 10,
// which is 16 ms.
std::uint32_t tickCount() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
}  // namespace

void Playback::SetPlayState(std::int32_t state) {
    // Setting the current state again emits nothing, so a slot that repeats the value cannot start
    // a loop of signals.
    if (PlayState == state) return;
    PlayState = state;
    emit stateChanged(state);
}

void Playback::SetRate(float rate) {
    PlayRate = rate;
    emit rateChanged(rate);
}

bool Playback::SecondShowing() const { return SecondView != nullptr && SecondView->Showing(); }

HRESULT Playback::RunMedia() {
    if (!driveReady() || !MediaControl) return E_FAIL;
    // Without a known length, as with the idle recording, the graph runs with no seek before it.
    // Otherwise both windows are sent to the position read here, so that they start from the same
    // place.
    if (MediaDuration >= 1 && MediaSeeking) {
        REFERENCE_TIME p = 0;
        MediaSeeking->GetCurrentPosition(&p);
        if (driveReady()) Seek(p);
        if (SecondShowing()) {
            RunPosition = p;
            SecondView->Seek(p);
        }
    }
    const HRESULT r = MediaControl->Run();
    if (SecondShowing()) SecondView->Run();
    if (FAILED(r)) {
        retailOutput("TPlayControl::RunMedia Error (%08lx)!\r\n",
                     static_cast<unsigned long>(static_cast<std::uint32_t>(r)));
        return r;
    }
    SetPlayState(2);
    return r;
}

HRESULT Playback::StopMedia() {
    // A graph is stopped also with the drive gone: what it still plays cannot be read on.
    if (!MediaControl || PlayState == 0) return S_OK;
    const HRESULT r = MediaControl->Stop();
    // On failure PlayState keeps its value, so the next call tries the graph again instead of
    // returning early.
    if (FAILED(r)) {
        retailOutput("StopMedia Error (%08lx)!\r\n",
                     static_cast<unsigned long>(static_cast<std::uint32_t>(r)));
        return r;
    }
    SetPlayState(0);
    return r;
}

HRESULT Playback::PauseMedia() {
    // Only a playing graph is paused. Stopped or already paused counts as success, and the graph
    // is not touched.
    if (!MediaControl || PlayState != 2) return S_OK;
    const HRESULT r = MediaControl->Pause();
    if (SecondShowing()) SecondView->Pause();
    if (SUCCEEDED(r))
        SetPlayState(1);
    else
        retailOutput("PauseMedia Error (%08lx)!\r\n",
                     static_cast<unsigned long>(static_cast<std::uint32_t>(r)));
    return r;
}

HRESULT Playback::Seek(REFERENCE_TIME position) {
    if (!MediaSeeking) return E_POINTER;
    return MediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                      AM_SEEKING_NoPositioning);
}

HRESULT Playback::SeekForward(REFERENCE_TIME position) {
    // MoveForward belongs to the concrete graph, so it is used only while MediaSeeking is that
    // graph's own interface. A different seeking object put in its place gets the plain absolute
    // seek.
    if (Graph && MediaSeeking.get() == static_cast<IMediaSeeking*>(Graph.get()))
        return Graph->MoveForward(position);
    return Seek(position);
}

// The order matters. Notifications end while the event interface still exists, and the source is
// removed while GraphBuilder can still do it. Graph owns the interfaces, so it goes after them.
// Each pointer is checked or merely reset, so a second call does nothing and returns 0.
HRESULT Playback::ReleaseGraph() {
    HRESULT r = 0;
    if (MediaEventEx) r = MediaEventEx->SetNotifyWindow({}, 0, 0);
    MediaControl.reset();
    MediaSeeking.reset();
    WindowlessControl.reset();
    BasicAudio.reset();
    MediaEventEx.reset();
    VideoDecoder.reset();
    AudioDecoder.reset();
    if (SourceFilter && GraphBuilder) GraphBuilder->RemoveFilter(SourceFilter.get());
    SourceFilter.reset();
    SoundRenderer.reset();
    TeeFilter.reset();
    AviDecompressor.reset();
    ColourConverter.reset();
    GraphBuilder.reset();
    Graph.reset();
    VmrFilter.reset();
    return r;
}

void Playback::RequestTelemetry(QObject* window) {
    if (!Loader || !FileInfo) return;
    if (Loader->Busy()) {
        // The holder belongs to the running load; ask for this recording once it is idle.
        telemetryWanted_ = true;
        return;
    }
    telemetryWanted_ = false;
    // Cleared before the load is asked for, so the holder does not pass for loaded under the new
    // file name while it may still carry the previous recording's data.
    FileInfo->Loaded = false;
    FileInfo->FileName = currentFile_;
    FileInfo->NativeFileName = currentNative_;
    Loader->NotifyLoadGInfo(*FileInfo, window);
}

void Playback::EndLoader() {
    Loader.reset();
    telemetryWanted_ = false;
}

Playback::Step Playback::StepBack() {
    REFERENCE_TIME position = 0;
    if (!MediaSeeking || FAILED(MediaSeeking->GetCurrentPosition(&position))) return {};
    const REFERENCE_TIME p = position - FrameStep;
    // With a step of 2000000, position 1500000 gives -500000: the graph stays where it is and the
    // caller learns of the past start. Position 2000000 gives exactly 0, which is still a valid
    // step.
    if (p < 0) {
        OpenAtEnd = true;
        return {Step::PastStart, p};
    }
    if (driveReady()) Seek(p);
    if (SecondShowing()) {
        SecondView->Seek(p);
        SecondView->Pause();
    }
    if (MediaControl) MediaControl->Pause();
    return {Step::Moved, p};
}

Playback::Step Playback::StepForward(bool single) {
    const std::uint32_t t0 = tickCount();
    REFERENCE_TIME position = 0;
    if (!MediaSeeking || FAILED(MediaSeeking->GetCurrentPosition(&position))) return {};
    REFERENCE_TIME p =
        single ? position + FrameStep
               : position + static_cast<REFERENCE_TIME>(static_cast<double>(FrameStep) * PlayRate);
    // Landing exactly on the duration is still a step. With MediaDuration 0 any step forward from
    // the start ends here.
    if (p > MediaDuration) {
        AdvancedPastEnd = true;
        return {Step::PastEnd, p};
    }
    if (MediaControl) {
        FILTER_STATE state = State_Stopped;
        // Waits up to a second for a pending state change. This wait and the pause are what t1 -
        // t0 measures; the state itself is not used.
        MediaControl->GetState(1000, &state);
        MediaControl->Pause();
    }
    const std::uint32_t t1 = tickCount();
    if (!single) {
        // Milliseconds become 100 ns units, and only the time beyond one frame step is added,
        // scaled by the rate. At rate 2 with a step of 2000000, p is first 4000000 ahead. A pause
        // of 300 ms is 3000000, so (3000000 - 2000000) * 2 adds 2000000, 6000000 in all. The
        // comparison guards the unsigned subtraction, which would wrap for a shorter pause.
        const std::uint32_t elapsed = (t1 - t0) * 10000U;
        if (elapsed > static_cast<std::uint32_t>(FrameStep))
            p = static_cast<REFERENCE_TIME>(
                static_cast<double>(elapsed - static_cast<std::uint32_t>(FrameStep)) * PlayRate +
                static_cast<double>(p));
    }
    if (driveReady()) SeekForward(p);
    if (SecondShowing()) {
        SecondView->WaitForState(1000);
        SecondView->Pause();
        SecondView->Seek(p);
    }
    return {Step::Moved, p};
}

HRESULT Playback::SeekKeepingState(std::int32_t position) {
    if (!MediaControl) return S_OK;
    // Starts from the state read last time, so a read that delivers nothing within 10 ms falls
    // back on it rather than on an arbitrary value.
    FILTER_STATE state = knobDropState_;
    MediaControl->GetState(10, &state);
    knobDropState_ = state;
    if (state == State_Paused) MediaControl->StopWhenReady();
    MediaControl->Pause();
    if (SecondShowing()) SecondView->Pause();
    // The step through uint32_t keeps positions above 2147483647 (about 214 s) from turning
    // negative: -1294967296 becomes 3000000000, which is 300 s. The reach is 4294967295, about 429
    // s.
    const auto target = static_cast<REFERENCE_TIME>(static_cast<std::uint32_t>(position));
    HRESULT seek = S_OK;
    if (driveReady()) seek = Seek(target);
    if (SecondShowing()) SecondView->Seek(target);
    // The graph was paused for the seek, so a paused one needs nothing more here. Running and
    // stopped ones are put back, the second window likewise.
    if (state == State_Running) {
        MediaControl->Run();
        if (SecondShowing()) SecondView->Run();
    } else if (state == State_Stopped) {
        MediaControl->Stop();
        MediaControl->StopWhenReady();
        if (SecondShowing()) {
            SecondView->Stop();
            SecondView->StopWhenReady();
        }
    }
    return seek;
}

bool Playback::MakeGraph() {
    Graph = graphFactory() ? graphFactory()() : FilterGraph::Create();
    if (Graph) GraphBuilder = Graph->GraphBuilder();
    return GraphBuilder != nullptr;
}

Playback::Added Playback::AddNamedFilter(FilterPtr& member, const QString& name) {
    member = FilterRegistry::Instance().Create(name);
    if (!member) return Added::NotMade;
    // When adding fails, member still holds the filter that was made; it is not reset here.
    if (FAILED(GraphBuilder->AddFilter(member, name))) return Added::NotAdded;
    return Added::Yes;
}

void Playback::TakeControls() {
    MediaControl = Graph->MediaControl();
    MediaSeeking = Graph->MediaSeeking();
    BasicAudio = Graph->BasicAudio();
    MediaEventEx = Graph->MediaEventEx();
}

bool Playback::DummyConnects(const QString& dummyPath) {
    if (!MediaControl || !GraphBuilder) return false;
    GraphBuilder->AddSourceFilter(dummyPath, QStringLiteral("ASF Reader"), SourceFilter);
    const HRESULT r =
        ConnectFiltersByName(GraphBuilder.get(), SourceFilter.get(), QStringLiteral("Raw Video 0"),
                             VideoDecoder.get(), QStringLiteral("In"), nullptr);
    // The source is removed whether or not the pins connected, so the trial leaves no source
    // behind in the graph.
    RemoveSource();
    return r >= 0;
}

namespace {
// The log's name of a failed link of the player's picture.
const char* pictureFailure(PictureChain::Link link) {
    switch (link) {
        case PictureChain::Link::SourceToDecoder:
            return "ASF to Codec ConnectError [main]";
        case PictureChain::Link::DecoderToTee:
            return "FFDSHOW to INFTEE ConnectError[main]";
        case PictureChain::Link::TeeToDecompressor:
            return "INFTEE to AVICOMP ConnectError[main]";
        // The player hands over an engaged Tee, so this link does not arise there; the case keeps
        // the switch complete.
        case PictureChain::Link::DecoderToDecompressor:  // not in the player's graph
        case PictureChain::Link::DecompressorToConverter:
            return "AVICOMP to COLORCNV ConnectError[main]";
        case PictureChain::Link::ConverterToRenderer:
            return "COLORCNV to VMR ConnectError [main]";
    }
    return "";
}
}  // namespace

int Playback::RenderFile(const QString& path, const std::string& nativePath) {
    const std::string native =
        nativePath.empty() ? QFile::encodeName(path).toStdString() : nativePath;
    struct stat info {};
    // Only a regular file is a recording: a folder (or a FIFO, a device) standing at the path is
    // as missing as no entry at all.
    if (path.isEmpty() || ::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
        if (MediaControl) MediaControl->Stop();
        RemoveSource();
        return NoRecordingFile;
    }
    if (!MediaControl || !GraphBuilder) return 0;
    if (SourceFilter) {
        MediaControl->Stop();
        RemoveSource();
    }
    GraphBuilder->AddNativeSourceFilter(native, QStringLiteral("ASF Reader"), SourceFilter);
    if (SecondShowing()) SecondView->Rebuild(path, native);
    // Whether the file was taken is judged by the source pointer, not by the call's result. The
    // second window has already been rebuilt by then.
    if (!SourceFilter) {
        FileLoaded = false;
        return NotARecording;
    }
    const HRESULT r = RenderOutputPins(GraphBuilder.get(), SourceFilter.get());
    // Says that the source took the file, not that its pins were linked; a failed link shows only
    // in r.
    FileLoaded = true;
    FrameStep = 2000000;
    return r;
}

HRESULT Playback::RenderOutputPins(IGraphBuilder* graph, MediaFilter* source) {
    if (!driveReady()) return E_FAIL;
    struct Link {
        MediaFilter* from;
        const char* output;
        MediaFilter* to;
        const char* input;
        const char* failure;
    };
    return GuardedOr("TPlayControl::RenderOutputPins", E_FAIL, [&]() -> HRESULT {
        const PictureChain::Result picture =
            PictureChain({VideoDecoder.get(), TeeFilter.get(), AviDecompressor.get(),
                          ColourConverter.get(), VmrFilter.get()})
                .Connect(graph, source);
        // A broken picture link ends the rendering with its code, before any sound is linked.
        if (picture.Failed) {
            LogMethodError("TPlayControl::RenderOutputPins", pictureFailure(*picture.Failed));
            return picture.Code;
        }
        if (!SoundRenderer) return 0;
        const Link audio[] = {
            {source, "Raw Audio 1", AudioDecoder.get(), "In",
             "ASF to AudioDecoder ConnectError [main]"},
            {AudioDecoder.get(), "Out", SoundRenderer.get(), "Audio Input pin (rendered)",
             "AudioDecoder to Render ConnectError [main]"},
        };
        // Sound is optional: a failed link is logged, the next one is still tried, and the result
        // stays 0, so a recording without usable sound still shows its picture.
        for (const Link& link : audio) {
            if (FAILED(ConnectFiltersByName(graph, link.from, link.output, link.to, link.input,
                                            nullptr)))
                LogMethodError("TPlayControl::RenderOutputPins", link.failure);
        }
        return 0;
    });
}

HRESULT Playback::RenderDummy(const QString& path) {
    FileLoaded = false;
    if (!MediaControl || !GraphBuilder) return 0;
    if (SourceFilter) {
        MediaControl->Stop();
        RemoveSource();
    }
    GraphBuilder->AddSourceFilter(path, QStringLiteral("ASF Reader"), SourceFilter);
    // The second window lets go of the recording it showed and shows the idle picture too.
    if (SecondShowing()) SecondView->Rebuild(path, {});
    return RenderOutputPins(GraphBuilder.get(), SourceFilter.get());
}

// MediaControl must exist, as it is used unchecked, whereas a graph without seeking just leaves
// the duration at 0.
HRESULT Playback::CueRecording() {
    MediaPrepared = true;
    MediaDuration = 0;
    if (MediaSeeking) {
        REFERENCE_TIME duration = 0;
        if (SUCCEEDED(MediaSeeking->GetDuration(&duration))) MediaDuration = duration;
    }
    MediaControl->StopWhenReady();
    if (SecondShowing()) SecondView->StopWhenReady();
    std::int64_t p = 0;
    // One frame step before the end: a length of 600000000 gives 598000000. A recording shorter
    // than a step is clamped to 0. OpenAtEnd is only read here, so clearing it is left to the
    // caller.
    if (OpenAtEnd) p = std::max<std::int64_t>(0, MediaDuration - std::int64_t{FrameStep});
    const HRESULT seek = driveReady() ? Seek(p) : 0;
    if (SecondShowing()) SecondView->Seek(p);
    MediaControl->StopWhenReady();
    if (SecondShowing()) SecondView->StopWhenReady();
    return seek;
}

HRESULT Playback::CueDummy() {
    // Zero marks the idle recording for the transport: RunMedia then skips its seek.
    MediaDuration = 0;
    const HRESULT seek = driveReady() ? Seek(0) : 0;
    if (SecondShowing()) {
        SecondView->Seek(0);
        SecondView->StopWhenReady();
    }
    MediaControl->StopWhenReady();
    return seek;
}

void Playback::RemoveSource() {
    // Without a source there is nothing to do, so callers may call this twice. The filter leaves
    // the graph before the member drops its reference, since RemoveFilter needs the pointer.
    if (!SourceFilter) return;
    if (GraphBuilder) GraphBuilder->RemoveFilter(SourceFilter.get());
    SourceFilter.reset();
}

}  // namespace kestrova::player
