#pragma once

#include <QString>
#include <functional>
#include <memory>
#include <utility>
#include <vector>

#include "platform/media/ElementRecipe.h"
#include "platform/media/MediaFilter.h"

// The filters the player can find by friendly name, in place of the system's filter category:
// our stand-ins, registered in a fixed order. Tests may remove or replace entries.
namespace kestrova::media {

inline const QString kVideoDecoderName = QStringLiteral("ffdshow Video Decoder");
inline const QString kAudioDecoderName = QStringLiteral("ffdshow Audio Decoder");
inline const QString kSoundRendererName = QStringLiteral("DirectSound Audio Renderer");
inline const QString kTeeName = QStringLiteral("Infinite Pin Tee Filter");
inline const QString kAviDecompressorName = QStringLiteral("AVI Decompressor");
inline const QString kColourConverterName = QStringLiteral("Colour space convertor");
inline const QString kVideoRendererName = QStringLiteral("Video Mixing Renderer 9");

using FilterFactory = std::function<FilterPtr()>;

class FilterRegistry {
public:
    // The registry of the process, with the standard stand-ins.
    static FilterRegistry& Instance();

    // The friendly names in registration order (what an enumeration of the category yields).
    [[nodiscard]] std::vector<QString> FriendlyNames() const;
    // Makes a new filter of that exact name; null when there is none or it cannot be made.
    [[nodiscard]] FilterPtr Create(const QString& friendlyName) const;

    // Adds or replaces an entry (a replaced entry keeps its place).
    void Register(const QString& friendlyName, FilterFactory factory);
    // False when there was no such entry.
    bool Remove(const QString& friendlyName);
    // Back to the standard stand-ins.
    void Reset();

private:
    FilterRegistry();
    std::vector<std::pair<QString, FilterFactory>> entries_;
};

// The standard sound renderer on the given sink element ("autoaudiosink" normally).
FilterFactory SoundRendererFactory(const ElementRecipe& sink);

}  // namespace kestrova::media
