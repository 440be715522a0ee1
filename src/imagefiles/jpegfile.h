// jpegfile.h — JPEG files decoded with libjpeg-turbo straight into rows the caller provides, and written by the codec library.
#pragma once

#include <QFile>
#include <QString>

#include <functional>
#include <memory>

#include "imagefiles/codeclibrary.h"
#include "platform/canvas.h"

namespace quirn {

struct FormatRow;

// Draws a colour or gray JPEG file onto the canvas, which takes the picture's size and keeps no
// background picture. The pixels are exactly those LoadPicture gives for the file (the same library
// with the same decoder settings) but land in the canvas's own image, so converting pictures of one
// size one after another allocates no picture memory per file. Returns false for anything else —
// not a JPEG, CMYK or another colour space, a decoder warning (corrupt data, early end), an error,
// a picture larger than kMaxPicturePixels — and the canvas's content is then undefined: the caller
// reads the file with LoadPicture, which settles those cases.
// `shrink`, when given, is asked for a DCT scaling denominator as for JpegRowTarget::shrinkOnLoad.
// `file` is read from where it stands, its start.
bool LoadJpegOnto(Canvas& canvas, QFile& file, const std::function<int(int, int)>& shrink = {});
bool LoadJpegOnto(Canvas& canvas, const QString& path, const std::function<int(int, int)>& shrink = {});
// LoadJpegOnto without showing the result: the canvas's view is not refreshed, for a caller that
// lays its window out for the new picture first.
bool DecodeJpegOnto(Canvas& canvas, QFile& file, const std::function<int(int, int)>& shrink = {});
bool DecodeJpegOnto(Canvas& canvas, const QString& path, const std::function<int(int, int)>& shrink = {});

// Where the JPEG decoder puts its rows: 4 bytes a pixel, blue, green, red, 0xFF.
class JpegRowTarget {
public:
    virtual ~JpegRowTarget() = default;
    // Asked once the file's stored size is known: 2, 4 or 8 decodes the picture at that fraction of
    // its size (libjpeg-turbo's DCT scaling, ceil(width / n) × ceil(height / n)); anything else, at
    // full size. start() then gets the decoded size.
    virtual int shrinkOnLoad(int width, int height)
    {
        (void)width;
        (void)height;
        return 1;
    }
    // Whether the target takes a CMYK (or YCCK) file, its rows then being the four inks, 4 bytes a
    // pixel, stored `inverted` where an Adobe marker says so (as Photoshop writes them). Other
    // targets refuse such files.
    virtual bool takesCmyk(bool inverted)
    {
        (void)inverted;
        return false;
    }
    // The picture's size, once the file is known to be taken. False stops the decoding.
    virtual bool start(int width, int height) = 0;
    // Fills `rows` with the destinations of picture rows first, first + 1, … (at most `max`, at
    // least one) and returns how many it gave.
    virtual int destinations(int first, unsigned char** rows, int max) = 0;
    // Picture rows up to `end` (exclusive) now hold their pixels. False stops the decoding.
    virtual bool decoded(int end) = 0;
};

enum class JpegDecode {
    Done,     // every row decoded, no warning
    Refused,  // not a JPEG, another colour space, too large, or not a regular file; start() not called
    Failed,   // a decoder error or warning (corrupt data, early end), possibly after rows were decoded
    Stopped,  // the target returned false
};

// The one decoding core behind LoadJpegOnto and the row reader: the file's rows, top to bottom,
// in the destinations the target gives. Warnings are checked after every batch of rows, so damage
// stops the decoding at the batch that met it, and once more at the end of the file.
JpegDecode DecodeJpeg(QFile& file, JpegRowTarget& target);
JpegDecode DecodeJpeg(const QString& path, JpegRowTarget& target);

// A JPEG file written by the codec library at the options' quality, baseline or progressive. Without
// optimiseJpeg a baseline file gets the standard Huffman tables, and the encoder holds a few rows.
// Opened with an empty path it codes into memory instead (commitToMemory), the same bytes through
// the same libjpeg-turbo with the same settings.
class JpegWriter : public CodecPictureWriter {
public:
    JpegWriter();
    ~JpegWriter() override;
    WriteStatus open(const QString& path, QSize size, const WriteOptions& options,
                     const PictureMetadata& metadata = {}) override;
    WriteStatus writeRows(const QImage& image, int first, int count) override;
    WriteStatus commit(const QString& path) override;
    WriteStatus commitToMemory(QByteArray& bytes) override;
    void abandon() override;

private:
    struct InMemory;
    std::unique_ptr<InMemory> inMemory_;
};

// JPEG's row in the format table.
const FormatRow& jpegFormat();

} // namespace quirn
