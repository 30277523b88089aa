#include "platform/web/MapBrowser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kestrova::platform {

QString BrowserStorageFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty()) return {};
    const QString folder = cache + QStringLiteral("/WebView2_cache");
    if (!QDir().mkpath(folder)) return {};
    // The profile holds code that runs in the page (cache, service workers): the user's alone.
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0) return {};
    return folder;
}

bool BrowserRequestAllowed(const QUrl& url, const QUrl& tileServer) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("file") || scheme == QLatin1String("data") ||
        scheme == QLatin1String("blob") || scheme == QLatin1String("about"))
        return true;
    if (!tileServer.isValid() || tileServer.host().isEmpty()) return false;
    const QString tileScheme = tileServer.scheme().toLower();
    const int defaultPort = tileScheme == QLatin1String("https") ? 443 : 80;
    return scheme == tileScheme &&
           url.host().compare(tileServer.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort) == tileServer.port(defaultPort);
}

QUrl TileServerOfConfig(const QString& configText) {
    static const QRegularExpression entry(QStringLiteral(R"(\btiles\s*:\s*"([^"]*)\")"));
    const QRegularExpressionMatch match = entry.match(configText);
    if (!match.hasMatch()) return {};
    const QUrl url(match.captured(1));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    QUrl server;
    server.setScheme(scheme);
    server.setHost(url.host());
    server.setPort(url.port());
    return server;
}

void PrepareBrowserEnvironment() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    if (::geteuid() != 0) return;
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (flags.contains("--no-sandbox")) return;
    if (!flags.isEmpty()) flags += ' ';
    flags += "--no-sandbox";
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
}

}  // namespace kestrova::platform
