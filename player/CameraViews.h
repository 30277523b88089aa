#pragma once

#include <QImage>
#include <QRect>
#include <QString>
#include <functional>
#include <memory>

class QPrinter;

namespace kestrova::player {

// The camera views of the composite picture (two by two cameras; a two-camera recorder fills
// only the top row), the still image cut to a view and the print box. The geometry is pure; the
// player calls it with its video area and the renderer's current picture.

// The camera view values of ScreenMode.
inline constexpr int ScreenModeTwoCameras = 2;
inline constexpr int ScreenModeFourCameras = 4;
inline constexpr int ScreenModeTopLeft = 11;
inline constexpr int ScreenModeTopRight = 12;
inline constexpr int ScreenModeBottomLeft = 13;
inline constexpr int ScreenModeBottomRight = 14;

// True for 2, 4 and 11..14.
[[nodiscard]] bool IsScreenMode(int mode);

// A rectangle as the renderer takes it: left, top, right, bottom (right and bottom exclusive).
// Edges may be negative or beyond the panel: the frame is scaled into it and the panel clips.
struct ViewRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
    [[nodiscard]] int Width() const { return Right - Left; }
    [[nodiscard]] int Height() const { return Bottom - Top; }
    friend bool operator==(const ViewRect&, const ViewRect&) = default;
};

// Where the picture goes for one camera view of a video area of W x H pixels.
struct CameraView {
    // The whole frame in its own pixels (0, 0, native width, native height): the renderer always
    // scales the whole frame; the view only moves and enlarges it.
    ViewRect Source;
    // The frame's place in the picture panel's client pixels.
    ViewRect Destination;
    // The picture panel (the clipping window) inside the video area: left, top, width, height.
    QRect Panel;
};

// The camera view of mode for a video area of viewWidth x viewHeight and a frame of
// nativeWidth x nativeHeight. An unknown mode gives the four-camera view.
[[nodiscard]] CameraView CameraViewOf(int mode, int viewWidth, int viewHeight, int nativeWidth,
                                      int nativeHeight);

// The part of a frame of w x h that a still image of mode takes, and the still image's size:
// mode 2 the top half at its own size, mode 4 the whole frame, 11..14 one quadrant scaled up to
// w x h. Halves are integer halves.
struct StillCut {
    QRect Source;
    QSize Target;
};
[[nodiscard]] StillCut StillCutOf(int mode, int w, int h);

// The still image of the frame in mode: StillCutOf applied, stretched without smoothing (each
// target pixel takes the nearest source pixel), 24-bit RGB. Null for a null frame.
[[nodiscard]] QImage CutStillImage(const QImage& frame, int mode);

// The picture box on a printed page, in printer pixels.
struct PrintBox {
    int BoxWidth = 0;
    int BoxHeight = 0;
    int PrintedHeight = 0;  // half the box height in mode 2
    int Left = 0;           // left margin, at least 0
    // Where the picture is drawn: from (Left + 1, 1) to (Left + BoxWidth - 1, PrintedHeight - 1).
    [[nodiscard]] QRect DrawRect() const;
    friend bool operator==(const PrintBox&, const PrintBox&) = default;
};
[[nodiscard]] PrintBox PrintBoxOf(int pageWidth, int pageHeight, int mode);

// Saving and printing the still image.

// The printer of a still-image print: asks the user (false: cancelled, nothing is printed) and
// gives the printer to draw on. The default one shows the system print dialog; tests install one
// that prints to a PDF file without a dialog.
class IStillPrinter {
public:
    virtual ~IStillPrinter() = default;
    // The printer is set up with the job title and landscape orientation before this is asked.
    virtual bool Ask(QPrinter& printer) = 0;
};

// Installs the printer used by SaveStillImage (not owned; nullptr: the system print dialog).
void SetStillPrinter(IStillPrinter* printer);

// Saves the still image of frame in mode to fileName as a 24-bit JPEG of quality 100, or with
// print prints it in the print box of the page instead. True when the picture was saved, printed
// or the print dialog was cancelled; false for a null frame or when saving or printing failed
// (logged as "TPlayControl::SaveBMP ERROR:" + the message). Never throws.
bool SaveStillImage(const QImage& frame, int mode, const QString& fileName, bool print);

}  // namespace kestrova::player
