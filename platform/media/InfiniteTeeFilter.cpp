/*
 * Copies one input to a growing number of outputs through a single GStreamer tee. Connecting the
 * last free output pin makes PinChanged add another, while the tee's own source pads are requested
 * only when JoinedPad is first asked for them. Leave gives those pads back, so a later Join starts
 * with none.
 */
#include "platform/media/InfiniteTeeFilter.h"

#include <algorithm>

#include "platform/media/ElementRecipe.h"

namespace kestrova::media {

InfiniteTeeFilter::InfiniteTeeFilter(const QString& friendlyName) : MediaFilter(friendlyName) {
    AddPin("Input", PINDIR_INPUT);
    AddPin("Output1", PINDIR_OUTPUT);
}

std::shared_ptr<InfiniteTeeFilter> InfiniteTeeFilter::Create(const QString& friendlyName) {
    std::shared_ptr<InfiniteTeeFilter> filter(new InfiniteTeeFilter(friendlyName));
    // Without allow-not-linked the tee would report an error upstream while no output is linked.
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
    // The input pin is counted too, so the size is already the next number: Input and Output1 make
    // 2, hence "Output2".
    if (!free) AddPin(QStringLiteral("Output%1").arg(pins.size()), PINDIR_OUTPUT);
}

bool InfiniteTeeFilter::Join(GstBin& pipeline) {
    return gst_bin_add(&pipeline, tee_.get()) == TRUE;
}

void InfiniteTeeFilter::Leave(GstBin& pipeline) {
    // Does nothing unless the tee is in this very pipeline.
    if (GST_OBJECT_PARENT(tee_.get()) != GST_OBJECT(&pipeline)) return;
    gst_element_set_state(tee_.get(), GST_STATE_NULL);
    // Releasing takes the pad off the tee; clear() then drops the references held here.
    for (const auto& [pin, pad] : requested_)
        gst_element_release_request_pad(tee_.get(), pad.get());
    requested_.clear();
    gst_bin_remove(&pipeline, tee_.get());
}

void InfiniteTeeFilter::SyncWithPipeline() { gst_element_sync_state_with_parent(tee_.get()); }

GstPad* InfiniteTeeFilter::JoinedPad(MediaPin& pin) {
    if (pin.Direction() == PINDIR_INPUT) {
        GstRef<GstPad> sink(gst_element_get_static_pad(tee_.get(), "sink"));
        return sink.get();  // the element keeps its own reference
    }
    // A pin keeps its pad for as long as the tee is joined, so repeated calls don't request a
    // second one.
    for (const auto& [owner, pad] : requested_)
        if (owner == &pin) return pad.get();
    GstRef<GstPad> pad(gst_element_request_pad_simple(tee_.get(), "src_%u"));
    if (!pad) return nullptr;
    requested_.emplace_back(&pin, std::move(pad));
    return requested_.back().second.get();
}

}  // namespace kestrova::media
