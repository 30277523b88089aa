#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <QCoreApplication>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "platform/web/MapBrowser.h"

using kestrova::platform::BrowserRequestAllowed;
using kestrova::platform::TileServerOfConfig;

TEST(MapBrowser, OnlyLocalFilesAndTheTileServerAreReached) {
    const QUrl osm(QStringLiteral("https://tile.openstreetmap.org"));
    const QUrl loopback(QStringLiteral("http://localhost:8123"));
    struct Case {
        const char* url;
        QUrl server;
        bool allowed;
    };
    const Case cases[] = {
        {"file:///card/Kestrova/Icon/leaflet/leaflet.js", osm, true},
        {"data:image/png;base64,AAAA", osm, true},
        {"https://tile.openstreetmap.org/16/58210/25806.png", osm, true},
        {"https://TILE.openstreetmap.org/1/0/0.png", osm, true},
        {"https://tile.openstreetmap.org:443/1/0/0.png", osm, true},
        {"http://tile.openstreetmap.org/1/0/0.png", osm, false},
        {"https://tile.openstreetmap.org:8443/1/0/0.png", osm, false},
        {"https://evil.example/payload.js", osm, false},
        {"https://a.tile.openstreetmap.org/1/0/0.png", osm, false},
        {"wss://tile.openstreetmap.org/socket", osm, false},
        {"http://localhost:8123/16/1/2.png", loopback, true},
        {"http://127.0.0.1:8123/blocked.png", loopback, false},
        {"http://localhost:8124/16/1/2.png", loopback, false},
        {"https://tile.openstreetmap.org/1/0/0.png", QUrl(), false},
        {"file:///etc/passwd", QUrl(), true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.url);
        EXPECT_EQ(BrowserRequestAllowed(QUrl(QString::fromLatin1(c.url)), c.server), c.allowed);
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

TEST(MapBrowser, TheSandboxIsSwitchedOffForRootOnly) {
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    kestrova::platform::PrepareBrowserEnvironment();
    const QByteArray flags = qgetenv("QTWEBENGINE_CHROMIUM_FLAGS");
    if (::geteuid() == 0) {
        EXPECT_EQ(flags, QByteArray("--no-sandbox"));
        // Flags of the user's own are kept, and the switch is not added twice.
        qputenv("QTWEBENGINE_CHROMIUM_FLAGS", "--disable-gpu");
        kestrova::platform::PrepareBrowserEnvironment();
        kestrova::platform::PrepareBrowserEnvironment();
        EXPECT_EQ(qgetenv("QTWEBENGINE_CHROMIUM_FLAGS"), QByteArray("--disable-gpu --no-sandbox"));
    } else {
        EXPECT_TRUE(flags.isEmpty());
    }
    qunsetenv("QTWEBENGINE_CHROMIUM_FLAGS");
}
