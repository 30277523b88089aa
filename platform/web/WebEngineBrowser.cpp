// The map page's browser on Qt WebEngine.
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QWebEngineView>

#include "platform/web/MapBrowser.h"
#include "platform/web/WebEnginePolicy.h"

namespace kestrova::platform {

namespace {

class WebEngineBrowser final : public MapBrowser {
public:
    WebEngineBrowser(QWidget* parent, const QString& storageFolder, const PageReach& reach) {
        // The profile before the page, and set up before the page is made.
        profile_ = CreateBrowserProfile(storageFolder, reach);
        view_ = std::make_unique<QWebEngineView>(parent);
        auto* page = new QWebEnginePage(profile_.get(), view_.get());
        ShutInPage(*page);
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
                                                   const PageReach& reach) {
    return std::make_unique<WebEngineBrowser>(parent, storageFolder, reach);
}

}  // namespace kestrova::platform
