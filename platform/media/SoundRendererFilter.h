#pragma once

#include <QString>
#include <memory>

#include "platform/media/ChainFilter.h"
#include "platform/media/ElementRecipe.h"

namespace kestrova::media {

// The sound renderer: a volume stage and the sink ("autoaudiosink", or what tests inject).
class SoundRendererFilter final : public ChainFilter {
public:
    static std::shared_ptr<SoundRendererFilter> Create(const QString& friendlyName,
                                                       const ElementRecipe& sink);
    void SetVolume(double linear);

private:
    explicit SoundRendererFilter(const QString& friendlyName);
};

}  // namespace kestrova::media
