#include "platform/media/VideoRenderer.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <QImage>
#include <algorithm>
#include <memory>
#include <utility>

#include "platform/media/FrameEnds.h"
#include "platform/media/VideoSurface.h"

namespace kestrova::media {

namespace {

constexpr const char* kPictureCaps = kPictureFormatCaps;

FrameStore& StoreOf(gpointer data) { return **static_cast<std::shared_ptr<FrameStore>*>(data); }

// A frame's span at the picture sink: its own start (before any clipping) and its end.
FrameSpan SpanOf(GstBuffer* buffer) {
    const GstClockTime pts = GST_BUFFER_PTS(buffer);
    const GstClockTime duration = GST_BUFFER_DURATION(buffer);
    if (!GST_CLOCK_TIME_IS_VALID(pts)) return {};
    GstClockTime start = pts;
    if (const GstReferenceTimestampMeta* meta =
            gst_buffer_get_reference_timestamp_meta(buffer, FrameStartReference()))
        start = std::min(start, meta->timestamp);
    return {static_cast<std::int64_t>(start),
            GST_CLOCK_TIME_IS_VALID(duration) ? static_cast<std::int64_t>(pts + duration) : -1};
}

// Every buffer that reaches the picture sink, shown or stepped over.
GstPadProbeReturn NoteArrival(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer frames) {
    if (GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info))
        StoreOf(frames).NoteArrival(SpanOf(buffer));
    return GST_PAD_PROBE_OK;
}

// A frame on the surface is the sink's own buffer, mapped: the image holds the sample and
// gives it back to the decoder's pool when the last copy of the image goes.
struct MappedFrame {
    GstVideoFrame frame{};
    SampleRef sample;
};

void ReleaseMappedFrame(void* data) {
    auto* mapped = static_cast<MappedFrame*>(data);
    gst_video_frame_unmap(&mapped->frame);
    delete mapped;
}

GstFlowReturn TakeFrame(GstSample* raw, FrameStore& frames) {
    SampleRef sample(raw);
    if (!sample) return GST_FLOW_OK;
    GstBuffer* buffer = gst_sample_get_buffer(sample.get());
    GstVideoInfo info;
    if (buffer == nullptr || !gst_video_info_from_caps(&info, gst_sample_get_caps(sample.get())))
        return GST_FLOW_OK;
    auto mapped = std::make_unique<MappedFrame>();
    if (!gst_video_frame_map(&mapped->frame, &info, buffer, GST_MAP_READ)) return GST_FLOW_OK;
    GstVideoFrame& frame = mapped->frame;
    const auto* bits = static_cast<const uchar*>(GST_VIDEO_FRAME_PLANE_DATA(&frame, 0));
    const int width = GST_VIDEO_FRAME_WIDTH(&frame);
    const int height = GST_VIDEO_FRAME_HEIGHT(&frame);
    const int stride = GST_VIDEO_FRAME_PLANE_STRIDE(&frame, 0);
    FrameSpan span = SpanOf(buffer);
    mapped->sample = std::move(sample);
    // The image is read-only: whoever writes into it gets a copy of their own.
    QImage image(bits, width, height, stride, QImage::Format_RGB32, &ReleaseMappedFrame,
                 mapped.get());
    if (image.isNull()) {
        gst_video_frame_unmap(&frame);
        return GST_FLOW_OK;
    }
    mapped.release();  // owned by the image from here
    if (GST_VIDEO_INFO_FPS_N(&info) > 0 && GST_VIDEO_INFO_FPS_D(&info) > 0)
        span.period = static_cast<std::int64_t>(gst_util_uint64_scale_int(
            GST_SECOND, GST_VIDEO_INFO_FPS_D(&info), GST_VIDEO_INFO_FPS_N(&info)));
    frames.Put(std::move(image),
               span.start >= 0 ? static_cast<REFERENCE_TIME>(span.start / 100) : 0, span);
    return GST_FLOW_OK;
}

void ReleaseStore(gpointer data) { delete static_cast<std::shared_ptr<FrameStore>*>(data); }

GstFlowReturn OnPreroll(GstAppSink* sink, gpointer frames) {
    return TakeFrame(gst_app_sink_pull_preroll(sink), StoreOf(frames));
}

GstFlowReturn OnSample(GstAppSink* sink, gpointer frames) {
    return TakeFrame(gst_app_sink_pull_sample(sink), StoreOf(frames));
}

}  // namespace

VideoRenderer::VideoRenderer(const QString& friendlyName)
    : ChainFilter(friendlyName, {"VMR Input0", {}}), frames_(std::make_shared<FrameStore>()) {}

VideoRenderer::~VideoRenderer() = default;

std::shared_ptr<VideoRenderer> VideoRenderer::Create(const QString& friendlyName) {
    std::shared_ptr<VideoRenderer> filter(new VideoRenderer(friendlyName));
    // Every sample is pulled at once, and end of stream is not held back for unpulled ones.
    if (!filter->Build({{"appsink",
                         {{"sync", "true"},
                          {"wait-on-eos", "false"},
                          {"max-buffers", "2"},
                          {"enable-last-sample", "false"}}}},
                       kPictureCaps))
        return nullptr;
    GstAppSink* sink = GST_APP_SINK(filter->elements_.front().get());
    const CapsRef caps = AdoptCaps(gst_caps_from_string(kPictureCaps));
    gst_app_sink_set_caps(sink, caps.get());
    GstAppSinkCallbacks callbacks{};
    callbacks.new_preroll = &OnPreroll;
    callbacks.new_sample = &OnSample;
    // The sink shares the store, whichever of the two goes last.
    gst_app_sink_set_callbacks(sink, &callbacks, new std::shared_ptr<FrameStore>(filter->frames_),
                               &ReleaseStore);
    const GstRef<GstPad> input(gst_element_get_static_pad(GST_ELEMENT(sink), "sink"));
    gst_pad_add_probe(input.get(), GST_PAD_PROBE_TYPE_BUFFER, &NoteArrival,
                      new std::shared_ptr<FrameStore>(filter->frames_), &ReleaseStore);
    return filter;
}

HRESULT VideoRenderer::SetRenderingMode(int mode) {
    if (mode != VMR9Mode_Windowless) return E_INVALIDARG;
    mode_ = mode;
    if (!control_) control_ = std::make_unique<WindowlessVideoControl>(frames_);
    return S_OK;
}

std::shared_ptr<WindowlessVideoControl> VideoRenderer::WindowlessControl(
    const std::shared_ptr<VideoRenderer>& self) {
    if (!self || self.get() != this || !control_) return nullptr;
    return std::shared_ptr<WindowlessVideoControl>(self, control_.get());
}

}  // namespace kestrova::media
