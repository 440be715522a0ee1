// rowsource.cpp — strip-wise JPEG (the shared libjpeg-turbo core), PNG (our fast row reader), BMP (BmpReader), TIFF (libtiff), WebP (libwebp), HEIF/AVIF (libheif) and JPEG XL (libjxl) reading.
#include "imagefiles/rowsource.h"

#include <QFile>

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "imagefiles/bmpfile.h"
#include "imagefiles/heiffile.h"
#include "imagefiles/jpegfile.h"
#include "imagefiles/jxlfile.h"
#include "pngrows/pngrows.h"
#include "imagefiles/pictureformat.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/tifffile.h"
#include "imagefiles/webpfile.h"
#include "platform/files.h"

namespace quirn {

namespace {

// A strip as wide as the picture, refilled from the top for every delivery. A sink that swaps or
// resizes the image it was handed gets a fresh one for the next strip, so rows are never written
// past its end; one that keeps a copy is left with it (writing detaches the strip).
class Strip {
public:
    bool allocate(int width, int height, int stripRows)
    {
        width_ = width;
        rows_ = std::clamp(stripRows, 1, height);
        image_ = QImage(width_, rows_, QImage::Format_RGB32);
        return !image_.isNull();
    }
    // Allocates the strip, then begins the sink; a strip that cannot be had is the reader's failure.
    bool start(RowSink& sink, int width, int height, int stripRows, bool& failed)
    {
        height_ = height;
        filled_ = 0;
        if (!allocate(width, height, stripRows)) {
            failed = true;
            return false;
        }
        return sink.begin(width, height);
    }
    int width() const { return width_; }
    // The strip row that picture row y is to be written to, the rows before it having been filled.
    unsigned char* nextRow() { return image_.scanLine(filled_); }
    // Picture row y is in nextRow(): a full strip, or the picture's last row, goes to the sink.
    bool rowFilled(RowSink& sink, int y, bool& failed)
    {
        if (++filled_ < rows_ && y != height_ - 1)
            return true;
        const int count = filled_;
        filled_ = 0;
        return deliver(sink, y + 1 - count, count, failed);
    }
    int rows() const { return rows_; }
    unsigned char* row(int i) { return image_.scanLine(i); }
    // Hands the top `count` rows to the sink; false when the sink stops or a new strip cannot be had.
    bool deliver(RowSink& sink, int first, int count, bool& failed)
    {
        if (!sink.rows(image_, first, count))
            return false;
        if (image_.width() != width_ || image_.height() < rows_ || image_.format() != QImage::Format_RGB32) {
            image_ = QImage(width_, rows_, QImage::Format_RGB32);
            if (image_.isNull()) {
                failed = true;
                return false;
            }
        }
        return true;
    }

private:
    QImage image_;
    int width_ = 0;
    int rows_ = 0;
    int height_ = 0; // the picture's
    int filled_ = 0; // rows of the strip holding pixels not yet delivered
};

// A whole-file decoder's result as the strip reader's: a stop that was the strip's own failure is a failure.
template <typename DecoderResult>
RowRead rowReadOf(DecoderResult read, bool failed)
{
    switch (read) {
    case DecoderResult::Done: return RowRead::Done;
    case DecoderResult::NotThisWay: return RowRead::NotThisWay;
    case DecoderResult::Failed: return RowRead::Failed;
    case DecoderResult::Stopped: return failed ? RowRead::Failed : RowRead::Stopped;
    }
    return RowRead::Failed;
}

// JPEG: the decoder writes straight into the strip; a full strip (or the last rows) goes to the sink.
class StripTarget : public JpegRowTarget {
public:
    StripTarget(RowSink& sink, int stripRows) : sink_(sink), stripRows_(stripRows) {}
    bool failed = false; // a stop that is the reader's own failure, not the sink's wish

    int shrinkOnLoad(int width, int height) override { return sink_.shrinkOnLoad(width, height); }

