/*
 * Defines the shared program paths and main-window pointer, empty at start.
 */
#include "frame/AppGlobals.h"

QString AppPath;
QString AppDriveRoot;
QWidget* MainFormWindow = nullptr;
