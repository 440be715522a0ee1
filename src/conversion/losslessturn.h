// losslessturn.h — a JPEG source written as JPEG with nothing to change but its turn upright moves its coded blocks instead of re-encoding.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "conversion/batchsettings.h"

namespace quirn {

class PictureSource;

struct LosslessTurn {
    std::optional<QByteArray> jpeg; // the turned file, when it could be made
    QString note;                   // why a picture that asked for it is re-encoded instead
};

// With --lossless-turn, for a JPEG source (told by its content) turned by `orientation` (2..8) with no
// filter and a resize that keeps its size: the file turned upright without loss. Without
// --keep-metadata its EXIF, XMP, profile and comments are left out, as for every output; with it they
// are all kept (but the location with --strip-location), the EXIF saying Orientation 1 and the turned size. A picture whose sides are not
// whole blocks where the turn moves them is trimmed with --trim, else left to be re-encoded with a note;
// so is one whose colours are to be turned into sRGB (`coloursToSrgb`), which its blocks cannot keep.
// Nothing (and no note) for every other source and setting.
LosslessTurn jpegTurnedLosslessly(PictureSource& source, const BatchSettings& settings, int orientation,
                                  bool coloursToSrgb);

} // namespace quirn
