#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/web/MapBrowser.h"

using kestrova::platform::BrowserRequestAllowed;
using kestrova::platform::TileServerOfConfig;

namespace {

void WriteFile(const QString& path) {
    ASSERT_TRUE(QDir().mkpath(QFileInfo(path).absolutePath()));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("x");
}

}  // namespace

TEST(MapBrowser, OnlyThePagesOwnFilesAndTheTileServerAreReached) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString icon = dir.filePath(QStringLiteral("viewer/Icon"));
    for (const char* name :
         {"googleMap.html", "googleMap.config.js", "leaflet/leaflet.js", "leaflet/leaflet.css",
          "leaflet/images/marker-icon.png", "leaflet/images/LAYERS.PNG", "leaflet/images/notes.txt",
          "leaflet/images/more/deep.png", "leaflet/leaflet-src.js", "view", "Log.log"})
        WriteFile(icon + QLatin1Char('/') + QLatin1String(name));
    WriteFile(dir.filePath(QStringLiteral("outside.png")));
    // Links inside the folder lead where they point.
    ASSERT_EQ(
        ::symlink(QFile::encodeName(dir.filePath(QStringLiteral("outside.png"))).constData(),
                  QFile::encodeName(icon + QStringLiteral("/leaflet/images/link.png")).constData()),
        0);
    ASSERT_EQ(
        ::symlink(QFile::encodeName(icon + QStringLiteral("/googleMap.html")).constData(),
                  QFile::encodeName(dir.filePath(QStringLiteral("page-link.html"))).constData()),
        0);

    kestrova::platform::PageReach reach;
    reach.files = {icon + QStringLiteral("/googleMap.html"),
                   icon + QStringLiteral("/googleMap.config.js"),
                   icon + QStringLiteral("/leaflet/leaflet.js"),
                   icon + QStringLiteral("/leaflet/leaflet.css")};
    reach.imageFolder = icon + QStringLiteral("/leaflet/images");
    reach.tileServer = QUrl(QStringLiteral("https://tile.openstreetmap.org"));
    kestrova::platform::PageReach loopback = reach;
    loopback.tileServer = QUrl(QStringLiteral("http://localhost:8123"));
    kestrova::platform::PageReach noServer = reach;
    noServer.tileServer = QUrl();
    const QString root = QUrl::fromLocalFile(dir.path()).toString();

    struct Case {
        QString url;
        const kestrova::platform::PageReach* reach;
        bool allowed;
    };
    const Case cases[] = {
        {root + QStringLiteral("/viewer/Icon/googleMap.html"), &reach, true},
        {root + QStringLiteral("/viewer/Icon/googleMap.config.js"), &reach, true},
        {root + QStringLiteral("/viewer/Icon/leaflet/leaflet.js"), &reach, true},
        {root + QStringLiteral("/viewer/Icon/leaflet/leaflet.css"), &reach, true},
        {root + QStringLiteral("/viewer/Icon/leaflet/images/marker-icon.png"), &reach, true},
        {root + QStringLiteral("/viewer/Icon/leaflet/images/LAYERS.PNG"), &reach, true},
        {root + QStringLiteral("/viewer/Icon/leaflet/images/../../googleMap.html"), &reach, true},
        {root + QStringLiteral("/page-link.html"), &reach, true},
        // The folder's other files, other files of Leaflet's, and everything outside.
        {root + QStringLiteral("/viewer/Icon/view"), &reach, false},
        {root + QStringLiteral("/viewer/Icon/Log.log"), &reach, false},
        {root + QStringLiteral("/viewer/Icon/leaflet/leaflet-src.js"), &reach, false},
        {root + QStringLiteral("/viewer/Icon/leaflet/images/notes.txt"), &reach, false},
        {root + QStringLiteral("/viewer/Icon/leaflet/images/more/deep.png"), &reach, false},
        {root + QStringLiteral("/viewer/Icon/leaflet/images/missing.png"), &reach, false},
        {root + QStringLiteral("/viewer/Icon/leaflet/images/link.png"), &reach, false},
        {root + QStringLiteral("/viewer/Icon/leaflet/images/../../view"), &reach, false},
        {root + QStringLiteral("/viewer/Icon"), &reach, false},
        {root + QStringLiteral("/viewer/Icon/leaflet/images"), &reach, false},
        {root + QStringLiteral("/outside.png"), &reach, false},
        {QStringLiteral("file:///etc/passwd"), &reach, false},
        {QStringLiteral("file://otherhost") + QUrl::fromLocalFile(icon).path() +
             QStringLiteral("/googleMap.html"),
         &reach, false},
        {QStringLiteral("data:image/png;base64,AAAA"), &reach, true},
        {QStringLiteral("https://tile.openstreetmap.org/16/58210/25806.png"), &reach, true},
        {QStringLiteral("https://TILE.openstreetmap.org/1/0/0.png"), &reach, true},
        {QStringLiteral("https://tile.openstreetmap.org:443/1/0/0.png"), &reach, true},
        {QStringLiteral("http://tile.openstreetmap.org/1/0/0.png"), &reach, false},
        {QStringLiteral("https://tile.openstreetmap.org:8443/1/0/0.png"), &reach, false},
        {QStringLiteral("https://evil.example/payload.js"), &reach, false},
        {QStringLiteral("https://a.tile.openstreetmap.org/1/0/0.png"), &reach, false},
        {QStringLiteral("wss://tile.openstreetmap.org/socket"), &reach, false},
        {QStringLiteral("http://localhost:8123/16/1/2.png"), &loopback, true},
        {QStringLiteral("http://127.0.0.1:8123/blocked.png"), &loopback, false},
        {QStringLiteral("http://localhost:8124/16/1/2.png"), &loopback, false},
        {QStringLiteral("https://tile.openstreetmap.org/1/0/0.png"), &noServer, false},
        {root + QStringLiteral("/viewer/Icon/googleMap.html"), &noServer, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url.toStdString());
        EXPECT_EQ(BrowserRequestAllowed(QUrl(c.url), *c.reach), c.allowed);
    }
}

