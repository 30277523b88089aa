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
        connect(view_.get(), &QWebEngineView::titleChanged, this, [this](const QString& title) {
            // While a file's document has no title yet, the browser shows the file's name.
            if (!IsAddress(title) && title != view_->url().fileName()) emit titleReceived(title);
        });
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
        if (!loaded_ || IsAddress(title)) return {};
        return title;
    }

private:
    // A page without a title of its own is shown by its address.
    [[nodiscard]] bool IsAddress(const QString& title) const {
        const QUrl url = view_->url();
        return title.isEmpty() || title == url.toString() ||
               title == url.toString(QUrl::PreferLocalFile) || title == url.toDisplayString();
    }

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
