#pragma once

#include <gst/gst.h>

#include <QString>
#include <memory>

#include "platform/media/ChainFilter.h"
#include "platform/media/GstRef.h"
#include "platform/media/MediaTypes.h"

namespace kestrova::media {

// "ffdshow Audio Decoder": the decoder for the offered caps from a fixed allow-list, chosen when
// the input pin is connected, then converted to raw sound.
class AudioDecoderFilter final : public ChainFilter {
public:
    static std::shared_ptr<AudioDecoderFilter> Create(const QString& friendlyName);
    [[nodiscard]] CapsRef PinCaps(const MediaPin& pin) const override;

private:
    explicit AudioDecoderFilter(const QString& friendlyName);
    HRESULT AcceptInput(MediaPin& input, const GstCaps& offered) override;
};

}  // namespace kestrova::media
