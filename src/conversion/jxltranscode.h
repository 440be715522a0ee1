// jxltranscode.h — a JPEG source written as JPEG XL without a change to its pixels keeps its coded picture.
#pragma once

#include <QByteArray>
#include <QString>

#include <optional>

#include "conversion/batchsettings.h"

namespace quirn {

class PictureSource;

// The JPEG XL file for a JPEG source (told by its content) that the settings leave as it is: no
// filter, no turn (`orientation` 1, the one the conversion applies) and a resize that keeps its
// size. The file holds the JPEG's coded picture and what restores the JPEG byte for byte; without
// --keep-metadata its EXIF, XMP, ICC profile and comments are left out first (jpegWithoutMetadata),
// so the JPEG restored is the source without them; with `keepProfile` (a profile other than sRGB,
// whose colours the numbers need) its ICC profile stays. nullopt for
// any other source and for a JPEG libjxl does not take; those are converted from their pixels.
std::optional<QByteArray> jxlKeepingJpeg(PictureSource& source, const BatchSettings& settings, int orientation,
                                         bool keepProfile = false);

} // namespace quirn
