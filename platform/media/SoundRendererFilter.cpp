/*
 * Builds a chain of a volume element followed by the given sink, accepting raw audio; SetVolume
 * relies on that order, since it addresses the first element.
 */
#include "platform/media/SoundRendererFilter.h"

namespace kestrova::media {

SoundRendererFilter::SoundRendererFilter(const QString& friendlyName)
    : ChainFilter(friendlyName, {"Audio Input pin (rendered)", {}}) {}

std::shared_ptr<SoundRendererFilter> SoundRendererFilter::Create(const QString& friendlyName,
                                                                 const ElementRecipe& sink) {
    std::shared_ptr<SoundRendererFilter> filter(new SoundRendererFilter(friendlyName));
    if (!filter->Build({{"volume", {}}, sink}, "audio/x-raw")) return nullptr;
    return filter;
}

void SoundRendererFilter::SetVolume(double linear) {
    // The factor is linear: 1.0 leaves samples unchanged, 0.0 silences them.
    g_object_set(elements_.front().get(), "volume", linear, nullptr);
}

}  // namespace kestrova::media
