// The JPEG layer against the independent libjpeg tools (cjpeg, djpeg) and ImageMagick's identify.
#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QProcess>
#include <QStringList>
#include <QTemporaryDir>
#include <cstdlib>
#include <optional>

#include "platform/Jpeg.h"
#include "tests/support/ImageTools.h"

namespace kp = kestrova::platform;
using namespace kestrova::tests;

namespace {

// A picture with smooth gradients and hard edges, so both the DCT and the chroma sampling show.
QImage TestPicture(int width, int height) {
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            const bool block = (x / 16 + y / 16) % 2 == 0;
            image.setPixel(x, y,
                           qRgb(x * 255 / qMax(1, width - 1), y * 255 / qMax(1, height - 1),
                                block ? 220 : 40));
        }
    }
    return image;
}


int MaxAbsDifference(const QImage& a, const QImage& b) {
    const QImage x = a.convertToFormat(QImage::Format_RGB888);
    const QImage y = b.convertToFormat(QImage::Format_RGB888);
    int worst = 0;
    for (int row = 0; row < x.height(); ++row) {
        const uchar* p = x.constScanLine(row);
        const uchar* q = y.constScanLine(row);
        for (int i = 0; i < x.width() * 3; ++i)
            worst = qMax(worst, std::abs(int(p[i]) - int(q[i])));
    }
    return worst;
}

}  // namespace

// Our encoder's files, read back by djpeg and described by identify.
TEST(Jpeg, EncodedFilesDecodeIndependently) {
    struct Case {
        int width, height, quality;
        const char* sampling;  // as identify names it
        double meanError;      // against the source picture
    };
    const Case cases[] = {
        {64, 48, 100, "1x1,1x1,1x1", 1.5},
        {37, 23, 90, "1x1,1x1,1x1", 4.0},  // odd sizes: partial blocks
        {160, 120, 75, "2x2,1x1,1x1", 8.0},
        {1, 1, 100, "1x1,1x1,1x1", 3.0},
    };
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " q" << c.quality);
        const QImage source = TestPicture(c.width, c.height);
        const QString path = dir.filePath("out.jpg");
        ASSERT_TRUE(kp::WriteJpegFile(path, source, c.quality));

        const QStringList info =
            QString::fromLatin1(
                RunTool("identify",
                        {"-format", "%w %h %Q %[jpeg:sampling-factor] %[colorspace]", path}))
                .trimmed()
                .split(' ');
        ASSERT_EQ(info.size(), 5);
        EXPECT_EQ(info[0].toInt(), c.width);
        EXPECT_EQ(info[1].toInt(), c.height);
        EXPECT_EQ(info[2].toInt(), c.quality);
        EXPECT_EQ(info[3], c.sampling);
        EXPECT_EQ(info[4], "sRGB");

        const QImage decoded = DjpegDecode(path);
        ASSERT_EQ(decoded.size(), source.size());
        EXPECT_LE(MeanAbsDifference(decoded, source), c.meanError);
        // Our own decoder reads our file as djpeg does.
        QFile file(path);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_LE(MaxAbsDifference(kp::DecodeJpeg(file.readAll()), decoded), 1);
    }
}

// Files made by cjpeg in the shapes a JPEG can come in: our decoding equals djpeg's.
TEST(Jpeg, DecodesWhatCjpegWrites) {
    struct Case {
        const char* name;
        QStringList options;
        int width, height;
    };
    const Case cases[] = {
        {"baseline 4:2:0", {"-quality", "80"}, 96, 64},
        {"progressive", {"-progressive", "-quality", "85"}, 50, 30},
        {"greyscale", {"-grayscale"}, 33, 17},
        {"4:4:4 optimized", {"-sample", "1x1", "-optimize"}, 40, 40},
        {"restart markers", {"-restart", "1", "-quality", "60"}, 70, 45},
    };
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const QString ppm = dir.filePath("in.ppm");
        const QString jpg = dir.filePath("in.jpg");
        ASSERT_TRUE(WritePpm(ppm, TestPicture(c.width, c.height)));
        RunTool("cjpeg", QStringList(c.options) << "-outfile" << jpg << ppm);
        QFile file(jpg);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        QString error;
        const QImage ours = kp::DecodeJpeg(file.readAll(), &error);
        ASSERT_FALSE(ours.isNull()) << error.toStdString();
        EXPECT_EQ(ours.format(), QImage::Format_RGB888);
        const QImage theirs = DjpegDecode(jpg);
        ASSERT_EQ(ours.size(), theirs.size());
        EXPECT_EQ(ours.size(), QSize(c.width, c.height));
        EXPECT_LE(MaxAbsDifference(ours, theirs), 1);
    }
}

// Bytes that are no JPEG give a null image and the library's reason, never a crash or an exit.
TEST(Jpeg, RefusesWhatIsNoJpeg) {
    const QByteArray good = kp::EncodeJpeg(TestPicture(32, 32), 90);
    ASSERT_GT(good.size(), 200);
    // A frame header that declares a picture without columns.
    QByteArray noColumns = good;
    const qsizetype frame = noColumns.indexOf(QByteArray("\xFF\xC0", 2));
    ASSERT_GT(frame, 0);
    noColumns[frame + 7] = 0;
    noColumns[frame + 8] = 0;
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", {}},
        {"text", QByteArray("not a picture at all, just some text")},
        {"header cut", good.left(40)},
        {"no columns", noColumns},
        {"no start of image", good.mid(2)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        QString error;
        EXPECT_TRUE(kp::DecodeJpeg(c.bytes, &error).isNull());
        EXPECT_FALSE(error.isEmpty());
    }
    // The decoder is still usable afterwards.
    EXPECT_EQ(kp::DecodeJpeg(good).size(), QSize(32, 32));
}

// Any image format goes in; what comes out is the same colours in 24 bits.
TEST(Jpeg, EncodesEveryImageFormat) {
    const QImage source = TestPicture(48, 32);
    for (const QImage::Format format :
         {QImage::Format_ARGB32, QImage::Format_ARGB32_Premultiplied, QImage::Format_RGB32,
          QImage::Format_RGB16, QImage::Format_Grayscale8}) {
        SCOPED_TRACE(int(format));
        const QImage converted = source.convertToFormat(format);
        const QImage back = kp::DecodeJpeg(kp::EncodeJpeg(converted, 100));
        ASSERT_EQ(back.size(), source.size());
        EXPECT_LE(MeanAbsDifference(back, converted), 2.0);
    }
    EXPECT_TRUE(kp::EncodeJpeg(QImage(), 90).isEmpty());
}

TEST(Jpeg, WriteFailsWhereNoFileCanBe) {
    const QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_FALSE(kp::WriteJpegFile(dir.filePath("missing/folder/x.jpg"), TestPicture(8, 8), 90));
    EXPECT_FALSE(kp::WriteJpegFile(dir.filePath("null.jpg"), QImage(), 90));
    EXPECT_FALSE(QFile::exists(dir.filePath("null.jpg")));
}
