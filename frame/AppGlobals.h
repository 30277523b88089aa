#pragma once

#include <QString>

// The program folder (the current directory at start-up), native path without a trailing "/".
extern QString AppPath;

class QWidget;

namespace kestrova::frame {

// The drive letter of the original becomes the root of the volume holding AppPath.
extern QString AppDriveRoot;

// The main window as a plain widget, for the frame's forms that show or close it (set by
// start-up once the main window exists; null before).
extern QWidget* MainFormWindow;

}  // namespace kestrova::frame
