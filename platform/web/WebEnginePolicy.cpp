#include "platform/web/WebEnginePolicy.h"

#include <QByteArray>
#include <QFile>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineScript>
#include <QWebEngineScriptCollection>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>

#include "platform/web/MapBrowser.h"

namespace kestrova::platform {

namespace {

// Lets the page reach its own files and the tile server, nothing else.
class ReachOnly final : public QWebEngineUrlRequestInterceptor {
public:
    ReachOnly(PageReach reach, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), reach_(std::move(reach)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!BrowserRequestAllowed(info.requestUrl(), reach_)) info.block(true);
    }

private:
    const PageReach reach_;
};

// A named profile sets up its preferences in its constructor, in a folder below the user's data
// folder (XDG_DATA_HOME), before a storage path can be given. For that moment the data folder is
// one inside storageFolder; the profile then keeps that path. Only the variable's value changes
// (start-up has set it), never the environment's size, while the browser's threads run.
std::unique_ptr<QWebEngineProfile> NamedProfileIn(const QString& storageFolder) {
    const QByteArray userData = qgetenv("XDG_DATA_HOME");
    qputenv("XDG_DATA_HOME", QFile::encodeName(storageFolder + QStringLiteral("/Data")));
    auto profile = std::make_unique<QWebEngineProfile>(QStringLiteral("Kestrova"));
    const QString storage = profile->persistentStoragePath();
    if (userData.isEmpty())
        qunsetenv("XDG_DATA_HOME");
    else
        qputenv("XDG_DATA_HOME", userData);
    profile->setPersistentStoragePath(storage);
    return profile;
}

// Run first in every document: the page gets no peer connections (a second wall behind the
// browser's switch that keeps WebRTC from sending UDP).
constexpr const char* NoPeerConnections = R"((function () {
  for (const name of ["RTCPeerConnection", "webkitRTCPeerConnection", "RTCDataChannel",
                      "RTCIceTransport", "RTCDtlsTransport", "RTCSctpTransport"]) {
    try { delete window[name]; } catch (e) {}
    try { Object.defineProperty(window, name, { value: undefined, configurable: false }); }
    catch (e) {}
  }
})();)";

}  // namespace

std::unique_ptr<QWebEngineProfile> CreateBrowserProfile(const QString& storageFolder,
                                                        const PageReach& reach) {
    std::unique_ptr<QWebEngineProfile> profile;
    if (storageFolder.isEmpty()) {
        profile = std::make_unique<QWebEngineProfile>();
    } else {
        profile = NamedProfileIn(storageFolder);
        profile->setCachePath(storageFolder);
        profile->setDownloadPath(storageFolder);
    }
    profile->setUrlRequestInterceptor(new ReachOnly(reach, profile.get()));
    return profile;
}

void ShutInPage(QWebEnginePage& page) {
    QWebEngineSettings& settings = *page.settings();
    // A file page reaches remote tiles only with this on; the interceptor keeps it to them.
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
    // Off, a file page loads not even its own script and style; the interceptor keeps the page to
    // its own files.
    settings.setAttribute(QWebEngineSettings::LocalContentCanAccessFileUrls, true);
    settings.setAttribute(QWebEngineSettings::JavascriptCanOpenWindows, false);
    settings.setAttribute(QWebEngineSettings::JavascriptCanAccessClipboard, false);
    settings.setAttribute(QWebEngineSettings::JavascriptCanPaste, false);
    settings.setAttribute(QWebEngineSettings::PluginsEnabled, false);
    settings.setAttribute(QWebEngineSettings::PdfViewerEnabled, false);
    settings.setAttribute(QWebEngineSettings::ScreenCaptureEnabled, false);
    settings.setAttribute(QWebEngineSettings::AllowRunningInsecureContent, false);
    settings.setAttribute(QWebEngineSettings::NavigateOnDropEnabled, false);
    settings.setAttribute(QWebEngineSettings::WebRTCPublicInterfacesOnly, true);
    settings.setUnknownUrlSchemePolicy(QWebEngineSettings::DisallowUnknownUrlSchemes);
    QWebEngineScript script;
    script.setName(QStringLiteral("KestrovaNoPeerConnections"));
    script.setInjectionPoint(QWebEngineScript::DocumentCreation);
    script.setWorldId(QWebEngineScript::MainWorld);
    script.setRunsOnSubFrames(true);
    script.setSourceCode(QString::fromLatin1(NoPeerConnections));
    page.scripts().insert(script);
}

}  // namespace kestrova::platform
