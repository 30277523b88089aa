// What the screen tests read off their screenshots and the X server's window list.
#pragma once

#include <QColor>
#include <QImage>
#include <QRect>
#include <QRegularExpression>
#include <QSet>
#include <QString>
#include <optional>

namespace kestrova::tests::screen {

// A window's geometry as xwininfo prints it, "WIDTHxHEIGHT+X+Y"; null for anything else.
inline QRect Geometry(const QString& line) {
    const QRegularExpressionMatch m =
        QRegularExpression(R"(^(\d+)x(\d+)\+(-?\d+)\+(-?\d+)$)").match(line.trimmed());
    if (!m.hasMatch()) return {};
    return {m.captured(3).toInt(), m.captured(4).toInt(), m.captured(1).toInt(),
            m.captured(2).toInt()};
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
