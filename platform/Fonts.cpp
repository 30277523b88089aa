/*
 * Supplies the fonts the forms ask for and maps their face names to IPA faces through Qt's
 * substitution table. Installing walks one shared list, then sets the application font, which
 * comes from the same builder as any font of a named face and pixel height.
 */
#include "platform/Fonts.h"

#include <QGuiApplication>

namespace kestrova::platform {

// Built on the first call and handed out by reference afterwards, so callers share one list.
const std::vector<FontSubstitute>& FontSubstitutes() {
    static const std::vector<FontSubstitute> substitutes = {
        {GothicFace, {QStringLiteral("IPAGothic")}},
        {QStringLiteral("MS Gothic"), {QStringLiteral("IPAGothic")}},
        {ProportionalGothicFace, {QStringLiteral("IPAPGothic")}},
        {QStringLiteral("MS PGothic"), {QStringLiteral("IPAPGothic")}},
        {UiGothicFace, {QStringLiteral("IPAPGothic")}},
        {MinchoFace, {QStringLiteral("IPAMincho"), QStringLiteral("IPAGothic")}},
        {QStringLiteral("MS Mincho"), {QStringLiteral("IPAMincho"), QStringLiteral("IPAGothic")}},
        {TahomaFace, {QStringLiteral("IPAPGothic")}},
        {ArialUnicodeFace, {QStringLiteral("IPAPGothic")}},
        // The vertical-writing variant's name, as a form may give it.
        {QStringLiteral("@") + ArialUnicodeFace, {QStringLiteral("IPAPGothic")}},
    };
    return substitutes;
}

QFont DefaultFormFont() { return FormFont(TahomaFace, 11); }

void InstallFormFonts() {
    for (const FontSubstitute& entry : FontSubstitutes()) {
        // Replaces, never appends: a second call leaves the same list.
        QFont::removeSubstitutions(entry.face);
        QFont::insertSubstitutions(entry.face, entry.substitutes);
    }
    QGuiApplication::setFont(DefaultFormFont());
}

QFont FormFont(const QString& face, int pixels) {
    QFont font(face);
    // Pixels rather than points keep the height independent of the screen's resolution; Qt accepts
    // only values above zero here.
    font.setPixelSize(pixels);
    return font;
}

}  // namespace kestrova::platform
