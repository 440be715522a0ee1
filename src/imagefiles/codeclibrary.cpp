// codeclibrary.cpp — resolves the three exported functions with QLibrary.
#include "codeclibrary.h"

#include <QLibrary>

#include <algorithm>

#include "platform/files.h"

namespace quirn {

QString CodecLibrary::fileName()
{
    return QStringLiteral(QUIRN_CODEC_FILE);
}

CodecLibrary& CodecLibrary::instance()
{
    static CodecLibrary library;
    return library;
}

bool CodecLibrary::load(const QString& programFolder)
{
    // The library stays loaded for the life of the process; the functions are plain C. A failed
    // load leaves nothing bound, so calls answer -1 rather than reach an earlier copy.
    read_ = nullptr;
    saveJpeg_ = nullptr;
    savePng_ = nullptr;
    QLibrary library(inFolder(programFolder, fileName()));
    if (!library.load())
        return false;
    read_ = reinterpret_cast<ReadFn>(library.resolve("DCReadPNG"));
    saveJpeg_ = reinterpret_cast<JpegFn>(library.resolve("DCSavetoJPEG"));
    savePng_ = reinterpret_cast<PngFn>(library.resolve("DCSavetoPNG"));
    if (!isLoaded()) {
        read_ = nullptr;
        saveJpeg_ = nullptr;
        savePng_ = nullptr;
    }
    return isLoaded();
}

std::int16_t CodecLibrary::DCReadPNG(const QString& path, Canvas& canvas) const
{
    if (!read_)
        return -1;
    const QuirnDC dc = canvas.hDC();
    return read_(toSystem8Bit(path).constData(), &dc);
}

std::int32_t CodecLibrary::DCSavetoJPEG(Canvas& canvas, int width, int height, const QString& path, int quality,
                                        bool progressive) const
{
    if (!saveJpeg_)
        return -1;
    const QuirnDC dc = canvas.hDC();
    return saveJpeg_(&dc, width, height, toSystem8Bit(path).constData(), std::uint8_t(std::clamp(quality, 1, 100)),
                     progressive ? -1 : 0);
}

std::int32_t CodecLibrary::DCSavetoPNG(Canvas& canvas, int width, int height, const QString& path, int mode) const
{
    if (!savePng_)
        return -1;
    const QuirnDC dc = canvas.hDC();
    return savePng_(&dc, width, height, toSystem8Bit(path).constData(), std::uint8_t(mode));
}

} // namespace quirn
