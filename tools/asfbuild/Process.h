// Child processes and scratch folders for the encoder run.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::asfbuild {

/// Runs args[0] (searched in PATH) with the argument list, no shell; returns its exit status,
/// or -1 when it could not be started or did not exit normally.
int runProcess(const std::vector<std::string>& args);

/// A fresh folder below the system's temporary folder, removed with everything in it.
class TempDir {
public:
    TempDir();
    ~TempDir();
    TempDir(const TempDir&) = delete;
    TempDir& operator=(const TempDir&) = delete;
    const std::filesystem::path& path() const { return path_; }

private:
    std::filesystem::path path_;
};

}  // namespace kestrova::asfbuild
