#include "frame/AppGlobals.h"

QString AppPath;
