// jxltranscode.cpp — when a JPEG source goes to JPEG XL by lossless transcoding, and the transcoding itself.
#include "conversion/jxltranscode.h"

#include <QFile>
#include <QImageReader>

#include "conversion/conversion.h"
#include "imagefiles/jxlfile.h"
#include "imagefiles/pictureformat.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"

namespace quirn {

namespace {

// libjxl holds the whole JPEG and its coefficients; a larger file goes the way of its pixels.
constexpr qint64 kMaxTranscodedJpeg = 256LL * 1024 * 1024;

} // namespace

std::optional<QByteArray> jxlKeepingJpeg(const QString& sourcePath, const BatchSettings& settings, int orientation)
{
    if (settings.Filter != Filter::None || orientation != 1)
        return std::nullopt;
    QFile file;
    if (!openRegularFile(file, sourcePath) || file.size() > kMaxTranscodedJpeg
        || formatOfContent(file.peek(kFormatHeadBytes)) != PictureFormat::Jpeg)
        return std::nullopt;
    // The header's size, checked before libjxl allocates for it.
    QImageReader reader(&file, "jpeg");
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty() || qint64(stored.width()) * stored.height() > kMaxPicturePixels
        || resampledSize(stored, 1, settings.Resize) != stored || !file.seek(0))
        return std::nullopt;
    return transcodeJpegToJxl(file.readAll(), settings.JxlEffort);
}

} // namespace quirn
