#pragma once

#include <QString>
#include <cstdint>
#include <functional>
#include <memory>
#include <span>

#include "platform/media/ChainFilter.h"

namespace kestrova::media {

// What the video decoder does to every key-frame buffer before parsing (the recorder's key-frame
// unscrambling, installed by the player); nothing when none is installed.
using KeyFrameTransform = std::function<void(std::span<std::uint8_t>)>;
void SetKeyFrameTransform(KeyFrameTransform transform);

// "ffdshow Video Decoder": passes key frames through the installed transform (taken when the
// decoder is created), then parses and decodes H.264.
class VideoDecoderFilter final : public ChainFilter {
public:
    static std::shared_ptr<VideoDecoderFilter> Create(const QString& friendlyName);

private:
    explicit VideoDecoderFilter(const QString& friendlyName);
};

}  // namespace kestrova::media
