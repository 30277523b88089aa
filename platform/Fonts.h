#pragma once

#include <QFont>
#include <QString>
#include <QStringList>
#include <vector>

namespace kestrova::platform {

// The faces the forms are designed in, by the names the forms give them. None of them is
// installed here: InstallFormFonts points each at the installed face nearest to it.
inline const QString GothicFace = QStringLiteral("ＭＳ ゴシック");                // fixed pitch
inline const QString ProportionalGothicFace = QStringLiteral("ＭＳ Ｐゴシック");  // proportional
inline const QString UiGothicFace = QStringLiteral("MS UI Gothic");
inline const QString MinchoFace = QStringLiteral("ＭＳ 明朝");
inline const QString TahomaFace = QStringLiteral("Tahoma");
inline const QString ArialUnicodeFace = QStringLiteral("Arial Unicode MS");

// One face of the forms and the installed faces that stand in for it, first choice first.
struct FontSubstitute {
    QString face;
    QStringList substitutes;
};

// Every face the forms name (also under their Latin spellings) with its stand-ins: IPA Gothic
// for the fixed-pitch Gothic (the same half and full cell widths), IPA P Gothic for the
// proportional Gothic, the UI Gothic and the Latin sans-serif faces (whose Japanese text the
// Windows desktop draws in its UI Gothic), IPA Mincho for the Mincho face. IPA P Gothic sets
// Latin letters and digits somewhat wider than the Windows proportional Gothic (a digit is
// 0.63 of the cell height), so a box sized for the Windows face may have to grow.
const std::vector<FontSubstitute>& FontSubstitutes();

// The font of the controls whose form gives them none: the class library's default form font,
// Tahoma of height 11.
QFont DefaultFormFont();

// Installs the substitutes with Qt, so that a font of a form's face resolves to its stand-in
// for every character, Latin digits included (without them fontconfig answers an unknown face
// with its default Latin face and takes only the Japanese glyphs from elsewhere), and makes
// DefaultFormFont the application's font. Call once at start, before the first form is made;
// calling it again changes nothing.
void InstallFormFonts();

// A font of the face at that cell height in pixels (the forms' font height).
QFont FormFont(const QString& face, int pixels);

}  // namespace kestrova::platform
