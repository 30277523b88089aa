// Rendering a recording into the player's graph, and the idle dummy recording.
#include "frame/Guarded.h"
#include "player/VideoView.h"

#include <sys/stat.h>

#include <QFile>

#include "library/ListView.h"

#include "player/PictureChain.h"
#include "player/PlayerCommon.h"

using namespace kestrova::media;
using namespace kestrova::player;
using kestrova::frame::GuardedOr;
using kestrova::frame::LogMethodError;

// ---------------------------------------------------------------------------------------------
// Rendering a recording.

bool TPlayControl::DriveReady() const { return driveReady(); }

bool TPlayControl::RowSelected() const {
    return ListControl != nullptr && ListControl->SelectedRow() != -1;
}

int TPlayControl::RenderWMFile(const QString& path) {
    if (!DriveReady()) return E_FAIL;
    const auto failed = [this] {
        playback_.RemoveSource();
        playback_.FileLoaded = false;
        return int{E_FAIL};
    };
    return GuardedOr("TPlayControl::RenderWMFile", failed, [&]() -> int {
        // The file by its own name bytes: the list's when it opened this recording (a name need
        // not be valid text), else the text's.
        const std::string native =
            path == playback_.currentFile_ && !playback_.currentNative_.empty()
                ? playback_.currentNative_
                : QFile::encodeName(path).toStdString();
        struct stat info {};
        // Only a regular file is a recording: a folder (or a FIFO, a device) standing at the
        // path is as missing as no entry at all.
        if (path.isEmpty() || ::stat(native.c_str(), &info) != 0 || !S_ISREG(info.st_mode)) {
            if (playback_.MediaControl) playback_.MediaControl->Stop();
            playback_.RemoveSource();
            return NoRecordingFile;
        }
        if (!playback_.MediaControl || !playback_.GraphBuilder) return 0;
        if (playback_.SourceFilter) {
            playback_.MediaControl->Stop();
            playback_.RemoveSource();
        }
        playback_.GraphBuilder->AddNativeSourceFilter(native, QStringLiteral("ASF Reader"),
                                                      playback_.SourceFilter);
        if (playback_.SecondShowing()) playback_.SecondView->Rebuild(path, native);
        if (!playback_.SourceFilter) {
            playback_.FileLoaded = false;
            return NotARecording;
        }
        const HRESULT r =
            RenderOutputPins(playback_.GraphBuilder.get(), playback_.SourceFilter.get());
        playback_.FileLoaded = true;
        playback_.FrameStep = 2000000;
        return r;
    });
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
        case PictureChain::Link::DecoderToDecompressor:  // not in the player's graph
        case PictureChain::Link::DecompressorToConverter:
            return "AVICOMP to COLORCNV ConnectError[main]";
        case PictureChain::Link::ConverterToRenderer:
            return "COLORCNV to VMR ConnectError [main]";
    }
    return "";
}
}  // namespace

HRESULT TPlayControl::RenderOutputPins(IGraphBuilder* graph, MediaFilter* source) {
    if (!DriveReady()) return E_FAIL;
    struct Link {
        MediaFilter* from;
        const char* output;
        MediaFilter* to;
        const char* input;
        const char* failure;
    };
    return GuardedOr("TPlayControl::RenderOutputPins", E_FAIL, [&]() -> HRESULT {
        const PictureChain::Result picture =
            PictureChain({playback_.VideoDecoder.get(), playback_.TeeFilter.get(),
                          playback_.AviDecompressor.get(), playback_.ColourConverter.get(),
                          playback_.VmrFilter.get()})
                .Connect(graph, source);
        if (picture.Failed) {
            LogMethodError("TPlayControl::RenderOutputPins", pictureFailure(*picture.Failed));
            return picture.Code;
        }
        if (!playback_.SoundRenderer) return 0;
        const Link audio[] = {
            {source, "Raw Audio 1", playback_.AudioDecoder.get(), "In",
             "ASF to AudioDecoder ConnectError [main]"},
            {playback_.AudioDecoder.get(), "Out", playback_.SoundRenderer.get(),
             "Audio Input pin (rendered)", "AudioDecoder to Render ConnectError [main]"},
        };
        for (const Link& link : audio) {
            if (FAILED(ConnectFiltersByName(graph, link.from, link.output, link.to, link.input,
                                            nullptr)))
                LogMethodError("TPlayControl::RenderOutputPins", link.failure);
        }
        return 0;
    });
}

HRESULT TPlayControl::RenderDummyFile(const QString& path) {
    if (!DriveReady()) return E_FAIL;
    const auto failed = [this] {
        playback_.RemoveSource();
        return E_FAIL;
    };
    return GuardedOr("TPlayControl::RenderDummyFile", failed, [&]() -> HRESULT {
        playback_.FileLoaded = false;
        if (!playback_.MediaControl || !playback_.GraphBuilder) return 0;
        if (playback_.SourceFilter) {
            playback_.MediaControl->Stop();
            playback_.RemoveSource();
        }
        playback_.GraphBuilder->AddSourceFilter(path, QStringLiteral("ASF Reader"),
                                                playback_.SourceFilter);
        return RenderOutputPins(playback_.GraphBuilder.get(), playback_.SourceFilter.get());
    });
}

HRESULT TPlayControl::PrepareDummyMedia() {
    return GuardedOr("TPlayControl::PrepareDummyMedia", E_FAIL, [&]() -> HRESULT {
        const QString path = DummyFilePath();
        if (!DriveReady() || !playback_.MediaControl) return 0;
        const HRESULT r = RenderDummyFile(path);
        if (r < 0) return r;
        MediaDuration = 0;
        const HRESULT seek = DriveReady() ? playback_.Seek(0) : 0;
        if (playback_.SecondShowing()) {
            playback_.SecondView->Seek(0);
            playback_.SecondView->StopWhenReady();
        }
        playback_.MediaControl->StopWhenReady();
        return seek;
    });
}

int TPlayControl::PrepareMedia(const QString& path) {
    return GuardedOr("TPlayControl::PrepareMedia", E_FAIL, [&]() -> int {
        if (!DriveReady() || !playback_.MediaControl) return 0;
        const int r = RenderWMFile(path);
        if (r < 0) return r;
        playback_.MediaPrepared = true;
        MediaDuration = 0;
        if (playback_.MediaSeeking) {
            REFERENCE_TIME duration = 0;
            if (SUCCEEDED(playback_.MediaSeeking->GetDuration(&duration))) MediaDuration = duration;
        }
        playback_.MediaControl->StopWhenReady();
        if (playback_.SecondShowing()) playback_.SecondView->StopWhenReady();
        std::int64_t p = 0;
        if (playback_.OpenAtEnd)
            p = std::max<std::int64_t>(0, MediaDuration - std::int64_t{playback_.FrameStep});
        const HRESULT seek = DriveReady() ? playback_.Seek(p) : 0;
        if (playback_.SecondShowing()) playback_.SecondView->Seek(p);
        playback_.MediaControl->StopWhenReady();
        if (playback_.SecondShowing()) playback_.SecondView->StopWhenReady();
        return seek;
    });
}
