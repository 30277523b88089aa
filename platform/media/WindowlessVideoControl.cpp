/*
 * Holds the settings for showing the picture and passes them to a surface while one exists. The
 * setters store their value first and then call Apply, so they may come before any window is
 * given; SetVideoClippingWindow applies what has been gathered by then. The picture's size and the
 * image copy come straight from the frame store and need no surface.
 */
#include "platform/media/WindowlessVideoControl.h"

#include <QColor>
#include <QThread>
#include <utility>

#include "platform/media/VideoSurface.h"

namespace kestrova::media {

WindowlessVideoControl::WindowlessVideoControl(std::shared_ptr<FrameStore> frames)
    : frames_(std::move(frames)) {}

// The surface goes with the renderer: a window outlives many renderers (a graph built again,
// a second window's graph per recording), and each surface left on it would keep the frame
// store and its last picture.
WindowlessVideoControl::~WindowlessVideoControl() {
    // The QPointer clears itself when the window has already deleted the surface, so nothing is
    // deleted twice. A widget may be deleted only in its own thread; from another one the deletion
    // is left to that thread's event loop.
    if (!surface_) return;
    if (surface_->thread() == QThread::currentThread())
        delete surface_.data();
    else
        surface_->deleteLater();
}

HRESULT WindowlessVideoControl::SetVideoClippingWindow(QWidget* window) {
    if (surface_) {
        // The old surface belongs to its window; it only stops showing our frames.
        surface_->hide();
        surface_->deleteLater();
        surface_.clear();
    }
    // The rectangles, mode and colour stay stored, so a later window starts with them.
    if (window == nullptr) return S_OK;
    surface_ = new VideoSurface(frames_, window);  // owned by the window
    surface_->show();
    Apply();
    return S_OK;
}

HRESULT WindowlessVideoControl::SetBorderColor(std::uint32_t colorRef) {
    border_ = colorRef;
    Apply();
    return S_OK;
}

HRESULT WindowlessVideoControl::SetAspectRatioMode(int mode) {
    // A refused mode leaves the earlier one in force.
    if (mode != VMR9ARMode_None && mode != VMR9ARMode_LetterBox) return E_INVALIDARG;
    aspectMode_ = mode;
    Apply();
    return S_OK;
}

HRESULT WindowlessVideoControl::GetAspectRatioMode(int* mode) const {
    if (mode == nullptr) return E_POINTER;
    *mode = aspectMode_;
    return S_OK;
}

HRESULT WindowlessVideoControl::SetVideoPosition(const QRect* source, const QRect* destination) {
    if (source == nullptr && destination == nullptr) return E_POINTER;
    // A null pointer keeps the old rectangle, while an empty rectangle is stored and brings back
    // the whole picture or window.
    if (source != nullptr) source_ = *source;
    if (destination != nullptr) destination_ = *destination;
    Apply();
    return S_OK;
}

// With a surface, empty rectangles are resolved to the real ones; without it they come back as
// stored, perhaps empty.
HRESULT WindowlessVideoControl::GetVideoPosition(QRect* source, QRect* destination) const {
    if (source == nullptr || destination == nullptr) return E_POINTER;
    *source = surface_ ? surface_->EffectiveSource() : source_;
    *destination = surface_ ? surface_->EffectiveDestination() : destination_;
    return S_OK;
}

// Before the first frame the sizes are written as 0 and the result is E_FAIL. The aspect outputs
// are optional and repeat the pixel size.
HRESULT WindowlessVideoControl::GetNativeVideoSize(long* width, long* height, long* arWidth,
                                                   long* arHeight) const {
    if (width == nullptr || height == nullptr) return E_POINTER;
    const QImage frame = frames_->Current();
    *width = frame.width();
    *height = frame.height();
    if (arWidth != nullptr) *arWidth = frame.width();
    if (arHeight != nullptr) *arHeight = frame.height();
    return frame.isNull() ? E_FAIL : S_OK;
}

HRESULT WindowlessVideoControl::GetCurrentImage(QImage& image) const {
    // The deep copy gives the caller pixels that are not shared with the store. Without a frame,
    // image becomes null.
    image = frames_->Current().copy();
    return image.isNull() ? E_FAIL : S_OK;
}

HRESULT WindowlessVideoControl::RepaintVideo() {
    if (surface_) surface_->update();
    return S_OK;
}

VideoSurface* WindowlessVideoControl::Surface() const { return surface_.data(); }

void WindowlessVideoControl::Apply() {
    if (!surface_) return;
    // Red sits in the lowest byte: 0x00FF8000 gives red 0, green 128, blue 255.
    const QColor border(static_cast<int>(border_ & 0xFF), static_cast<int>((border_ >> 8) & 0xFF),
                        static_cast<int>((border_ >> 16) & 0xFF));
    surface_->SetPresentation(source_, destination_, aspectMode_, border);
}

}  // namespace kestrova::media
