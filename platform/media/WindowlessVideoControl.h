#pragma once

#include <QImage>
#include <QPointer>
#include <QRect>
#include <cstdint>
#include <memory>

#include "platform/media/MediaTypes.h"

class QWidget;

namespace kestrova::media {

class FrameStore;
class VideoSurface;

// The picture renderer's windowless control: where and how the picture is painted.
class WindowlessVideoControl {
public:
    explicit WindowlessVideoControl(std::shared_ptr<FrameStore> frames);
    ~WindowlessVideoControl();
    WindowlessVideoControl(const WindowlessVideoControl&) = delete;
    WindowlessVideoControl& operator=(const WindowlessVideoControl&) = delete;

    // Creates the surface as a child filling the window (owned by it, and deleted with this
    // control); null detaches.
    HRESULT SetVideoClippingWindow(QWidget* window);
    HRESULT SetBorderColor(std::uint32_t colorRef);  // 0x00BBGGRR
    HRESULT SetAspectRatioMode(int mode);
    HRESULT GetAspectRatioMode(int* mode) const;
    // Source rectangle in video pixels, destination in window coordinates; null keeps one.
    HRESULT SetVideoPosition(const QRect* source, const QRect* destination);
    HRESULT GetVideoPosition(QRect* source, QRect* destination) const;
    HRESULT GetNativeVideoSize(long* width, long* height, long* arWidth, long* arHeight) const;
    // A copy of the frame now shown (native size, QImage::Format_RGB32).
    HRESULT GetCurrentImage(QImage& image) const;
    HRESULT RepaintVideo();
    [[nodiscard]] VideoSurface* Surface() const;
    [[nodiscard]] const std::shared_ptr<FrameStore>& Frames() const { return frames_; }

private:
    void Apply();
    std::shared_ptr<FrameStore> frames_;
    QPointer<VideoSurface> surface_;
    QRect source_;       // empty: the whole picture
    QRect destination_;  // empty: the whole window
    int aspectMode_ = VMR9ARMode_LetterBox;
    std::uint32_t border_ = 0;
};

}  // namespace kestrova::media
