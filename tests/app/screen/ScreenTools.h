// The screen tests' side of the runner (tests/app/screen/viewer.sh and the scripts on it): a demo
// card, the artifacts folder, the scripts run, and what the tests read off their screenshots and
// the X server's window list.
#pragma once

#include <gtest/gtest.h>

#include <QColor>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <optional>
#include <vector>

#include "tests/support/ImageTools.h"

namespace kestrova::tests::screen {

// A demo card made by the recipe (tools/democard.sh) in DIR/card; its path.
inline QString MakeDemoCard(const QTemporaryDir& dir) {
    const QString card = dir.filePath("card");
    RunTool("bash", {KESTROVA_SOURCE_DIR "/tools/democard.sh", card, KESTROVA_BINARY_DIR});
    return card;
}

// Replaces the card's first recording (07:30, the one opened at the start) with one of moving
// patterns of MS milliseconds: every frame its own (plain key frames are read as they are).
// False when the card has no such recording.
inline bool ReplaceFirstWithMovingPatterns(const QString& card, int ms) {
    const QString first = card + "/DATA/20230501_073000.asf";
    if (!QFile::exists(first)) return false;
    RunTool(KESTROVA_BINARY_DIR "/tools/asfbuild/kestrova-asfbuild",
            {"--out", first, "--duration-ms", QString::number(ms), "--video", "patterns", "--width",
             "320", "--height", "240", "--creation", "2023-05-01 07:30:00", "--gps-start",
             "2023-04-30 22:30:00"});
    return true;
}

// BUILD/artifacts, where the screenshots stay, made when missing (a failure when it cannot be).
inline QString Artifacts() {
    const QString artifacts = QStringLiteral(KESTROVA_BINARY_DIR "/artifacts");
    if (!QDir().mkpath(artifacts)) ADD_FAILURE() << "cannot make " << artifacts.toStdString();
    return artifacts;
}

// Runs one of this folder's screen scripts with the arguments; its standard output.
inline QString RunScreenScript(const QString& script, const QStringList& arguments) {
    return QString::fromLatin1(RunTool(
        "bash", QStringList{KESTROVA_SOURCE_DIR "/tests/app/screen/" + script} + arguments));
}

// A window's geometry as xwininfo prints it, "WIDTHxHEIGHT+X+Y"; null for anything else.
inline QRect Geometry(const QString& line) {
    const QRegularExpressionMatch m =
        QRegularExpression(R"(^(\d+)x(\d+)\+(-?\d+)\+(-?\d+)$)").match(line.trimmed());
    if (!m.hasMatch()) return {};
    return {m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
            m.captured(2).toInt()};
}

// The screenshots SHOTS in RGB888 into SCREENS, each one a whole screen holding WINDOW (call it
// through ASSERT_NO_FATAL_FAILURE).
inline void LoadShots(const QStringList& shots, const QRect& window, std::vector<QImage>& screens) {
    for (const QString& shot : shots) {
        screens.push_back(QImage(shot).convertToFormat(QImage::Format_RGB888));
        ASSERT_FALSE(screens.back().isNull()) << shot.toStdString();
        ASSERT_TRUE(screens.back().rect().contains(window));
    }
}

// screenshot.sh: the program on the card, a screenshot PNG of the whole screen SETTLE seconds
// after its main window of WIDTH x HEIGHT showed, then the steps of the file STEPS (when given).
// The main window's geometry; null when none showed.
inline QRect ScreenshotOf(const QString& card, const QString& png, int width, int height,
                          int settle = 2, const QString& steps = {}) {
    QStringList arguments = {card, png, QString::number(width), QString::number(height),
                             QString::number(settle)};
    if (!steps.isEmpty()) arguments << steps;
    return Geometry(RunScreenScript(QStringLiteral("screenshot.sh"), arguments));
}

// Distinct colours in the region: a drawn dialog has text and frames, not one flat colour.
inline int Colours(const QImage& image) {
    QSet<QRgb> seen;
    for (int y = 0; y < image.height(); y += 2)
        for (int x = 0; x < image.width(); x += 2) seen.insert(image.pixel(x, y));
    return static_cast<int>(seen.size());
}

// The rows of pixels of the recording list's selection band: first row and height.
struct Band {
    int top = 0;
    int height = 0;
    [[nodiscard]] bool contains(int y) const { return y >= top - 1 && y <= top + height; }
};

inline bool IsSelectionBlue(const QColor& c) {
    return c.blue() >= 140 && c.blue() - c.red() >= 80 && c.blue() > c.green();
}

// The first run of pixel rows at least six high of which most pixels are selection blue.
inline std::optional<Band> FindSelectionBand(const QImage& list) {
    std::optional<Band> band;
    for (int y = 0; y < list.height(); ++y) {
        int blue = 0;
        for (int x = 0; x < list.width(); ++x) blue += IsSelectionBlue(list.pixelColor(x, y));
        const bool inBand = 10 * blue >= 4 * list.width();
        if (inBand) {
            if (!band) band = Band{y, 0};
            ++band->height;
        } else if (band) {
            if (band->height >= 6) return band;
            band.reset();
        }
    }
    if (band && band->height >= 6) return band;
    return std::nullopt;
}

}  // namespace kestrova::tests::screen
