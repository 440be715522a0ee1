// losslessturn.cpp — when a JPEG source is turned upright by moving its coded blocks, and the turn itself.
#include "conversion/losslessturn.h"

#include <QFile>
#include <QImageReader>

#include "conversion/conversion.h"
#include "imagefiles/jpegturn.h"
#include "imagefiles/metadata.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"

namespace quirn {

namespace {

// libjpeg-turbo holds the whole file and its coefficients; a larger file is re-encoded.
constexpr qint64 kMaxTurnedJpeg = 256LL * 1024 * 1024;

} // namespace

LosslessTurn jpegTurnedLosslessly(PictureSource& source, const BatchSettings& settings, int orientation,
                                  bool coloursToSrgb)
{
    if (!settings.LosslessTurn || settings.Filter != Filter::None || orientation < 2 || orientation > 8
        || source.format() != PictureFormat::Jpeg)
        return {};
    QFile& file = source.file();
    if (file.size() > kMaxTurnedJpeg)
        return {};
    QImageReader reader(&file, "jpeg");
    const QSize stored = reader.size();
    // resampledSize answers in the stored orientation: the same size means no resize.
    if (!stored.isValid() || stored.isEmpty() || resampledSize(stored, orientation, settings.Resize) != stored
        || !file.seek(0))
        return {};
    if (coloursToSrgb)
        return {std::nullopt, QStringLiteral("re-encoded: its colours were turned into sRGB")};
    const QByteArray jpeg = file.readAll();
    const PartialBlocks partial = settings.TrimPartialBlocks ? PartialBlocks::Trim : PartialBlocks::Refuse;
    const std::optional<TurnedJpeg> turned = turnJpegLosslessly(jpeg, orientation, partial);
    if (!turned) {
        // Not whole in blocks (a trim would have been taken) or not a file libjpeg-turbo moves: its pixels are turned.
        if (partial == PartialBlocks::Refuse && turnJpegLosslessly(jpeg, orientation, PartialBlocks::Trim))
            return {std::nullopt, QStringLiteral("re-encoded: its sides are not whole JPEG blocks; --trim would cut them")};
        return {std::nullopt, QStringLiteral("re-encoded: the JPEG could not be turned without decoding it")};
    }
    LosslessTurn result;
    result.jpeg = !settings.KeepMetadata   ? jpegWithoutMetadata(turned->bytes)
                  : settings.StripLocation ? jpegWithoutLocation(turned->bytes)
                                           : turned->bytes;
    if (result.jpeg->isEmpty())
        return {std::nullopt, QStringLiteral("re-encoded: the JPEG could not be turned without decoding it")};
    if (turned->trimmed)
        result.note = QStringLiteral("trimmed to %1 x %2").arg(turned->width).arg(turned->height);
    return result;
}

} // namespace quirn
