// loadpng.h — the PNG fallback of every picture load: sizes the canvas from the header, codec draws.
#pragma once

#include <QString>

#include "platform/canvas.h"

namespace quirn {

// True when the codec library drew the PNG at `path` onto the canvas, sized to the picture.
// A file without the PNG signature, or one that cannot be opened, leaves the canvas untouched.
bool LoadPng(Canvas& canvas, const QString& path);

} // namespace quirn
