#pragma once

#include <QString>
#include <string_view>

namespace kestrova::platform {

// Replaces the file at path with the given bytes: writes a temporary file in the same folder,
// flushes it and renames it over the target, so a cut-off write never leaves half a file.
// Returns false (and leaves the old file as it was) on any failure.
bool writeFileAtomic(const QString& path, std::string_view bytes);
// The same, the file always getting the given mode (for example 0600 for a file of the user's
// own), whatever the replaced file had; the mode is set before any byte is written.
bool writeFileAtomic(const QString& path, std::string_view bytes, unsigned int mode);

// Reads a whole regular file; false when it cannot be read or is no regular file (a FIFO, a
// device or a folder), so a read never waits for a writer.
bool readWholeFile(const QString& path, std::string& bytes);

}  // namespace kestrova::platform
