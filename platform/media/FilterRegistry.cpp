#include "platform/media/FilterRegistry.h"

#include <algorithm>

namespace kestrova::media {

TFilterRegistry& TFilterRegistry::Instance() {
    static TFilterRegistry registry;
    return registry;
}

TFilterRegistry::TFilterRegistry() { Reset(); }

FilterFactory SoundRendererFactory(const ElementSpec& sink) {
    return [sink]() -> FilterPtr { return TSoundRenderer::Create(kSoundRendererName, sink); };
}

void TFilterRegistry::Reset() {
    entries_.clear();
    Register(kVideoDecoderName, [] { return FilterPtr(TVideoDecoder::Create(kVideoDecoderName)); });
    Register(kAudioDecoderName, [] { return FilterPtr(TAudioDecoder::Create(kAudioDecoderName)); });
    // autoaudiosink falls back to a fake sink where there is no sound device.
    Register(kSoundRendererName, SoundRendererFactory({"autoaudiosink", {}}));
    Register(kTeeName, [] { return FilterPtr(TTeeFilter::Create(kTeeName)); });
    Register(kAviDecompressorName, [] {
        // The branch's thread boundary.
        return FilterPtr(
            TChainFilter::Create(kAviDecompressorName, {"XForm In", "XForm Out"}, {{"queue", {}}}));
    });
    Register(kColourConverterName, [] {
        return FilterPtr(TChainFilter::Create(
            kColourConverterName, {"Input", "XForm Out"},
            {{"videoconvert", {}}, {"capsfilter", {{"caps", "video/x-raw,format=RGB"}}}},
            "video/x-raw"));
    });
    Register(kVideoRendererName,
             [] { return FilterPtr(TVideoRenderer::Create(kVideoRendererName)); });
}

std::vector<QString> TFilterRegistry::FriendlyNames() const {
    std::vector<QString> names;
    names.reserve(entries_.size());
    for (const auto& entry : entries_) names.push_back(entry.first);
    return names;
}

FilterPtr TFilterRegistry::Create(const QString& friendlyName) const {
    if (!InitialiseMedia()) return nullptr;
    for (const auto& [name, factory] : entries_)
        if (name == friendlyName) return factory();
    return nullptr;
}

void TFilterRegistry::Register(const QString& friendlyName, FilterFactory factory) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& e) { return e.first == friendlyName; });
    if (found != entries_.end())
        found->second = std::move(factory);
    else
        entries_.emplace_back(friendlyName, std::move(factory));
}

bool TFilterRegistry::Remove(const QString& friendlyName) {
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [&](const auto& e) { return e.first == friendlyName; });
    if (found == entries_.end()) return false;
    entries_.erase(found);
    return true;
}

}  // namespace kestrova::media
