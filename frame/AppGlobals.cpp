#include "frame/AppGlobals.h"

QString AppPath;

namespace kestrova::frame {

QString AppDriveRoot;
QWidget* MainFormWindow = nullptr;

}  // namespace kestrova::frame
