// The browser that shows the map page, as the map view needs it: navigate to a file, run a
// script without waiting for it, the document title and the end of a navigation.
#pragma once

#include <QObject>
#include <QString>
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
    // A navigation has ended (success false when the page did not load).
    void navigationCompleted(bool success);
};

// Where the real browser keeps its profile: a folder of the user's own cache
// (QStandardPaths::CacheLocation + "/WebView2_cache"), made with its parents and mode 0700.
// Empty when it cannot be made.
QString BrowserStorageFolder();

// Whether the page may make a request for url: local files and inline data always; a remote
// request only to the tile server's scheme, host and port (tileServer empty: none).
[[nodiscard]] bool BrowserRequestAllowed(const QUrl& url, const QUrl& tileServer);

// The tile server named by the map page's configuration text: the scheme, host and port of the
// template in its `tiles: "..."` entry; an empty URL when there is none.
[[nodiscard]] QUrl TileServerOfConfig(const QString& configText);

// Before the application object: the browser's sandbox refuses to start for the root user, and
// only the environment can switch it off, so QTWEBENGINE_CHROMIUM_FLAGS gets "--no-sandbox"
// when the effective user is root, never otherwise. Also shares the OpenGL contexts that the
// browser's widgets need.
void PrepareBrowserEnvironment();

// The real browser (Qt WebEngine) in a profile of its own kept in storageFolder (off the record
// when empty); remote requests are let through only to tileServer.
std::unique_ptr<MapBrowser> CreateWebEngineBrowser(QWidget* parent, const QString& storageFolder,
                                                   const QUrl& tileServer);

}  // namespace kestrova::platform
