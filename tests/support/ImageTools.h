// Picture helpers of the tests: the independent tools that read pictures (djpeg, identify).
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <QStringList>

namespace kestrova::tests {

// Runs a program found on PATH with the arguments (no shell) and returns its standard output;
// a failed start or a non-zero exit is a test failure (and gives an empty result).
QByteArray RunTool(const QString& program, const QStringList& arguments);

// Decodes a JPEG file with djpeg; an RGB888 image (greyscale files expanded), null on failure.
QImage DjpegDecode(const QString& path);

// Parses binary PPM (P6) or PGM (P5) bytes of 8-bit samples; null when malformed.
QImage ParsePnm(const QByteArray& bytes);

// The mean absolute difference of two images of one size, per RGB sample (0..255).
double MeanAbsDifference(const QImage& a, const QImage& b);

// Writes the image as a binary PPM; false on failure.
bool WritePpm(const QString& path, const QImage& image);

}  // namespace kestrova::tests
