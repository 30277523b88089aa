#include "platform/Jpeg.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string_view>

#include "platform/AtomicFile.h"

// jpeglib.h needs FILE and size_t declared before it.
#include <jpeglib.h>

namespace kestrova::platform {

namespace {

// libjpeg reports fatal errors through error_exit, which must not return. We jump back to the
// setjmp of the one function that made the failing library call; those functions hold only
// trivially destructible locals, so the jump skips no destructor. Every resource lives in the
// RAII owners of the calling functions, outside the jump's reach.
struct JumpingErrorManager {
    jpeg_error_mgr pub{};
    std::jmp_buf jump{};
    char message[JMSG_LENGTH_MAX] = {};
};

void ErrorExit(j_common_ptr cinfo) {
    auto* const manager = reinterpret_cast<JumpingErrorManager*>(cinfo->err);
    (*cinfo->err->format_message)(cinfo, manager->message);
    std::longjmp(manager->jump, 1);
}

// Warnings (e.g. extraneous bytes) are not worth a line on stderr.
void OutputMessage(j_common_ptr) {}

void InstallErrorManager(JumpingErrorManager& manager) {
    jpeg_std_error(&manager.pub);
    manager.pub.error_exit = ErrorExit;
    manager.pub.output_message = OutputMessage;
}

struct Decoder {
    JumpingErrorManager error;
    jpeg_decompress_struct cinfo{};
    bool created = false;
    ~Decoder() {
        if (created) jpeg_destroy_decompress(&cinfo);
    }
};

struct Encoder {
    JumpingErrorManager error;
    jpeg_compress_struct cinfo{};
    bool created = false;
    unsigned char* buffer = nullptr;  // allocated by jpeg_mem_dest with malloc
    unsigned long size = 0;
    ~Encoder() {
        if (created) jpeg_destroy_compress(&cinfo);
        std::free(buffer);
    }
};

// Creates the decompressor and reads the header; RGB output.
bool StartDecode(Decoder& d, const unsigned char* data, unsigned long size) {
    d.cinfo.err = &d.error.pub;
    if (setjmp(d.error.jump)) return false;
    jpeg_create_decompress(&d.cinfo);
    d.created = true;
    jpeg_mem_src(&d.cinfo, data, size);
    jpeg_read_header(&d.cinfo, TRUE);
    d.cinfo.out_color_space = JCS_RGB;
    jpeg_start_decompress(&d.cinfo);
    return d.cinfo.output_components == 3;
}

bool ReadRows(Decoder& d, unsigned char* bits, qsizetype stride) {
    if (setjmp(d.error.jump)) return false;
    while (d.cinfo.output_scanline < d.cinfo.output_height) {
        JSAMPROW row = bits + stride * d.cinfo.output_scanline;
        jpeg_read_scanlines(&d.cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d.cinfo);
    return true;
}

bool Encode(Encoder& e, const unsigned char* bits, qsizetype stride, int width, int height,
            int quality) {
    e.cinfo.err = &e.error.pub;
    if (setjmp(e.error.jump)) return false;
    jpeg_create_compress(&e.cinfo);
    e.created = true;
    jpeg_mem_dest(&e.cinfo, &e.buffer, &e.size);
    e.cinfo.image_width = static_cast<JDIMENSION>(width);
    e.cinfo.image_height = static_cast<JDIMENSION>(height);
    e.cinfo.input_components = 3;
    e.cinfo.in_color_space = JCS_RGB;
    jpeg_set_defaults(&e.cinfo);
    jpeg_set_quality(&e.cinfo, quality, TRUE);
    if (quality >= 90) {
        for (int c = 0; c < e.cinfo.num_components; ++c) {
            e.cinfo.comp_info[c].h_samp_factor = 1;
            e.cinfo.comp_info[c].v_samp_factor = 1;
        }
    }
    jpeg_start_compress(&e.cinfo, TRUE);
    while (e.cinfo.next_scanline < e.cinfo.image_height) {
        // libjpeg's row type is not const, though it only reads input rows.
        JSAMPROW row = const_cast<unsigned char*>(bits + stride * e.cinfo.next_scanline);
        jpeg_write_scanlines(&e.cinfo, &row, 1);
    }
    jpeg_finish_compress(&e.cinfo);
    return true;
}

}  // namespace

QImage DecodeJpeg(QByteArrayView data, QString* error) {
    const auto fail = [error](const char* message) {
        if (error) *error = QString::fromLocal8Bit(message);
        return QImage();
    };
    if (data.isEmpty()) return fail("empty input");
    const auto decoder = std::make_unique<Decoder>();
    InstallErrorManager(decoder->error);
    if (!StartDecode(*decoder, reinterpret_cast<const unsigned char*>(data.data()),
                     static_cast<unsigned long>(data.size()))) {
        return fail(decoder->error.message[0] ? decoder->error.message : "not a colour picture");
    }
    QImage image(static_cast<int>(decoder->cinfo.output_width),
                 static_cast<int>(decoder->cinfo.output_height), QImage::Format_RGB888);
    if (image.isNull()) return fail("picture too large");
    if (!ReadRows(*decoder, image.bits(), image.bytesPerLine())) {
        return fail(decoder->error.message);
    }
    return image;
}

QByteArray EncodeJpeg(const QImage& image, int quality) {
    if (image.isNull()) return {};
    const QImage rgb = image.convertToFormat(QImage::Format_RGB888);
    const auto encoder = std::make_unique<Encoder>();
    InstallErrorManager(encoder->error);
    if (!Encode(*encoder, rgb.constBits(), rgb.bytesPerLine(), rgb.width(), rgb.height(),
                std::clamp(quality, 1, 100))) {
        return {};
    }
    return QByteArray(reinterpret_cast<const char*>(encoder->buffer),
                      static_cast<qsizetype>(encoder->size));
}

bool WriteJpegFile(const QString& path, const QImage& image, int quality) {
    const QByteArray bytes = EncodeJpeg(image, quality);
    if (bytes.isEmpty()) return false;
    return writeFileAtomic(path, std::string_view(bytes.constData(), bytes.size()));
}

}  // namespace kestrova::platform
