#pragma once

#include <QString>
#include <QWidget>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <string>

#include "platform/FormReference.h"

namespace kestrova::platform {
class MapBrowser;
class Timer;
}  // namespace kestrova::platform

// The map view: docked into the main window's map panel, it shows the map page
// AppPath + "/Icon/googleMap.html" and drives it through two script calls, CarMarker (the car at
// a position with its heading) and ClearCarTrace. The page counts as loaded once its title names
// the map ("GOOGLEMAP" in any case) 2.5 seconds after a navigation ended.
class TMapControl;
// Null while the form does not exist.
extern TMapControl* MapControl;

class TMapControl : public QWidget {
    Q_OBJECT
public:
    // Makes the browser inside the form (tests give a fake; null restores the real one).
    using BrowserFactory =
        std::function<std::unique_ptr<kestrova::platform::MapBrowser>(QWidget* parent)>;
    static void SetBrowserFactory(BrowserFactory factory);

    // Docks the form; the browser starts later (StartBrowser), so that it does not hold up the
    // first recording's picture.
    explicit TMapControl(QWidget* owner = nullptr);
    ~TMapControl() override;
    TMapControl(const TMapControl&) = delete;
    TMapControl& operator=(const TMapControl&) = delete;

    // Makes the browser over the whole form, its profile in the user's own folder, then
    // FormCreate. Called once the first recording is cued, at the latest StartDelayMs after the
    // form was made; later calls do nothing.
    void StartBrowser();
    static constexpr int StartDelayMs = 3000;
    // The panel's size, then the navigation to the map page.
    void FormCreate();
    // The panel's size again (after the main window's layout changed).
    void FitToPanel();
    // CarMarker(latitude, longitude,direction, 'Y') in the page, loaded or not: before the page can
    // take it, the call waits (up to MaxPendingScripts of them, the oldest dropped beyond) and goes
    // out, in its order, once it can: when the map page's title arrives (the page names itself
    // after defining its calls, long before its tiles have loaded) or, at the latest, when its
    // navigation has ended. True in every case. Texts that are no numbers send nothing.
    bool SetCarPos(const std::string& latitude, const std::string& longitude, float direction);
    static constexpr std::size_t MaxPendingScripts = 3000;
    // ClearCarTrace() in the page, through ExecJavaScript; drops the markers still waiting.
    bool ClearCarTrace();
    // Hands the script to the page when the program's drive is present and the page has loaded.
    bool ExecJavaScript(const QString& script);
    // The page-loaded test after a navigation and its delayed second step.
    void EdgeBrowser1NavigationCompleted(bool success);
    void Timer1Timer();

    // The CarMarker call for these texts; empty when a text is no number (and not empty).
    [[nodiscard]] static std::string CarMarkerScript(const std::string& latitude,
                                                     const std::string& longitude, float direction);

    std::unique_ptr<kestrova::platform::MapBrowser> EdgeBrowser1;
    kestrova::platform::Timer* Timer1 = nullptr;
    bool IsMapLoadEnd = false;

protected:
    void resizeEvent(QResizeEvent* event) override;

private:
    // The page has named itself: a map page's calls exist, while it still loads.
    void PageTitled(const QString& title);
    void SendPendingScripts();

    kestrova::platform::Timer* startTimer_ = nullptr;
    bool browserStarted_ = false;
    // The page takes calls: the map page has named itself, or its navigation has ended.
    bool pageLoaded_ = false;
    // The marker calls made before that, oldest first.
    std::deque<QString> pendingScripts_;
    const kestrova::platform::FormReference<TMapControl> reference_{MapControl, this};
};
