/*
 * Implements what filters share: owning and finding pins, describing and checking their caps
 * through the virtual PinCaps, and passing calls from sources on to the graph. Outside a graph
 * those calls do nothing, and RealiseOutput returns false.
 */
#include "platform/media/MediaFilter.h"

#include "platform/media/FilterGraph.h"

namespace kestrova::media {

std::vector<std::string> MediaPin::MediaTypes() const {
    std::vector<std::string> types;
    const CapsRef caps = owner_.PinCaps(*this);
    // ANY caps hold no structures, so the loop below would list nothing for them; null caps give
    // an empty list.
    if (!caps || gst_caps_is_any(caps.get())) {
        if (caps) types.emplace_back("ANY");
        return types;
    }
    for (guint i = 0; i < gst_caps_get_size(caps.get()); ++i) {
        const CapsRef one = AdoptCaps(gst_caps_copy_nth(caps.get(), i));
        types.push_back(CapsText(one.get()));
    }
    return types;
}

MediaFilter::~MediaFilter() = default;

std::vector<MediaPin*> MediaFilter::Pins() const {
    std::vector<MediaPin*> pins;
    pins.reserve(pins_.size());
    for (const auto& pin : pins_) pins.push_back(pin.get());
    return pins;
}

MediaPin* MediaFilter::FindPin(const QString& name, PIN_DIRECTION direction) const {
    for (const auto& pin : pins_)
        if (pin->Direction() == direction && pin->Name() == name) return pin.get();
    return nullptr;
}

MediaPin& MediaFilter::AddPin(const QString& name, PIN_DIRECTION direction) {
    // Each pin is allocated on its own, so pointers to it stay valid when the vector grows.
    pins_.push_back(std::make_unique<MediaPin>(*this, name, direction));
    return *pins_.back();
}

HRESULT MediaFilter::AcceptInput(MediaPin& input, const GstCaps& offered) {
    const CapsRef accepted = PinCaps(input);
    if (!accepted) return VFW_E_TYPE_NOT_ACCEPTED;
    // An overlap is enough; the offered caps need not be a subset of the accepted ones.
    return gst_caps_can_intersect(accepted.get(), &offered) ? S_OK : VFW_E_TYPE_NOT_ACCEPTED;
}

std::unique_lock<std::recursive_mutex> MediaFilter::LockStructure() const {
    // The lock returned here owns no mutex, so callers can hold it either way.
    if (graph_ == nullptr) return {};
    return std::unique_lock(graph_->structureMutex_);
}

bool MediaFilter::RealiseOutput(MediaPin& pin, GstPad& pad) {
    return graph_ != nullptr && graph_->Realise(pin, pad);
}

void MediaFilter::OutputsAnnounced() {
    if (graph_ != nullptr) graph_->SourceAnnounced();
}

}  // namespace kestrova::media
