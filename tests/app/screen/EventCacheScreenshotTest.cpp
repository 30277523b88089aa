// The real program started twice on the same demo card under Xvfb, with a cache folder of its
// own: the first start classifies the card's three event recordings and keeps the result in the
// cache file; the second start shows the same event texts in the list without reading an event
// recording again, so it leaves the cache file as it was. The screenshots stay in
// BUILD/artifacts/.
#include <gtest/gtest.h>

#include <QColor>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QRect>
#include <QTemporaryDir>
#include <algorithm>

#include "mainwindow/Layouts.h"
#include "tests/app/screen/ScreenTools.h"
#include "tests/support/ImageTools.h"

using namespace kestrova::tests;
using namespace kestrova::tests::screen;
using namespace kestrova::mainwindow;

namespace {

// The event text column of the list: after the check box (26), the played mark (18) and the
// event mark (18), 80 pixels wide.
constexpr int EventTextLeft = 62;
constexpr int EventTextWidth = 80;

// The rows of the column: from the selected first row (the selection's blue band) down. The
// pixel rows holding light pixels (text) grouped into runs: the number of runs; -1 when there
// is no selected row.
int TextLines(const QImage& image) {
    int first = -1;
    for (int y = 0; y < image.height() && first < 0; ++y) {
        int blue = 0;
        for (int x = 0; x < image.width(); ++x) blue += IsSelectionBlue(image.pixelColor(x, y));
        if (10 * blue >= 4 * image.width()) first = y;
    }
    if (first < 0) return -1;
    int lines = 0;
    bool inLine = false;
    const QRect r(0, first, image.width(), image.height() - first);
    for (int y = r.top(); y <= r.bottom(); ++y) {
        int light = 0;
        for (int x = r.left(); x <= r.right(); ++x) {
            const QColor c = image.pixelColor(x, y);
            light += c.red() >= 160 && c.green() >= 160;  // white text on black
        }
        // Text covers part of a pixel row; a band across the whole column (the scroll bar) is
        // no text.
        const bool text = light > 0 && 10 * light < 9 * image.width();
        if (text && !inLine) ++lines;
        inLine = text;
    }
    return lines;
}

class CacheHome {
public:
    explicit CacheHome(const QString& folder) : old_(qgetenv("XDG_CACHE_HOME")) {
        qputenv("XDG_CACHE_HOME", QFile::encodeName(folder));
    }
    ~CacheHome() {
        if (old_.isEmpty()) {
            qunsetenv("XDG_CACHE_HOME");
        } else {
            qputenv("XDG_CACHE_HOME", old_);
        }
    }
    CacheHome(const CacheHome&) = delete;
    CacheHome& operator=(const CacheHome&) = delete;

private:
    QByteArray old_;
};

}  // namespace

TEST(EventCacheScreenshot, SecondStartShowsTheSameEventTextsFromTheCacheFile) {
    const LayoutRecord& layoutRecord = LayoutTable[0];
    const int width = layoutRecord[layout::ClientWidth];
    const int height = layoutRecord[layout::ClientHeight];
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString card = MakeDemoCard(dir);
    const QString artifacts = Artifacts();
    const CacheHome cacheHome(dir.filePath("cache"));
    const QString cacheFile = dir.filePath("cache/Kestrova/events.cache");

    const QString shots[2] = {artifacts + "/eventcache-1-first-start.png",
                              artifacts + "/eventcache-2-second-start.png"};
    QRect window;
    for (int start = 0; start < 2; ++start) {
        QFile::remove(shots[start]);
        window = ScreenshotOf(card, shots[start], width, height, 6);
        ASSERT_TRUE(window.isValid()) << "no main window";
        if (start == 0) {
            ASSERT_TRUE(QFileInfo(cacheFile).isFile()) << "no cache file after the first start";
            // An old time on the file: a rewrite at the second start would show as a new one.
            QFile file(cacheFile);
            ASSERT_TRUE(file.open(QIODevice::ReadWrite));
            ASSERT_TRUE(file.setFileTime(QDateTime::fromSecsSinceEpoch(1'600'000'000),
                                         QFileDevice::FileModificationTime));
        }
    }
    EXPECT_EQ(QFileInfo(cacheFile).lastModified().toSecsSinceEpoch(), 1'600'000'000)
        << "the second start classified an event recording again";

    const LayoutRect list = LayoutRectAt(layoutRecord, layout::PanelList);
    const QRect column(window.left() + list.Left + EventTextLeft, window.top() + list.Top,
                       EventTextWidth, list.Height);
    QImage columns[2];
    for (int start = 0; start < 2; ++start) {
        const QImage screen = QImage(shots[start]).convertToFormat(QImage::Format_RGB888);
        ASSERT_FALSE(screen.isNull()) << shots[start].toStdString();
        ASSERT_TRUE(screen.rect().contains(column));
        columns[start] = screen.copy(column);
    }
    // The demo card's three event recordings each show their kind; the other rows none.
    EXPECT_EQ(TextLines(columns[0]), 3);
    EXPECT_LT(MeanAbsDifference(columns[1], columns[0]), 0.5)
        << "the second start shows other event texts";
}
