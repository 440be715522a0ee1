// loadpng.h — the PNG fallback of every picture load: sizes the canvas from the header, codec draws.
#pragma once

#include <QString>

#include "platform/canvas.h"

namespace quirn {

// True when the codec library drew the PNG at `path` onto the canvas, sized to the picture.
// The size comes from the low two bytes of the header's width and height. A file without the PNG
// signature or that cannot be opened, and a header size of 0, above kMaxPicturePixels or that
// cannot be allocated, give false with the canvas untouched. Otherwise the canvas is sized first
// and the codec decides; its refusal gives false with the canvas sized and its pixels unchanged.
bool LoadPng(Canvas& canvas, const QString& path);

} // namespace quirn
