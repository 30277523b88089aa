// Runs the external tools (ffprobe, GStreamer, the builder's CLI) that check built recordings.
#pragma once

#include <filesystem>
#include <string>
#include <vector>

namespace kestrova::test {

struct RunResult {
    int exitCode = -1;
    std::string output;  ///< standard output, with standard error when asked for
};

/// Runs argv[0] from PATH (or a path) with the given arguments, no shell.
RunResult run(const std::vector<std::string>& argv, bool withStderr = false);

/// A fresh scratch folder, removed with its contents.
class ScratchDir {
public:
    ScratchDir();
    ~ScratchDir();
    ScratchDir(const ScratchDir&) = delete;
    ScratchDir& operator=(const ScratchDir&) = delete;
    std::filesystem::path file(const std::string& name) const { return path_ / name; }

private:
    std::filesystem::path path_;
};

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path);

}  // namespace kestrova::test
