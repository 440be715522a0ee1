// jpegfile.h — JPEG files decoded with libjpeg-turbo straight onto a canvas, for the batch conversion.
#pragma once

#include <QString>

#include "platform/canvas.h"

namespace quirn {

// Draws a colour or gray JPEG file onto the canvas, which takes the picture's size and keeps no
// background picture. The pixels are exactly those LoadPicture gives for the file (the same library
// with the same decoder settings) but land in the canvas's own image, so converting pictures of one
// size one after another allocates no picture memory per file. Returns false for anything else —
// not a JPEG, CMYK or another colour space, a decoder warning (corrupt data, early end), an error,
// a picture larger than kMaxPicturePixels — and the canvas's content is then undefined: the caller
// reads the file with LoadPicture, which settles those cases.
bool LoadJpegOnto(Canvas& canvas, const QString& path);

} // namespace quirn
