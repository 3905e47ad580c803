#include "app/jpegimage.h"

#include <csetjmp>
#include <cstdio> // jpeglib.h needs FILE and size_t declared first
#include <cstring>

#include <jpeglib.h>

namespace dz {
namespace {

// Larger pictures are refused before any pixel memory is taken: a few bytes of header can claim
// 65535 x 65535 pixels, and our own picture is a few hundred pixels wide.
constexpr JDIMENSION kMaxSide = 16384;
constexpr unsigned long long kMaxPixels = 32ull * 1024 * 1024;

struct ErrorManager {
    jpeg_error_mgr pub; // first member: libjpeg hands us a pointer to it
    std::jmp_buf jump;
    char firstWarning[JMSG_LENGTH_MAX];
};

// libjpeg's default error_exit calls exit(); we jump back into DecodeInto instead.
[[noreturn]] void ErrorExit(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    std::longjmp(err->jump, 1);
}

// The default prints warnings on stderr; keep the first one for the caller instead.
void OutputMessage(j_common_ptr cinfo)
{
    auto* err = reinterpret_cast<ErrorManager*>(cinfo->err);
    if (err->firstWarning[0] == '\0')
        (*cinfo->err->format_message)(cinfo, err->firstWarning);
}

struct Decoder {
    jpeg_decompress_struct cinfo;
    ErrorManager err;
    QImage image;
    QString failure;
};

// Everything that may longjmp runs here. Nothing with a destructor is alive in this frame across
// a libjpeg call, and all state lives in *d, so the jump leaves nothing half-destroyed.
bool DecodeInto(Decoder* d, const QByteArray& data)
{
    if (setjmp(d->err.jump)) {
        char text[JMSG_LENGTH_MAX];
        (*d->cinfo.err->format_message)(reinterpret_cast<j_common_ptr>(&d->cinfo), text);
        d->failure = QString::fromLocal8Bit(text);
        d->image = QImage();
        return false;
    }
    jpeg_create_decompress(&d->cinfo);
    jpeg_mem_src(&d->cinfo, reinterpret_cast<const unsigned char*>(data.constData()),
                 static_cast<unsigned long>(data.size()));
    jpeg_read_header(&d->cinfo, TRUE);
    d->cinfo.out_color_space = JCS_RGB;
    jpeg_calc_output_dimensions(&d->cinfo);
    const JDIMENSION w = d->cinfo.output_width, h = d->cinfo.output_height;
    if (w == 0 || h == 0 || w > kMaxSide || h > kMaxSide
        || static_cast<unsigned long long>(w) * h > kMaxPixels) {
        d->failure = QStringLiteral("JPEG picture too large: %1 x %2").arg(w).arg(h);
        return false;
    }
    jpeg_start_decompress(&d->cinfo);
    if (d->cinfo.output_components != 3) {
        d->failure = QStringLiteral("JPEG picture has %1 colour components, expected 3")
                         .arg(d->cinfo.output_components);
        return false;
    }
    d->image = QImage(static_cast<int>(w), static_cast<int>(h), QImage::Format_RGB888);
    if (d->image.isNull()) {
        d->failure = QStringLiteral("Not enough memory for a %1 x %2 picture").arg(w).arg(h);
        return false;
    }
    while (d->cinfo.output_scanline < h) {
        JSAMPROW row = d->image.scanLine(static_cast<int>(d->cinfo.output_scanline));
        jpeg_read_scanlines(&d->cinfo, &row, 1);
    }
    jpeg_finish_decompress(&d->cinfo);
    return true;
}

} // namespace

QImage DecodeJpeg(const QByteArray& data, QString* error)
{
    Decoder d;
    std::memset(&d.cinfo, 0, sizeof d.cinfo);
    std::memset(&d.err, 0, sizeof d.err);
    d.cinfo.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = ErrorExit;
    d.err.pub.output_message = OutputMessage;

    const bool ok = DecodeInto(&d, data);
    const long warnings = d.err.pub.num_warnings;
    jpeg_destroy_decompress(&d.cinfo);

    if (!ok) {
        if (error)
            *error = d.failure;
        return QImage();
    }
    if (error) {
        error->clear();
        if (warnings > 0)
            *error = d.err.firstWarning[0] ? QString::fromLocal8Bit(d.err.firstWarning)
                                           : QStringLiteral("JPEG picture decoded with warnings");
    }
    return d.image;
}

} // namespace dz
