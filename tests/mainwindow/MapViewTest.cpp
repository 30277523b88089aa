// The map view over a fake browser: the script texts it hands to the page, when the page counts
// as loaded, and when the trace clearing goes out.
#include <gtest/gtest.h>

#include <QFrame>
#include <QTemporaryDir>
#include <string>
#include <vector>

#include "frame/AppGlobals.h"
#include "frame/Mylog.h"
#include "mainwindow/MapView.h"
#include "platform/Timer.h"
#include "platform/Volumes.h"
#include "platform/web/MapBrowser.h"
#include "tests/mainwindow/MainWindowFixture.h"

namespace {

// Stands in for the web page. Calls made by the view are stored in the order they arrive, and a
// test raises the browser's signals itself through Title and Complete, so each step of a page load
// happens exactly where the test puts it.
class FakeBrowser final : public kestrova::platform::MapBrowser {
public:
    QWidget* View() override { return nullptr; }
    void NavigateToFile(const QString& path) override { navigations.push_back(path); }
    void ExecuteScript(const QString& script) override { scripts.push_back(script); }
    QString DocumentTitle() const override { return title; }
    // The document names itself while it loads.
    void Title(const QString& newTitle) { emit titleReceived(newTitle); }
    // The title is stored before the signal goes out, so a handler that reads DocumentTitle() sees
    // the new page's title. Title() above leaves the stored one alone: until a Complete,
    // DocumentTitle() stays empty.
    void Complete(const QString& newTitle, bool success = true) {
        title = newTitle;
        emit navigationCompleted(success);
    }
    std::vector<QString> navigations;
    std::vector<QString> scripts;
    QString title;
};

// The program's drive, present or pulled.
class SwitchedVolumes final : public kestrova::platform::IVolumes {
public:
    // Installed for exactly the object's lifetime. Copying is deleted because a copy would not
    // register itself, yet its destructor would still take the registered object away.
    SwitchedVolumes() { kestrova::platform::setVolumes(this); }
    ~SwitchedVolumes() override { kestrova::platform::setVolumes(nullptr); }
    SwitchedVolumes(const SwitchedVolumes&) = delete;
    SwitchedVolumes& operator=(const SwitchedVolumes&) = delete;
    [[nodiscard]] QString driveRootOf(const QString&) const override { return "/"; }
    // An empty path is never ready, even with the drive present.
    [[nodiscard]] bool isPathDriveReady(const QString& path) const override {
        return present && !path.isEmpty();
    }
    bool present = true;
};

class MapViewTest : public kestrova::tests::MainWindowFixture {
protected:
    void SetUp() override {
        MainWindowFixture::SetUp();
        kestrova::frame::AppDriveRoot = dir.path();
        MyLogModule = &log;
        // The view owns the fake; the fixture keeps a bare pointer to look into it. That pointer
        // holds good until the view is destroyed, so after another makeMap() it must be read
        // afresh from the field.
        TMapControl::SetBrowserFactory([this](QWidget*) {
            auto fake = std::make_unique<FakeBrowser>();
            browser = fake.get();
            return fake;
        });
    }
    void TearDown() override {
        // The view goes first, while its log and drive are still in place, and before the base
        // class destroys the form. A docked view is a Qt child of the form's panel, and a parent
        // deletes its children, so the other order would delete it twice.
        map.reset();
        TMapControl::SetBrowserFactory(nullptr);
        MyLogModule = nullptr;
        kestrova::frame::AppDriveRoot.clear();
        MainWindowFixture::TearDown();
    }
    TMapControl& makeMap() {
        // The old view is destroyed before the new one is built; a plain assignment would build
        // the new one first and have both alive for a moment.
        map.reset();
        map = std::make_unique<TMapControl>();
        // The main window's code reaches the view through this global, so it has to follow each
        // new view.
        MapControl = map.get();
        map->StartBrowser();
        return *map;
    }
    // A page that has completed its navigation with that title and passed the delayed test.
    TMapControl& loadedMap(const QString& title = QStringLiteral("googleMap")) {
        TMapControl& view = makeMap();
        browser->Complete(title);
        // Runs the timer's handler directly instead of waiting for the delay that Complete
        // started.
        view.Timer1Timer();
        // Tests that start from a loaded page then count just the scripts they cause themselves.
        browser->scripts.clear();
        return view;
    }
    // Compares line ends, so whatever the log puts in front of a message does not matter. It
    // searches the whole log of the test, so a message looked for in a loop must differ from case
    // to case.
    bool logged(const std::string& text) const {
        for (const std::string& line : log.lines()) {
            // The size check comes first because the unsigned subtraction below would wrap round
            // for a line shorter than the text.
            if (line.size() >= text.size() &&
                line.compare(line.size() - text.size(), text.size(), text) == 0)
                return true;
        }
        return false;
    }

