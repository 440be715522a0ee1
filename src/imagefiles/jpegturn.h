// jpegturn.h — turns and mirrors a JPEG by moving its coded blocks, without decoding or re-encoding a pixel.
#pragma once

#include <QByteArray>

#include <optional>

namespace quirn {

// How a lossless turn treats a picture whose sides are not whole coded blocks (8 or 16 pixels) where
// the turn moves an edge: refused, or the partial blocks on those edges cut off (a few pixels smaller).
enum class PartialBlocks { Refuse, Trim };

struct TurnedJpeg {
    QByteArray bytes;
    int width = 0;
    int height = 0;
    bool trimmed = false; // edge blocks were cut off
};

// The JPEG `jpeg` turned by an EXIF orientation (2..8: how its stored rows turn upright), every
// marker kept (EXIF, ICC profile, XMP, comments), and in its EXIF block the Orientation set to 1 and
// the pixel dimensions set to the turned picture's. nullopt for orientation 1 and other values, for a
// file libjpeg-turbo does not take, and, with PartialBlocks::Refuse, for a picture not whole in blocks
// where the turn needs it.
std::optional<TurnedJpeg> turnJpegLosslessly(const QByteArray& jpeg, int orientation, PartialBlocks partial);

// Whether the turn of `jpeg` by `orientation` keeps every pixel (no edge blocks to trim); false for a
// file that is not a JPEG libjpeg-turbo reads.
bool jpegTurnKeepsEveryPixel(const QByteArray& jpeg, int orientation);

} // namespace quirn
