// The map page's browser on Qt WebEngine.
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineSettings>
#include <QWebEngineUrlRequestInfo>
#include <QWebEngineUrlRequestInterceptor>
#include <QWebEngineView>

#include "platform/web/MapBrowser.h"

namespace kestrova::platform {

namespace {

// Lets the page reach local files and the tile server, nothing else.
class TileServerOnly final : public QWebEngineUrlRequestInterceptor {
public:
    TileServerOnly(QUrl tileServer, QObject* parent)
        : QWebEngineUrlRequestInterceptor(parent), tileServer_(std::move(tileServer)) {}
    void interceptRequest(QWebEngineUrlRequestInfo& info) override {
        if (!BrowserRequestAllowed(info.requestUrl(), tileServer_)) info.block(true);
    }

private:
    const QUrl tileServer_;
};

class WebEngineBrowser final : public MapBrowser {
public:
    WebEngineBrowser(QWidget* parent, const QString& storageFolder, const QUrl& tileServer) {
        // The profile before the page, and set up before the page is made.
        if (storageFolder.isEmpty()) {
            profile_ = std::make_unique<QWebEngineProfile>();
        } else {
            profile_ = std::make_unique<QWebEngineProfile>(QStringLiteral("Kestrova"));
            profile_->setPersistentStoragePath(storageFolder);
            profile_->setCachePath(storageFolder);
        }
        profile_->setUrlRequestInterceptor(new TileServerOnly(tileServer, profile_.get()));
        view_ = std::make_unique<QWebEngineView>(parent);
        auto* page = new QWebEnginePage(profile_.get(), view_.get());
        // A file page reaches remote tiles only with this on; the interceptor keeps it to them.
        page->settings()->setAttribute(QWebEngineSettings::LocalContentCanAccessRemoteUrls, true);
        view_->setPage(page);
        connect(view_.get(), &QWebEngineView::loadFinished, this, [this](bool ok) {
            loaded_ = ok;
            emit navigationCompleted(ok);
        });
    }

    ~WebEngineBrowser() override {
        // The page goes before its profile.
        view_.reset();
    }

    QWidget* View() override { return view_.get(); }

    void NavigateToFile(const QString& path) override {
        loaded_ = false;
        view_->setUrl(QUrl::fromLocalFile(path));
    }

    void ExecuteScript(const QString& script) override { view_->page()->runJavaScript(script); }

    QString DocumentTitle() const override {
        const QString title = view_->title();
        // A page without a title of its own is shown by its address.
        if (!loaded_ || title == view_->url().toString() ||
            title == view_->url().toString(QUrl::PreferLocalFile) ||
            title == view_->url().toDisplayString())
            return {};
        return title;
    }

private:
    std::unique_ptr<QWebEngineProfile> profile_;
    std::unique_ptr<QWebEngineView> view_;
    bool loaded_ = false;
};

}  // namespace

std::unique_ptr<MapBrowser> CreateWebEngineBrowser(QWidget* parent, const QString& storageFolder,
                                                   const QUrl& tileServer) {
    return std::make_unique<WebEngineBrowser>(parent, storageFolder, tileServer);
}

}  // namespace kestrova::platform