    // Built with the fixture, so the drive is present before SetUp runs and the volumes stay
    // installed until after TearDown.
    SwitchedVolumes volumes;
    TMyLogModule log;
    std::unique_ptr<TMapControl> map;
    FakeBrowser* browser = nullptr;
};

}  // namespace

TEST_F(MapViewTest, TheMarkerScriptAsThePageTakesIt) {
    struct Case {
        std::string latitude;
        std::string longitude;
        float direction;
        const char* script;  // null: nothing is sent
    };
    // Coordinates go into the script as the text they came in, signs, exponents and empty strings
    // included; text that is neither empty nor a number stops the whole script, whichever
    // coordinate it is in. The direction is printed with up to 15 significant digits: 123.4F is
    // held as 123.40000152587890625 and comes out as 123.400001525879, while 90.0F gives a bare
    // 90.
    const Case cases[] = {
        {"35.681236", "139.767125", 90.0F, "CarMarker(35.681236, 139.767125,90, 'Y')"},
        {"35.6", "139.7", 123.4F, "CarMarker(35.6, 139.7,123.400001525879, 'Y')"},
        {"", "", 90.0F, "CarMarker(, ,90, 'Y')"},
        {"-33.8688", "+151.2093", 0.5F, "CarMarker(-33.8688, +151.2093,0.5, 'Y')"},
        {"3.5e1", ".5", 359.0F, "CarMarker(3.5e1, .5,359, 'Y')"},
        {"35.6); alert(1", "139.7", 0.0F, nullptr},
        {"35.6", "139.7'; ClearCarTrace(); '", 0.0F, nullptr},
        {"NaN", "139.7", 0.0F, nullptr},
        {".", "139.7", 0.0F, nullptr},
    };
    TMapControl& view = makeMap();
    // The page's navigation has ended; its title test has not passed yet.
    browser->Complete(QStringLiteral("googleMap"));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.latitude + " " + c.longitude);
        browser->scripts.clear();
        // Sent before the page counts as loaded, and true whatever was sent.
        EXPECT_TRUE(view.SetCarPos(c.latitude, c.longitude, c.direction));
        if (c.script != nullptr) {
            ASSERT_EQ(browser->scripts.size(), 1U);
            EXPECT_EQ(browser->scripts[0], QString::fromLatin1(c.script));
        } else {
            EXPECT_TRUE(browser->scripts.empty());
        }
    }
}

