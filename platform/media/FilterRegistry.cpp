/*
 * Keeps an ordered table that maps friendly names to factories and builds a new filter from it on
 * request. The constructor fills the table through Reset, so the first call of Instance already
 * yields the standard entries. Names are compared exactly and the table is searched from the
 * front; Register keeps them unique.
 */
#include "platform/media/FilterRegistry.h"

#include <algorithm>

#include "platform/media/AudioDecoderFilter.h"
#include "platform/media/ChainFilter.h"
#include "platform/media/FilterGraph.h"
#include "platform/media/InfiniteTeeFilter.h"
#include "platform/media/SoundRendererFilter.h"
#include "platform/media/VideoDecoderFilter.h"
#include "platform/media/VideoRenderer.h"

namespace kestrova::media {

FilterRegistry& FilterRegistry::Instance() {
    static FilterRegistry registry;
    return registry;
}

FilterRegistry::FilterRegistry() { Reset(); }

// The lambda holds its own copy of the recipe, because the factory outlives the argument: Reset
// passes a temporary.
FilterFactory SoundRendererFactory(const ElementRecipe& sink) {
    return [sink]() -> FilterPtr { return SoundRendererFilter::Create(kSoundRendererName, sink); };
}

// Clearing first also drops added entries and restores the standard order, since each Register
// below then appends.
void FilterRegistry::Reset() {
    entries_.clear();
    Register(kVideoDecoderName,
             [] { return FilterPtr(VideoDecoderFilter::Create(kVideoDecoderName)); });
    Register(kAudioDecoderName,
             [] { return FilterPtr(AudioDecoderFilter::Create(kAudioDecoderName)); });
    // autoaudiosink falls back to a fake sink where there is no sound device.
    Register(kSoundRendererName, SoundRendererFactory({"autoaudiosink", {}}));
    Register(kTeeName, [] { return FilterPtr(InfiniteTeeFilter::Create(kTeeName)); });
    Register(kAviDecompressorName, [] {
        // The branch's thread boundary.
        return FilterPtr(
            ChainFilter::Create(kAviDecompressorName, {"XForm In", "XForm Out"}, {{"queue", {}}}));
    });
    // The capsfilter pins the converter's output to the picture format; without it videoconvert
    // could settle on another raw format with whatever follows.
    Register(kColourConverterName, [] {
        return FilterPtr(ChainFilter::Create(
            kColourConverterName, {"Input", "XForm Out"},
            {{"videoconvert", {}}, {"capsfilter", {{"caps", kPictureFormatCaps}}}}, "video/x-raw"));
    });
    Register(kVideoRendererName,
             [] { return FilterPtr(VideoRenderer::Create(kVideoRendererName)); });
}

std::vector<QString> FilterRegistry::FriendlyNames() const {
    std::vector<QString> names;
    names.reserve(entries_.size());
    for (const auto& entry : entries_) names.push_back(entry.first);
    return names;
}

FilterPtr FilterRegistry::Create(const QString& friendlyName) const {
    // The factories make GStreamer elements, which needs the library initialised first.
    if (!InitialiseMedia()) return nullptr;
    for (const auto& [name, factory] : entries_)
        if (name == friendlyName) return factory();
    return nullptr;
}

void FilterRegistry::Register(const QString& friendlyName, FilterFactory factory) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& e) { return e.first == friendlyName; });
    if (found != entries_.end())
        found->second = std::move(factory);
    else
        entries_.emplace_back(friendlyName, std::move(factory));
}

// Removing an entry gives up its place: a tee removed and registered again comes last, after the
// video renderer.
bool FilterRegistry::Remove(const QString& friendlyName) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& e) { return e.first == friendlyName; });
    if (found == entries_.end()) return false;
    entries_.erase(found);
    return true;
}

}  // namespace kestrova::media
