/*
 * Turns a camera view number into geometry: where the renderer scales the whole frame, which part
 * a still image cuts out, and how large a printed picture is. The functions up to PrintBoxOf work
 * from their arguments alone. SaveStillImage ties them together: it cuts the still, then writes a
 * JPEG or prints it, and turns an exception from either into false. The installed printer pointer
 * is the one piece of state kept between calls.
 */
#include "player/CameraViews.h"

#include "frame/Guarded.h"
#include "platform/Jpeg.h"

#include <QCoreApplication>
#include <QPageLayout>
#include <QPainter>
#include <QPrintDialog>
#include <QPrinter>
#include <stdexcept>

using kestrova::frame::GuardedOr;

namespace kestrova::player {

bool IsScreenMode(int mode) {
    return mode == ScreenModeTwoCameras || mode == ScreenModeFourCameras ||
           (mode >= ScreenModeTopLeft && mode <= ScreenModeBottomRight);
}

CameraView CameraViewOf(int mode, int viewWidth, int viewHeight, int nativeWidth,
                        int nativeHeight) {
    const int w = viewWidth;
    const int h = viewHeight;
    // The top cameras are scaled as if the frame were 2.02 times the area high, so that the thin
    // strip at the bottom of each top camera stays out of view.
    const int topHeight = static_cast<int>(2.02 * h);
    CameraView view;
    view.Source = {0, 0, nativeWidth, nativeHeight};
    view.Panel = QRect(2, 2, w - 4, h - 4);
    switch (mode) {
        case ScreenModeTwoCameras:
            view.Destination = {0, 0, w, h};
            // The panel is half as high and starts a quarter down, while the frame still fills the
            // whole area, so the panel clips away the bottom cameras. With h = 480 it starts at
            // 120 and shows the top 236 rows.
            view.Panel = QRect(2, h / 4, w - 4, h / 2 - 4);
            break;
        case ScreenModeTopLeft:
            view.Destination = {0, 0, 2 * w, topHeight};
            break;
        case ScreenModeTopRight:
            // The frame is twice the area's width and shifted left by one width: with w = 320 it
            // runs from -320 to 320, so its right half lands on the panel.
            view.Destination = {-w, 0, w, topHeight};
            break;
        case ScreenModeBottomLeft:
            view.Destination = {0, -h, 2 * w, h};
            break;
        case ScreenModeBottomRight:
            view.Destination = {-w, -h, w, h};
            break;
        default:
            view.Destination = {0, 0, w, h};
            break;
    }
    return view;
}

StillCut StillCutOf(int mode, int w, int h) {
    // With an odd size the last column or row belongs to no quadrant: 641 wide gives halves of
    // 320, covering columns 0 to 639.
    const int hw = w / 2;
    const int hh = h / 2;
    switch (mode) {
        case ScreenModeTwoCameras:
            return {QRect(0, 0, w, hh), QSize(w, hh)};
        case ScreenModeTopLeft:
            return {QRect(0, 0, hw, hh), QSize(w, h)};
        case ScreenModeTopRight:
            return {QRect(hw, 0, hw, hh), QSize(w, h)};
        case ScreenModeBottomLeft:
            return {QRect(0, hh, hw, hh), QSize(w, h)};
        case ScreenModeBottomRight:
            return {QRect(hw, hh, hw, hh), QSize(w, h)};
        default:
            return {QRect(0, 0, w, h), QSize(w, h)};
    }
}

QImage CutStillImage(const QImage& frame, int mode) {
    if (frame.isNull()) return {};
    const StillCut cut = StillCutOf(mode, frame.width(), frame.height());
    const QImage part = frame.copy(cut.Source).convertToFormat(QImage::Format_RGB888);
    if (part.size() == cut.Target) return part;
    return part.scaled(cut.Target, Qt::IgnoreAspectRatio, Qt::FastTransformation);
}

// A QRect built from two points includes both corners, hence the 2 taken off: a box 1200 wide with
// Left 0 is drawn from x = 1 to x = 1198.
QRect PrintBox::DrawRect() const {
    // The picture is drawn one pixel inside the box on every side.
    return QRect(QPoint(Left + 1, 1), QPoint(Left + BoxWidth - 2, PrintedHeight - 2));
}

PrintBox PrintBoxOf(int pageWidth, int pageHeight, int mode) {
    // Nine threes, as the printed pictures have always been laid out; not exactly 4/3.
    constexpr double k = 1.333333333;
    PrintBox box;
    if (pageWidth >= 5120 && pageHeight >= 3840) {
        box.BoxWidth = 5120;
        box.BoxHeight = 3840;
    } else if (pageHeight < static_cast<int>(pageWidth / k)) {
        // The page is wider than the box shape, so the height decides. For 5000 x 3000 the width
        // is cut down to 3999 and Left becomes 500.
        box.BoxWidth = static_cast<int>(pageHeight * k);
        box.BoxHeight = pageHeight;
    } else {
        box.BoxWidth = pageWidth;
        box.BoxHeight = static_cast<int>(pageWidth / k);
    }
    box.PrintedHeight = mode == ScreenModeTwoCameras ? box.BoxHeight / 2 : box.BoxHeight;
    box.Left = std::max(0, (pageWidth - box.BoxWidth) / 2);
    return box;
}

namespace {

// Not owned: whoever installs a printer must keep it alive until it is replaced or reset to null.
IStillPrinter* installedStillPrinter = nullptr;

// The system print dialog, modal over the active window.
class DialogStillPrinter final : public IStillPrinter {
public:
    bool Ask(QPrinter& printer) override {
        QPrintDialog dialog(&printer);
        return dialog.exec() == QDialog::Accepted;
    }
};

bool PrintStill(const QImage& still, int mode, const QString& fileName) {
    QPrinter printer(QPrinter::HighResolution);
    printer.setDocName(fileName);
    printer.setPageOrientation(QPageLayout::Landscape);
    DialogStillPrinter dialogPrinter;
    IStillPrinter& asker = installedStillPrinter ? *installedStillPrinter : dialogPrinter;
    if (!asker.Ask(printer)) return true;  // cancelled: nothing printed, not a failure

    QPainter painter;
    if (!painter.begin(&printer)) throw std::runtime_error("the printer cannot be started");
    // Measured only after Ask, since the user may have picked another printer, paper or
    // orientation in the dialog.
    const PrintBox box = PrintBoxOf(printer.width(), printer.height(), mode);
    painter.drawImage(box.DrawRect(), still);
    if (!painter.end()) throw std::runtime_error("the printer failed");
    QCoreApplication::processEvents();
    return true;
}

}  // namespace

void SetStillPrinter(IStillPrinter* printer) { installedStillPrinter = printer; }

bool SaveStillImage(const QImage& frame, int mode, const QString& fileName, bool print) {
    return GuardedOr("TPlayControl::SaveBMP", false, [&] {
        const QImage still = CutStillImage(frame, mode);
        if (still.isNull()) return false;
        if (print) return PrintStill(still, mode, fileName);
        if (!platform::WriteJpegFile(fileName, still, 100)) {
            throw std::runtime_error("the still image cannot be written");
        }
        return true;
    });
}

}  // namespace kestrova::player