TEST_F(MapViewTest, ThePageCountsAsLoadedByItsTitle) {
    struct Case {
        const char* title;
        bool timerStarted;
        bool loaded;
    };
    // Two tests in turn, both ignoring case: a title containing "errpage" never starts the timer,
    // even beside "googleMap"; after the delay the title must contain "googleMap" in one word, so
    // "Google Map" starts the timer but does not count as loaded.
    const Case cases[] = {
        {"googleMap", true, true},
        {"GOOGLEMAP ready", true, true},
        {"my gOoGlEmAp", true, true},
        {"Google Map", true, false},
        {"", true, false},
        {"ErrPage", false, false},
        {"googleMap errpage", false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TMapControl& view = makeMap();
        // Set beforehand so that the check after Complete proves the flag was reset, not merely
        // never set.
        view.IsMapLoadEnd = true;
        browser->Complete(QString::fromUtf8(c.title));
        EXPECT_FALSE(view.IsMapLoadEnd);
        EXPECT_EQ(view.Timer1->Enabled(), c.timerStarted);
        const std::string title = c.title;
        // The value logged here is the outcome of the error page test, not the flag: for
        // "googleMap" the line says true while IsMapLoadEnd is still false. Titles differ between
        // cases, so an earlier case's line cannot match.
        EXPECT_TRUE(logged("EdgeBrowser1NavigationCompleted: IsMapLoadEnd = " +
                           std::string(c.timerStarted ? "true" : "false") +
                           " DocumentTitle:" + title));
        if (c.timerStarted) {
            view.Timer1Timer();
            EXPECT_EQ(view.IsMapLoadEnd, c.loaded);
            // The timer fires once per navigation, whether or not the title passed.
            EXPECT_FALSE(view.Timer1->Enabled());
            EXPECT_TRUE(
                logged("Timer1Timer: IsMapLoadEnd = " + std::string(c.loaded ? "true" : "false") +
                       " DocumentTitle:" + title));
        }
    }
}

TEST_F(MapViewTest, AnotherNavigationUnloadsThePageUntilItsTestPasses) {
    TMapControl& view = loadedMap();
    ASSERT_TRUE(view.IsMapLoadEnd);
    browser->Complete(QStringLiteral("googleMap"));
    EXPECT_FALSE(view.IsMapLoadEnd);
    // The trace depends on the latest navigation; having been loaded earlier is not enough.
    EXPECT_FALSE(view.ClearCarTrace());
    view.Timer1Timer();
    EXPECT_TRUE(view.IsMapLoadEnd);
}

TEST_F(MapViewTest, TheTraceIsClearedOnlyOnALoadedPageWithTheDrivePresent) {
    {
        // The drive is present here, so the refusal comes from the page alone; the block below
        // holds the page loaded and switches the drive instead.
        TMapControl& view = makeMap();
        browser->scripts.clear();
        EXPECT_FALSE(view.ClearCarTrace());
        EXPECT_TRUE(browser->scripts.empty());
    }
    {
        TMapControl& view = loadedMap();
        volumes.present = false;
        EXPECT_FALSE(view.ClearCarTrace());
        EXPECT_TRUE(browser->scripts.empty());
        // The same view clears as soon as the drive is back: a refusal leaves nothing behind that
        // blocks the next call.
        volumes.present = true;
        EXPECT_TRUE(view.ClearCarTrace());
        EXPECT_EQ(browser->scripts, std::vector<QString>{QStringLiteral("ClearCarTrace()")});
    }
}

// Unlike ClearCarTrace, SetCarPos does not ask for the drive.
TEST_F(MapViewTest, TheMarkerGoesOutWithTheDriveAbsentToo) {
    TMapControl& view = loadedMap();
    volumes.present = false;
    EXPECT_TRUE(view.SetCarPos("35.1", "139.1", 0.0F));
    EXPECT_EQ(browser->scripts.size(), 1U);
}

TEST_F(MapViewTest, DocksIntoTheMapPanelAndOpensTheMapPage) {
    // The window has to exist before the view, which is expected to be the panel's child and of
    // its size as soon as it is made.
    TMainForm& window = create(1080, 1920);
    TMapControl& view = makeMap();
    EXPECT_EQ(view.parentWidget(), window.PanelMap);
    EXPECT_EQ(view.size(), window.PanelMap->size());
    EXPECT_EQ(browser->navigations,
              std::vector<QString>{AppPath + QStringLiteral("/Icon/googleMap.html")});
    // Resizing the panel is followed by an explicit FitToPanel, which brings the view to the new
    // size.
    window.PanelMap->resize(300, 200);
    view.FitToPanel();
    EXPECT_EQ(view.size(), QSize(300, 200));
}

TEST_F(MapViewTest, StopGpsTraceClearsTheTraceOfALoadedPage) {
    TMainForm& window = create(1080, 1920);
    loadedMap();
    window.TimerGps->SetEnabled(true);
    // StopGpsTrace gets at the view through MapControl and can clear just a loaded page, so both
    // are made sure of before the call.
    ASSERT_EQ(MapControl, map.get());
    ASSERT_TRUE(map->IsMapLoadEnd);
    window.StopGpsTrace();
    EXPECT_FALSE(window.TimerGps->Enabled());
    EXPECT_EQ(browser->scripts, std::vector<QString>{QStringLiteral("ClearCarTrace()")});
}

TEST_F(MapViewTest, TheBrowserStartsOnceWhenAskedNotWithTheForm) {
    int made = 0;
    // Replaces the factory from SetUp with one that counts. It refers to a local, which is fine
    // because TearDown removes the factory without calling it.
    TMapControl::SetBrowserFactory([&made, this](QWidget*) {
        ++made;
        auto fake = std::make_unique<FakeBrowser>();
        browser = fake.get();
        return fake;
    });
    TMapControl view;
    EXPECT_EQ(view.EdgeBrowser1, nullptr);
    EXPECT_EQ(made, 0);
    view.StartBrowser();
    // The second call must neither make another browser nor open the page again, hence one
    // navigation below.
    view.StartBrowser();
    EXPECT_EQ(made, 1);
    ASSERT_NE(view.EdgeBrowser1, nullptr);
    EXPECT_EQ(browser->navigations.size(), 1U);
}

TEST_F(MapViewTest, MarkersBeforeThePageLoadedWaitAndGoOutInTheirOrderOnceItHas) {
    TMapControl& view = makeMap();
    EXPECT_TRUE(view.SetCarPos("35.1", "139.1", 0.0F));
    EXPECT_TRUE(view.SetCarPos("35.2", "139.2", 90.0F));
    EXPECT_TRUE(browser->scripts.empty());
    // A navigation that failed leaves them waiting.
    browser->Complete(QString(), false);
    EXPECT_TRUE(browser->scripts.empty());
    // The waiting markers leave at the navigation's end, without waiting for the delayed title
    // test.
    browser->Complete(QStringLiteral("googleMap"));
    EXPECT_EQ(browser->scripts,
              (std::vector<QString>{QStringLiteral("CarMarker(35.1, 139.1,0, 'Y')"),
                                    QStringLiteral("CarMarker(35.2, 139.2,90, 'Y')")}));
    // Once: the title test does not give them again, and a later marker goes out at once.
    browser->scripts.clear();
    view.Timer1Timer();
    EXPECT_TRUE(browser->scripts.empty());
    EXPECT_TRUE(view.SetCarPos("35.3", "139.3", 0.0F));
    EXPECT_EQ(browser->scripts,
              std::vector<QString>{QStringLiteral("CarMarker(35.3, 139.3,0, 'Y')")});
}

TEST_F(MapViewTest, AMarkerBeforeTheBrowserStartedWaitsForThePageToo) {
    // The waiting list belongs to the view, not to the browser, so it already takes markers while
    // EdgeBrowser1 is null.
    TMapControl view;
    EXPECT_TRUE(view.SetCarPos("35.1", "139.1", 0.0F));
    view.StartBrowser();
    ASSERT_NE(browser, nullptr);
    EXPECT_TRUE(browser->scripts.empty());
    browser->Complete(QStringLiteral("googleMap"));
    EXPECT_EQ(browser->scripts,
              std::vector<QString>{QStringLiteral("CarMarker(35.1, 139.1,0, 'Y')")});
}

TEST_F(MapViewTest, AClearedTraceDropsTheWaitingMarkers) {
    TMapControl& view = makeMap();
    EXPECT_TRUE(view.SetCarPos("35.1", "139.1", 0.0F));
    // False means no clearing script was sent, but the waiting markers are gone all the same;
    // otherwise they would be drawn after the trace was meant to be empty. The clearing itself is
    // not kept for later either.
    EXPECT_FALSE(view.ClearCarTrace());
    browser->Complete(QStringLiteral("googleMap"));
    EXPECT_TRUE(browser->scripts.empty());
}

TEST_F(MapViewTest, AtMostMaxPendingScriptsWaitTheOldestDroppedBeyond) {
    constexpr int limit = static_cast<int>(TMapControl::MaxPendingScripts);
    struct Case {
        int sent;
        int firstKept;
    };
    // The number after "35." is the marker's place in the sequence. With limit + 1 sent, places 0
    // to limit, marker 0 is dropped, so the list runs from 35.1 to 35.limit and still holds
    // exactly limit scripts.
    const Case cases[] = {{limit, 0}, {limit + 1, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.sent);
        TMapControl& view = makeMap();
        for (int k = 0; k < c.sent; ++k) view.SetCarPos("35." + std::to_string(k), "139.1", 0.0F);
        browser->Complete(QStringLiteral("googleMap"));
        ASSERT_EQ(browser->scripts.size(), TMapControl::MaxPendingScripts);
        EXPECT_EQ(browser->scripts.front(),
                  QStringLiteral("CarMarker(35.%1, 139.1,0, 'Y')").arg(c.firstKept));
        EXPECT_EQ(browser->scripts.back(),
                  QStringLiteral("CarMarker(35.%1, 139.1,0, 'Y')").arg(c.sent - 1));
    }
}

TEST_F(MapViewTest, WaitingMarkersGoOutOnceTheMapPageNamesItselfBeforeItsLoadEnds) {
    struct Case {
        const char* title;
        bool sent;
    };
    const Case cases[] = {
        {"googleMap", true}, {"GOOGLEMAP ready", true},    {"Google Map", false},
        {"ErrPage", false},  {"googleMap errpage", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.title);
        TMapControl& view = makeMap();
        EXPECT_TRUE(view.SetCarPos("35.1", "139.1", 0.0F));
        EXPECT_TRUE(view.SetCarPos("35.2", "139.2", 90.0F));
        // DocumentTitle() is still empty at this point, so the view has to judge the title that
        // came with the signal. The rules are those of the load test: "googleMap" in one word, no
        // "errpage", case ignored.
        browser->Title(QString::fromUtf8(c.title));
        const std::vector<QString> waiting = {QStringLiteral("CarMarker(35.1, 139.1,0, 'Y')"),
                                              QStringLiteral("CarMarker(35.2, 139.2,90, 'Y')")};
        EXPECT_EQ(browser->scripts, c.sent ? waiting : std::vector<QString>{});
        if (c.sent) {
            // Later markers go out at once; the load's end gives none again, and the page-loaded
            // test still waits for it.
            EXPECT_TRUE(view.SetCarPos("35.3", "139.3", 0.0F));
            browser->Title(QString::fromUtf8(c.title));
            ASSERT_EQ(browser->scripts.size(), 3U);
            EXPECT_EQ(browser->scripts[2], QStringLiteral("CarMarker(35.3, 139.3,0, 'Y')"));
            EXPECT_FALSE(view.IsMapLoadEnd);
            // Markers and clearing part ways here: markers already go out on the title, while
            // clearing still needs the delayed test.
            EXPECT_FALSE(view.ClearCarTrace());
            browser->Complete(QString::fromUtf8(c.title));
            EXPECT_EQ(browser->scripts.size(), 3U);
        } else {
            // They wait for the navigation's end, as before.
            browser->Complete(QStringLiteral("googleMap"));
            // A title that was turned down dropped nothing: both markers arrive, in order, when a
            // navigation ends on the map page.
            EXPECT_EQ(browser->scripts, waiting);
        }
    }
}
