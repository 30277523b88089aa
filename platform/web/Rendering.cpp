/*
 * Looks for graphics device nodes by name, without opening them, and sets Qt's drawing switches
 * from the result.
 */
#include "platform/web/Rendering.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QString>

namespace kestrova::platform {

bool GraphicsDevicePresent(const char* dev) {
    const QDir folder(QString::fromLocal8Bit(dev));
    // Render nodes are character devices, which QDir lists only with the System filter.
    if (!QDir(folder.filePath(QStringLiteral("dri")))
             .entryList({QStringLiteral("renderD*")}, QDir::System | QDir::Files)
             .isEmpty())
        return true;
    return QFile::exists(folder.filePath(QStringLiteral("nvidia0")));
}

bool ChooseSoftwareRenderingWithoutGpu() {
    if (GraphicsDevicePresent("/dev")) return false;
    // Either variable, even set to an empty value, leaves both untouched.
    if (qEnvironmentVariableIsSet("QT_XCB_GL_INTEGRATION") ||
        qEnvironmentVariableIsSet("QT_QUICK_BACKEND"))
        return false;
    qputenv("QT_XCB_GL_INTEGRATION", "none");
    qputenv("QT_QUICK_BACKEND", "software");
    // PrepareBrowserEnvironment turns this attribute on, so this call takes effect only when made
    // after it.
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts, false);
    return true;
}

}  // namespace kestrova::platform
