// pngfile.cpp — PNG: the signature and header size checked before the codec draws, rows through our own reader, the writer, its row.
#include "imagefiles/pngfile.h"

#include <QFile>

#include "imagefiles/codeclibrary.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"
#include "imagefiles/formattable.h"
#include "imagefiles/metadata.h"
#include "imagefiles/strip.h"
#include "pngrows/pngrows.h"

namespace quirn {

static_assert(kMaxPicturePixels == QUIRN_MAX_PIXELS, "the loader and the codec library share one size limit");

bool LoadPng(Canvas& canvas, const QString& path)
{
    PictureSource source(path);
    return LoadPng(canvas, source);
}

bool LoadPng(Canvas& canvas, PictureSource& source)
{
    if (source.format() != PictureFormat::Png)
        return false;
    QFile& file = source.file();
    unsigned char width[2] = {};
    unsigned char height[2] = {};
    // Only the low two bytes of each header field are read: sizes are taken modulo 65536.
    if (file.seek(18))
        file.read(reinterpret_cast<char*>(width), 2);
    if (file.seek(22))
        file.read(reinterpret_cast<char*>(height), 2);
    const int w = width[0] * 256 + width[1];
    const int h = height[0] * 256 + height[1];
    // A header without a usable size, or one too large to hold, is refused before the canvas is touched.
    if (w == 0 || h == 0 || (long long)w * h > kMaxPicturePixels)
        return false;
    if (!canvas.resize(w, h))
        return false;
    const std::int16_t status = CodecLibrary::instance().DCReadPNGFromHandle(file.handle(), canvas);
    canvas.Refresh();
    return status == 0;
}

WriteStatus PngWriter::open(const QString& path, QSize size, const WriteOptions& options,
                            const PictureMetadata& metadata)
{
    std::int32_t status = 0;
    auto encoder = CodecWriter::openPng(path, size.width(), size.height(), options.pngMode, &status);
    return started(std::move(encoder), status, size, metadata);
}


namespace {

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

RowRead readPngRows(QFile& file, RowSink& sink, int stripRows)
{
    // The row reader goes on from after the signature.
    if (!file.seek(8))
        return RowRead::NotThisWay;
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

bool isPng(const QByteArray& head)
{
    return head.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8));
}

} // namespace

const FormatRow& pngFormat()
{
    static const FormatRow row{
        .format = PictureFormat::Png,
        .name = QStringLiteral("PNG"),
        .word = QStringLiteral("png"),
        .extensions = {QStringLiteral(".png")},
        .mimeTypes = {QStringLiteral("image/png")},
        .group = SourceGroup::Png,
        .readable = true,
        .writer = Writer::Png,
        .target = Target::Png,
        .identifies = isPng,
        .readRows = readPngRows,
        .readMetadata = readPngMetadata,
        .newWriter = makeWriter<PngWriter>,
    };
    return row;
}

} // namespace quirn
