// jxltranscode.cpp — when a JPEG source goes to JPEG XL by lossless transcoding, and the transcoding itself.
#include "conversion/jxltranscode.h"

#include <QFile>
#include <QImageReader>

#include "conversion/conversion.h"
#include "imagefiles/jxlfile.h"
#include "imagefiles/pictureformat.h"
#include "imagefiles/metadata.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"

namespace quirn {

namespace {

// libjxl holds the whole JPEG and its coefficients; a larger file goes the way of its pixels.
constexpr qint64 kMaxTranscodedJpeg = 256LL * 1024 * 1024;

// The APP2 ICC_PROFILE segments of `jpeg` before its coded picture, as they are stored.
QByteArray profileSegments(const QByteArray& jpeg)
{
    QByteArray segments;
    const QByteArray walked = jpegWithSegmentsRewritten(jpeg, [&](unsigned char marker, const QByteArray& segment) -> QByteArray {
        if (marker == 0xE2 && segment.mid(4, 12) == QByteArray("ICC_PROFILE\0", 12))
            segments += segment;
        return segment;
    });
    return walked.isEmpty() ? QByteArray() : segments;
}

} // namespace

std::optional<QByteArray> jxlKeepingJpeg(PictureSource& source, const BatchSettings& settings, int orientation,
                                         bool keepProfile)
{
    if (settings.Filter != Filter::None || orientation != 1 || source.format() != PictureFormat::Jpeg)
        return std::nullopt;
    QFile& file = source.file();
    if (file.size() > kMaxTranscodedJpeg)
        return std::nullopt;
    // The header's size, checked before libjxl allocates for it.
    QImageReader reader(&file, "jpeg");
    const QSize stored = reader.size();
    if (!stored.isValid() || stored.isEmpty() || qint64(stored.width()) * stored.height() > kMaxPicturePixels
        || resampledSize(stored, 1, settings.Resize) != stored || !file.seek(0))
        return std::nullopt;
    // The EXIF (with its GPS position), XMP and profile go with it only when metadata is kept, as for
    // every other output; the JPEG restored from it is then the source without them.
    // Without the location, the rest of what it says stays.
    const QByteArray whole = file.readAll();
    QByteArray jpeg = !settings.KeepMetadata   ? jpegWithoutMetadata(whole)
                      : settings.StripLocation ? jpegWithoutLocation(whole)
                                               : whole;
    if (jpeg.isEmpty())
        return std::nullopt;
    // The profile goes right after the start of image, where writers put it.
    if (keepProfile && !settings.KeepMetadata)
        jpeg.insert(2, profileSegments(whole));
    return transcodeJpegToJxl(jpeg, settings.Choices.jxlEffort);
}

} // namespace quirn
