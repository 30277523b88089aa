#include "mainwindow/MapView.h"

#include <QFile>
#include <QFrame>
#include <QLocale>
#include <QRegularExpression>

#include "frame/AppGlobals.h"
#include "frame/DriveCheck.h"
#include "frame/Guarded.h"
#include "frame/Mylog.h"
#include "mainwindow/Main.h"
#include "platform/Codepage.h"
#include "platform/NumberText.h"
#include "platform/Timer.h"
#include "platform/web/MapBrowser.h"

TMapControl* MapControl = nullptr;

namespace {

constexpr int DesignWidth = 418;
constexpr int DesignHeight = 270;

QString MapFolder() { return AppPath + QStringLiteral("/Icon"); }
QString MapPagePath() { return MapFolder() + QStringLiteral("/googleMap.html"); }
QString MapConfigPath() { return MapFolder() + QStringLiteral("/googleMap.config.js"); }

// The page reaches its own files (itself, its configuration, Leaflet's script, style and images)
// and the tile server its configuration names; nothing else of the folder or the disk.
std::unique_ptr<kestrova::platform::MapBrowser> RealBrowser(QWidget* parent) {
    kestrova::platform::PageReach reach;
    reach.files = {MapPagePath(), MapConfigPath(),
                   MapFolder() + QStringLiteral("/leaflet/leaflet.js"),
                   MapFolder() + QStringLiteral("/leaflet/leaflet.css")};
    reach.imageFolder = MapFolder() + QStringLiteral("/leaflet/images");
    QFile config(MapConfigPath());
    if (config.open(QIODevice::ReadOnly))
        reach.tileServer =
            kestrova::platform::TileServerOfConfig(QString::fromUtf8(config.readAll()));
    return kestrova::platform::CreateWebEngineBrowser(
        parent, kestrova::platform::BrowserStorageFolder(), reach);
}

TMapControl::BrowserFactory& FactorySlot() {
    static TMapControl::BrowserFactory factory;
    return factory;
}

// A coordinate text that cannot change what the script does: a decimal number or nothing.
bool NumberOrEmpty(const std::string& text) {
    static const QRegularExpression number(
        QStringLiteral(R"(^[+-]?(\d+\.?\d*|\.\d+)([eE][+-]?\d+)?$)"));
    return text.empty() || number.match(QString::fromLatin1(text)).hasMatch();
}

QString UpperTitle(const QString& title) { return QLocale().toUpper(title); }

// The map page by its title, as the page-loaded test takes it: it names the map and no error
// page.
bool IsMapPageTitle(const QString& title) {
    const QString upper = UpperTitle(title);
    return upper.contains(QStringLiteral("GOOGLEMAP")) &&
           !upper.contains(QStringLiteral("ERRPAGE"));
}

}  // namespace

void TMapControl::SetBrowserFactory(BrowserFactory factory) { FactorySlot() = std::move(factory); }

TMapControl::TMapControl(QWidget* owner) : QWidget(owner, Qt::FramelessWindowHint) {
    resize(DesignWidth, DesignHeight);
    Timer1 = new kestrova::platform::Timer(this);
    Timer1->SetInterval(2500);
    Timer1->SetEnabled(false);
    Timer1->SetOnTimer([this] { Timer1Timer(); });
    kestrova::frame::Guarded("TMapControl::TMapControl", [this] {
        // Into the main window's map panel, filling it.
        if (MainForm != nullptr && MainForm->PanelMap != nullptr) {
            setParent(MainForm->PanelMap, Qt::Widget);
            setGeometry(MainForm->PanelMap->rect());
            show();
        }
    });
    IsMapLoadEnd = false;
    startTimer_ = new kestrova::platform::Timer(this);
    startTimer_->SetInterval(StartDelayMs);
    startTimer_->SetOnTimer([this] { StartBrowser(); });
    startTimer_->SetEnabled(true);
}

void TMapControl::StartBrowser() {
    startTimer_->SetEnabled(false);
    if (browserStarted_) return;
    browserStarted_ = true;
    kestrova::frame::Guarded("TMapControl::TMapControl", [this] {
        EdgeBrowser1 = FactorySlot() ? FactorySlot()(this) : RealBrowser(this);
        if (EdgeBrowser1 != nullptr) {
            if (QWidget* view = EdgeBrowser1->View()) {
                view->setGeometry(rect());
                view->show();
            }
            connect(EdgeBrowser1.get(), &kestrova::platform::MapBrowser::navigationCompleted, this,
                    [this](bool success) { EdgeBrowser1NavigationCompleted(success); });
            connect(EdgeBrowser1.get(), &kestrova::platform::MapBrowser::titleReceived, this,
                    [this](const QString& title) { PageTitled(title); });
        }
    });
    FormCreate();
}

TMapControl::~TMapControl() {
    // The browser goes before the form's children.
    EdgeBrowser1.reset();
}

void TMapControl::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (EdgeBrowser1 != nullptr) {
        if (QWidget* view = EdgeBrowser1->View()) view->setGeometry(rect());
    }
}

