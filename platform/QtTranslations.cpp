#include "platform/QtTranslations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QString>
#include <QTranslator>
#include <memory>

namespace kestrova::platform {

bool InstallQtTranslations(QCoreApplication& application) {
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    // "qt_ja" is the catalogue that pulls in the modules' files (qtbase_ja and the others); a
    // Qt without it still has the base module's file.
    for (const QString& name : {QStringLiteral("qt_ja"), QStringLiteral("qtbase_ja")}) {
        auto translator = std::make_unique<QTranslator>(&application);
        if (translator->load(name, folder) &&
            QCoreApplication::installTranslator(translator.get())) {
            translator.release();  // owned by the application
            return true;
        }
    }
    return false;
}

}  // namespace kestrova::platform
