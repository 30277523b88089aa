#include "player/Playback.h"

#include <chrono>

#include "player/PlayerCommon.h"

std::int32_t PlayState = 0;
std::int64_t MediaDuration = 0;

namespace kestrova::player {

using namespace media;

namespace {
std::uint32_t tickCount() {
    return static_cast<std::uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                          std::chrono::steady_clock::now().time_since_epoch())
                                          .count());
}
}  // namespace

void Playback::SetPlayState(std::int32_t state) {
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
    if (FAILED(r)) {
        retailOutput("StopMedia Error (%08lx)!\r\n",
                     static_cast<unsigned long>(static_cast<std::uint32_t>(r)));
        return r;
    }
    SetPlayState(0);
    return r;
}

HRESULT Playback::PauseMedia() {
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
    if (Graph && MediaSeeking.get() == static_cast<IMediaSeeking*>(Graph.get()))
        return Graph->MoveForward(position);
    return Seek(position);
}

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
    if (p > MediaDuration) {
        AdvancedPastEnd = true;
        return {Step::PastEnd, p};
    }
    if (MediaControl) {
        FILTER_STATE state = State_Stopped;
        MediaControl->GetState(1000, &state);
        MediaControl->Pause();
    }
    const std::uint32_t t1 = tickCount();
    if (!single) {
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

void Playback::RemoveSource() {
    if (!SourceFilter) return;
    if (GraphBuilder) GraphBuilder->RemoveFilter(SourceFilter.get());
    SourceFilter.reset();
}

}  // namespace kestrova::player
