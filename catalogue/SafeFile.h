#pragma once

#include <QString>
#include <cstdint>
#include <string>

namespace kestrova::catalogue {

// The file operations of the library's jobs (copy, conversion, deletion), in one place. Paths
// are the file system's own bytes: a recording's name from a card need not be valid text.
namespace safefile {

// The last part of a path (after its last '/').
std::string FileNamePart(const std::string& path);
// folder + "/" + name (no separator doubled).
std::string Join(const std::string& folder, const std::string& name);
QString ToText(const std::string& path);
std::string ToNative(const QString& path);

[[nodiscard]] bool Exists(const std::string& path);  // anything, a dangling link included
[[nodiscard]] bool IsFolder(const std::string& path);
// True when both name the same file (same device and inode).
[[nodiscard]] bool SameFile(const std::string& a, const std::string& b);

// Creates one folder level (the parent must exist); true when it exists afterwards as a folder.
bool MakeFolder(const std::string& path);
// Removes one file with unlink (never a folder, never recursively).
bool RemoveFile(const std::string& path);

enum class RemoveResult {
    Removed,
    NotTheListedFile,  // the name now means another file (or none): nothing was removed
    Failed,            // the file system refused; error tells why
};
// Removes the file at path (unlink, permanently) only while the name still means the file of
// that device and inode number, as a scan saw it: another card mounted at the same place with
// the same names loses nothing. Device and inode 0 and 0 take any regular file.
RemoveResult RemoveListedFile(const std::string& path, std::uint64_t device, std::uint64_t inode,
                              std::string& error);

// Creates the empty file path unless something of that name exists (which is left as it is);
// false when it is missing afterwards.
bool CreateEmptyIfMissing(const std::string& path);

// The folder name below parent: an existing folder whose name matches name in ASCII letter case
// (name itself first), else parent + "/" + name.
std::string FolderAnyCase(const std::string& parent, const std::string& name);

enum class CopyResult {
    Copied,
    TargetExists,  // CopyNew only: the target was there (nothing changed)
    NotReplaced,   // CopyReplace only: the copy was made but could not take the old target's
                   // place (a folder of that name, a folder that refuses); nothing changed
    Failed,        // nothing under the target's name changed; error tells why
};

// True when an existing target could be replaced: it is no folder, and its folder lets names be
// removed and added there.
[[nodiscard]] bool Replaceable(const std::string& target);

// Copies the regular file source to target, which must not exist: the bytes go to a temporary
// file in the target's folder, which takes the target's name only when complete (and only if
// that name is still free). The copy keeps the source's modification time and permissions.
CopyResult CopyNew(const std::string& source, const std::string& target, std::string& error);
// As CopyNew, but an existing target is replaced, and only once the new copy is complete: a
// failed copy (Failed) or a target that refuses the new copy (NotReplaced) is left as it was.
CopyResult CopyReplace(const std::string& source, const std::string& target, std::string& error);
// Renames from over to (replacing it); false with error on failure.
bool RenameOver(const std::string& from, const std::string& to, std::string& error);

// A name a user typed, as one path component: no "/", "\", NUL or control characters, not "." or
// "..", and on a FAT volume none of :*?"<>| either. An empty name is allowed (it adds no
// component).
[[nodiscard]] bool ValidComponent(const QString& name, bool fatVolume);
// True when the folder lies on a FAT (vfat, msdos) or exFAT volume.
[[nodiscard]] bool OnFatVolume(const QString& folder);

// Where the copy and conversion folder choosers start: $HOME/Pelmar/Data, created one level at
// a time when missing; empty (the chooser's default) without a home folder or when it cannot be
// made.
QString ChooserStartFolder();

}  // namespace safefile

}  // namespace kestrova::catalogue
