#pragma once

#include <QFont>
#include <QString>

// The forms of this folder were designed with the Windows Japanese Gothic fonts; on Linux the IPA
// fonts stand in for them ("ＭＳ ゴシック" → IPAGothic, "ＭＳ Ｐゴシック" → IPAPGothic).
namespace kestrova::reports {

inline QFont gothicFont(int pixels) {
    QFont font(QStringLiteral("IPAGothic"));
    font.setPixelSize(pixels);
    return font;
}

inline QFont proportionalGothicFont(int pixels) {
    QFont font(QStringLiteral("IPAPGothic"));
    font.setPixelSize(pixels);
    return font;
}

}  // namespace kestrova::reports
