// The player's camera views: which part of the composite picture the picture panel shows.
#include <QImage>
#include <QRect>

#include "frame/Guarded.h"
#include "platform/media/VideoSurface.h"
#include "player/CameraViews.h"
#include "player/VideoView.h"

using namespace kestrova::player;
using kestrova::frame::Guarded;
using kestrova::frame::GuardedOr;

namespace {

// Built from corner and size, since QRect's two-corner constructor counts the second corner as
// inside: Left 0 with Width() 720 gives right() 719.
QRect ToQRect(const ViewRect& r) { return {QPoint(r.Left, r.Top), QSize(r.Width(), r.Height())}; }

}  // namespace

// Lays out the panel and the picture for one view. ViewWidth and ViewHeight must already hold the
// current size, as FormCreate and ResizeView see to; a mode that is no screen mode becomes the
// four-camera view.
void TPlayControl::ShowChanel(std::int32_t mode) {
    Guarded("TPlayControl::ShowChanel", [&] {
        if (!IsScreenMode(mode)) mode = ScreenModeFourCameras;
        // Without a control both sizes stay 0 and CameraViewOf still gives the panel its place.
        long nativeWidth = 0;
        long nativeHeight = 0;
        if (playback_.WindowlessControl)
            playback_.WindowlessControl->GetNativeVideoSize(&nativeWidth, &nativeHeight, nullptr,
                                                            nullptr);
        const CameraView view =
            CameraViewOf(mode, ViewWidth, ViewHeight, static_cast<int>(nativeWidth),
                         static_cast<int>(nativeHeight));
        Panel9->setGeometry(view.Panel);
        if (playback_.WindowlessControl) {
            // The source stays as it is (the whole frame); only the destination moves.
            const QRect destination = ToQRect(view.Destination);
            playback_.WindowlessControl->SetVideoPosition(nullptr, &destination);
        }
        // Kept after the fallback above, so ResizeView and SaveBMP work with the mode really
        // shown.
        ScreenMode = mode;
    });
}

// False as long as there is no control, or its frame store has counted no frame yet.
bool TPlayControl::PictureShown() const {
    return playback_.WindowlessControl && playback_.WindowlessControl->Frames()->Count() > 0;
}

void TPlayControl::TimerRefreshTimer() {
    Guarded("TPlayControl::FormPaint", [&] {
        if (DriveReady() && playback_.WindowlessControl)
            playback_.WindowlessControl->RepaintVideo();
    });
}

void TPlayControl::FormCreate(std::int32_t cameraLayout) {
    Guarded("TPlayControl::FormCreate", [&] {
        Timer1.SetEnabled(false);
        // The picture is drawn again at least once a second while the card is there.
        TimerRefresh.SetOnTimer([this] { TimerRefreshTimer(); });
        // Order matters: the panel takes the widget's new size, and the view size is then read
        // back from the panel.
        if (parentWidget() != nullptr) resize(parentWidget()->size());
        Panel9->setGeometry(0, 0, width(), height());
        ViewHeight = Panel9->height();
        ViewWidth = Panel9->width();
        // The volume knob shows the system's volume.
        emit volumePositionChanged(GetVolume());
        if (playback_.WindowlessControl) {
            const QRect source;
            const QRect destination = Panel9->rect();
            // The first view is chosen only once the control has accepted a position; layout 1
            // means two cameras, any other value four.
            if (playback_.WindowlessControl->SetVideoPosition(&source, &destination) ==
                kestrova::media::S_OK) {
                const bool twoCameras = cameraLayout == 1;
                ShowChanel(twoCameras ? ScreenModeTwoCameras : ScreenModeFourCameras);
            }
        }
    });
}

bool TPlayControl::SaveBMP(const QString& fileName, bool print) {
    return GuardedOr("TPlayControl::SaveBMP", false, [&]() -> bool {
        if (!playback_.WindowlessControl) return false;
        long width = 0;
        long height = 0;
        if (playback_.WindowlessControl->GetNativeVideoSize(&width, &height, nullptr, nullptr) !=
            kestrova::media::S_OK)
            return false;
        QImage frame;
        // A null image counts as a failure even when the call reports S_OK, so SaveStillImage is
        // not given one.
        if (playback_.WindowlessControl->GetCurrentImage(frame) != kestrova::media::S_OK ||
            frame.isNull())
            return false;
        return SaveStillImage(frame, ScreenMode, fileName, print);
    });
}

void TPlayControl::ResizeView() {
    Guarded("TPlayControl::ShowChanel", [&] {
        if (parentWidget() != nullptr) resize(parentWidget()->size());
        // Taken from the widget and not from Panel9, which still has the geometry of the last view
        // until ShowChanel sets it again.
        ViewHeight = height();
        ViewWidth = width();
        ShowChanel(ScreenMode);
        emit volumePositionChanged(GetVolume());
    });
}
