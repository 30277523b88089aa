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

namespace platform = kestrova::platform;

TMapControl* MapControl = nullptr;

namespace {

constexpr int DesignWidth = 418;
constexpr int DesignHeight = 270;

QString MapPagePath() { return AppPath + QStringLiteral("/Icon/googleMap.html"); }
QString MapConfigPath() { return AppPath + QStringLiteral("/Icon/googleMap.config.js"); }

std::unique_ptr<platform::MapBrowser> RealBrowser(QWidget* parent) {
    QUrl tileServer;
    QFile config(MapConfigPath());
    if (config.open(QIODevice::ReadOnly))
        tileServer = platform::TileServerOfConfig(QString::fromUtf8(config.readAll()));
    return platform::CreateWebEngineBrowser(parent, platform::BrowserStorageFolder(), tileServer);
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

}  // namespace

void TMapControl::SetBrowserFactory(BrowserFactory factory) { FactorySlot() = std::move(factory); }

TMapControl::TMapControl(QWidget* owner) : QWidget(owner, Qt::FramelessWindowHint) {
    resize(DesignWidth, DesignHeight);
    Timer1 = new platform::Timer(this);
    Timer1->SetInterval(2500);
    Timer1->SetEnabled(false);
    Timer1->SetOnTimer([this] { Timer1Timer(); });
    Guarded("TMapControl::TMapControl", [this] {
        // Into the main window's map panel, filling it.
        if (MainForm != nullptr && MainForm->PanelMap != nullptr) {
            setParent(MainForm->PanelMap, Qt::Widget);
            setGeometry(MainForm->PanelMap->rect());
            show();
        }
    });
    IsMapLoadEnd = false;
    startTimer_ = new platform::Timer(this);
    startTimer_->SetInterval(StartDelayMs);
    startTimer_->SetOnTimer([this] { StartBrowser(); });
    startTimer_->SetEnabled(true);
}

void TMapControl::StartBrowser() {
    startTimer_->SetEnabled(false);
    if (browserStarted_) return;
    browserStarted_ = true;
    Guarded("TMapControl::TMapControl", [this] {
        EdgeBrowser1 = FactorySlot() ? FactorySlot()(this) : RealBrowser(this);
        if (EdgeBrowser1 != nullptr) {
            if (QWidget* view = EdgeBrowser1->View()) {
                view->setGeometry(rect());
                view->show();
            }
            connect(EdgeBrowser1.get(), &platform::MapBrowser::navigationCompleted, this,
                    [this](bool success) { EdgeBrowser1NavigationCompleted(success); });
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
    Guarded("TMapControl::FormCreate", [this] {
        FitToPanel();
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
           platform::floatToText(static_cast<double>(direction)) + ", '" + "Y" + "')";
}

bool TMapControl::SetCarPos(const std::string& latitude, const std::string& longitude,
                            float direction) {
    Guarded("TMapControl::SetCarPos", [&] {
        const std::string script = CarMarkerScript(latitude, longitude, direction);
        if (script.empty() || EdgeBrowser1 == nullptr) return;
        const QString text = platform::fromAnsi(script);
        EdgeBrowser1->ExecuteScript(text);
        // A page still loading may lose it: the last one is given again once the page is there.
        pendingMarker_ = IsMapLoadEnd ? QString() : text;
    });
    return true;
}

bool TMapControl::ClearCarTrace() {
    pendingMarker_.clear();
    bool sent = false;
    Guarded("TMapControl::ClearCarTrace",
            [&] { sent = ExecJavaScript(QStringLiteral("ClearCarTrace()")); });
    return sent;
}

bool TMapControl::ExecJavaScript(const QString& script) {
    try {
        if (!IsDriveReady(AppDriveRoot) || !IsMapLoadEnd || EdgeBrowser1 == nullptr) return false;
        EdgeBrowser1->ExecuteScript(script);
        return true;
    } catch (...) {
        return false;
    }
}

void TMapControl::EdgeBrowser1NavigationCompleted(bool success) {
    (void)success;  // the title alone tells whether the map page is there
    Guarded("TMapControl::EdgeBrowser1NavigationCompleted", [this] {
        IsMapLoadEnd = false;
        const QString title = EdgeBrowser1 != nullptr ? EdgeBrowser1->DocumentTitle() : QString();
        if (!UpperTitle(title).contains(QStringLiteral("ERRPAGE"))) {
            Timer1->SetEnabled(true);
            LogInfoLine(platform::toAnsi(
                QStringLiteral(
                    "EdgeBrowser1NavigationCompleted: IsMapLoadEnd = true DocumentTitle:") +
                title));
        } else {
            LogInfoLine(platform::toAnsi(
                QStringLiteral(
                    "EdgeBrowser1NavigationCompleted: IsMapLoadEnd = false DocumentTitle:") +
                title));
        }
    });
}

void TMapControl::Timer1Timer() {
    const QString title = EdgeBrowser1 != nullptr ? EdgeBrowser1->DocumentTitle() : QString();
    if (UpperTitle(title).contains(QStringLiteral("GOOGLEMAP"))) {
        IsMapLoadEnd = true;
        LogInfoLine(platform::toAnsi(
            QStringLiteral("Timer1Timer: IsMapLoadEnd = true DocumentTitle:") + title));
        if (!pendingMarker_.isEmpty() && EdgeBrowser1 != nullptr)
            EdgeBrowser1->ExecuteScript(pendingMarker_);
        pendingMarker_.clear();
    } else {
        IsMapLoadEnd = false;
        LogInfoLine(platform::toAnsi(
            QStringLiteral("Timer1Timer: IsMapLoadEnd = false DocumentTitle:") + title));
    }
    Timer1->SetEnabled(false);
}
