// loadpng.cpp — checks the signature, sizes the canvas from the header, lets the codec draw.
#include "imagefiles/loadpng.h"

#include <QFile>

#include "imagefiles/codeclibrary.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"

namespace quirn {

static_assert(kMaxPicturePixels == QUIRN_MAX_PIXELS, "the loader and the codec library share one size limit");

bool LoadPng(Canvas& canvas, const QString& path)
{
    PictureSource source(path);
    return LoadPng(canvas, source);
}

bool LoadPng(Canvas& canvas, PictureSource& source)
{
    if (source.format() != PictureFormat::Png)
        return false;
    QFile& file = source.file();
    unsigned char width[2] = {};
    unsigned char height[2] = {};
    // Only the low two bytes of each header field are read: sizes are taken modulo 65536.
    if (file.seek(18))
        file.read(reinterpret_cast<char*>(width), 2);
    if (file.seek(22))
        file.read(reinterpret_cast<char*>(height), 2);
    const int w = width[0] * 256 + width[1];
    const int h = height[0] * 256 + height[1];
    // A header without a usable size, or one too large to hold, is refused before the canvas is touched.
    if (w == 0 || h == 0 || (long long)w * h > kMaxPicturePixels)
        return false;
    if (!canvas.resize(w, h))
        return false;
    const std::int16_t status = CodecLibrary::instance().DCReadPNGFromHandle(file.handle(), canvas);
    canvas.Refresh();
    return status == 0;
}

WriteStatus PngWriter::open(const QString& path, QSize size, const WriteOptions& options,
                            const PictureMetadata& metadata)
{
    std::int32_t status = 0;
    auto encoder = CodecWriter::openPng(path, size.width(), size.height(), options.pngMode, &status);
    return started(std::move(encoder), status, size, metadata);
}

} // namespace quirn