void TMapControl::FormCreate() {
    kestrova::frame::Guarded("TMapControl::FormCreate", [this] {
        FitToPanel();
        pageLoaded_ = false;
        if (EdgeBrowser1 != nullptr) EdgeBrowser1->NavigateToFile(MapPagePath());
    });
}

void TMapControl::FitToPanel() {
    if (MainForm == nullptr || MainForm->PanelMap == nullptr) return;
    resize(MainForm->PanelMap->width(), MainForm->PanelMap->height());
}

std::string TMapControl::CarMarkerScript(const std::string& latitude, const std::string& longitude,
                                         float direction) {
    if (!NumberOrEmpty(latitude) || !NumberOrEmpty(longitude)) return {};
    return "CarMarker(" + latitude + ", " + longitude + "," +
           kestrova::platform::floatToText(static_cast<double>(direction)) + ", '" + "Y" + "')";
}

bool TMapControl::SetCarPos(const std::string& latitude, const std::string& longitude,
                            float direction) {
    kestrova::frame::Guarded("TMapControl::SetCarPos", [&] {
        const std::string script = CarMarkerScript(latitude, longitude, direction);
        if (script.empty()) return;
        const QString text = kestrova::platform::fromAnsi(script);
        if (pageLoaded_ && EdgeBrowser1 != nullptr) {
            EdgeBrowser1->ExecuteScript(text);
            return;
        }
        // The page's functions do not exist before it has loaded (or before the browser has
        // started): the call waits its turn.
        if (pendingScripts_.size() == MaxPendingScripts) pendingScripts_.pop_front();
        pendingScripts_.push_back(text);
    });
    return true;
}

bool TMapControl::ClearCarTrace() {
    // The waiting markers belong to the trace that is cleared.
    pendingScripts_.clear();
    bool sent = false;
    kestrova::frame::Guarded("TMapControl::ClearCarTrace",
                             [&] { sent = ExecJavaScript(QStringLiteral("ClearCarTrace()")); });
    return sent;
}

bool TMapControl::ExecJavaScript(const QString& script) {
    try {
        if (!IsDriveReady(kestrova::frame::AppDriveRoot) || !IsMapLoadEnd ||
            EdgeBrowser1 == nullptr)
            return false;
        EdgeBrowser1->ExecuteScript(script);
        return true;
    } catch (...) {
        return false;
    }
}

void TMapControl::EdgeBrowser1NavigationCompleted(bool success) {
    kestrova::frame::Guarded("TMapControl::EdgeBrowser1NavigationCompleted", [this, success] {
        IsMapLoadEnd = false;
        // The page's own scripts have run: the calls that still wait go out in their order.
        pageLoaded_ = success && EdgeBrowser1 != nullptr;
        SendPendingScripts();
        // Whether it is the map page, the title alone tells.
        const QString title = EdgeBrowser1 != nullptr ? EdgeBrowser1->DocumentTitle() : QString();
        if (!UpperTitle(title).contains(QStringLiteral("ERRPAGE"))) {
            Timer1->SetEnabled(true);
            kestrova::frame::LogInfoLine(kestrova::platform::toAnsi(
                QStringLiteral(
                    "EdgeBrowser1NavigationCompleted: IsMapLoadEnd = true DocumentTitle:") +
                title));
        } else {
            kestrova::frame::LogInfoLine(kestrova::platform::toAnsi(
                QStringLiteral(
                    "EdgeBrowser1NavigationCompleted: IsMapLoadEnd = false DocumentTitle:") +
                title));
        }
    });
}

void TMapControl::PageTitled(const QString& title) {
    kestrova::frame::Guarded("TMapControl::PageTitled", [this, &title] {
        if (pageLoaded_ || EdgeBrowser1 == nullptr || !IsMapPageTitle(title)) return;
        // The map page's calls are defined before its title: they queue in the page until its
        // map exists, so the car need not wait for the tiles the page's load waits for.
        pageLoaded_ = true;
        SendPendingScripts();
    });
}

void TMapControl::SendPendingScripts() {
    while (pageLoaded_ && EdgeBrowser1 != nullptr && !pendingScripts_.empty()) {
        EdgeBrowser1->ExecuteScript(pendingScripts_.front());
        pendingScripts_.pop_front();
    }
}

void TMapControl::Timer1Timer() {
    const QString title = EdgeBrowser1 != nullptr ? EdgeBrowser1->DocumentTitle() : QString();
    if (UpperTitle(title).contains(QStringLiteral("GOOGLEMAP"))) {
        IsMapLoadEnd = true;
        kestrova::frame::LogInfoLine(kestrova::platform::toAnsi(
            QStringLiteral("Timer1Timer: IsMapLoadEnd = true DocumentTitle:") + title));
    } else {
        IsMapLoadEnd = false;
        kestrova::frame::LogInfoLine(kestrova::platform::toAnsi(
            QStringLiteral("Timer1Timer: IsMapLoadEnd = false DocumentTitle:") + title));
    }
    Timer1->SetEnabled(false);
}
