/*
 * Starts a child process and collects its output through a pipe, and gives tests a scratch folder
 * and a whole-file reader. run() reads to the end of the pipe before it waits for the child, so
 * output larger than the pipe's buffer cannot block both sides.
 */
#include "tests/support/ExternalTools.h"

#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>

namespace kestrova::test {

RunResult run(const std::vector<std::string>& argv, bool withStderr) {
    int fds[2];
    if (pipe(fds) != 0) throw std::runtime_error("pipe");
    // execvp wants writable char pointers; args points into these copies, which must not change
    // after that.
    std::vector<std::string> copies(argv);
    std::vector<char*> args;
    for (std::string& a : copies) args.push_back(a.data());
    args.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int null = open("/dev/null", O_RDWR);
        dup2(null, STDIN_FILENO);
        dup2(fds[1], STDOUT_FILENO);
        dup2(withStderr ? fds[1] : null, STDERR_FILENO);
        close(fds[0]);
        execvp(args[0], args.data());
        // Reached only when execvp fails. _exit skips the exit handlers inherited from the parent.
        _exit(127);
    }
    // While the parent holds this write end, read() never reports the end of the output.
    close(fds[1]);
    RunResult result;
    char buffer[4096];
    for (;;) {
        const ssize_t n = read(fds[0], buffer, sizeof buffer);
        if (n > 0) {
            result.output.append(buffer, static_cast<std::size_t>(n));
        } else if (n == 0 || errno != EINTR) {
            break;
        }
    }
    close(fds[0]);
    int status = 0;
    while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
    }
    // A child ended by a signal gives -1.
    result.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return result;
}

ScratchDir::ScratchDir() {
    std::string pattern =
        (std::filesystem::temp_directory_path() / "kestrova-tools-test-XXXXXX").string();
    // mkdtemp fills in the X characters in place, so pattern then holds the real name.
    if (mkdtemp(pattern.data()) == nullptr) throw std::runtime_error("mkdtemp");
    path_ = pattern;
}

ScratchDir::~ScratchDir() {
    std::error_code ignored;
    std::filesystem::remove_all(path_, ignored);
}

std::vector<std::uint8_t> readBytes(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

}  // namespace kestrova::test
