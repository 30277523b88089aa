// The real browser on the shipped map page, in a program folder of its own: the page counts as
// loaded 2.5 s after its navigation, takes the marker and trace calls (it records them in
// KestrovaCalls, read back here), draws the trace and the car over its offline grid, and with a
// tile server on the loopback shows that server's tiles while a request to any other server is
// refused. The screenshots stay in BUILD/artifacts/map-page-*.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QProcess>
#include <QTemporaryDir>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <functional>
#include <memory>

#include "frame/AppGlobals.h"
#include "mainwindow/MapView.h"
#include "platform/web/MapBrowser.h"

namespace {

QApplication& BrowserApp() {
    static int argc = 1;
    static char name[] = "map_page_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        kestrova::platform::PrepareBrowserEnvironment();
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Runs the event loop until done() holds or the time is up; false on time-out.
bool WaitFor(const std::function<bool()>& done, int milliseconds) {
    QElapsedTimer clock;
    clock.start();
    while (!done()) {
        if (clock.elapsed() > milliseconds) return false;
        QApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return true;
}

void Settle(int milliseconds) {
    WaitFor([] { return false; }, milliseconds);
}

int Count(const QImage& image, bool (*matches)(QRgb)) {
    int n = 0;
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x) n += matches(image.pixel(x, y)) ? 1 : 0;
    return n;
}

// The page's colours: trace #1565c0, car #e00000, the test server's tiles (120, 210, 120), the
// offline grid's background #e4e7eb.
bool TraceBlue(QRgb c) {
    return qBlue(c) > 150 && qRed(c) < 60 && qGreen(c) > 70 && qGreen(c) < 130;
}
bool CarRed(QRgb c) { return qRed(c) > 200 && qGreen(c) < 40 && qBlue(c) < 40; }
bool TileGreen(QRgb c) {
    return qAbs(qRed(c) - 120) < 12 && qAbs(qGreen(c) - 210) < 12 && qAbs(qBlue(c) - 120) < 12;
}
bool GridGrey(QRgb c) {
    return qAbs(qRed(c) - 0xe4) < 6 && qAbs(qGreen(c) - 0xe7) < 6 && qAbs(qBlue(c) - 0xeb) < 6;
}

class MapPageTest : public ::testing::Test {
protected:
    void SetUp() override {
        BrowserApp();
        ASSERT_TRUE(dir.isValid());
        AppPath = dir.filePath(QStringLiteral("viewer"));
        AppDriveRoot = dir.path();
        ASSERT_TRUE(QDir().mkpath(AppPath + QStringLiteral("/Icon")));
        QProcess layout;
        layout.start(QStringLiteral("bash"),
                     {QStringLiteral(KESTROVA_SOURCE_DIR "/tools/mappage.sh"),
                      AppPath + QStringLiteral("/Icon")});
        ASSERT_TRUE(layout.waitForFinished(30000));
        ASSERT_EQ(layout.exitCode(), 0) << layout.readAllStandardError().toStdString();
        artifacts = QStringLiteral(KESTROVA_BINARY_DIR "/artifacts");
        ASSERT_TRUE(QDir().mkpath(artifacts));
    }
    void TearDown() override {
        map.reset();
        if (tiles.state() != QProcess::NotRunning) {
            tiles.kill();
            tiles.waitForFinished(5000);
        }
        AppDriveRoot.clear();
    }

    // The page's configuration names that tile server.
    void ConfigureTiles(const QString& server) {
        QFile config(AppPath + QStringLiteral("/Icon/googleMap.config.js"));
        ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
        config.write(QStringLiteral("var KestrovaMapConfig = {\n  tiles: \"%1/{z}/{x}/{y}.png\",\n"
                                    "  attribution: \"test tiles\",\n  maxZoom: 19\n};\n")
                         .arg(server)
                         .toUtf8());
    }

    // The tile server on the loopback; the page's configuration names it as "localhost".
    void StartTileServer() {
        tiles.start(QStringLiteral("python3"),
                    {QStringLiteral(KESTROVA_SOURCE_DIR "/tests/mainwindow/real/tileserver.py")});
        ASSERT_TRUE(tiles.waitForStarted(10000));
        ASSERT_TRUE(WaitFor([this] { return tiles.canReadLine(); }, 10000));
        port = QString::fromLatin1(tiles.readLine()).trimmed().toInt();
        ASSERT_GT(port, 0);
        ConfigureTiles(QStringLiteral("http://localhost:%1").arg(port));
    }

    QStringList TileRequests() {
        while (tiles.canReadLine()) requests << QString::fromLatin1(tiles.readLine()).trimmed();
        return requests;
    }

    // The map view on the real browser, shown at its design size, once the page has loaded.
    void OpenMap() {
        map = std::make_unique<TMapControl>();
        MapControl = map.get();
        map->StartBrowser();
        ASSERT_NE(map->EdgeBrowser1, nullptr);
        map->resize(418, 270);
        map->show();
        bool completed = false;
        QElapsedTimer clock;
        QObject::connect(map->EdgeBrowser1.get(),
                         &kestrova::platform::MapBrowser::navigationCompleted, map.get(),
                         [&](bool) {
                             completed = true;
                             clock.start();
                         });
        ASSERT_TRUE(WaitFor([&] { return completed; }, 30000)) << "the page did not load";
        EXPECT_FALSE(map->IsMapLoadEnd);
        ASSERT_TRUE(WaitFor([this] { return map->IsMapLoadEnd; }, 10000));
        // The title test runs 2.5 s after the navigation ended.
        EXPECT_GE(clock.elapsed(), 2400);
        EXPECT_EQ(map->EdgeBrowser1->DocumentTitle(), QStringLiteral("googleMap"));
    }

    QWebEngineView& View() { return *qobject_cast<QWebEngineView*>(map->EdgeBrowser1->View()); }

    QJsonArray Calls() {
        QString json;
        bool done = false;
        View().page()->runJavaScript(QStringLiteral("JSON.stringify(KestrovaCalls)"),
                                     [&](const QVariant& value) {
                                         json = value.toString();
                                         done = true;
                                     });
        EXPECT_TRUE(WaitFor([&] { return done; }, 10000));
        return QJsonDocument::fromJson(json.toUtf8()).array();
    }

    // A short drive to the north-east, course 45.
    void Drive() {
        for (int k = 0; k < 6; ++k) {
            const std::string lat = "35." + std::to_string(658581 + 400 * k);
            const std::string lon = "139." + std::to_string(745433 + 400 * k);
            EXPECT_TRUE(map->SetCarPos(lat, lon, 45.0F));
        }
    }

    QImage Shot(const QString& name) {
        Settle(1500);
        const QImage image = View().grab().toImage().convertToFormat(QImage::Format_RGB32);
        image.save(artifacts + QStringLiteral("/map-page-") + name + QStringLiteral(".png"));
        return image;
    }

    QTemporaryDir dir;
    QString artifacts;
    std::unique_ptr<TMapControl> map;
    QProcess tiles;
    int port = 0;
    QStringList requests;
};

}  // namespace

TEST_F(MapPageTest, OfflineThePageDrawsTheTraceAndTheCarOverItsGrid) {
    // A tile server that is down (nothing listens on the discard port).
    ConfigureTiles(QStringLiteral("http://localhost:9"));
    OpenMap();
    Drive();
    const QJsonArray calls = Calls();
    ASSERT_EQ(calls.size(), 6);
    const QJsonArray first = calls[0].toArray();
    ASSERT_EQ(first.size(), 5);
    EXPECT_EQ(first[0].toString(), QStringLiteral("CarMarker"));
    EXPECT_DOUBLE_EQ(first[1].toDouble(), 35.658581);
    EXPECT_DOUBLE_EQ(first[2].toDouble(), 139.745433);
    EXPECT_DOUBLE_EQ(first[3].toDouble(), 45.0);
    EXPECT_EQ(first[4].toString(), QStringLiteral("Y"));

    const QImage drawn = Shot(QStringLiteral("offline"));
    // No tiles: the background shows, with the trace (about 200 px of a 4 px line) and the car.
    EXPECT_GT(Count(drawn, GridGrey), drawn.width() * drawn.height() / 3);
    EXPECT_GT(Count(drawn, TraceBlue), 300);
    EXPECT_GT(Count(drawn, CarRed), 60);

    EXPECT_TRUE(map->ClearCarTrace());
    const QJsonArray after = Calls();
    ASSERT_EQ(after.size(), 7);
    EXPECT_EQ(after[6].toArray()[0].toString(), QStringLiteral("ClearCarTrace"));
    const QImage cleared = Shot(QStringLiteral("cleared"));
    EXPECT_LT(Count(cleared, TraceBlue), 20);
    EXPECT_GT(Count(cleared, CarRed), 60);
}

TEST_F(MapPageTest, TilesComeFromTheConfiguredServerOnly) {
    StartTileServer();
    OpenMap();
    Drive();
    ASSERT_TRUE(WaitFor([this] { return !TileRequests().isEmpty(); }, 15000)) << "no tile asked";
    // The same server by another name is another server: the request never leaves the page.
    View().page()->runJavaScript(
        QStringLiteral("var probe = new Image(); probe.src = 'http://127.0.0.1:%1/blocked.png';")
            .arg(port));
    const QImage drawn = Shot(QStringLiteral("tiles"));
    EXPECT_GT(Count(drawn, TileGreen), drawn.width() * drawn.height() / 3);
    EXPECT_GT(Count(drawn, TraceBlue), 300);
    const QStringList asked = TileRequests();
    EXPECT_TRUE(asked.filter(QStringLiteral("/16/")).size() > 0) << asked.join(' ').toStdString();
    EXPECT_TRUE(asked.filter(QStringLiteral("blocked")).isEmpty());
}

TEST_F(MapPageTest, AMissingPageNeverCountsAsLoaded) {
    QFile::remove(AppPath + QStringLiteral("/Icon/googleMap.html"));
    map = std::make_unique<TMapControl>();
    MapControl = map.get();
    map->StartBrowser();
    bool completed = false;
    QObject::connect(map->EdgeBrowser1.get(), &kestrova::platform::MapBrowser::navigationCompleted,
                     map.get(), [&](bool) { completed = true; });
    ASSERT_TRUE(WaitFor([&] { return completed; }, 30000));
    EXPECT_TRUE(map->EdgeBrowser1->DocumentTitle().isEmpty());
    Settle(3000);
    EXPECT_FALSE(map->IsMapLoadEnd);
    EXPECT_FALSE(map->ClearCarTrace());
}
