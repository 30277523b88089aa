#pragma once

#include <QString>

// The program folder (the current directory at start-up), native path without a trailing "/".
extern QString AppPath;
