// What the screen tests need of a demo card and its pictures: the card's recording key, the
// colours the recording builder takes, and the mean colour of a region of a screenshot.
#pragma once

#include <QColor>
#include <QFile>
#include <QImage>
#include <QRegularExpression>
#include <QString>
#include <algorithm>
#include <cstdlib>

namespace kestrova::tests {

// The colour as the recording builder's "--colours" takes it: RRGGBB.
inline QString Hex(const QColor& c) { return c.name(QColor::HexRgb).mid(1).toUpper(); }

inline QColor MeanColour(const QImage& image) {
    const QImage x = image.convertToFormat(QImage::Format_RGB888);
    double sum[3] = {};
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        for (int i = 0; i < x.width(); ++i)
            for (int c = 0; c < 3; ++c) sum[c] += p[3 * i + c];
    }
    const double n = double(x.width()) * x.height();
    return QColor(int(sum[0] / n + 0.5), int(sum[1] / n + 0.5), int(sum[2] / n + 0.5));
}

inline int LargestChannelDifference(const QColor& a, const QColor& b) {
    return std::max({std::abs(a.red() - b.red()), std::abs(a.green() - b.green()),
                     std::abs(a.blue() - b.blue())});
}

// The demo recording key: the card's installation values base XOR mask.
inline QString DemoKey(const QString& card) {
    QFile file(card + "/Kestrova/Icon/install");
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QString text = QString::fromLatin1(file.readAll());
    const auto value = [&text](const char* key) {
        const QRegularExpressionMatch m =
            QRegularExpression(QString::fromLatin1(key) + R"(=([0-9A-Fa-f]{8}))").match(text);
        return m.hasMatch() ? m.captured(1).toUInt(nullptr, 16) : 0U;
    };
    return QString::asprintf("%08X", value("recording_key_base") ^ value("recording_key_mask"));
}

}  // namespace kestrova::tests