    bool start(int width, int height) override
    {
        height_ = height;
        if (!strip_.allocate(width, height, stripRows_)) {
            failed = true;
            return false;
        }
        return sink_.begin(width, height);
    }
    int destinations(int first, unsigned char** rows, int max) override
    {
        const int offset = first - first_;
        const int count = std::min(max, strip_.rows() - offset);
        for (int i = 0; i < count; ++i)
            rows[i] = strip_.row(offset + i);
        return count;
    }
    bool decoded(int end) override
    {
        if (end - first_ < strip_.rows() && end < height_)
            return true;
        const int first = first_;
        first_ = end;
        return strip_.deliver(sink_, first, end - first, failed);
    }

private:
    RowSink& sink_;
    int stripRows_;
    Strip strip_;
    int height_ = 0;
    int first_ = 0; // picture row at the strip's top
};

RowRead readJpeg(const QString& path, RowSink& sink, int stripRows)
{
    StripTarget target(sink, stripRows);
    switch (DecodeJpeg(path, target)) {
    case JpegDecode::Done:
        return RowRead::Done;
    case JpegDecode::Refused:
        return RowRead::NotThisWay;
    case JpegDecode::Failed:
        return RowRead::Failed;
    case JpegDecode::Stopped:
        break;
    }
    return target.failed ? RowRead::Failed : RowRead::Stopped;
}

// PNG: our own reader over the fast inflate. It refuses what libpng refuses (and an Adler-32
// mismatch, which libpng may let pass: such a file goes to the whole-picture load), so the files
// taken here give the whole-picture load's bytes.
extern "C" size_t readFromFile(void* context, std::uint8_t* buffer, size_t size)
{
    const qint64 got = static_cast<QFile*>(context)->read(reinterpret_cast<char*>(buffer), qint64(size));
    return got > 0 ? size_t(got) : 0;
}

struct PngRowsDeleter {
    void operator()(PngRows* rows) const { png_rows_free(rows); }
};

RowRead readPng(QFile& file, RowSink& sink, int stripRows)
{
    const std::unique_ptr<PngRows, PngRowsDeleter> png(png_rows_new(readFromFile, &file));
    if (!png)
        return RowRead::Failed;
    PngRowsInfo info {};
    const int started = png_rows_start(png.get(), &info);
    if (started == PNG_ROWS_TOO_LARGE)
        return RowRead::NotThisWay;
    if (started != PNG_ROWS_OK)
        return RowRead::Failed;
    if ((long long)info.width * info.height > kMaxPicturePixels)
        return RowRead::NotThisWay;
    // Transparency is composed by the whole-picture load, 16 bits are rounded and interlaced rows
    // come only at the last pass: those files go that way.
    if (!png_rows_gives_bgrx(&info) || info.has_trns)
        return RowRead::NotThisWay;

    Strip strip;
    if (!strip.allocate(int(info.width), int(info.height), stripRows))
        return RowRead::Failed;
    if (!sink.begin(int(info.width), int(info.height)))
        return RowRead::Stopped;
    bool failed = false;
    for (int first = 0; first < int(info.height);) {
        const int count = std::min(strip.rows(), int(info.height) - first);
        for (int i = 0; i < count; ++i)
            if (png_rows_next_bgrx(png.get(), strip.row(i)) != PNG_ROWS_OK)
                return RowRead::Failed;
        if (!strip.deliver(sink, first, count, failed))
            return failed ? RowRead::Failed : RowRead::Stopped;
        first += count;
    }
    // The rest of the file up to IEND must be sound too, as the whole-picture load demands.
    return png_rows_finish(png.get()) == PNG_ROWS_OK ? RowRead::Done : RowRead::Failed;
}

// BMP: uncompressed opaque files, each strip read from where its rows lie. Compressed files (bottom-up,
// so the first row comes last) and transparent ones (composed on the canvas) load whole.
RowRead readBmp(QFile& file, RowSink& sink, int stripRows)
{
    BmpReader bmp(file);
    if (bmp.open() != BmpReader::Header::Taken || !bmp.readsRowsAnywhere() || bmp.hasAlpha())
        return RowRead::NotThisWay;
    Strip strip;
    bool failed = false;
    if (!strip.allocate(bmp.width(), bmp.height(), stripRows))
        return RowRead::Failed;
    if (!sink.begin(bmp.width(), bmp.height()))
        return RowRead::Stopped;
    std::vector<std::uint8_t*> rows(std::size_t(strip.rows()));
    for (int first = 0; first < bmp.height();) {
        const int count = std::min(strip.rows(), bmp.height() - first);
        for (int i = 0; i < count; ++i)
            rows[i] = strip.row(i);
        if (!bmp.readRows(first, count, rows.data()))
            return RowRead::Failed;
        if (!strip.deliver(sink, first, count, failed))
            return failed ? RowRead::Failed : RowRead::Stopped;
        first += count;
    }
    return RowRead::Done;
}

// TIFF: opaque pages, a band of whole strips or tile rows at a time, so each is decoded once. Pages
// with alpha (composed on the canvas) and a band too large for a few rows' memory (a page in one
// big strip) load whole.
constexpr qint64 kMaxTiffBandBytes = 16LL * 1024 * 1024;

RowRead readTiff(const QString& path, RowSink& sink, int stripRows)
{
    TiffReader tiff;
    if (!tiff.open(path))
        return RowRead::Failed;
    if (tiff.hasAlpha() || qint64(tiff.bandRows()) * tiff.width() * 4 > kMaxTiffBandBytes)
        return RowRead::NotThisWay;
    std::vector<quint32> band;
    Strip strip;
    try {
        band.resize(std::size_t(tiff.bandRows()) * std::size_t(tiff.width()));
    } catch (const std::bad_alloc&) {
        return RowRead::Failed;
    }
    bool failed = false;
    if (!strip.start(sink, tiff.width(), tiff.height(), stripRows, failed))
        return failed ? RowRead::Failed : RowRead::Stopped;
    for (int first = 0; first < tiff.height();) {
        const int count = std::min(tiff.bandRows(), tiff.height() - first);
        if (!tiff.readRows(first, count, band.data()))
            return RowRead::Failed;
        for (int i = 0; i < count; ++i) {
            std::memcpy(strip.nextRow(), band.data() + std::size_t(i) * std::size_t(tiff.width()),
                        std::size_t(tiff.width()) * 4);
            if (!strip.rowFilled(sink, first + i, failed))
                return failed ? RowRead::Failed : RowRead::Stopped;
        }
        first += count;
    }
    return RowRead::Done;
}

// WebP: opaque still lossy files, the decoder's finished rows gathered into strips.
RowRead readWebp(QFile& file, RowSink& sink, int stripRows)
{
    Strip strip;
    bool failed = false;
    const WebpRows read = decodeWebpRows(
        file, [&](int width, int height) { return strip.start(sink, width, height, stripRows, failed); },
        [&](const uchar* pixels, qsizetype stride, int first, int count) {
            for (int i = 0; i < count; ++i) {
                std::memcpy(strip.nextRow(), pixels + qsizetype(i) * stride, std::size_t(strip.width()) * 4);
                if (!strip.rowFilled(sink, first + i, failed))
                    return false;
            }
            return true;
        });
    return rowReadOf(read, failed);
}

// JPEG XL: opaque still files, the rows libjxl renders gathered into strips in picture order.
RowRead readJxl(QFile& file, RowSink& sink, int stripRows)
{
    Strip strip;
    bool failed = false;
    const JxlRows read = decodeJxlRows(
        file, [&](int width, int height) { return strip.start(sink, width, height, stripRows, failed); },
        [&](const uchar* pixels, qsizetype stride, int first, int count) {
            for (int i = 0; i < count; ++i) {
                std::memcpy(strip.nextRow(), pixels + qsizetype(i) * stride, std::size_t(strip.width()) * 4);
                if (!strip.rowFilled(sink, first + i, failed))
                    return false;
            }
            return true;
        });
    return rowReadOf(read, failed);
}

// HEIF and AVIF: libheif decodes the picture whole into planes; their rows are gathered into strips.
RowRead readHeif(const QString& path, RowSink& sink, int stripRows)
{
    Strip strip;
    bool failed = false;
    const HeifRows read = decodeHeifRows(
        path, [&](int width, int height) { return strip.start(sink, width, height, stripRows, failed); },
        [&](int y, const uchar* red, const uchar* green, const uchar* blue) {
            interleaveRgb(red, green, blue, strip.width(), reinterpret_cast<quint32*>(strip.nextRow()));
            return strip.rowFilled(sink, y, failed);
        });
    return rowReadOf(read, failed);
}

} // namespace

RowRead readRows(const QString& path, RowSink& sink, int stripRows)
{
    QFile file;
    if (!openRegularFile(file, path))
        return RowRead::NotThisWay;
    const std::optional<PictureFormat> format = formatOfContent(file.peek(kFormatHeadBytes));
    // The readers below go on from after the signature.
    char signature[8] = {};
    if (!format || file.read(signature, 8) < 2)
        return RowRead::NotThisWay;
    switch (*format) {
    case PictureFormat::Png:
        return readPng(file, sink, stripRows);
    case PictureFormat::Bmp:
        return readBmp(file, sink, stripRows);
    case PictureFormat::Jpeg:
        file.close();
        return readJpeg(path, sink, stripRows);
    case PictureFormat::WebP:
        return readWebp(file, sink, stripRows);
    case PictureFormat::Tiff:
        file.close();
        return readTiff(path, sink, stripRows);
    case PictureFormat::Heif:
    case PictureFormat::Avif:
        file.close();
        return readHeif(path, sink, stripRows);
    case PictureFormat::Jxl:
        return readJxl(file, sink, stripRows);
    case PictureFormat::Gif:
    case PictureFormat::Ico:
        break;
    }
    return RowRead::NotThisWay;
}

} // namespace quirn
