/*
 * Keeps a series of GStreamer elements and moves them into and out of a graph's pipeline as one
 * unit. Build makes the elements and SetElements takes the pads at both ends, which answer caps
 * queries and serve as link points. Join adds and links the elements, SyncWithPipeline then brings
 * them to the pipeline's state, and Leave takes them out. The filter holds its own references
 * throughout, so the same elements can join again.
 */
#include "platform/media/ChainFilter.h"

#include <utility>

namespace kestrova::media {

ChainFilter::ChainFilter(const QString& friendlyName, const Pins& pins)
    : MediaFilter(friendlyName) {
    if (!pins.input.isEmpty()) AddPin(pins.input, PINDIR_INPUT);
    if (!pins.output.isEmpty()) AddPin(pins.output, PINDIR_OUTPUT);
}

std::shared_ptr<ChainFilter> ChainFilter::Create(const QString& friendlyName, const Pins& pins,
                                                 const std::vector<ElementRecipe>& chain,
                                                 const std::string& inputCaps) {
    std::shared_ptr<ChainFilter> filter(new ChainFilter(friendlyName, pins));
    if (!filter->Build(chain, inputCaps)) return nullptr;
    return filter;
}

// Elements gather in a local list first, so a recipe that fails leaves the filter's members
// unchanged.
bool ChainFilter::Build(const std::vector<ElementRecipe>& chain, const std::string& inputCaps) {
    std::vector<GstRef<GstElement>> elements;
    for (const ElementRecipe& recipe : chain) {
        GstRef<GstElement> element = MakeElement(recipe);
        if (!element) return false;
        elements.push_back(std::move(element));
    }
    if (elements.empty()) return false;
    inputCaps_ = CapsFromText(inputCaps);
    SetElements(std::move(elements));
    return true;
}

void ChainFilter::SetElements(std::vector<GstRef<GstElement>> elements) {
    elements_ = std::move(elements);
    inputPad_.reset();
    outputPad_.reset();
    if (elements_.empty()) return;
    inputPad_.reset(gst_element_get_static_pad(elements_.front().get(), "sink"));
    // Null when the last element has no "src" pad, as with a sink; PinCaps then returns null for
    // an output pin.
    outputPad_.reset(gst_element_get_static_pad(elements_.back().get(), "src"));
}

GstElement* ChainFilter::Element(std::size_t index) const {
    return index < elements_.size() ? elements_[index].get() : nullptr;
}

CapsRef ChainFilter::PinCaps(const MediaPin& pin) const {
    if (pin.Direction() == PINDIR_INPUT && inputCaps_)
        return AdoptCaps(gst_caps_ref(inputCaps_.get()));
    GstPad* pad = pin.Direction() == PINDIR_INPUT ? inputPad_.get() : outputPad_.get();
    if (pad == nullptr) return nullptr;
    return AdoptCaps(gst_pad_query_caps(pad, nullptr));
}

bool ChainFilter::Join(GstBin& pipeline) {
    // All elements go in before the first link, since gst_element_link needs both under a common
    // parent.
    for (const auto& element : elements_) gst_bin_add(&pipeline, element.get());
    for (std::size_t i = 1; i < elements_.size(); ++i) {
        if (!gst_element_link(elements_[i - 1].get(), elements_[i].get())) {
            Leave(pipeline);
            return false;
        }
    }
    return true;
}

void ChainFilter::Leave(GstBin& pipeline) {
    for (const auto& element : elements_) {
        if (GST_OBJECT_PARENT(element.get()) != GST_OBJECT(&pipeline)) continue;
        // Once out of the bin an element no longer follows the pipeline's state, so it is shut
        // down first.
        gst_element_set_state(element.get(), GST_STATE_NULL);
        gst_bin_remove(&pipeline, element.get());
    }
}

void ChainFilter::SyncWithPipeline() {
    // Last to first, so that each element can take data before the one feeding it starts.
    for (auto it = elements_.rbegin(); it != elements_.rend(); ++it)
        gst_element_sync_state_with_parent(it->get());
}

GstPad* ChainFilter::JoinedPad(MediaPin& pin) {
    return pin.Direction() == PINDIR_INPUT ? inputPad_.get() : outputPad_.get();
}

}  // namespace kestrova::media
