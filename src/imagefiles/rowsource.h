// rowsource.h — JPEG, PNG, BMP, TIFF, WebP, HEIF, AVIF and JPEG XL files read top to bottom a strip of rows at a time.
#pragma once

#include <QImage>
#include <QString>

namespace quirn {

class PictureSource;

// Receives a picture's rows in order, a strip at a time.
class RowSink {
public:
    virtual ~RowSink() = default;
    // A JPEG source asks this with its stored size before begin(): 2, 4 or 8 decodes it at that
    // fraction of its size (see JpegRowTarget::shrinkOnLoad); other sources never ask.
    virtual int shrinkOnLoad(int width, int height)
    {
        (void)width;
        (void)height;
        return 1;
    }
    // Called once, before any rows. Returning false stops the reading (result Stopped).
    virtual bool begin(int width, int height) = 0;
    // Picture rows first .. first + count - 1 are the top `count` rows of `strip` (Format_RGB32,
    // 0xFFRRGGBB, as wide as the picture; the strip has at least `count` rows). The sink may change
    // them in place. Returning false stops the reading.
    virtual bool rows(QImage& strip, int first, int count) = 0;
};

enum class RowRead {
    Done,       // every row was delivered and the file was read to its end without damage
    NotThisWay, // not a file this reader takes; nothing was delivered and begin() was not called
    Failed,     // the file turned out corrupt or truncated, possibly after rows were delivered:
                // discard them and let the whole-picture loader settle the file (the platform's
                // JPEG reader still makes a picture of some damaged files)
    Stopped,    // the sink returned false
};

// Reads a JPEG, PNG or BMP file top to bottom in strips of up to `stripRows` rows, holding one
// strip at a time. It takes only files whose rows come out exactly as the conversion's whole-picture
// load gives them: JPEG in YCbCr, gray or RGB; PNG gray, RGB or palette of up to 8 bits, not
// interlaced, without tRNS; BMP uncompressed without alpha (a strip's rows are read from where they
// lie, bottom-up files included); TIFF without alpha whose strips or tile rows are at most 16 MiB
// (the first page, a band of them at a time); WebP lossy, opaque and still; HEIF and AVIF opaque with
// 8 bits a sample (decoded whole by libheif, but not copied into a picture of our own); JPEG XL opaque, still,
// of up to 8 bits a sample and not turned (rows as libjxl renders them). Anything else — other JPEG colour spaces, PNG with alpha, tRNS,
// 16 bits or interlacing, compressed or transparent BMP, pictures over kMaxPicturePixels, other
// formats, a missing file or anything but a regular file — is NotThisWay, decided before begin().
RowRead readRows(PictureSource& source, RowSink& sink, int stripRows = 16);
RowRead readRows(const QString& path, RowSink& sink, int stripRows = 16);

} // namespace quirn
