#pragma once

#include <QString>
#include <cstdint>

// Presence tests, the write probe of the program folder and the self-relaunch with its
// per-user counter. Free functions without state of their own; the counter lives in the
// per-user store ("restart_cnt").

// Whether the drive with that root folder (AppDriveRoot, in place of a drive letter) is still
// present. Never fails: any problem, or an empty root, reads as absent.
bool IsDriveReady(const QString& driveRoot);
// Whether the drive holding the path is present; an empty or relative path gives false.
bool IsPathDriveReady(const QString& path);

// Proves AppPath + "/Icon" writable by creating and deleting the probe file ".rd" in it; a probe
// left over from an interrupted run is only deleted. Every failure gives false.
bool CheckAppFolderWritable();

// The stored relaunch counter: 0 when missing, empty, "0", negative or when the store cannot be
// opened. Raises kestrova::platform::EConvertError for a stored text that is no integer.
std::int32_t GetRestartCount();
// Stores n (nothing when the store cannot be written); returns n.
std::int32_t SetRestartCount(std::int32_t n);
std::int32_t ResetRestartCount();

// Starts the program file "Kestrova" of the program folder again, with the program folder as
// its one argument and working folder, and asks the application to terminate; at most three
// times in a row. False (counter back to 0, nothing started) once the limit is reached.
bool RelaunchProgram();

namespace kestrova::frame {

// The program file that a relaunch starts.
QString RelaunchProgramPath();

}  // namespace kestrova::frame
