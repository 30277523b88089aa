/*
 * Runs outside picture tools and turns their output into images the tests can compare. DjpegDecode
 * passes the output of RunTool to ParsePnm, so a failed tool arrives there as empty bytes and ends
 * as a null image. All pictures are handled as RGB888, three bytes a pixel.
 */
#include "tests/support/ImageTools.h"

#include <cstdlib>

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>

namespace kestrova::tests {

QByteArray RunTool(const QString& program, const QStringList& arguments) {
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForStarted(-1)) {
        ADD_FAILURE() << "cannot start " << program.toStdString();
        return {};
    }
    // A tool that reads standard input sees its end at once and does not wait for data.
    process.closeWriteChannel();
    process.waitForFinished(-1);
    const QByteArray output = process.readAllStandardOutput();
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0) {
        ADD_FAILURE() << program.toStdString() << " " << arguments.join(' ').toStdString()
                      << " failed: " << process.readAllStandardError().toStdString();
        return {};
    }
    return output;
}

QImage DjpegDecode(const QString& path) { return ParsePnm(RunTool("djpeg", {"-pnm", path})); }

QImage ParsePnm(const QByteArray& bytes) {
    // "P6" or "P5", then width, height and maximum value separated by white space, then one
    // white-space byte and the samples.
    if (bytes.size() < 2 || bytes[0] != 'P' || (bytes[1] != '6' && bytes[1] != '5')) return {};
    const int channels = bytes[1] == '6' ? 3 : 1;
    qsizetype at = 2;
    // "P5 5 2 255" gives 5, 2 and 255. A field without digits, such as a # comment, reads as 0,
    // and the check below then returns a null image.
    int fields[3] = {};
    for (int& field : fields) {
        while (at < bytes.size() && QChar(bytes[at]).isSpace()) ++at;
        const qsizetype start = at;
        while (at < bytes.size() && bytes[at] >= '0' && bytes[at] <= '9') ++at;
        field = bytes.mid(start, at - start).toInt();
    }
    ++at;
    const int width = fields[0], height = fields[1];
    if (width <= 0 || height <= 0 || fields[2] != 255 ||
        bytes.size() - at < qsizetype(width) * height * channels)
        return {};
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        uchar* row = image.scanLine(y);
        // The input rows are packed, while scanLine rows are padded to four bytes: at width 5 they
        // take 15 and 16 bytes.
        const char* in = bytes.constData() + at + qsizetype(y) * width * channels;
        for (int x = 0; x < width; ++x) {
            // With one channel, c % channels is 0 for each c, so the grey value goes to red, green
            // and blue.
            for (int c = 0; c < 3; ++c) row[3 * x + c] = uchar(in[x * channels + c % channels]);
        }
    }
    return image;
}

bool WritePpm(const QString& path, const QImage& image) {
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly)) return false;
    file.write(QString("P6\n%1 %2\n255\n").arg(rgb.width()).arg(rgb.height()).toLatin1());
    // Written row by row to leave out the padding at the end of each scan line.
    for (int y = 0; y < rgb.height(); ++y) {
        file.write(reinterpret_cast<const char*>(rgb.constScanLine(y)), rgb.width() * 3);
    }
    return file.error() == QFileDevice::NoError;
}

double MeanAbsDifference(const QImage& a, const QImage& b) {
    // One format for both, so that the loop can compare byte by byte whatever the images came in
    // as.
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    double sum = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i) sum += std::abs(int(p[i]) - int(q[i]));
    }
    return sum / (double(x.width()) * x.height() * 3);
}

}  // namespace kestrova::tests
