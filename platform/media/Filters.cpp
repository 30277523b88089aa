#include "platform/media/Filters.h"

#include <gst/app/gstappsink.h>
#include <gst/video/video.h>

#include <sys/stat.h>

#include <QFile>
#include <QThread>
#include <QWidget>
#include <algorithm>
#include <array>
#include <span>
#include <utility>

#include "platform/media/VideoSurface.h"

namespace kestrova::media {

namespace {

constexpr const char* kPictureCaps = kPictureFormatCaps;
// Threads of the video decoder: its own choice, one per core.
constexpr const char* kDecoderThreads = "0";

// Decoders the sound chain may use, by the caps they take. Nothing else is ever plugged.
struct AllowedDecoder {
    const char* caps;
    const char* factory;  // nullptr: raw already
};
constexpr std::array<AllowedDecoder, 6> kAudioDecoders{{
    {"audio/x-raw", nullptr},
    {"audio/x-alaw", "alawdec"},
    {"audio/x-mulaw", "mulawdec"},
    {"audio/mpeg, mpegversion=(int)1, layer=(int)3", "mpg123audiodec"},
    {"audio/x-wma, wmaversion=(int)1", "avdec_wmav1"},
    {"audio/x-wma, wmaversion=(int)2", "avdec_wmav2"},
}};

// Read-ahead of each demuxed stream. A queue holds a second at first; while another stream's
// queue runs empty (its branch still waits for data, for instance a stream that starts later
// than the others, or a decoder that takes several frames before its first picture), a full
// queue may hold twice as much, up to the whole recording. Bytes are a hard limit.
constexpr guint64 kFirstReadAhead = GST_SECOND;
// Lower bound of the growth limit: a recording that is shorter, or whose duration reads as zero,
// may still queue up to a minute per stream.
constexpr guint64 kShortestRecording = 60 * GST_SECOND;
constexpr guint kMostQueuedBytes = 64u << 20;

CapsRef CapsFromText(const std::string& text) {
    return text.empty() ? CapsRef() : AdoptCaps(gst_caps_from_string(text.c_str()));
}

KeyFrameTransform& InstalledKeyFrameTransform() {
    static KeyFrameTransform transform;
    return transform;
}

// Runs on buffers entering the video decoder and rewrites key frames in place; delta frames pass
// untouched. A buffer that cannot be mapped goes on with its content unchanged.
GstPadProbeReturn TransformKeyFrames(GstPad* /*pad*/, GstPadProbeInfo* info, gpointer data) {
    const auto& transform = *static_cast<const KeyFrameTransform*>(data);
    GstBuffer* buffer = GST_PAD_PROBE_INFO_BUFFER(info);
    if (buffer == nullptr || GST_BUFFER_FLAG_IS_SET(buffer, GST_BUFFER_FLAG_DELTA_UNIT))
        return GST_PAD_PROBE_OK;
    // The buffer may be shared, so a writable one is needed first. This call gives up the old
    // reference and may return another buffer, which is why the probe's data is set again below;
    // otherwise the pad would go on with a buffer it no longer owns.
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

// The callback data is a shared_ptr on the heap, not the store itself; ReleaseStore deletes that
// pointer and so gives up the sink's share.
FrameStore& StoreOf(gpointer data) { return **static_cast<std::shared_ptr<FrameStore>*>(data); }

// ---- Frame ends ----
// The demuxer gives every frame the stream's nominal duration (33.333 ms at 30 fps) while the
// recording's start times are whole milliseconds, so a frame may seem to end a third of a
// millisecond after the next one starts. The decoder keeps, after an accurate seek to t, the first
// frame that ends after t, and the frame shown there must be the last one that starts at or
// before t. This element, before the decoder, holds each frame until the next one arrives and
// gives it the duration up to the next start; it also notes each frame's own start on the buffer
// (the decoder clips the start of a frame that straddles the seek target to the target).
struct FrameEnds {
    GstElement element;
    GstPad* sink;
    GstPad* source;
    // Streaming thread only (or with the streaming stopped): the frame held back, and the
    // events that came after it, which follow it.
    GstBuffer* held;
    GQueue* after;
};
struct FrameEndsClass {
    GstElementClass parentClass;
};

GType FrameEndsType();
FrameEnds* AsFrameEnds(GstObject* object) {
    return reinterpret_cast<FrameEnds*>(
        G_TYPE_CHECK_INSTANCE_CAST(object, FrameEndsType(), FrameEnds));
}

GstStaticPadTemplate kFrameEndsSink =
    GST_STATIC_PAD_TEMPLATE("sink", GST_PAD_SINK, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);
GstStaticPadTemplate kFrameEndsSource =
    GST_STATIC_PAD_TEMPLATE("src", GST_PAD_SRC, GST_PAD_ALWAYS, GST_STATIC_CAPS_ANY);

GstCaps* FrameStartReference() {
    static GstCaps* const caps = gst_caps_new_empty_simple("timestamp/x-kestrova-frame-start");
    return caps;
}

void DropHeld(FrameEnds& self) {
    if (self.held != nullptr) gst_buffer_unref(self.held);
    self.held = nullptr;
    while (!g_queue_is_empty(self.after))
        gst_event_unref(static_cast<GstEvent*>(g_queue_pop_head(self.after)));
}

// A flush drops the held frame; of the events behind it only the sticky ones (caps, tags) still
// hold for what comes after the flush.
gboolean Flush(FrameEnds& self, GstPad* pad, GstObject* parent, GstEvent* flushStop) {
    GQueue* after = std::exchange(self.after, g_queue_new());
    DropHeld(self);
    const gboolean r = gst_pad_event_default(pad, parent, flushStop);
    while (!g_queue_is_empty(after)) {
        auto* event = static_cast<GstEvent*>(g_queue_pop_head(after));
        if (GST_EVENT_IS_STICKY(event))
            gst_pad_push_event(self.source, event);
        else
            gst_event_unref(event);
    }
    g_queue_free(after);
    return r;
}

// The held frame goes on, then the events that followed it.
GstFlowReturn PushHeld(FrameEnds& self) {
    GstBuffer* held = std::exchange(self.held, nullptr);
    const GstFlowReturn r = held != nullptr ? gst_pad_push(self.source, held) : GST_FLOW_OK;
    while (!g_queue_is_empty(self.after))
        gst_pad_push_event(self.source, static_cast<GstEvent*>(g_queue_pop_head(self.after)));
    return r;
}

GstFlowReturn FrameEndsChain(GstPad* /*pad*/, GstObject* parent, GstBuffer* buffer) {
    FrameEnds& self = *AsFrameEnds(parent);
    buffer = gst_buffer_make_writable(buffer);
    const GstClockTime start = GST_BUFFER_PTS(buffer);
    if (GST_CLOCK_TIME_IS_VALID(start))
        gst_buffer_add_reference_timestamp_meta(buffer, FrameStartReference(), start,
                                                GST_CLOCK_TIME_NONE);
    GstFlowReturn r = GST_FLOW_OK;
    if (self.held != nullptr) {
        const GstClockTime heldStart = GST_BUFFER_PTS(self.held);
        // Only frames in presentation order: a stream with reordered frames keeps its durations.
        if (GST_CLOCK_TIME_IS_VALID(heldStart) && GST_CLOCK_TIME_IS_VALID(start) &&
            start > heldStart)
            GST_BUFFER_DURATION(self.held) = start - heldStart;
        r = PushHeld(self);
    }
    self.held = buffer;
    return r;
}

gboolean FrameEndsEvent(GstPad* pad, GstObject* parent, GstEvent* event) {
    FrameEnds& self = *AsFrameEnds(parent);
    switch (GST_EVENT_TYPE(event)) {
        case GST_EVENT_FLUSH_STOP:
            return Flush(self, pad, parent, event);
        case GST_EVENT_EOS:
        case GST_EVENT_SEGMENT:
        case GST_EVENT_GAP:
        case GST_EVENT_SEGMENT_DONE:
        case GST_EVENT_STREAM_START:
            // The held frame has no successor in this stretch: it keeps its own duration.
            PushHeld(self);
            break;
        default:
            if (GST_EVENT_IS_SERIALIZED(event) && self.held != nullptr) {
                g_queue_push_tail(self.after, event);
                return TRUE;
            }
            break;
    }
    return gst_pad_event_default(pad, parent, event);
}

GstStateChangeReturn FrameEndsChangeState(GstElement* element, GstStateChange transition);
GstElementClass* gFrameEndsParent = nullptr;

void FrameEndsFinalize(GObject* object) {
    FrameEnds& self = *AsFrameEnds(GST_OBJECT(object));
    DropHeld(self);
    g_queue_free(self.after);
    G_OBJECT_CLASS(gFrameEndsParent)->finalize(object);
}

void FrameEndsClassInit(gpointer klass, gpointer /*data*/) {
    gFrameEndsParent = GST_ELEMENT_CLASS(g_type_class_peek_parent(klass));
    auto* elementClass = GST_ELEMENT_CLASS(klass);
    G_OBJECT_CLASS(klass)->finalize = &FrameEndsFinalize;
    elementClass->change_state = &FrameEndsChangeState;
    gst_element_class_add_static_pad_template(elementClass, &kFrameEndsSink);
    gst_element_class_add_static_pad_template(elementClass, &kFrameEndsSource);
    gst_element_class_set_static_metadata(elementClass, "Frame ends", "Filter/Video",
                                          "Ends each frame where the next one starts", "Kestrova");
}

void FrameEndsInit(GTypeInstance* instance, gpointer /*klass*/) {
    auto& self = *reinterpret_cast<FrameEnds*>(instance);
    self.held = nullptr;
    self.after = g_queue_new();
    self.sink = gst_pad_new_from_static_template(&kFrameEndsSink, "sink");
    self.source = gst_pad_new_from_static_template(&kFrameEndsSource, "src");
    gst_pad_set_chain_function(self.sink, &FrameEndsChain);
    gst_pad_set_event_function(self.sink, &FrameEndsEvent);
    for (GstPad* pad : {self.sink, self.source}) {
        GST_PAD_SET_PROXY_CAPS(pad);
        GST_PAD_SET_PROXY_ALLOCATION(pad);
        GST_PAD_SET_PROXY_SCHEDULING(pad);
        gst_element_add_pad(&self.element, pad);
    }
}

GstStateChangeReturn FrameEndsChangeState(GstElement* element, GstStateChange transition) {
    const GstStateChangeReturn r = gFrameEndsParent->change_state(element, transition);
    if (transition == GST_STATE_CHANGE_PAUSED_TO_READY) DropHeld(*AsFrameEnds(GST_OBJECT(element)));
    return r;
}

GType FrameEndsType() {
    static const GType type = [] {
        GTypeInfo info{};
        info.class_size = sizeof(FrameEndsClass);
        info.class_init = &FrameEndsClassInit;
        info.instance_size = sizeof(FrameEnds);
        info.instance_init = &FrameEndsInit;
        return g_type_register_static(GST_TYPE_ELEMENT, "KestrovaFrameEnds", &info, GTypeFlags{});
    }();
    return type;
}

constexpr const char* kFrameEndsFactory = "kestrovaframeends";

bool RegisterFrameEnds() {
    static const bool registered =
        gst_element_register(nullptr, kFrameEndsFactory, GST_RANK_NONE, FrameEndsType()) == TRUE;
    return registered;
}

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

// Reaches only decoders created afterwards, since VideoDecoderFilter::Create copies the transform
// into its probe. With an empty transform no probe is installed.
void SetKeyFrameTransform(KeyFrameTransform transform) {
    InstalledKeyFrameTransform() = std::move(transform);
}

GstRef<GstElement> MakeElement(const ElementSpec& recipe) {
    GstRef<GstElement> element = Adopt(gst_element_factory_make(recipe.factory.c_str(), nullptr));
    if (!element) return element;
    for (const auto& [name, value] : recipe.properties) {
        // A property the element does not have refuses the whole element, so the filter's creation
        // fails early rather than running on a default.
        if (g_object_class_find_property(G_OBJECT_GET_CLASS(element.get()), name.c_str()) ==
            nullptr)
            return nullptr;
        gst_util_set_object_arg(G_OBJECT(element.get()), name.c_str(), value.c_str());
    }
    return element;
}

// ---------------------------------------------------------------------------------------------

ChainFilter::ChainFilter(const QString& friendlyName, const Pins& pins)
    : MediaFilter(friendlyName) {
    if (!pins.input.isEmpty()) AddPin(pins.input, PINDIR_INPUT);
    if (!pins.output.isEmpty()) AddPin(pins.output, PINDIR_OUTPUT);
}

std::shared_ptr<ChainFilter> ChainFilter::Create(const QString& friendlyName, const Pins& pins,
                                                 const std::vector<ElementSpec>& chain,
                                                 const std::string& inputCaps) {
    std::shared_ptr<ChainFilter> filter(new ChainFilter(friendlyName, pins));
    if (!filter->Build(chain, inputCaps)) return nullptr;
    return filter;
}

// Makes every element before touching the filter, so when one cannot be made the former chain and
// caps stay in use. An empty chain is refused, which lets derived filters use elements_.front()
// unchecked after a successful build. The filter must not be joined while this runs: Leave sees
// only the new elements, and the old ones would stay in the pipeline.
bool ChainFilter::Build(const std::vector<ElementSpec>& chain, const std::string& inputCaps) {
    std::vector<GstRef<GstElement>> elements;
    for (const ElementSpec& recipe : chain) {
        GstRef<GstElement> element = MakeElement(recipe);
        if (!element) return false;
        elements.push_back(std::move(element));
    }
    if (elements.empty()) return false;
    inputCaps_ = CapsFromText(inputCaps);
    SetElements(std::move(elements));
    return true;
}

// The filter's ends are the first element's sink pad and the last one's src pad. A chain that ends
// in a sink element has no src pad, so outputPad_ is then null.
void ChainFilter::SetElements(std::vector<GstRef<GstElement>> elements) {
    elements_ = std::move(elements);
    inputPad_.reset();
    outputPad_.reset();
    if (elements_.empty()) return;
    inputPad_.reset(gst_element_get_static_pad(elements_.front().get(), "sink"));
    outputPad_.reset(gst_element_get_static_pad(elements_.back().get(), "src"));
}

GstElement* ChainFilter::Element(std::size_t index) const {
    return index < elements_.size() ? elements_[index].get() : nullptr;
}

// Fixed input caps win over a query; without them the pad itself is asked. The caller gets its own
// reference either way, and null for a pin without a pad.
CapsRef ChainFilter::PinCaps(const MediaPin& pin) const {
    if (pin.Direction() == PINDIR_INPUT && inputCaps_)
        return AdoptCaps(gst_caps_ref(inputCaps_.get()));
    GstPad* pad = pin.Direction() == PINDIR_INPUT ? inputPad_.get() : outputPad_.get();
    if (pad == nullptr) return nullptr;
    return AdoptCaps(gst_pad_query_caps(pad, nullptr));
}

// The elements must share the bin before they can be linked. After a failed link Leave takes out
// what was added, so no part of the chain stays behind.
bool ChainFilter::Join(GstBin& pipeline) {
    for (const auto& element : elements_) gst_bin_add(&pipeline, element.get());
    for (std::size_t i = 1; i < elements_.size(); ++i) {
        if (!gst_element_link(elements_[i - 1].get(), elements_[i].get())) {
            Leave(pipeline);
            return false;
        }
    }
    return true;
}

// Skips elements that are not in this pipeline, so it also serves after a failed Join. Each
// element goes to NULL before removal, because GStreamer must not dispose of one that is still
// running; removal from the bin also unlinks its pads.
void ChainFilter::Leave(GstBin& pipeline) {
    for (const auto& element : elements_) {
        if (GST_OBJECT_PARENT(element.get()) != GST_OBJECT(&pipeline)) continue;
        gst_element_set_state(element.get(), GST_STATE_NULL);
        gst_bin_remove(&pipeline, element.get());
    }
}

// Last element first, so each one can take data by the time the element before it starts to push.
void ChainFilter::SyncWithPipeline() {
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
        gst_element_sync_state_with_parent(it->get());
}

GstPad* ChainFilter::JoinedPad(MediaPin& pin) {
    return pin.Direction() == PINDIR_INPUT ? inputPad_.get() : outputPad_.get();
}

// ---------------------------------------------------------------------------------------------

VideoDecoderFilter::VideoDecoderFilter(const QString& friendlyName)
    : ChainFilter(friendlyName, {"In", "Out"}) {}

std::shared_ptr<VideoDecoderFilter> VideoDecoderFilter::Create(const QString& friendlyName) {
    std::shared_ptr<VideoDecoderFilter> filter(new VideoDecoderFilter(friendlyName));
    // The parser is needed: the demuxer's H.264 does not negotiate with the decoder directly.
    // The decoder's frame threads, which decode a seek's frames from the key frame on, are made
    // and ended with every recording; what they free stays in the few malloc arenas all threads
    // share, for the next recording's threads (see InitialiseMedia).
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

// ---------------------------------------------------------------------------------------------

AudioDecoderFilter::AudioDecoderFilter(const QString& friendlyName)
    : ChainFilter(friendlyName, {"In", "Out"}) {}

std::shared_ptr<AudioDecoderFilter> AudioDecoderFilter::Create(const QString& friendlyName) {
    std::shared_ptr<AudioDecoderFilter> filter(new AudioDecoderFilter(friendlyName));
    if (!filter->Build({{"audioconvert", {}}, {"audioresample", {}}}, {})) return nullptr;
    return filter;
}

// An input format is listed only when its decoder's factory is found, so one that could not be
// decoded here is not offered. The output is raw audio whatever chain is built.
CapsRef AudioDecoderFilter::PinCaps(const MediaPin& pin) const {
    if (pin.Direction() == PINDIR_OUTPUT) return AdoptCaps(gst_caps_from_string("audio/x-raw"));
    CapsRef all = AdoptCaps(gst_caps_new_empty());
    for (const AllowedDecoder& allowed : kAudioDecoders)
        if (allowed.factory == nullptr ||
            GstRef<GstElementFactory>(gst_element_factory_find(allowed.factory)))
            gst_caps_append(all.get(), gst_caps_from_string(allowed.caps));
    return all;
}

// The first table entry that meets the offer decides; later ones are not tried even when the build
// fails. WMA version 2 gives avdec_wmav2, audioconvert and audioresample, while raw audio gets the
// two converters alone. The rebuilt chain has new pads, so pads fetched earlier are no longer this
// filter's.
HRESULT AudioDecoderFilter::AcceptInput(MediaPin& /*input*/, const GstCaps& offered) {
    for (const AllowedDecoder& allowed : kAudioDecoders) {
        const CapsRef caps = AdoptCaps(gst_caps_from_string(allowed.caps));
        if (!gst_caps_can_intersect(caps.get(), &offered)) continue;
        std::vector<ElementSpec> chain;
        if (allowed.factory != nullptr) chain.push_back({allowed.factory, {}});
        chain.push_back({"audioconvert", {}});
        chain.push_back({"audioresample", {}});
        return Build(chain, {}) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

// ---------------------------------------------------------------------------------------------

InfiniteTeeFilter::InfiniteTeeFilter(const QString& friendlyName) : MediaFilter(friendlyName) {
    AddPin("Input", PINDIR_INPUT);
    AddPin("Output1", PINDIR_OUTPUT);
}

std::shared_ptr<InfiniteTeeFilter> InfiniteTeeFilter::Create(const QString& friendlyName) {
    std::shared_ptr<InfiniteTeeFilter> filter(new InfiniteTeeFilter(friendlyName));
    // Without allow-not-linked, data reaching a tee with no linked branch would stop the stream
    // with a not-linked result.
    filter->tee_ = MakeElement({"tee", {{"allow-not-linked", "true"}}});
    if (!filter->tee_) return nullptr;
    return filter;
}

CapsRef InfiniteTeeFilter::PinCaps(const MediaPin& /*pin*/) const {
    return AdoptCaps(gst_caps_new_any());
}

void InfiniteTeeFilter::PinChanged(MediaPin& /*pin*/) {
    // Keep exactly one free output pin.
    const std::vector<MediaPin*> pins = Pins();
    const bool free = std::any_of(pins.begin(), pins.end(), [](MediaPin* p) {
        return p->Direction() == PINDIR_OUTPUT && p->ConnectedTo() == nullptr;
    });
    // The count includes the input pin, so it equals the next output number: with Input and
    // Output1 there are two pins, and the new one is Output2.
    if (!free) AddPin(QStringLiteral("Output%1").arg(pins.size()), PINDIR_OUTPUT);
}

bool InfiniteTeeFilter::Join(GstBin& pipeline) {
    return gst_bin_add(&pipeline, tee_.get()) == TRUE;
}

// Request pads are given back once the tee is in NULL, so no data is passing through them.
// Clearing the list makes the next Join start with fresh pads.
void InfiniteTeeFilter::Leave(GstBin& pipeline) {
    if (GST_OBJECT_PARENT(tee_.get()) != GST_OBJECT(&pipeline)) return;
    gst_element_set_state(tee_.get(), GST_STATE_NULL);
    for (const auto& [pin, pad] : requested_)
        gst_element_release_request_pad(tee_.get(), pad.get());
    requested_.clear();
    gst_bin_remove(&pipeline, tee_.get());
}

void InfiniteTeeFilter::SyncWithPipeline() { gst_element_sync_state_with_parent(tee_.get()); }

// Output pads are requested on first use and remembered per pin, so repeated calls yield the same
// pad and the tee gets no spare branches. When the tee refuses a pad nothing is remembered, and a
// later call tries again.
GstPad* InfiniteTeeFilter::JoinedPad(MediaPin& pin) {
    if (pin.Direction() == PINDIR_INPUT) {
        GstRef<GstPad> sink(gst_element_get_static_pad(tee_.get(), "sink"));
        return sink.get();  // the element keeps its own reference
    }
    for (const auto& [owner, pad] : requested_)
        if (owner == &pin) return pad.get();
    GstRef<GstPad> pad(gst_element_request_pad_simple(tee_.get(), "src_%u"));
    if (!pad) return nullptr;
    requested_.emplace_back(&pin, std::move(pad));
    return requested_.back().second.get();
}

// ---------------------------------------------------------------------------------------------

SoundRendererFilter::SoundRendererFilter(const QString& friendlyName)
    : ChainFilter(friendlyName, {"Audio Input pin (rendered)", {}}) {}

std::shared_ptr<SoundRendererFilter> SoundRendererFilter::Create(const QString& friendlyName,
                                                                 const ElementSpec& sink) {
    std::shared_ptr<SoundRendererFilter> filter(new SoundRendererFilter(friendlyName));
    if (!filter->Build({{"volume", {}}, sink}, "audio/x-raw")) return nullptr;
    return filter;
}

void SoundRendererFilter::SetVolume(double linear) {
    g_object_set(elements_.front().get(), "volume", linear, nullptr);
}

// ---------------------------------------------------------------------------------------------

WindowlessVideoControl::WindowlessVideoControl(std::shared_ptr<FrameStore> frames)
    : frames_(std::move(frames)) {}

// The surface goes with the renderer: a window outlives many renderers (a graph built again,
// a second window's graph per recording), and each surface left on it would keep the frame
// store and its last picture.
WindowlessVideoControl::~WindowlessVideoControl() {
    // Null when the window was destroyed first and took the surface with it. A widget may be
    // deleted only on its own thread, so from elsewhere the deletion is posted to that thread's
    // event loop.
    if (!surface_) return;
    if (surface_->thread() == QThread::currentThread())
        delete surface_.data();
    else
        surface_->deleteLater();
}

HRESULT WindowlessVideoControl::SetVideoClippingWindow(QWidget* window) {
    if (surface_) {
        // The old surface belongs to its window; it only stops showing our frames.
        surface_->hide();
        surface_->deleteLater();
        surface_.clear();
    }
    if (window == nullptr) return S_OK;
    surface_ = new VideoSurface(frames_, window);  // owned by the window
    surface_->show();
    // A new surface does not have the rectangles, mode and colour set earlier, so they are handed
    // over now. Setters called while there is no surface only store their values for this moment.
    Apply();
    return S_OK;
}

HRESULT WindowlessVideoControl::SetBorderColor(std::uint32_t colorRef) {
    border_ = colorRef;
    Apply();
    return S_OK;
}

HRESULT WindowlessVideoControl::SetAspectRatioMode(int mode) {
    if (mode != VMR9ARMode_None && mode != VMR9ARMode_LetterBox) return E_INVALIDARG;
    aspectMode_ = mode;
    Apply();
    return S_OK;
}

HRESULT WindowlessVideoControl::GetAspectRatioMode(int* mode) const {
    if (mode == nullptr) return E_POINTER;
    *mode = aspectMode_;
    return S_OK;
}

HRESULT WindowlessVideoControl::SetVideoPosition(const QRect* source, const QRect* destination) {
    if (source == nullptr && destination == nullptr) return E_POINTER;
    if (source != nullptr) source_ = *source;
    if (destination != nullptr) destination_ = *destination;
    Apply();
    return S_OK;
}

// With a surface, the rectangles in effect on it are reported, which can differ from those set;
// without one the stored values come back.
HRESULT WindowlessVideoControl::GetVideoPosition(QRect* source, QRect* destination) const {
    if (source == nullptr || destination == nullptr) return E_POINTER;
    *source = surface_ ? surface_->EffectiveSource() : source_;
    *destination = surface_ ? surface_->EffectiveDestination() : destination_;
    return S_OK;
}

// Before the first picture the sizes are written as 0 and the result is E_FAIL. The aspect values
// repeat the size in pixels, so pixels count as square.
HRESULT WindowlessVideoControl::GetNativeVideoSize(long* width, long* height, long* arWidth,
                                                   long* arHeight) const {
    if (width == nullptr || height == nullptr) return E_POINTER;
    const QImage frame = frames_->Current();
    *width = frame.width();
    *height = frame.height();
    if (arWidth != nullptr) *arWidth = frame.width();
    if (arHeight != nullptr) *arHeight = frame.height();
    return frame.isNull() ? E_FAIL : S_OK;
}

HRESULT WindowlessVideoControl::GetCurrentImage(QImage& image) const {
    image = frames_->Current().copy();
    return image.isNull() ? E_FAIL : S_OK;
}

HRESULT WindowlessVideoControl::RepaintVideo() {
    if (surface_) surface_->update();
    return S_OK;
}

VideoSurface* WindowlessVideoControl::Surface() const { return surface_.data(); }

void WindowlessVideoControl::Apply() {
    if (!surface_) return;
    // The colour holds red in its lowest byte: 0x00FF8000 gives red 0, green 128 and blue 255.
    const QColor border(static_cast<int>(border_ & 0xFF), static_cast<int>((border_ >> 8) & 0xFF),
                        static_cast<int>((border_ >> 16) & 0xFF));
    surface_->SetPresentation(source_, destination_, aspectMode_, border);
}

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
    // Made once and kept, so setting the mode again leaves the window and its settings in place.
    if (!control_) control_ = std::make_unique<WindowlessVideoControl>(frames_);
    return S_OK;
}

// The result points at the control but shares ownership of the renderer, so holding it keeps both
// alive. Null before SetRenderingMode has succeeded, or when self does not point to this object.
std::shared_ptr<WindowlessVideoControl> VideoRenderer::WindowlessControl(
    const std::shared_ptr<VideoRenderer>& self) {
    if (!self || self.get() != this || !control_) return nullptr;
    return std::shared_ptr<WindowlessVideoControl>(self, control_.get());
}

// ---------------------------------------------------------------------------------------------

HRESULT MakeAsfReader(const std::string& nativePath, FilterPtr& filter) {
    // Cleared first, so on each failure the caller holds null. A missing path or a directory gives
    // E_FILE_NOT_FOUND, an unreadable header VFW_E_UNKNOWN_FILE_TYPE, and missing elements E_FAIL.
    // The header is read here because the pins are made from it, before the demuxer has run.
    filter.reset();
    struct stat info {};
    if (nativePath.empty() || ::stat(nativePath.c_str(), &info) != 0 || !S_ISREG(info.st_mode))
        return E_FILE_NOT_FOUND;
    std::optional<AsfHeaderFacts> header = ReadAsfHeader(nativePath);
    if (!header) return VFW_E_UNKNOWN_FILE_TYPE;
    std::shared_ptr<AsfReader> reader(new AsfReader(nativePath, std::move(*header)));
    reader->fileSource_ = MakeElement({"filesrc", {}});
    reader->demux_ = MakeElement({"asfdemux", {}});
    if (!reader->fileSource_ || !reader->demux_) return E_FAIL;
    // Set as it is: a property text would be taken for UTF-8, and a file name need not be.
    g_object_set(reader->fileSource_.get(), "location", nativePath.c_str(), nullptr);
    filter = std::move(reader);
    return S_OK;
}

HRESULT MakeAsfReader(const QString& path, FilterPtr& filter) {
    return MakeAsfReader(QFile::encodeName(path).toStdString(), filter);
}

AsfReader::AsfReader(std::string path, AsfHeaderFacts header)
    : MediaFilter(QStringLiteral("ASF Reader")),
      path_(std::move(path)),
      header_(std::move(header)) {
    // A video stream with output number 2 and index 0 of its kind becomes pin "Raw Video 2",
    // matched to demuxer pad "video_0". The stored pin pointer stays valid as more pins are added,
    // because each pin is allocated on its own.
    for (const AsfStream& stream : header_.streams) {
        const bool video = stream.kind == AsfStreamKind::Video;
        const QString name =
            QStringLiteral("Raw %1 %2").arg(video ? "Video" : "Audio").arg(stream.outputNumber);
        MediaPin& pin = AddPin(name, PINDIR_OUTPUT);
        // The demuxer numbers its pads per kind in header order.
        outputs_.push_back({&pin, stream,
                            (video ? "video_" : "audio_") + std::to_string(stream.indexOfKind),
                            nullptr});
    }
}

AsfReader::~AsfReader() = default;

std::optional<REFERENCE_TIME> AsfReader::LastVideoStart() const {
    if (!lastVideoStart_) {
        const auto video =
            std::find_if(header_.streams.begin(), header_.streams.end(), [](const AsfStream& s) {
                return s.kind == AsfStreamKind::Video && s.indexOfKind == 0;
            });
        lastVideoStart_ = video == header_.streams.end()
                              ? std::nullopt
                              : ReadLastFrameStart(path_, header_, video->number);
    }
    return *lastVideoStart_;
}

CapsRef AsfReader::PinCaps(const MediaPin& pin) const {
    for (const Output& output : outputs_)
        if (output.pin == &pin) return CapsFromText(StreamCapsText(output.stream));
    return nullptr;
}

bool AsfReader::Join(GstBin& pipeline) {
    gst_bin_add_many(&pipeline, fileSource_.get(), demux_.get(), nullptr);
    if (!gst_element_link(fileSource_.get(), demux_.get())) {
        Leave(pipeline);
        return false;
    }
    // The handlers are connected last, so a failed link leaves none behind.
    pipeline_ = &pipeline;
    padAdded_ =
        g_signal_connect(demux_.get(), "pad-added", G_CALLBACK(&AsfReader::OnPadAdded), this);
    noMorePads_ =
        g_signal_connect(demux_.get(), "no-more-pads", G_CALLBACK(&AsfReader::OnNoMorePads), this);
    return true;
}

// The handlers go first, so no further pad signal reaches a reader that is being taken out. With
// the demuxer in NULL nothing feeds the queues, and Unrealise can remove them.
void AsfReader::Leave(GstBin& pipeline) {
    for (gulong* handler : {&padAdded_, &noMorePads_}) {
        if (*handler != 0) g_signal_handler_disconnect(demux_.get(), *handler);
        *handler = 0;
    }
    for (GstElement* element : {fileSource_.get(), demux_.get()}) {
        if (GST_OBJECT_PARENT(element) != GST_OBJECT(&pipeline)) continue;
        gst_element_set_state(element, GST_STATE_NULL);
        gst_bin_remove(&pipeline, element);
    }
    Unrealise(pipeline);
    pipeline_ = nullptr;
}

void AsfReader::SyncWithPipeline() {
    gst_element_sync_state_with_parent(demux_.get());
    gst_element_sync_state_with_parent(fileSource_.get());
}

// Null until the demuxer has announced this pin's pad, since the queue exists only from then on.
GstPad* AsfReader::JoinedPad(MediaPin& pin) {
    for (Output& output : outputs_) {
        if (output.pin != &pin || !output.queue) continue;
        GstRef<GstPad> pad(gst_element_get_static_pad(output.queue.get(), "src"));
        return pad.get();  // the queue keeps its own reference
    }
    return nullptr;
}

// Disconnecting by data removes both level handlers, since each was connected with this reader as
// its data. A queue belongs to one run; the next run's pads get new ones.
void AsfReader::Unrealise(GstBin& pipeline) {
    for (Output& output : outputs_) {
        if (!output.queue) continue;
        g_signal_handlers_disconnect_by_data(output.queue.get(), this);
        if (GST_OBJECT_PARENT(output.queue.get()) == GST_OBJECT(&pipeline)) {
            gst_element_set_state(output.queue.get(), GST_STATE_NULL);
            gst_bin_remove(&pipeline, output.queue.get());
        }
        output.queue.reset();
    }
}

void AsfReader::OnPadAdded(GstElement* /*demux*/, GstPad* pad, gpointer self) {
    auto& reader = *static_cast<AsfReader*>(self);
    const auto lock = reader.LockStructure();
    const GCharRef name(gst_pad_get_name(pad));
    for (Output& output : reader.outputs_) {
        // A stream whose pin is connected to nothing gets no queue, and its demuxer pad stays
        // unlinked.
        if (output.demuxPad != name.get() || output.pin->ConnectedTo() == nullptr) continue;
        if (reader.pipeline_ == nullptr || output.queue) return;
        // A queue after each demuxer pad: without it the branches' preroll deadlocks.
        output.queue = MakeElement({"queue", {}});
        if (!output.queue) return;
        // The variadic call converts nothing, so each value must have the property's own width: 64
        // bits for the time, guint for the other two. Zero switches the buffer count limit off,
        // leaving time and bytes to decide when the queue is full.
        g_object_set(output.queue.get(), "max-size-time", kFirstReadAhead, "max-size-buffers", 0u,
                     "max-size-bytes", kMostQueuedBytes, nullptr);
        g_signal_connect(output.queue.get(), "overrun", G_CALLBACK(&AsfReader::OnQueueLevel),
                         &reader);
        g_signal_connect(output.queue.get(), "underrun", G_CALLBACK(&AsfReader::OnQueueLevel),
                         &reader);
        gst_bin_add(reader.pipeline_, output.queue.get());
        GstRef<GstPad> queueSource(gst_element_get_static_pad(output.queue.get(), "src"));
        // The branch behind the queue joins before the queue starts and before the demuxer pad is
        // linked, so no data can arrive at a half-built branch. When it cannot join, the queue is
        // taken out again and the stream stays unlinked.
        if (!reader.RealiseOutput(*output.pin, *queueSource)) {
            gst_element_set_state(output.queue.get(), GST_STATE_NULL);
            gst_bin_remove(reader.pipeline_, output.queue.get());
            output.queue.reset();
            return;
        }
        gst_element_sync_state_with_parent(output.queue.get());
        GstRef<GstPad> queueSink(gst_element_get_static_pad(output.queue.get(), "sink"));
        gst_pad_link(pad, queueSink.get());
        return;
    }
}

// Tells the graph that the set of branches is complete, even when no stream was connected; a wait
// for preroll first waits for this.
void AsfReader::OnNoMorePads(GstElement* /*demux*/, gpointer self) {
    auto& reader = *static_cast<AsfReader*>(self);
    const auto lock = reader.LockStructure();
    reader.OutputsAnnounced();
}

// A queue ran full or empty (on a streaming thread, the queue's lock not held). The demuxer
// feeds every queue from one thread, so a full queue stops the others' data too: while one is
// empty, each full one may grow.
void AsfReader::OnQueueLevel(GstElement* /*queue*/, gpointer self) {
    static_cast<AsfReader*>(self)->LetFullQueuesGrow();
}

void AsfReader::LetFullQueuesGrow() {
    const auto lock = LockStructure();
    // Reads a property into a value of the caller's type, which must match the property's, since
    // g_object_get writes through the pointer unchecked.
    const auto property = [](const GstRef<GstElement>& queue, const char* name, auto value) {
        g_object_get(queue.get(), name, &value, nullptr);
        return value;
    };
    const bool oneEmpty = std::any_of(outputs_.begin(), outputs_.end(), [&](const Output& o) {
        return o.queue && property(o.queue, "current-level-buffers", guint{0}) == 0;
    });
    if (!oneEmpty) return;
    const auto recording = static_cast<guint64>(std::max<REFERENCE_TIME>(0, Duration()));
    // The duration is in units of 100 ns and the queue limit in nanoseconds, hence the factor 100;
    // the test before it keeps the product from wrapping. A 20 s recording gives 20,000,000,000 ns
    // and is raised to one minute, while 10 minutes stay 600 s.
    const guint64 most =
        std::max(kShortestRecording, recording > G_MAXUINT64 / 100 ? G_MAXUINT64 : recording * 100);
    for (const Output& o : outputs_) {
        if (!o.queue) continue;
        const guint64 limit = property(o.queue, "max-size-time", guint64{0});
        // Zero means the queue has no time limit to raise. One that is below its limit is not full
        // by time, so it keeps the limit it has.
        if (limit == 0 || limit >= most ||
            property(o.queue, "current-level-time", guint64{0}) < limit)
            continue;
        // Setting a limit wakes a demuxer that waits on this queue.
        g_object_set(o.queue.get(), "max-size-time", limit > most / 2 ? most : limit * 2, nullptr);
    }
}

}  // namespace kestrova::media
