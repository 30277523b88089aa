#pragma once

#include "platform/IniFile.h"

#include <string>

// The viewer password is stored scrambled in "p_m" (section "SYSTEM" of AppPath + "/Icon/view").
std::string ScramblePassword(const std::string& text);    // uses the installation's key
std::string UnscramblePassword(const std::string& text);

// The stored password, as start-up and the main window both read it: the "p_m" bytes up to
// the first zero byte; either delivery marker stands for the configured default password;
// anything else is unscrambled. An empty result means no password is set.
std::string ReadStoredPassword(const kestrova::platform::IniFile& settings);
