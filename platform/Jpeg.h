#pragma once

#include <QByteArray>
#include <QByteArrayView>
#include <QImage>
#include <QString>

namespace kestrova::platform {

// JPEG through libjpeg itself (not Qt's image plugins): the skin pictures and the still images.

// Decodes a baseline or progressive JPEG (greyscale or colour) into an RGB888 image. A null
// image when the bytes are not a JPEG the library can decode; error, when given, then holds the
// library's message.
[[nodiscard]] QImage DecodeJpeg(QByteArrayView data, QString* error = nullptr);

// Encodes the image as a 24-bit colour JPEG (4:2:0 below quality 90, 4:4:4 from 90 up; quality
// 1..100, clamped). Empty when the image is null or the library fails.
[[nodiscard]] QByteArray EncodeJpeg(const QImage& image, int quality);

// EncodeJpeg written to a file atomically; false on any failure (the old file stays).
bool WriteJpegFile(const QString& path, const QImage& image, int quality);

}  // namespace kestrova::platform