TEST(MapBrowser, TheTileServerIsReadFromThePagesConfiguration) {
    struct Case {
        const char* config;
        const char* server;  // empty: none
    };
    const Case cases[] = {
        {"var KestrovaMapConfig = {\n  tiles: \"https://tile.openstreetmap.org/{z}/{x}/{y}.png\",\n"
         "  attribution: \"x\"\n};",
         "https://tile.openstreetmap.org"},
        {"tiles:\"http://localhost:8123/{z}/{x}/{y}.png\"", "http://localhost:8123"},
        {"tiles: \"ftp://tiles.example/{z}/{x}/{y}.png\"", ""},
        {"tiles: \"/{z}/{x}/{y}.png\"", ""},
        {"attribution: \"no tiles\"", ""},
        {"", ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.config);
        EXPECT_EQ(TileServerOfConfig(QString::fromLatin1(c.config)).toString(),
                  QString::fromLatin1(c.server));
    }
}

TEST(MapBrowser, TheProfileFolderIsTheUsersOwn) {
    const QTemporaryDir home;
    ASSERT_TRUE(home.isValid());
    qputenv("XDG_CACHE_HOME", home.filePath(QStringLiteral("deep/cache")).toUtf8());
    int argc = 1;
    char name[] = "web_tests";
    char* argv[] = {name, nullptr};
    const QCoreApplication app(argc, argv);
    const QString folder = kestrova::platform::BrowserStorageFolder();
    ASSERT_FALSE(folder.isEmpty());
    EXPECT_TRUE(folder.startsWith(home.filePath(QStringLiteral("deep/cache"))));
    EXPECT_TRUE(folder.endsWith(QStringLiteral("/WebView2_cache")));
    struct stat info {};
    ASSERT_EQ(::stat(QFile::encodeName(folder).constData(), &info), 0);
    EXPECT_EQ(info.st_mode & 0777, 0700U);
    // A second start finds it and keeps it so.
    EXPECT_EQ(kestrova::platform::BrowserStorageFolder(), folder);
}

TEST(MapBrowser, TheBrowsersSwitchesKeepWebRtcFromUdpAndTheSandboxOffForRootOnly) {
    const QByteArray webRtc("--force-webrtc-ip-handling-policy=disable_non_proxied_udp");
    const QByteArray alone = ::geteuid() == 0 ? webRtc + " --no-sandbox" : webRtc;
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    kestrova::platform::PrepareBrowserEnvironment();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), alone);
    // Flags of the user's own are kept, and none is added twice.
    qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
    kestrova::platform::PrepareBrowserEnvironment();
    kestrova::platform::PrepareBrowserEnvironment();
    EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), "--disable-gpu " + alone);
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}

TEST(MapBrowser, TheUsersDataFolderIsSetAsTheXdgRulesGiveIt) {
    const QByteArray home = qgetenv("HOME");
    const bool wasSet = qEnvironmentVariableIsSet("XDG_DATA_HOME");
    const QByteArray saved = qgetenv("XDG_DATA_HOME");
    struct Case {
        const char* before;  // null: unset
        QByteArray after;
    };
    const Case cases[] = {
        {nullptr, home + "/.local/share"},
        {"", home + "/.local/share"},
        {"/elsewhere/share", "/elsewhere/share"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before == nullptr ? "unset" : c.before);
        if (c.before == nullptr)
            qunsetenv("XDG_DATA_HOME");
        else
            qputenv("XDG_DATA_HOME", c.before);
        kestrova::platform::PrepareBrowserEnvironment();
        EXPECT_EQ(qgetenv("XDG_DATA_HOME"), c.after);
    }
    if (wasSet)
        qputenv("XDG_DATA_HOME", saved);
    else
        qunsetenv("XDG_DATA_HOME");
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}
