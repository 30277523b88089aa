// Qt's own dialogs speak Japanese once the start-up step has loaded Qt's translations.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QLabel>
#include <QLibraryInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <map>
#include <ostream>
#include <utility>

#include "platform/QtTranslations.h"
#include "tests/support/TestApplication.h"

// Readable texts in failures.
inline void PrintTo(const QString& text, std::ostream* out) {
    *out << '"' << text.toStdString() << '"';
}

namespace {

using Key = std::pair<QString, QString>;  // context, English text

// The translations of the installed qtbase_ja.qm, read back by Qt's lconvert (a tool of Qt's
// translation kit, independent of the loading under test); empty when lconvert is missing.
std::map<Key, QString> InstalledTranslations() {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    QString lconvert = QLibraryInfo::path(QLibraryInfo::BinariesPath) + QStringLiteral("/lconvert");
    if (!QFile::exists(lconvert))
        lconvert = QStandardPaths::findExecutable(QStringLiteral("lconvert"));
    if (lconvert.isEmpty()) return {};
    QTemporaryDir scratch;
    const QString ts = scratch.filePath(QStringLiteral("qtbase_ja.ts"));
    QProcess process;
    process.start(lconvert, {QStringLiteral("-i"), folder + QStringLiteral("/qtbase_ja.qm"),
                             QStringLiteral("-o"), ts});
    if (!process.waitForFinished(60000) || process.exitCode() != 0) return {};
    QFile file(ts);
    if (!file.open(QIODevice::ReadOnly)) return {};

    std::map<Key, QString> translations;
    QXmlStreamReader xml(&file);
    QString context;
    QString source;
    while (!xml.atEnd()) {
        xml.readNext();
        if (!xml.isStartElement()) continue;
        if (xml.name() == QStringLiteral("name")) {
            context = xml.readElementText();
        } else if (xml.name() == QStringLiteral("source")) {
            source = xml.readElementText();
        } else if (xml.name() == QStringLiteral("translation")) {
            translations[{context, source}] = xml.readElementText();
        }
    }
    return translations;
}

// Texts of Qt's file, folder and print dialogs.
const Key dialogTexts[] = {
    {QStringLiteral("QFileDialog"), QStringLiteral("Look in:")},
    {QStringLiteral("QFileDialog"), QStringLiteral("&Save")},
    {QStringLiteral("QFileDialog"), QStringLiteral("Find Directory")},
    {QStringLiteral("QPrintDialog"), QStringLiteral("Print")},
};

QString Translate(const Key& key) {
    return QCoreApplication::translate(key.first.toUtf8().constData(),
                                       key.second.toUtf8().constData());
}

TEST(QtTranslations, QtDialogTextsComeInJapaneseAfterTheStartUpStep) {
    kestrova::platform::Application& application = kestrova::testing::testApplication();
    for (const Key& key : dialogTexts) EXPECT_EQ(Translate(key), key.second);  // not yet

    ASSERT_TRUE(kestrova::platform::InstallQtTranslations(application));
    const std::map<Key, QString> installed = InstalledTranslations();
    for (const Key& key : dialogTexts) {
        SCOPED_TRACE((key.first + u' ' + key.second).toStdString());
        const QString shown = Translate(key);
        EXPECT_FALSE(shown.isEmpty());
        EXPECT_NE(shown, key.second);
        if (!installed.empty()) {
            ASSERT_EQ(installed.count(key), 1U);
            EXPECT_EQ(shown, installed.at(key));
        }
    }
    EXPECT_FALSE(installed.empty()) << "lconvert could not read qtbase_ja.qm back";

    // Qt's own file dialog, as the report's save and load use it.
    QFileDialog dialog(nullptr, QString(), QDir::tempPath());
    dialog.setOption(QFileDialog::DontUseNativeDialog);
    const auto* lookIn = dialog.findChild<QLabel*>(QStringLiteral("lookInLabel"));
    ASSERT_NE(lookIn, nullptr);
    EXPECT_EQ(lookIn->text(), Translate(dialogTexts[0]));
}

}  // namespace
