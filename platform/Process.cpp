/*
 * Tells whether the process has root rights and starts other programs through an exchangeable
 * launcher, which falls back to Qt's detached start when none is installed.
 */
#include "platform/Process.h"

#include <unistd.h>

#include <QProcess>
#include <atomic>

namespace kestrova::platform {
namespace {

class DetachedLauncher final : public IProgramLauncher {
public:
    bool startDetached(const QString& program, const QStringList& arguments,
                       const QString& workingFolder) override {
        return QProcess::startDetached(program, arguments, workingFolder);
    }
};

// Atomic, so the pointer can be swapped while other threads look it up; a replaced launcher must
// live until calls in progress end.
std::atomic<IProgramLauncher*> installedLauncher{nullptr};

}  // namespace

bool isAdministrator() { return ::geteuid() == 0; }

IProgramLauncher& programLauncher() {
    static DetachedLauncher fallback;
    IProgramLauncher* installed = installedLauncher.load();
    return installed != nullptr ? *installed : fallback;
}

void setProgramLauncher(IProgramLauncher* launcher) { installedLauncher.store(launcher); }

}  // namespace kestrova::platform
