// The forms' faces resolve to installed faces, for their Japanese text and their Latin digits.
#include <gtest/gtest.h>

#include <QFont>
#include <QFontInfo>
#include <QGlyphRun>
#include <QGuiApplication>
#include <QProcess>
#include <QRawFont>
#include <QSet>
#include <QString>
#include <QStringList>
#include <QTextLayout>
#include <ostream>

#include "platform/Fonts.h"
#include "tests/support/TestApplication.h"

// Readable texts in failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace kestrova::platform {

namespace {

// The families fontconfig knows, every name of each (fc-list prints "IPAGothic,IPAゴシック").
QSet<QString> InstalledFamilies() {
    QProcess fcList;
    fcList.start(QStringLiteral("fc-list"), {QStringLiteral(":"), QStringLiteral("family")});
    if (!fcList.waitForFinished(30000)) return {};
    QSet<QString> families;
    const QStringList lines = QString::fromUtf8(fcList.readAllStandardOutput()).split(u'\n');
    for (const QString& line : lines) {
        for (const QString& name : line.split(u',')) {
            if (!name.trimmed().isEmpty()) families.insert(name.trimmed());
        }
    }
    return families;
}

// The families of the glyphs Qt sets the text with in that font.
QSet<QString> GlyphFamilies(const QFont& font, const QString& text) {
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    QSet<QString> families;
    for (const QGlyphRun& run : layout.glyphRuns()) families.insert(run.rawFont().familyName());
    return families;
}

bool SameFamily(const QString& a, const QString& b) {
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

struct FaceCase {
    QString face;
    QString installed;
};

// The faces the forms use and the families they must end in (the IPA families of
// fonts-ipafont-gothic and fonts-ipafont-mincho).
const FaceCase faceCases[] = {
    {QStringLiteral("ＭＳ ゴシック"), QStringLiteral("IPAGothic")},
    {QStringLiteral("ＭＳ Ｐゴシック"), QStringLiteral("IPAPGothic")},
    {QStringLiteral("MS UI Gothic"), QStringLiteral("IPAPGothic")},
    {QStringLiteral("ＭＳ 明朝"), QStringLiteral("IPAMincho")},
    {QStringLiteral("Tahoma"), QStringLiteral("IPAPGothic")},
    {QStringLiteral("Arial Unicode MS"), QStringLiteral("IPAPGothic")},
};

// A period caption of the report: Latin digits, a blank and Japanese in one text.
const QString mixedText = QStringLiteral("2023年05月01日 00時 ～ 13:00");

TEST(Fonts, FormFacesResolveToTheirIpaFacesForEveryCharacter) {
    kestrova::testing::testApplication();
    const QSet<QString> installed = InstalledFamilies();
    ASSERT_FALSE(installed.isEmpty()) << "fc-list printed no family";

    // Without the substitutes fontconfig answers an unknown face with its default Latin face.
    for (const FaceCase& c : faceCases) QFont::removeSubstitutions(c.face);
    const QFont unsubstituted = platform::FormFont(QStringLiteral("ＭＳ Ｐゴシック"), 13);
    EXPECT_FALSE(SameFamily(QFontInfo(unsubstituted).family(), QStringLiteral("IPAPGothic")));

    platform::InstallFormFonts();
    platform::InstallFormFonts();  // a second start-up step changes nothing
    // Controls whose form gives them no font take the class library's default, Tahoma 11.
    EXPECT_EQ(QGuiApplication::font().family(), QStringLiteral("Tahoma"));
    EXPECT_EQ(QGuiApplication::font().pixelSize(), 11);
    EXPECT_EQ(QFontInfo(QGuiApplication::font()).family(), QStringLiteral("IPAPGothic"));
    for (const FaceCase& c : faceCases) {
        SCOPED_TRACE(c.face.toStdString());
        ASSERT_TRUE(installed.contains(c.installed))
            << "not installed: " << c.installed.toStdString();
        // Qt keeps the names it is given in lower case.
        EXPECT_TRUE(SameFamily(QFont::substitutes(c.face).value(0), c.installed));
        for (const int pixels : {8, 11, 13, 16, 30}) {
            const QFont font = platform::FormFont(c.face, pixels);
            EXPECT_EQ(font.family(), c.face);  // the forms keep the face's own name
            EXPECT_EQ(QFontInfo(font).family(), c.installed) << pixels << " px";
            const QSet<QString> glyphs = GlyphFamilies(font, mixedText);
            ASSERT_FALSE(glyphs.isEmpty());
            for (const QString& family : glyphs) {
                EXPECT_TRUE(SameFamily(family, c.installed))
                    << pixels << " px: glyphs from " << family.toStdString();
            }
        }
    }
}

TEST(Fonts, EveryFaceOfTheTableHasAnInstalledFirstChoice) {
    kestrova::testing::testApplication();
    const QSet<QString> installed = InstalledFamilies();
    ASSERT_FALSE(installed.isEmpty());
    for (const platform::FontSubstitute& entry : platform::FontSubstitutes()) {
        ASSERT_FALSE(entry.substitutes.isEmpty()) << entry.face.toStdString();
        EXPECT_TRUE(installed.contains(entry.substitutes.front()))
            << entry.face.toStdString() << " -> " << entry.substitutes.front().toStdString();
    }
}

}  // namespace

}  // namespace kestrova::platform
