// tifffile.h — TIFF files: the first page read by strips or tiles through libtiff, whole or a band of rows at a time.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

namespace quirn {

struct FormatRow;


// The first page of a TIFF file, in bands of rows top to bottom. Every layout libtiff's RGBA reader
// takes: 1 to 16 bits, gray, RGB, RGBA, palette, CMYK (turned into RGB), YCbCr; strips or tiles.
// The page's size is checked against kMaxPicturePixels when it is opened, before any pixels.
class TiffReader {
public:
    TiffReader();
    ~TiffReader();
    TiffReader(const TiffReader&) = delete;
    TiffReader& operator=(const TiffReader&) = delete;

    // Turns `count` pixels of CMYK inks (4 bytes each, 0 for none) into 0xAARRGGBB pixels.
    using InkConverter = std::function<void(const unsigned char* inks, quint32* pixels, int count)>;

    // Reads the open `file` from its start, which must stay open while the reader lives. False for
    // anything libtiff cannot read or an oversized page. With `inks`, a page of 8-bit CMYK inks
    // (interleaved, no extra channel) is read through it in place of libtiff's plain conversion.
    bool open(QFile& file, InkConverter inks = {});
    // Whether the page's inks go through the converter given to open().
    bool convertsInks() const;
    int width() const;
    int height() const;
    bool hasAlpha() const;
    // The page's Orientation tag (1..8, numbered as EXIF numbers them; 1 when it has none). The rows
    // are read as stored: turning them upright is the caller's, as for a photo's EXIF orientation.
    int orientation() const;
    // Rows a band holds so each strip or tile row is decoded once: its strip's or tile's height.
    int bandRows() const;
    // Rows first .. first + count - 1 into `pixels` (count rows of width() 0xAARRGGBB values,
    // premultiplied where the page has alpha). False on a read error.
    bool readRows(int first, int count, quint32* pixels);
    // What libtiff said last, for the report of a failed file.
    QString lastError() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

// The whole first page, its rows as stored, as RGB32, or ARGB32 where it has alpha; nullopt for a broken or oversized file.
std::optional<QImage> LoadTiff(QFile& file);
// The size of the picture LoadTiff gives (the first page's, as stored), from its directory; nullopt for a
// file libtiff cannot open, or one over kMaxPicturePixels.
std::optional<QSize> tiffPictureSize(QFile& file);
// The same from a reader already open.
std::optional<QImage> readWholePage(TiffReader& reader);

// TIFF's row in the format table: read, not written.
const FormatRow& tiffFormat();

} // namespace quirn
