#pragma once

#include <QString>
#include <QStringList>

namespace kestrova::platform {

// The user counts as an administrator when the process runs with effective user id 0.
bool isAdministrator();

// Starts programs detached from this one, with an argument list (never through a shell).
class IProgramLauncher {
public:
    virtual ~IProgramLauncher() = default;
    // False when the program could not be started.
    virtual bool startDetached(const QString& program, const QStringList& arguments,
                               const QString& workingFolder) = 0;
};

// The launcher in use (QProcess::startDetached until a test installs its own; not owned).
IProgramLauncher& programLauncher();
void setProgramLauncher(IProgramLauncher* launcher);

}  // namespace kestrova::platform
