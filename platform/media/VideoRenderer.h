#pragma once

#include <gst/gst.h>

#include <QString>
#include <memory>

#include "platform/media/ChainFilter.h"
#include "platform/media/MediaTypes.h"
#include "platform/media/WindowlessVideoControl.h"

namespace kestrova::media {

class FrameStore;

// The picture renderer's pixel format: 32-bit words 0xffRRGGBB, which Qt paints as they are
// (QImage::Format_RGB32).
#if G_BYTE_ORDER == G_LITTLE_ENDIAN
inline constexpr const char* kPictureFormatCaps = "video/x-raw, format=(string)BGRx";
#else
inline constexpr const char* kPictureFormatCaps = "video/x-raw, format=(string)xRGB";
#endif

// "Video Mixing Renderer 9": an appsink taking RGB frames into the frame store.
class VideoRenderer final : public ChainFilter {
public:
    static std::shared_ptr<VideoRenderer> Create(const QString& friendlyName);
    ~VideoRenderer() override;

    HRESULT SetRenderingMode(int mode);
    // The control, sharing the renderer's lifetime; null before windowless mode was set.
    std::shared_ptr<WindowlessVideoControl> WindowlessControl(
        const std::shared_ptr<VideoRenderer>& self);
    // The frames it received, whatever mode it is in.
    [[nodiscard]] const std::shared_ptr<FrameStore>& Frames() const { return frames_; }

private:
    explicit VideoRenderer(const QString& friendlyName);
    std::shared_ptr<FrameStore> frames_;
    std::unique_ptr<WindowlessVideoControl> control_;
    int mode_ = 0;
};

}  // namespace kestrova::media
