#pragma once
// What the main window's construction, layout and settings files share.
#include <QFont>
#include <QRgb>
#include <QString>
#include <string>

class QWidget;

namespace kestrova::mainwindow {

// Ends the application (nothing without one).
void TerminateApplication();

// An error line that is also shown in an "Error" box.
void LogErrorWithBox(const std::string& text);

// The message of the exception being handled; called only inside a catch block.
[[nodiscard]] QString CurrentExceptionMessage();

// The class library's font height: a positive value is the cell height in pixels.
[[nodiscard]] QFont WindowFace(int height, bool bold);

void SetTextColour(QWidget& widget, QRgb colour);

// The skin picture of a transport button, pressed or not.
[[nodiscard]] QString ButtonPictureName(bool pressed, int tag);

}  // namespace kestrova::mainwindow
