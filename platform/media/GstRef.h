#pragma once

#include <gst/gst.h>

#include <memory>
#include <string>

// Owning references to GStreamer objects: one unique_ptr per kind with the matching unref.
namespace kestrova::media {

struct GstObjectUnref {
    void operator()(gpointer object) const { gst_object_unref(object); }
};
struct GstCapsUnref {
    void operator()(GstCaps* caps) const { gst_caps_unref(caps); }
};
struct GstSampleUnref {
    void operator()(GstSample* sample) const { gst_sample_unref(sample); }
};
struct GstMessageUnref {
    void operator()(GstMessage* message) const { gst_message_unref(message); }
};
struct GFreeDeleter {
    void operator()(gpointer memory) const { g_free(memory); }
};
struct GErrorFree {
    void operator()(GError* error) const { g_error_free(error); }
};

template <class T>
using GstRef = std::unique_ptr<T, GstObjectUnref>;
using CapsRef = std::unique_ptr<GstCaps, GstCapsUnref>;
using SampleRef = std::unique_ptr<GstSample, GstSampleUnref>;
using MessageRef = std::unique_ptr<GstMessage, GstMessageUnref>;
using GCharRef = std::unique_ptr<gchar, GFreeDeleter>;
using GErrorRef = std::unique_ptr<GError, GErrorFree>;

// Takes over a reference the caller owns (a full reference, or a floating one that is sunk).
template <class T>
GstRef<T> Adopt(T* object) {
    if (object != nullptr && g_object_is_floating(object)) gst_object_ref_sink(object);
    return GstRef<T>(object);
}

// Adds a reference of our own to an object that someone else holds.
template <class T>
GstRef<T> Share(T* object) {
    if (object != nullptr) gst_object_ref(object);
    return GstRef<T>(object);
}

inline CapsRef AdoptCaps(GstCaps* caps) { return CapsRef(caps); }

// Caps from their text; null for an empty text.
inline CapsRef CapsFromText(const std::string& text) {
    return text.empty() ? CapsRef() : AdoptCaps(gst_caps_from_string(text.c_str()));
}

// Caps as text ("video/x-h264, stream-format=(string)byte-stream, ...").
inline std::string CapsText(const GstCaps* caps) {
    if (caps == nullptr) return {};
    const GCharRef text(gst_caps_to_string(caps));
    return text ? std::string(text.get()) : std::string();
}

}  // namespace kestrova::media
