#pragma once

#include "platform/IniFile.h"

#include <cstdint>
#include <string>
#include <vector>

// The viewer password is stored scrambled in "p_m" (section "SYSTEM" of AppPath + "/Icon/view").
std::string ScramblePassword(const std::string& text);  // uses the installation's key
std::string UnscramblePassword(const std::string& text);

// The same with a given key (it repeats every key.size() characters; an empty key leaves the
// XOR out).
std::string ScramblePassword(const std::string& text, const std::string& scrambleKey);
std::string UnscramblePassword(const std::string& text, const std::string& scrambleKey);

namespace kestrova::frame {

// The raw "p_m" text: its hex bytes up to the first zero byte (empty when missing or empty).
std::string StoredPasswordText(const platform::IniFile& settings);

// The stored password, as start-up and the main window both read it: the "p_m" bytes up to
// the first zero byte; either delivery marker stands for the configured default password;
// anything else is unscrambled. An empty result means no password is set.
std::string ReadStoredPassword(const platform::IniFile& settings);

// The bytes stored for a password: the scrambled text up to its first zero byte.
std::vector<std::uint8_t> StoredPasswordBytes(const std::string& password);
// Writes "p_m" (rewriting the file); false on failure.
bool WriteStoredPassword(platform::IniFile& settings, const std::string& password);

}  // namespace kestrova::frame
