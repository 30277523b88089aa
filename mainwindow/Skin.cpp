/*
 * Delivers skin pictures by name from a replaceable source or, when none is set, from the
 * program's JPEG resources, and turns a null picture into an exception.
 */
#include "mainwindow/Skin.h"

#include <QFile>
#include <utility>

#include "platform/Codepage.h"
#include "platform/Exception.h"
#include "platform/Jpeg.h"

namespace kestrova::mainwindow {

namespace {

// A resource that cannot be opened gives a null image, the same sign of failure LoadSkinPicture
// expects from a replaced source.
QImage EmbeddedPicture(const QString& name) {
    QFile file(QStringLiteral(":/skin/") + name + QStringLiteral(".jpg"));
    if (!file.open(QIODevice::ReadOnly)) return {};
    const QByteArray bytes = file.readAll();
    return kestrova::platform::DecodeJpeg(bytes);
}

SkinPictureSource& Source() {
    static SkinPictureSource source;
    return source;
}

}  // namespace

QImage LoadSkinPicture(const QString& name) {
    QImage picture = Source() ? Source()(name) : EmbeddedPicture(name);
    if (picture.isNull()) {
        throw platform::Exception("Resource " + platform::toAnsi(name) + " not found");
    }
    return picture;
}

void SetSkinPictureSource(SkinPictureSource source) { Source() = std::move(source); }

}  // namespace kestrova::mainwindow
