#pragma once

class QLineEdit;
class QWidget;

namespace kestrova::frame {

// What the password forms share: an edit that shows "*" for every typed character (at once,
// never the character itself), and the placing of a small form in the middle of the main
// window while it shows, else of the screen's work area.
void EchoStars(QLineEdit& edit);
void CentreOverMainWindow(QWidget& form);

}  // namespace kestrova::frame
