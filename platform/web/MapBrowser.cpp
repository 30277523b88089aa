/*
 * Decides which addresses the map page may load and prepares the browser's folder and environment.
 * TileServerOfConfig cuts the configured tile address down to a bare server, the form
 * BrowserRequestAllowed compares against when the request interceptor asks about an address. A
 * missing file, an unresolved folder or an unset tile server leads to refusal.
 */
#include "platform/web/MapBrowser.h"

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStandardPaths>

namespace kestrova::platform {

QString BrowserStorageFolder() {
    const QString cache = QStandardPaths::writableLocation(QStandardPaths::CacheLocation);
    if (cache.isEmpty()) return {};
    const QString folder = cache + QStringLiteral("/WebView2_cache");
    // mkpath also succeeds when the folder already exists, so the mode below is set again on every
    // call.
    if (!QDir().mkpath(folder)) return {};
    // The profile holds code that runs in the page (cache, service workers): the user's alone.
    if (::chmod(QFile::encodeName(folder).constData(), 0700) != 0) return {};
    return folder;
}

namespace {

// The real path of a local file (links followed); empty when there is no such file.
QString RealFilePath(const QString& path) {
    const QFileInfo info(path);
    return info.isFile() ? info.canonicalFilePath() : QString();
}

// Both sides are resolved on each call, so a listed file that is itself a link still matches.
bool IsReachableFile(const QString& path, const PageReach& reach) {
    const QString real = RealFilePath(path);
    if (real.isEmpty()) return false;
    for (const QString& file : reach.files) {
        if (real == RealFilePath(file)) return true;
    }
    if (reach.imageFolder.isEmpty()) return false;
    // The links are already followed here: a link inside the image folder to a picture elsewhere
    // fails, and so does a picture in a subfolder.
    const QFileInfo info(real);
    const QString folder = QFileInfo(reach.imageFolder).canonicalFilePath();
    return !folder.isEmpty() && info.absolutePath() == folder &&
           info.suffix().compare(QLatin1String("png"), Qt::CaseInsensitive) == 0;
}

}  // namespace

bool BrowserRequestAllowed(const QUrl& url, const PageReach& reach) {
    const QString scheme = url.scheme().toLower();
    if (scheme == QLatin1String("data") || scheme == QLatin1String("blob") ||
        scheme == QLatin1String("about"))
        return true;
    // A file address with a host names another machine's file and is refused before the path is
    // looked at.
    if (scheme == QLatin1String("file"))
        return url.host().isEmpty() && IsReachableFile(url.toLocalFile(), reach);
    const QUrl& tileServer = reach.tileServer;
    if (!tileServer.isValid() || tileServer.host().isEmpty()) return false;
    const QString tileScheme = tileServer.scheme().toLower();
    // Filling in the default port makes an https address without a port equal to one with :443.
    const int defaultPort = tileScheme == QLatin1String("https") ? 443 : 80;
    return scheme == tileScheme &&
           url.host().compare(tileServer.host(), Qt::CaseInsensitive) == 0 &&
           url.port(defaultPort) == tileServer.port(defaultPort);
}

QUrl TileServerOfConfig(const QString& configText) {
    // The word boundary keeps a longer name such as "maptiles" from matching; the first entry
    // found counts.
    static const QRegularExpression entry(QStringLiteral(R"(\btiles\s*:\s*"([^"]*)\")"));
    const QRegularExpressionMatch match = entry.match(configText);
    if (!match.hasMatch()) return {};
    const QUrl url(match.captured(1));
    const QString scheme = url.scheme().toLower();
    if (!url.isValid() || url.host().isEmpty() ||
        (scheme != QLatin1String("http") && scheme != QLatin1String("https")))
        return {};
    // Built from parts, so the path, query and user name of the template are dropped. A port that
    // was not given stays unset.
    QUrl server;
    server.setScheme(scheme);
    server.setHost(url.host());
    server.setPort(url.port());
    return server;
}

namespace {

void AddFlag(QByteArray& flags, const QByteArray& flag) {
    // Whole words are compared, so a longer flag that merely contains this one does not count as
    // present.
    if (flags.split(' ').contains(flag)) return;
    if (!flags.isEmpty()) flags += ' ';
    flags += flag;
}

}  // namespace

void PrepareBrowserEnvironment() {
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    AddFlag(flags, "--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
    if (::geteuid() == 0) AddFlag(flags, "--no-sandbox");
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", flags);
    // Without HOME there is nothing to build the default from, and the variable stays unset.
    if (qEnvironmentVariableIsEmpty("XDG_DATA_HOME") && !qEnvironmentVariableIsEmpty("HOME"))
        qputenv("XDG_DATA_HOME", qgetenv("HOME") + "/.local/share");
}

}  // namespace kestrova::platform
