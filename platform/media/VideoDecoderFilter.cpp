#include "platform/media/VideoDecoderFilter.h"

#include <span>
#include <utility>

#include "platform/media/FrameEnds.h"

namespace kestrova::media {

namespace {

// Threads of the video decoder: its own choice, one per core.
constexpr const char* kDecoderThreads = "0";

KeyFrameTransform& InstalledKeyFrameTransform() {
    static KeyFrameTransform transform;
    return transform;
}

GstPadProbeReturn TransformKeyFrames(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data) {
    const auto& transform = *static_cast<const KeyFrameTransform*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer == nullptr || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
        return GST_PAD_PROBE_OK;
    buffer = gst_buffer_make_writable(buffer);
    GstMapInfo map;
    if (gst_buffer_map(buffer, &map, GST_MAP_READWRITE)) {
        transform(std::span(map.data, map.size));
        gst_buffer_unmap(buffer, &map);
    }
    GST_PAD_PROBE_INFO_DATA(info) = buffer;
    return GST_PAD_PROBE_OK;
}

void DeleteTransform(gpointer transform) { delete static_cast<KeyFrameTransform*>(transform); }

}  // namespace

void SetKeyFrameTransform(KeyFrameTransform transform) {
    InstalledKeyFrameTransform() = std::move(transform);
}

VideoDecoderFilter::VideoDecoderFilter(const QString& friendlyName)
    : ChainFilter(friendlyName, {"In", "Out"}) {}

std::shared_ptr<VideoDecoderFilter> VideoDecoderFilter::Create(const QString& friendlyName) {
    std::shared_ptr<VideoDecoderFilter> filter(new VideoDecoderFilter(friendlyName));
    // The parser is needed: the demuxer's H.264 does not negotiate with the decoder directly.
    // The decoder's frame threads, which decode a seek's frames from the key frame on, are made
    // and ended with every recording; what they free stays in the few malloc arenas all threads
    // share, for the next recording's threads (the limit is set as the media layer loads).
    if (!RegisterFrameEnds() || !filter->Build({{"h264parse", {}},
                                                {kFrameEndsFactory, {}},
                                                {"avdec_h264", {{"max-threads", kDecoderThreads}}}},
                                               "video/x-h264"))
        return nullptr;
    if (const KeyFrameTransform& transform = InstalledKeyFrameTransform()) {
        gst_pad_add_probe(filter->inputPad_.get(), GST_PAD_PROBE_TYPE_BUFFER, &TransformKeyFrames,
                          new KeyFrameTransform(transform), &DeleteTransform);
    }
    return filter;
}

}  // namespace kestrova::media
