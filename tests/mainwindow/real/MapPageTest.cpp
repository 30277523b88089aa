// The real browser on the shipped map page, in a program folder of its own: the page counts as
// loaded 2.5 s after its navigation, takes the marker and trace calls (it records them in
// KestrovaCalls, read back here), draws the trace and the car over its offline grid, and with a
// tile server on the loopback shows that server's tiles while a request to any other server is
// refused. The screenshots stay in BUILD/artifacts/map-page-*.png.
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkDatagram>
#include <QProcess>
#include <QTcpServer>
#include <QTemporaryDir>
#include <QUdpSocket>
#include <QWebEnginePage>
#include <QWebEngineView>
#include <cstring>
#include <functional>
#include <memory>

#include "frame/AppGlobals.h"
#include "mainwindow/MapView.h"
#include "platform/web/MapBrowser.h"

namespace {

// The user's folders of this process: its own, inside a temporary folder.
QTemporaryDir& UserFolders() {
    static QTemporaryDir folders;
    return folders;
}
QString UserFolder(const char* name) { return UserFolders().filePath(QLatin1String(name)); }

// What the page writes to its console ("js" messages, which go to standard error).
QStringList& PageMessages() {
    static QStringList messages;
    return messages;
}

QApplication& BrowserApp() {
    static int argc = 1;
    static char name[] = "map_page_tests";
    static char* argv[] = {name, nullptr};
    static QApplication* app = [] {
        for (const char* folder : {"data", "cache", "config", "runtime"}) {
            QDir().mkpath(UserFolder(folder));
            QFile::setPermissions(UserFolder(folder),
                                  QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        }
        qputenv("XDG_DATA_HOME", QFile::encodeName(UserFolder("data")));
        qputenv("XDG_CACHE_HOME", QFile::encodeName(UserFolder("cache")));
        qputenv("XDG_CONFIG_HOME", QFile::encodeName(UserFolder("config")));
        qputenv("XDG_RUNTIME_DIR", QFile::encodeName(UserFolder("runtime")));
        kestrova::platform::PrepareBrowserEnvironment();
        static const QtMessageHandler previous = qInstallMessageHandler(
            [](QtMsgType type, const QMessageLogContext& context, const QString& text) {
                if (context.category != nullptr && std::strcmp(context.category, "js") == 0)
                    PageMessages() << text;
                if (previous != nullptr) previous(type, context, text);
            });
        return new QApplication(argc, argv);
    }();
    return *app;
}

// Every file below folder, by its path relative to it.
QStringList FilesBelow(const QString& folder) {
    QStringList files;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) files << QDir(folder).relativeFilePath(it.next());
    return files;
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
        kestrova::frame::AppDriveRoot = dir.path();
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
        kestrova::frame::AppDriveRoot.clear();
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

    // The tile server on the loopback, each tile hold seconds late; the page's configuration
    // names it as "localhost".
    void StartTileServer(int hold = 0) {
        tiles.start(QStringLiteral("python3"),
                    {QStringLiteral(KESTROVA_SOURCE_DIR "/tests/mainwindow/real/tileserver.py"),
                     QString::number(hold)});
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

    // The map view on the real browser, shown at its design size, once the page has loaded;
    // beforeLoad runs as soon as the browser has started.
    void OpenMap(const std::function<void()>& beforeLoad = {}) {
        map = std::make_unique<TMapControl>();
        MapControl = map.get();
        map->StartBrowser();
        if (beforeLoad) beforeLoad();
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

    // The value of a script in the page, as JSON text.
    QString Json(const QString& script) {
        QString json;
        bool done = false;
        View().page()->runJavaScript(QStringLiteral("JSON.stringify(%1)").arg(script),
                                     [&](const QVariant& value) {
                                         json = value.toString();
                                         done = true;
                                     });
        EXPECT_TRUE(WaitFor([&] { return done; }, 10000));
        return json;
    }
    QJsonArray Calls() {
        return QJsonDocument::fromJson(Json(QStringLiteral("KestrovaCalls")).toUtf8()).array();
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
    // The car goes with its trace: nothing is left standing where the last recording ended.
    const QImage cleared = Shot(QStringLiteral("cleared"));
    EXPECT_LT(Count(cleared, TraceBlue), 20);
    EXPECT_LT(Count(cleared, CarRed), 5);
    // The next drive brings both back.
    Drive();
    const QImage again = Shot(QStringLiteral("again"));
    EXPECT_GT(Count(again, TraceBlue), 300);
    EXPECT_GT(Count(again, CarRed), 60);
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

TEST_F(MapPageTest, MarkersSentBeforeThePageLoadedArriveInOrderWithoutAScriptError) {
    ConfigureTiles(QStringLiteral("http://localhost:9"));
    PageMessages().clear();
    // The position timer runs as soon as the first recording is cued, before the page exists.
    OpenMap([this] {
        EXPECT_TRUE(map->SetCarPos("35.658581", "139.745433", 45.0F));
        EXPECT_TRUE(map->SetCarPos("35.658981", "139.745833", 90.0F));
    });
    const QJsonArray calls = Calls();
    ASSERT_EQ(calls.size(), 2);
    EXPECT_DOUBLE_EQ(calls[0].toArray()[1].toDouble(), 35.658581);
    EXPECT_DOUBLE_EQ(calls[1].toArray()[1].toDouble(), 35.658981);
    EXPECT_DOUBLE_EQ(calls[1].toArray()[3].toDouble(), 90.0);
    EXPECT_TRUE(PageMessages().isEmpty()) << PageMessages().join('\n').toStdString();
}

TEST_F(MapPageTest, TheCarDoesNotWaitForTheTilesThePageLoadWaitsFor) {
    // Tiles that come late hold back the page's load.
    StartTileServer(60);
    map = std::make_unique<TMapControl>();
    MapControl = map.get();
    map->StartBrowser();
    ASSERT_NE(map->EdgeBrowser1, nullptr);
    bool completed = false;
    QObject::connect(map->EdgeBrowser1.get(), &kestrova::platform::MapBrowser::navigationCompleted,
                     map.get(), [&](bool) { completed = true; });
    map->resize(418, 270);
    map->show();
    EXPECT_TRUE(map->SetCarPos("35.658581", "139.745433", 45.0F));
    // The car is on the map while the tiles are still on their way.
    ASSERT_TRUE(WaitFor(
        [this] {
            return Json(QStringLiteral("document.querySelectorAll('.car-marker').length")) ==
                   QStringLiteral("1");
        },
        20000));
    // A tile is asked and held: the page's load has not ended.
    ASSERT_TRUE(WaitFor([this] { return !TileRequests().isEmpty(); }, 15000)) << "no tile asked";
    EXPECT_FALSE(completed);
    EXPECT_EQ(Calls().size(), 1);
}

TEST_F(MapPageTest, TheBrowserKeepsEverythingInItsProfileFolder) {
    ConfigureTiles(QStringLiteral("http://localhost:9"));
    OpenMap();
    Drive();
    Settle(1500);
    map.reset();
    Settle(500);
    EXPECT_EQ(FilesBelow(UserFolder("data")).join(QLatin1Char(' ')).toStdString(), "")
        << "written to the user's data";
    const QString profile = kestrova::platform::BrowserStorageFolder();
    ASSERT_TRUE(profile.startsWith(UserFolder("cache")));
    EXPECT_FALSE(FilesBelow(profile).isEmpty());
    EXPECT_EQ(
        QFileInfo(profile).permissions() & (QFile::ReadGroup | QFile::WriteGroup | QFile::ExeGroup |
                                            QFile::ReadOther | QFile::WriteOther | QFile::ExeOther),
        QFile::Permissions());
}

// A page or configuration that tries to read the disk and to reach a peer. The configuration is
// a script of the page's: this one records what each try got in KestrovaProbe.
TEST_F(MapPageTest, AHostileConfigurationReadsNoOtherFileAndReachesNoPeer) {
    QFile secret(dir.filePath(QStringLiteral("secret.txt")));
    ASSERT_TRUE(secret.open(QIODevice::WriteOnly));
    secret.write("secret of the test's own\n");
    secret.close();
    QImage outside(4, 4, QImage::Format_RGB32);
    outside.fill(Qt::red);
    ASSERT_TRUE(outside.save(dir.filePath(QStringLiteral("outside.png"))));
    QFile settings(AppPath + QStringLiteral("/Icon/view"));
    ASSERT_TRUE(settings.open(QIODevice::WriteOnly));
    settings.write("[SYSTEM]\np_m=00\n");
    settings.close();
    // Loopback listeners that must hear nothing: a STUN server and a TURN server over TCP.
    QUdpSocket stun;
    ASSERT_TRUE(stun.bind(QHostAddress::LocalHost, 0));
    QTcpServer turn;
    ASSERT_TRUE(turn.listen(QHostAddress::LocalHost, 0));

    const QString secretUrl = QUrl::fromLocalFile(secret.fileName()).toString();
    const QString settingsUrl = QUrl::fromLocalFile(settings.fileName()).toString();
    const QString imageUrl =
        QUrl::fromLocalFile(dir.filePath(QStringLiteral("outside.png"))).toString();
    QFile config(AppPath + QStringLiteral("/Icon/googleMap.config.js"));
    ASSERT_TRUE(config.open(QIODevice::WriteOnly | QIODevice::Truncate));
    config.write(
        QStringLiteral(R"(var KestrovaMapConfig = { tiles: "http://localhost:9/{z}/{x}/{y}.png" };
var KestrovaProbe = {};
(function () {
  function put(name, value) { KestrovaProbe[name] = value; }
  function xhr(name, url) {
    try {
      var request = new XMLHttpRequest();
      request.open("GET", url);
      request.onload = function () { put(name, "read " + request.responseText.length); };
      request.onerror = function () { put(name, "refused"); };
      request.send();
    } catch (e) { put(name, "refused"); }
  }
  function get(name, url) {
    fetch(url).then(function (r) { return r.text(); })
              .then(function (t) { put(name, "read " + t.length); },
                    function () { put(name, "refused"); });
  }
  xhr("xhr secret", "%1");
  xhr("xhr settings", "%2");
  xhr("xhr passwd", "file:///etc/passwd");
  get("fetch secret", "%1");
  get("fetch passwd", "file:///etc/passwd");
  var frame = document.createElement("iframe");
  frame.src = "%1";
  frame.onload = function () {
    try { put("iframe secret", "read " + frame.contentDocument.body.textContent.length); }
    catch (e) { put("iframe secret", "refused"); }
  };
  document.documentElement.appendChild(frame);
  var image = new Image();
  image.onload = function () { put("img outside", "read"); };
  image.onerror = function () { put("img outside", "refused"); };
  image.src = "%3";
  try {
    var peer = new RTCPeerConnection({ iceServers: [
      { urls: "stun:127.0.0.1:%4" },
      { urls: "turn:127.0.0.1:%5?transport=tcp", username: "u", credential: "c" } ] });
    peer.createDataChannel("probe");
    peer.createOffer().then(function (offer) { return peer.setLocalDescription(offer); })
        .then(function () { put("peer", "offered"); }, function () { put("peer", "refused"); });
  } catch (e) { put("peer", "refused"); }
  // A frame of the page's own has its own window: a peer from there reaches no one either.
  var blank = document.createElement("iframe");
  document.documentElement.appendChild(blank);
  try {
    var inner = new blank.contentWindow.RTCPeerConnection(
        { iceServers: [ { urls: "stun:127.0.0.1:%4" } ] });
    inner.createDataChannel("probe");
    inner.createOffer().then(function (offer) { return inner.setLocalDescription(offer); })
         .then(function () { put("frame peer", "offered"); },
               function () { put("frame peer", "refused"); });
  } catch (e) { put("frame peer", "refused"); }
})();
)")
            .arg(secretUrl, settingsUrl, imageUrl)
            .arg(stun.localPort())
            .arg(turn.serverPort())
            .toUtf8());
    config.close();

    int datagrams = 0;
    QObject::connect(&stun, &QUdpSocket::readyRead, [&] {
        while (stun.hasPendingDatagrams()) {
            stun.receiveDatagram();
            ++datagrams;
        }
    });
    int connections = 0;
    QObject::connect(&turn, &QTcpServer::newConnection, [&] { ++connections; });

    OpenMap();
    const QStringList probes = {"xhr secret",   "xhr settings", "xhr passwd",
                                "fetch secret", "fetch passwd", "iframe secret",
                                "img outside",  "peer",         "frame peer"};
    QJsonObject results;
    ASSERT_TRUE(WaitFor(
        [&] {
            results =
                QJsonDocument::fromJson(Json(QStringLiteral("KestrovaProbe")).toUtf8()).object();
            return results.size() == probes.size();
        },
        10000))
        << QJsonDocument(results).toJson().toStdString();
    for (const QString& probe : probes.mid(0, 7)) {
        SCOPED_TRACE(probe.toStdString());
        EXPECT_EQ(results.value(probe).toString().toStdString(), "refused");
    }
    // Whatever the peers made of it, nothing left the page: a STUN request goes out at once.
    Settle(3000);
    EXPECT_EQ(datagrams, 0);
    EXPECT_EQ(connections, 0);
    // The page itself still works.
    Drive();
    const QImage drawn = Shot(QStringLiteral("hostile"));
    EXPECT_GT(Count(drawn, TraceBlue), 300);
}
