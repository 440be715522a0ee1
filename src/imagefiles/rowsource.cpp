// rowsource.cpp — strip-wise JPEG (the shared libjpeg-turbo core), PNG (libpng) and BMP (BmpReader) reading.
#include "rowsource.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstring>
#include <vector>

#include <png.h>

#include "bmpfile.h"
#include "jpegfile.h"
#include "picturefiles.h"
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
};

// JPEG: the decoder writes straight into the strip; a full strip (or the last rows) goes to the sink.
class StripTarget : public JpegRowTarget {
public:
    StripTarget(RowSink& sink, int stripRows) : sink_(sink), stripRows_(stripRows) {}
    bool failed = false; // a stop that is the reader's own failure, not the sink's wish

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

// PNG: libpng set up as the codec library's reader is, so that the files taken here give the same
// bytes and fail in the same places.
struct PngState {
    std::jmp_buf jump;
    QFile* file = nullptr;
    bool tooLarge = false; // the header broke the size limits
    bool failed = false;   // a stop that is the reader's own failure
};

extern "C" {

void onPngError(png_structp png, png_const_charp)
{
    std::longjmp(static_cast<PngState*>(png_get_error_ptr(png))->jump, 1);
}

// Warnings (a damaged ancillary chunk, for one) do not make the codec library refuse a file, so
// they do not fail it here either.
void onPngWarning(png_structp png, png_const_charp message)
{
    if (message && std::strstr(message, "exceeds user limit"))
        static_cast<PngState*>(png_get_error_ptr(png))->tooLarge = true;
}

void onPngRead(png_structp png, png_bytep data, size_t length)
{
    auto* state = static_cast<PngState*>(png_get_io_ptr(png));
    if (state->file->read(reinterpret_cast<char*>(data), qint64(length)) != qint64(length))
        png_error(png, "unexpected end of file");
}

} // extern "C"

// Between setjmp and libpng's error exit: nothing with a destructor lives in this frame (the strip
// lives in the caller's), and every sink call returns before libpng is called again.
RowRead decodePng(png_structp png, png_infop info, PngState& state, Strip& strip, RowSink& sink, int stripRows)
{
    if (setjmp(state.jump))
        return state.tooLarge ? RowRead::NotThisWay : RowRead::Failed;
    png_set_read_fn(png, &state, onPngRead);
    png_set_sig_bytes(png, 8);
    png_set_user_limits(png, 65535, 65535);
    // Only the chunks that define the pixels are read; the rest are skipped (their CRC still checked).
    png_set_keep_unknown_chunks(png, PNG_HANDLE_CHUNK_NEVER, nullptr, -1);
    png_set_chunk_malloc_max(png, 1u << 20);
    png_read_info(png, info);

    png_uint_32 width = 0, height = 0;
    int depth = 0, colour = 0, interlace = 0;
    png_get_IHDR(png, info, &width, &height, &depth, &colour, &interlace, nullptr, nullptr);
    if (width == 0 || height == 0 || (long long)width * height > kMaxPicturePixels)
        return RowRead::NotThisWay;
    // Transparency is composed by the whole-picture load, 16 bits are rounded and interlaced rows
    // come only at the last pass: those files go that way.
    if (interlace != PNG_INTERLACE_NONE || depth > 8 || png_get_valid(png, info, PNG_INFO_tRNS) != 0
        || (colour != PNG_COLOR_TYPE_GRAY && colour != PNG_COLOR_TYPE_RGB && colour != PNG_COLOR_TYPE_PALETTE))
        return RowRead::NotThisWay;

    if (colour == PNG_COLOR_TYPE_PALETTE)
        png_set_palette_to_rgb(png);
    if (colour == PNG_COLOR_TYPE_GRAY) {
        if (depth < 8)
            png_set_expand_gray_1_2_4_to_8(png);
        png_set_gray_to_rgb(png);
    }
    png_set_bgr(png);
    png_set_add_alpha(png, 0xFF, PNG_FILLER_AFTER);
    png_read_update_info(png, info);
    if (png_get_rowbytes(png, info) != size_t(width) * 4)
        return RowRead::Failed;

    if (!strip.allocate(int(width), int(height), stripRows)) {
        state.failed = true;
        return RowRead::Failed;
    }
    if (!sink.begin(int(width), int(height)))
        return RowRead::Stopped;
    for (int first = 0; first < int(height);) {
        const int count = std::min(strip.rows(), int(height) - first);
        for (int i = 0; i < count; ++i)
            png_read_row(png, strip.row(i), nullptr);
        if (!strip.deliver(sink, first, count, state.failed))
            return state.failed ? RowRead::Failed : RowRead::Stopped;
        first += count;
    }
    // The rest of the file up to IEND must be sound too, as the whole-picture load demands.
    png_read_end(png, nullptr);
    return RowRead::Done;
}

RowRead readPng(QFile& file, RowSink& sink, int stripRows)
{
    PngState state;
    state.file = &file;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, &state, onPngError, onPngWarning);
    png_infop info = png ? png_create_info_struct(png) : nullptr;
    if (!info) {
        png_destroy_read_struct(png ? &png : nullptr, nullptr, nullptr);
        return RowRead::Failed;
    }
    Strip strip;
    const RowRead result = decodePng(png, info, state, strip, sink, stripRows);
    png_destroy_read_struct(&png, &info, nullptr);
    return result;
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

} // namespace

RowRead readRows(const QString& path, RowSink& sink, int stripRows)
{
    QFile file;
    if (!openRegularFile(file, path))
        return RowRead::NotThisWay;
    unsigned char head[8] = {};
    if (file.read(reinterpret_cast<char*>(head), 8) < 2)
        return RowRead::NotThisWay;
    if (png_sig_cmp(head, 0, 8) == 0)
        return readPng(file, sink, stripRows);
    if (head[0] == 'B' && head[1] == 'M')
        return readBmp(file, sink, stripRows);
    if (head[0] == 0xFF && head[1] == 0xD8) {
        file.close();
        return readJpeg(path, sink, stripRows);
    }
    return RowRead::NotThisWay;
}

} // namespace quirn
