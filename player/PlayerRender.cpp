// Rendering a recording into the player's graph, and the idle dummy recording: the drive checks
// and the log's guards of the playback's rendering.
#include "frame/Guarded.h"
#include "player/VideoView.h"

#include "library/ListView.h"
#include "player/PlayerCommon.h"

using namespace kestrova::media;
using namespace kestrova::player;
using kestrova::frame::GuardedOr;

// ---------------------------------------------------------------------------------------------
// Rendering a recording.

bool TPlayControl::DriveReady() const { return driveReady(); }

// A control without a list counts as having no selection, just like row -1.
bool TPlayControl::RowSelected() const {
    return ListControl != nullptr && ListControl->SelectedRow() != -1;
}

int TPlayControl::RenderWMFile(const QString& path, const std::string& nativePath) {
    if (!DriveReady()) return E_FAIL;
    // Given to the guard as its fallback: if rendering throws, the half-added source is taken out
    // and FileLoaded cleared, so that no later step takes the file for loaded. An error code
    // returned by RenderFile does not pass through here.
    const auto failed = [this] {
        playback_.RemoveSource();
        playback_.FileLoaded = false;
        return int{E_FAIL};
    };
    return GuardedOr("TPlayControl::RenderWMFile", failed,
                     [&]() -> int { return playback_.RenderFile(path, nativePath); });
}

HRESULT TPlayControl::RenderOutputPins(IGraphBuilder* graph, MediaFilter* source) {
    return playback_.RenderOutputPins(graph, source);
}

HRESULT TPlayControl::RenderDummyFile(const QString& path) {
    if (!DriveReady()) return E_FAIL;
    // The same fallback as in RenderWMFile, except that FileLoaded keeps its value.
    const auto failed = [this] {
        playback_.RemoveSource();
        return E_FAIL;
    };
    return GuardedOr("TPlayControl::RenderDummyFile", failed,
                     [&]() -> HRESULT { return playback_.RenderDummy(path); });
}

// Renders the idle recording, cues it and then resets the seek bar. The order matters, since a
// failed rendering must leave the bar as it was.
HRESULT TPlayControl::PrepareDummyMedia() {
    return GuardedOr("TPlayControl::PrepareDummyMedia", E_FAIL, [&]() -> HRESULT {
        const QString path = DummyFilePath();
        // 0 is no error here: without the drive or a graph there is nothing to prepare.
        if (!DriveReady() || !playback_.MediaControl) return 0;
        const HRESULT r = RenderDummyFile(path);
        if (r < 0) return r;
        const HRESULT cued = playback_.CueDummy();
        // The bar is reset even when cueing failed; the caller still gets the cue's result.
        ConfigureIdleSeekbar();
        return cued;
    });
}

// The counterpart of PrepareDummyMedia for a real recording. It leaves the seek bar to the caller.
int TPlayControl::PrepareMedia(const QString& path, const std::string& nativePath) {
    return GuardedOr("TPlayControl::PrepareMedia", E_FAIL, [&]() -> int {
        if (!DriveReady() || !playback_.MediaControl) return 0;
        const int r = RenderWMFile(path, nativePath);
        if (r < 0) return r;
        return playback_.CueRecording();
    });
}
