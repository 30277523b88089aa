/*
 * Runs a child process to its end and ties a scratch folder's lifetime to an object.
 */
#include "tools/asfbuild/Process.h"

#include <spawn.h>
#include <sys/wait.h>

#include <cstdlib>
#include <stdexcept>
#include <system_error>

extern char** environ;

namespace kestrova::asfbuild {

int runProcess(const std::vector<std::string>& args) {
    if (args.empty()) return -1;
    // posix_spawnp wants writable, null-terminated strings; the copies must not change while argv
    // points into them.
    std::vector<std::string> copies(args);
    std::vector<char*> argv;
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawnp(&pid, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
    int status = 0;
    // A signal can interrupt the wait; retrying keeps the child from being left unreaped.
    while (waitpid(pid, &status, 0) < 0) {
        if (errno != EINTR) return -1;
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TempDir::TempDir() {
    const char* base = std::getenv("TMPDIR");
    // mkdtemp replaces the X's in place, so pattern then holds the real name.
    std::string pattern = std::string(base && *base ? base : "/tmp") + "/kestrova-asfbuild-XXXXXX";
    if (mkdtemp(pattern.data()) == nullptr)
        throw std::system_error(errno, std::generic_category(), "mkdtemp");
    path_ = pattern;
}

TempDir::~TempDir() {
    // The error code keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

}  // namespace kestrova::asfbuild
