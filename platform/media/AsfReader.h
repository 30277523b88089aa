#pragma once

#include <gst/gst.h>

#include <QString>
#include <optional>
#include <string>
#include <vector>

#include "platform/media/AsfHeader.h"
#include "platform/media/GstRef.h"
#include "platform/media/MediaFilter.h"
#include "platform/media/MediaTypes.h"

namespace kestrova::media {

// "ASF Reader": a file source with the demuxer. Its output pins come from the header at once
// ("Raw Video 0", "Raw Audio 1": kind and position among the header's streams by stream number,
// so the order in which the header describes them does not matter) and are realised on the
// demuxer's pads, each behind a queue of its own, when they appear.
class AsfReader final : public MediaFilter {
public:
    ~AsfReader() override;
    [[nodiscard]] CapsRef PinCaps(const MediaPin& pin) const override;
    [[nodiscard]] REFERENCE_TIME Duration() const { return header_.playDuration100ns; }
    [[nodiscard]] const AsfHeaderFacts& Header() const { return header_; }
    // The file's path in the file system's own bytes.
    [[nodiscard]] const std::string& Path() const { return path_; }
    // The start of the recording's last video frame (100 ns), read from the file's last packets
    // on first use; nullopt when they hold none.
    [[nodiscard]] std::optional<REFERENCE_TIME> LastVideoStart() const;

private:
    friend HRESULT MakeAsfReader(const std::string& nativePath, FilterPtr& filter);
    AsfReader(std::string path, AsfHeaderFacts header);
    bool IsSource() const override { return true; }
    bool Join(GstBin& pipeline) override;
    void Leave(GstBin& pipeline) override;
    void SyncWithPipeline() override;
    GstPad* JoinedPad(MediaPin& pin) override;
    void Unrealise(GstBin& pipeline) override;
    static void OnPadAdded(GstElement* demux, GstPad* pad, gpointer self);
    static void OnNoMorePads(GstElement* demux, gpointer self);
    static void OnQueueLevel(GstElement* queue, gpointer self);
    void LetFullQueuesGrow();

    struct Output {
        MediaPin* pin;
        AsfStream stream;
        std::string demuxPad;  // "video_0", "audio_0", ...
        GstRef<GstElement> queue;
    };
    const std::string path_;
    const AsfHeaderFacts header_;
    std::vector<Output> outputs_;
    GstRef<GstElement> fileSource_;
    GstRef<GstElement> demux_;
    GstBin* pipeline_ = nullptr;
    gulong padAdded_ = 0;
    gulong noMorePads_ = 0;
    mutable std::optional<std::optional<REFERENCE_TIME>> lastVideoStart_;
};

// The source on a file: E_FILE_NOT_FOUND when there is none, VFW_E_UNKNOWN_FILE_TYPE when it is
// not an ASF recording or its header describes none that can be. The path is the file system's
// bytes; the text form takes the bytes QFile::encodeName gives.
HRESULT MakeAsfReader(const std::string& nativePath, FilterPtr& filter);
HRESULT MakeAsfReader(const QString& path, FilterPtr& filter);

}  // namespace kestrova::media
