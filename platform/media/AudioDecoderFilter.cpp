/*
 * Builds the sound chain from a fixed table that pairs input caps with a decoder. Create starts
 * with audioconvert and audioresample alone; AcceptInput then builds the chain again with the
 * decoder that the offered caps call for. PinCaps announces the same table for the input, less the
 * entries whose decoder factory GStreamer cannot find.
 */
#include "platform/media/AudioDecoderFilter.h"

#include <array>
#include <vector>

namespace kestrova::media {

namespace {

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

}  // namespace

AudioDecoderFilter::AudioDecoderFilter(const QString& friendlyName)
    : ChainFilter(friendlyName, {"In", "Out"}) {}

std::shared_ptr<AudioDecoderFilter> AudioDecoderFilter::Create(const QString& friendlyName) {
    std::shared_ptr<AudioDecoderFilter> filter(new AudioDecoderFilter(friendlyName));
    if (!filter->Build({{"audioconvert", {}}, {"audioresample", {}}}, {})) return nullptr;
    return filter;
}

CapsRef AudioDecoderFilter::PinCaps(const MediaPin& pin) const {
    if (pin.Direction() == PINDIR_OUTPUT) return AdoptCaps(gst_caps_from_string("audio/x-raw"));
    // Never stays empty: the raw entry needs no factory. gst_caps_append takes ownership of the
    // caps it is given, so those are not wrapped in a CapsRef.
    CapsRef all = AdoptCaps(gst_caps_new_empty());
    for (const AllowedDecoder& allowed : kAudioDecoders)
        if (allowed.factory == nullptr ||
            GstRef<GstElementFactory>(gst_element_factory_find(allowed.factory)))
            gst_caps_append(all.get(), gst_caps_from_string(allowed.caps));
    return all;
}

HRESULT AudioDecoderFilter::AcceptInput(MediaPin& /*input*/, const GstCaps& offered) {
    // The first entry that intersects decides, even if its Build fails; later ones are not tried.
    // Offered audio/x-alaw, the loop passes over the raw entry and builds alawdec, audioconvert,
    // audioresample.
    for (const AllowedDecoder& allowed : kAudioDecoders) {
        const CapsRef caps = AdoptCaps(gst_caps_from_string(allowed.caps));
        if (!gst_caps_can_intersect(caps.get(), &offered)) continue;
        std::vector<ElementRecipe> chain;
        if (allowed.factory != nullptr) chain.push_back({allowed.factory, {}});
        chain.push_back({"audioconvert", {}});
        chain.push_back({"audioresample", {}});
        return Build(chain, {}) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
    }
    return VFW_E_TYPE_NOT_ACCEPTED;
}

}  // namespace kestrova::media
