#include "platform/media/FrameEnds.h"

#include <utility>

namespace kestrova::media {

namespace {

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

}  // namespace

GstCaps* FrameStartReference() {
    static GstCaps* const caps = gst_caps_new_empty_simple("timestamp/x-kestrova-frame-start");
    return caps;
}

bool RegisterFrameEnds() {
    static const bool registered =
        gst_element_register(nullptr, kFrameEndsFactory, GST_RANK_NONE, FrameEndsType()) == TRUE;
    return registered;
}

}  // namespace kestrova::media
