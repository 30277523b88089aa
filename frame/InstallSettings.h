#pragma once

#include <QString>
#include <array>
#include <cstdint>
#include <string>

namespace kestrova::frame {

// Values of the installation that must not be literals in the code: the configured default
// password, the password scrambling key and the two stored values from which the recording key
// is built. They live in AppPath + "/Icon/install" (INI, section "INSTALL"), read once at
// start-up. Never log them.
struct InstallSettings {
    std::string defaultPassword;      // 8-bit text
    std::string passwordScrambleKey;  // 20 printable ASCII characters
    std::array<std::uint8_t, 4> recordingKeyBase{};
    std::array<std::uint8_t, 4> recordingKeyMask{};
};

// Reads the installation file below the program folder. False (and the settings left empty)
// when it is missing or incomplete.
bool LoadInstallSettings(const QString& appPath, InstallSettings& settings);

// The settings read at start-up (empty until LoadInstallSettings stored them with
// SetInstallSettings). Read from the GUI and loader threads only after start-up.
const InstallSettings& GetInstallSettings();
void SetInstallSettings(const InstallSettings& settings);

// Writes the installation file below the program folder (creating the "Icon" folder when
// missing), for the demo card and the tests. False when it cannot be written.
bool WriteInstallSettings(const QString& appPath, const InstallSettings& settings);

// Whether the values are complete and well-formed: a non-empty default password and a key of
// exactly 20 printable ASCII characters.
bool InstallSettingsValid(const InstallSettings& settings);

}  // namespace kestrova::frame
