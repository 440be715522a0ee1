// pngfile.h — PNG files: the fallback of every picture load (the codec library draws), the strip reader's rows, and the writer.
#pragma once

#include <QString>

#include "imagefiles/codeclibrary.h"
#include "platform/canvas.h"

namespace quirn {

struct FormatRow;

class PictureSource;

// True when the codec library drew the PNG at `path` onto the canvas, sized to the picture.
// The size comes from the low two bytes of the header's width and height. A file without the PNG
// signature or that cannot be opened, and a header size of 0, above kMaxPicturePixels or that
// cannot be allocated, give false with the canvas untouched. Otherwise the canvas is sized first
// and the codec decides; its refusal gives false with the canvas sized and its pixels unchanged.
bool LoadPng(Canvas& canvas, PictureSource& source);
bool LoadPng(Canvas& canvas, const QString& path);

// A PNG file written by the codec library in the options' mode (0 standard, 1 speed first, 2 ratio
// first; other values act as 0). Some modes read the picture twice: see passes().
class PngWriter : public CodecPictureWriter {
public:
    WriteStatus open(const QString& path, QSize size, const WriteOptions& options,
                     const PictureMetadata& metadata = {}) override;
};

// PNG's row in the format table: read whole by the codec library (LoadPng), by rows by our own reader.
const FormatRow& pngFormat();

} // namespace quirn
