/*
 * Derives the skin names from the embedded resource directory's listing.
 */
#include "resources/SkinResources.h"

#include <QDir>

QStringList SkinPictureNames() {
    QStringList names;
    for (const QString& file :
         QDir(QStringLiteral(":/skin")).entryList({"*.jpg"}, QDir::Files, QDir::Name)) {
        // Cuts ".jpg", so "blue.jpg" gives "blue".
        names << file.chopped(4);
    }
    return names;
}
