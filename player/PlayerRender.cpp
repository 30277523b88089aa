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

// ---------------------------------------------------------------------------------------------
// Rendering a recording.

bool TPlayControl::DriveReady() const { return driveReady(); }

bool TPlayControl::RowSelected() const {
    return ListControl != nullptr && ListControl->SelectedRow() != -1;
}

bool TPlayControl::SecondShowing() const { return SecondView != nullptr && SecondView->Showing(); }

HRESULT TPlayControl::Seek(REFERENCE_TIME position) {
    if (!MediaSeeking) return E_POINTER;
    return MediaSeeking->SetPositions(&position, AM_SEEKING_AbsolutePositioning, nullptr,
                                      AM_SEEKING_NoPositioning);
}

HRESULT TPlayControl::SeekForward(REFERENCE_TIME position) {
    if (Graph && MediaSeeking.get() == static_cast<IMediaSeeking*>(Graph.get()))
        return Graph->MoveForward(position);
    return Seek(position);
}

void TPlayControl::RemoveSource() {
    if (!SourceFilter) return;
    if (GraphBuilder) GraphBuilder->RemoveFilter(SourceFilter.get());
    SourceFilter.reset();
}

int TPlayControl::RenderWMFile(const QString& path) {
    if (!DriveReady()) return E_FAIL;
    const auto failed = [this] {
        RemoveSource();
        FileLoaded = false;
        return int{E_FAIL};
    };
    return GuardedOr("TPlayControl::RenderWMFile", failed, [&]() -> int {
        // The file by its own name bytes: the list's when it opened this recording (a name need
        // not be valid text), else the text's.
        const std::string native = path == currentFile_ && !currentNative_.empty()
                                       ? currentNative_
                                       : QFile::encodeName(path).toStdString();
        struct stat info {};
        // Only a regular file is a recording: a folder (or a FIFO, a device) standing at the
        // path is as missing as no entry at all.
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
        if (!SourceFilter) {
            FileLoaded = false;
            return NotARecording;
        }
        const HRESULT r = RenderOutputPins(GraphBuilder.get(), SourceFilter.get());
        FileLoaded = true;
        FrameStep = 2000000;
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
            PictureChain({VideoDecoder.get(), TeeFilter.get(), AviDecompressor.get(),
                          ColourConverter.get(), VmrFilter.get()})
                .Connect(graph, source);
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
        RemoveSource();
        return E_FAIL;
    };
    return GuardedOr("TPlayControl::RenderDummyFile", failed, [&]() -> HRESULT {
        FileLoaded = false;
        if (!MediaControl || !GraphBuilder) return 0;
        if (SourceFilter) {
            MediaControl->Stop();
            RemoveSource();
        }
        GraphBuilder->AddSourceFilter(path, QStringLiteral("ASF Reader"), SourceFilter);
        return RenderOutputPins(GraphBuilder.get(), SourceFilter.get());
    });
}

HRESULT TPlayControl::PrepareDummyMedia() {
    return GuardedOr("TPlayControl::PrepareDummyMedia", E_FAIL, [&]() -> HRESULT {
        const QString path = DummyFilePath();
        if (!DriveReady() || !MediaControl) return 0;
        const HRESULT r = RenderDummyFile(path);
        if (r < 0) return r;
        MediaDuration = 0;
        const HRESULT seek = DriveReady() ? Seek(0) : 0;
        if (SecondShowing()) {
            SecondView->Seek(0);
            SecondView->StopWhenReady();
        }
        MediaControl->StopWhenReady();
        return seek;
    });
}

int TPlayControl::PrepareMedia(const QString& path) {
    return GuardedOr("TPlayControl::PrepareMedia", E_FAIL, [&]() -> int {
        if (!DriveReady() || !MediaControl) return 0;
        const int r = RenderWMFile(path);
        if (r < 0) return r;
        MediaPrepared = true;
        MediaDuration = 0;
        if (MediaSeeking) {
            REFERENCE_TIME duration = 0;
            if (SUCCEEDED(MediaSeeking->GetDuration(&duration))) MediaDuration = duration;
        }
        MediaControl->StopWhenReady();
        if (SecondShowing()) SecondView->StopWhenReady();
        std::int64_t p = 0;
        if (OpenAtEnd) p = std::max<std::int64_t>(0, MediaDuration - std::int64_t{FrameStep});
        const HRESULT seek = DriveReady() ? Seek(p) : 0;
        if (SecondShowing()) SecondView->Seek(p);
        MediaControl->StopWhenReady();
        if (SecondShowing()) SecondView->StopWhenReady();
        return seek;
    });
}
