// The browser that shows the map page, as the map view needs it: navigate to a file, run a
// script without waiting for it, the document title and the end of a navigation.
#pragma once

#include <QObject>
#include <QString>
#include <QStringList>
#include <QUrl>
#include <memory>

class QWidget;

namespace kestrova::platform {

class MapBrowser : public QObject {
    Q_OBJECT
public:
    ~MapBrowser() override = default;

    // The widget that shows the page (null for a browser without one).
    [[nodiscard]] virtual QWidget* View() = 0;
    // Loads the file at path (a plain file path).
    virtual void NavigateToFile(const QString& path) = 0;
    // Hands the script to the page; never waits for it and never reads its result.
    virtual void ExecuteScript(const QString& script) = 0;
    // The page's own title; empty while the page has none or its load failed.
    [[nodiscard]] virtual QString DocumentTitle() const = 0;

signals:
    // The document shown has named itself (its own title, not its address), as soon as its title
    // is read, while it still loads: what its scripts before the title define exists.
    void titleReceived(const QString& title);
    // A navigation has ended (success false when the page did not load).
    void navigationCompleted(bool success);
};

// Where the real browser keeps its profile: a folder of the user's own cache
// (QStandardPaths::CacheLocation + "/WebView2_cache"), made with its parents and mode 0700.
// Empty when it cannot be made.
QString BrowserStorageFolder();

// What the page may reach: the local files named here (the page, its configuration, Leaflet's
// script and style), the PNG images directly inside imageFolder (Leaflet's images), and one tile
// server by its scheme, host and port (empty: none).
struct PageReach {
    QStringList files;
    QString imageFolder;
    QUrl tileServer;
};

// Whether the page may make a request for url: inline data always; a local file only when it is
// one of reach's own files (by its real path, links followed); a remote request only to the tile
// server.
[[nodiscard]] bool BrowserRequestAllowed(const QUrl& url, const PageReach& reach);

// The tile server named by the map page's configuration text: the scheme, host and port of the
// template in its `tiles: "..."` entry; an empty URL when there is none.
[[nodiscard]] QUrl TileServerOfConfig(const QString& configText);

// Before the application object, while the program has a single thread: the browser reads its
// switches from QTWEBENGINE_CHROMIUM_FLAGS. WebRTC may send no UDP ("--force-webrtc-ip-handling-
// policy=disable_non_proxied_udp": STUN and peer datagrams pass no request filter). The browser's
// sandbox refuses to start for the root user, and only the environment can switch it off, so the
// flags get "--no-sandbox" when the effective user is root, never otherwise. Flags of the user's
// own are kept. XDG_DATA_HOME gets the value the XDG rules give it when it is unset (so the
// profile's creation can change it in place). Also shares the OpenGL contexts that the browser's
// widgets need.
void PrepareBrowserEnvironment();

// The real browser (Qt WebEngine) in a profile of its own kept wholly in storageFolder (off the
// record when empty); it may reach only what reach names.
std::unique_ptr<MapBrowser> CreateWebEngineBrowser(QWidget* parent, const QString& storageFolder,
                                                   const PageReach& reach);

}  // namespace kestrova::platform
