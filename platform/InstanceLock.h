#pragma once

#include <QString>
#include <chrono>
#include <string_view>

namespace kestrova::platform {

// The single-instance lock in place of a named mutex: an exclusive flock on a file named after
// the mutex in the user's runtime folder. The descriptor is close-on-exec, so a program started
// from this one (a relaunch) does not hold the lock; the system drops it when the process ends.
class SingleInstanceLock {
public:
    enum class Result {
        Acquired,     // this process holds the lock
        Busy,         // another process still held it after every attempt
        Unavailable,  // no lock file could be opened: run without single-instance protection
    };

    SingleInstanceLock() = default;
    ~SingleInstanceLock();
    SingleInstanceLock(const SingleInstanceLock&) = delete;
    SingleInstanceLock& operator=(const SingleInstanceLock&) = delete;

    // $XDG_RUNTIME_DIR when set and a folder; else a private folder /tmp/kestrova-<uid> (0700),
    // created when missing and refused (empty result) when it is not ours alone.
    static QString defaultFolder();

    // Tries once, then up to `attempts` more times, waiting `interval` after every attempt
    // that still finds the lock held.
    Result acquire(const QString& folder, std::string_view name, int attempts,
                   std::chrono::milliseconds interval);
    // Releases the lock (nothing when not held).
    void release();
    [[nodiscard]] bool held() const { return fd_ >= 0; }

private:
    int fd_ = -1;
};

}  // namespace kestrova::platform
