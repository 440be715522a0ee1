// bmpfile.h — BMP files: the one reader behind the picture loader and strip-wise reading, and the 24-bit writer.
#pragma once

#include <QFile>
#include <QImage>

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "imagefiles/picturewriter.h"
#include "platform/files.h"

namespace quirn {

struct FormatRow;

class Canvas;

// Takes Windows headers of 40, 52, 56, 108 and 124 bytes and OS/2 headers (12 bytes, and 16 to 64);
// 1, 2, 4 and 8 bits with a palette, 16 and 32 bits with or without bit fields (alpha included; 32
// bits without bit fields take alpha from the fourth byte when the header's alpha mask names it), 24
// bits; RLE4, RLE8 and OS/2 RLE24; top-down rows when uncompressed. Refuses everything else: embedded
// JPEG or PNG, Huffman coding, 64 bits, impossible masks, a palette index beyond the palette, a
// compressed stream that breaks out of the picture, and files too short for their rows.
//
// Pixels: a palette entry gives its colour; a bit-field colour channel is placed in the top bits of
// its byte (five bits 31 give 248, as the platform reader always gave) or cut to its top eight bits;
// an alpha channel is scaled to the full range (its largest value is opaque). Pixels a compressed
// stream skips (delta, early end of line or of the picture) take palette entry 0, or black in RLE24.
class BmpReader {
public:
    enum class Header {
        Taken,   // a BMP this reader reads
        NotBmp,  // no "BM" signature
        Refused, // a BMP it cannot or must not read
    };

    explicit BmpReader(QFile& file) : file_(file) {}

    // Reads and checks the headers and the palette; the file may be at any position.
    Header open();

    int width() const { return width_; }
    int height() const { return height_; }
    // Rows are ARGB32 (not premultiplied) when true, else RGB32 with 0xFF in the top byte.
    bool hasAlpha() const { return alphaMask_ != 0; }
    // Uncompressed files can hand out any rows at any time; compressed ones only the whole picture.
    bool readsRowsAnywhere() const { return compression_ == Compression::None; }

    // Uncompressed files only: picture rows first .. first + count - 1 (top row 0) into rows[0 ..
    // count - 1], each width() pixels of 4 bytes. False when the file turns out short or damaged.
    bool readRows(int first, int count, std::uint8_t* const* rows);
    // Uncompressed files only: every row into `picture`, width() x height() at 4 bytes a pixel.
    // False when the file turns out short or damaged.
    bool readInto(QImage& picture);

    // The whole picture, as RGB32 or ARGB32 (see hasAlpha); nullopt when the file is damaged.
    std::optional<QImage> readPicture();

private:
    enum class Compression { None, Rle4, Rle8, Rle24 };
    struct Channel {
        std::uint32_t mask = 0;
        int shift = 0;
        int bits = 0;
    };

    bool setMasks(std::uint32_t red, std::uint32_t green, std::uint32_t blue, std::uint32_t alpha);
    std::uint32_t fieldColour(std::uint32_t pixel) const;
    void convertRow(const std::uint8_t* source, std::uint32_t* target) const;
    bool paletteIndicesValid(const std::uint8_t* source) const;
    bool decodeRle(QImage* picture);

    QFile& file_;
    int width_ = 0;
    int height_ = 0;
    bool topDown_ = false;
    int bitCount_ = 0;
    Compression compression_ = Compression::None;
    qint64 dataOffset_ = 0;
    qint64 rowBytes_ = 0;
    qint64 rowPixelBytes_ = 0; // the bytes of a row without its padding
    int paletteSize_ = 0;
    std::array<std::uint32_t, 256> palette_{};
    Channel red_, green_, blue_, alpha_;
    std::uint32_t alphaMask_ = 0;
    std::vector<std::uint32_t> wordColours_; // 16-bit pixels: every word's colour
    std::vector<std::uint8_t> buffer_;
};

// Decodes an uncompressed BMP without alpha straight into the canvas's own image
// (Canvas::prepareForPicture), the pixels LoadPicture gives without a second copy of the picture.
// False for any other file, and when the file turns out damaged: the canvas may then hold part of
// the picture, for the caller to replace.
bool DecodeBmpOnto(Canvas& canvas, QFile& file);
bool DecodeBmpOnto(Canvas& canvas, const QString& path);

// Reads a file starting with "BM" through BmpReader; nullopt when it does not take it or the file is
// damaged. Pictures over kMaxPicturePixels are refused before any pixel memory is allocated.
std::optional<QImage> LoadBmp(QFile& file);
// The size of the picture LoadBmp gives, from its headers; nullopt where BmpReader does not take the file.
std::optional<QSize> bmpPictureSize(QFile& file);

// A 24-bit BMP written as its rows arrive, top row first: each strip goes straight to its place in
// the temporary file (the file stores its rows bottom-up), so only a strip is held. BMP carries no
// metadata and takes no options.
class BmpWriter : public PictureWriter {
public:
    WriteStatus open(const QString& path, QSize size, const WriteOptions& options = {},
                     const PictureMetadata& metadata = {}) override;
    WriteStatus writeRows(const QImage& image, int first, int count) override;
    WriteStatus commit(const QString& path) override;
    void abandon() override { file_.abandon(); }

private:
    WriteStatus failed(); // the file's own failure, the temporary file removed

    ReplacingFile file_;
    int width_ = 0;
    int height_ = 0;
    qint64 rowBytes_ = 0;
    int next_ = 0; // the next picture row to come
    QByteArray strip_;
};

// Writes the picture as a 24-bit BMP through a temporary file; false (existing file intact) on
// failure, with the reason in `error` where one is known.
bool SavePicture(const QImage& picture, const QString& path, QString* error = nullptr);

// BMP's row in the format table.
const FormatRow& bmpFormat();

} // namespace quirn
