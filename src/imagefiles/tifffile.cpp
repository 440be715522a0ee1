// tifffile.cpp — TIFF through libtiff's RGBA reader, a band of rows per call, with bounded allocations and quiet errors.
#include "imagefiles/tifffile.h"

#include <QFile>

#include <tiffio.h>

#include <algorithm>
#include <cstdarg>
#include <cstdio>
#include <type_traits>
#include <vector>

#include "imagefiles/picturefiles.h"
#include "imagefiles/formattable.h"
#include "imagefiles/strip.h"
#include "transg32.h"

namespace quirn {

namespace {

// No single allocation libtiff makes for a file may exceed this: a strip claiming gigabytes is
// refused instead of allocated.
constexpr tmsize_t kMaxTiffAllocation = 256LL * 1024 * 1024;

int keepMessage(TIFF*, void* user, const char* module, const char* format, va_list args)
{
    char text[512];
    std::vsnprintf(text, sizeof text, format, args);
    *static_cast<QString*>(user) = QString::fromLocal8Bit(module ? module : "") + QStringLiteral(": ")
                                   + QString::fromLocal8Bit(text);
    return 1; // handled: nothing goes to the terminal
}

int ignoreMessage(TIFF*, void*, const char*, const char*, va_list)
{
    return 1;
}

// libtiff reads through the caller's open file, from its start; closing leaves the file open.
tsize_t readFile(thandle_t file, tdata_t buffer, tsize_t size)
{
    return tsize_t(static_cast<QFile*>(file)->read(static_cast<char*>(buffer), qint64(size)));
}

tsize_t writeNothing(thandle_t, tdata_t, tsize_t)
{
    return -1;
}

toff_t seekFile(thandle_t handle, toff_t offset, int whence)
{
    QFile* file = static_cast<QFile*>(handle);
    qint64 to = qint64(offset);
    if (whence == SEEK_CUR)
        to += file->pos();
    else if (whence == SEEK_END)
        to += file->size();
    if (to < 0 || !file->seek(to))
        return toff_t(-1);
    return toff_t(to);
}

int keepOpen(thandle_t)
{
    return 0;
}

toff_t fileSize(thandle_t file)
{
    return toff_t(static_cast<QFile*>(file)->size());
}

int mapNothing(thandle_t, tdata_t*, toff_t*)
{
    return 0;
}

void unmapNothing(thandle_t, tdata_t, toff_t) {}

// Opens the file with every allocation bounded and libtiff's messages kept in `error` (or dropped).
TIFF* openTiff(QFile& file, QString* error)
{
    if (!file.seek(0))
        return nullptr;
    TIFFOpenOptions* options = TIFFOpenOptionsAlloc();
    if (!options)
        return nullptr;
    TIFFOpenOptionsSetMaxSingleMemAlloc(options, kMaxTiffAllocation);
    if (error)
        TIFFOpenOptionsSetErrorHandlerExtR(options, keepMessage, error);
    else
        TIFFOpenOptionsSetErrorHandlerExtR(options, ignoreMessage, nullptr);
    TIFFOpenOptionsSetWarningHandlerExtR(options, ignoreMessage, nullptr);
    // "m": no memory mapping, so a file cut short under us gives read errors, not a fault.
    TIFF* tiff = TIFFClientOpenExt(QFile::encodeName(file.fileName()).constData(), "rm", &file, readFile,
                                   writeNothing, seekFile, keepOpen, fileSize, mapNothing, unmapNothing, options);
    TIFFOpenOptionsFree(options);
    return tiff;
}

// libtiff's raster reader with what its callbacks need besides: they get the address of `image`,
// which is the Raster's.
struct Raster {
    TIFFRGBAImage image{};
    const TiffReader::InkConverter* inks = nullptr;
};
static_assert(std::is_standard_layout_v<Raster>);

// libtiff's way of putting a block of 8-bit CMYK pixels into its raster (R in the lowest byte), here
// through the reader's ink converter.
void putInksConverted(TIFFRGBAImage* image, uint32_t* raster, uint32_t, uint32_t, uint32_t width, uint32_t height,
                      int32_t fromSkew, int32_t toSkew, unsigned char* inks)
{
    const TiffReader::InkConverter& convert = *reinterpret_cast<Raster*>(image)->inks;
    for (uint32_t y = 0; y < height; ++y) {
        convert(inks, raster, int(width));
        for (uint32_t x = 0; x < width; ++x) // Qt's order into libtiff's, which readRows turns back
            raster[x] = (raster[x] & 0xFF00FF00u) | ((raster[x] & 0xFFu) << 16) | ((raster[x] >> 16) & 0xFFu);
        raster += std::ptrdiff_t(width) + toSkew;
        inks += (std::ptrdiff_t(width) + fromSkew) * 4;
    }
}

} // namespace

struct TiffReader::State {
    TIFF* tiff = nullptr;
    Raster raster;
    InkConverter inks;
    bool begun = false;
    int bandRows = 1;
    QString error;
    ~State()
    {
        if (begun)
            TIFFRGBAImageEnd(&raster.image);
        if (tiff)
            TIFFClose(tiff);
    }
};

TiffReader::TiffReader() : state_(std::make_unique<State>()) {}
TiffReader::~TiffReader() = default;

bool TiffReader::open(QFile& file, InkConverter inks)
{
    state_->tiff = openTiff(file, &state_->error);
    if (!state_->tiff)
        return false;
    char message[1024] = {};
    if (!TIFFRGBAImageOK(state_->tiff, message)) {
        state_->error = QString::fromLocal8Bit(message);
        return false;
    }
    // Checked before TIFFRGBAImageBegin, which may allocate palette and conversion tables.
    uint32_t width = 0, height = 0;
    if (!TIFFGetField(state_->tiff, TIFFTAG_IMAGEWIDTH, &width) || !TIFFGetField(state_->tiff, TIFFTAG_IMAGELENGTH, &height)
        || width == 0 || height == 0 || (long long)width * height > kMaxPicturePixels)
        return false;
    if (!TIFFRGBAImageBegin(&state_->raster.image, state_->tiff, 1, message)) {
        state_->error = QString::fromLocal8Bit(message);
        return false;
    }
    state_->begun = true;
    TIFFRGBAImage& image = state_->raster.image;
    if (inks && image.photometric == PHOTOMETRIC_SEPARATED && image.bitspersample == 8 && image.samplesperpixel == 4
        && image.isContig && !image.alpha) {
        state_->inks = std::move(inks);
        state_->raster.inks = &state_->inks;
        image.put.contig = putInksConverted;
    }
    // The rows as stored, whatever the Orientation tag says: libtiff only flips (it cannot turn
    // 5..8), and its flips apply within each band read, not across the page. The caller turns the
    // picture upright as it does a photo by its EXIF orientation.
    image.req_orientation = image.orientation;
    uint32_t rows = 0;
    if (TIFFIsTiled(state_->tiff))
        TIFFGetField(state_->tiff, TIFFTAG_TILELENGTH, &rows);
    else
        TIFFGetFieldDefaulted(state_->tiff, TIFFTAG_ROWSPERSTRIP, &rows);
    state_->bandRows = int(std::clamp<uint32_t>(rows, 1, height));
    return int(image.width) == int(width) && int(image.height) == int(height);
}

int TiffReader::orientation() const
{
    const int value = state_->raster.image.orientation;
    return value >= 1 && value <= 8 ? value : 1;
}

bool TiffReader::convertsInks() const { return state_->raster.inks != nullptr; }
int TiffReader::width() const { return int(state_->raster.image.width); }
int TiffReader::height() const { return int(state_->raster.image.height); }
bool TiffReader::hasAlpha() const { return state_->raster.image.alpha != 0; }
int TiffReader::bandRows() const { return state_->bandRows; }
QString TiffReader::lastError() const { return state_->error; }

bool TiffReader::readRows(int first, int count, quint32* pixels)
{
    if (!state_->begun || first < 0 || count <= 0 || first + count > height())
        return false;
    state_->raster.image.row_offset = first;
    state_->raster.image.col_offset = 0;
    if (!TIFFRGBAImageGet(&state_->raster.image, pixels, uint32_t(width()), uint32_t(count)))
        return false;
    // libtiff gives R in the lowest byte (TIFFGetR); Qt wants 0xAARRGGBB.
    const std::size_t n = std::size_t(width()) * std::size_t(count);
    for (std::size_t i = 0; i < n; ++i) {
        const quint32 p = pixels[i];
        pixels[i] = (p & 0xFF00FF00u) | ((p & 0xFFu) << 16) | ((p >> 16) & 0xFFu);
    }
    return true;
}

std::optional<QSize> tiffPictureSize(QFile& file)
{
    TiffReader reader;
    if (!reader.open(file) || reader.width() <= 0 || reader.height() <= 0
        || qint64(reader.width()) * reader.height() > kMaxPicturePixels)
        return std::nullopt;
    return QSize(reader.width(), reader.height());
}

std::optional<QImage> LoadTiff(QFile& file)
{
    TiffReader reader;
    if (!reader.open(file))
        return std::nullopt;
    return readWholePage(reader);
}

std::optional<QImage> readWholePage(TiffReader& reader)
{
    QImage image(reader.width(), reader.height(),
                 reader.hasAlpha() ? QImage::Format_ARGB32_Premultiplied : QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // Rows of a QImage are 32-bit aligned and packed for 32-bit formats, so a band is contiguous.
    for (int first = 0; first < reader.height();) {
        const int count = std::min(reader.bandRows(), reader.height() - first);
        if (!reader.readRows(first, count, reinterpret_cast<quint32*>(image.scanLine(first))))
            return std::nullopt;
        first += count;
    }
    if (reader.hasAlpha())
        return image.convertToFormat(QImage::Format_ARGB32);
    return image;
}


namespace {

// TIFF: opaque pages, a band of whole strips or tile rows at a time, so each is decoded once. Pages
// with alpha (composed on the canvas) and a band too large for a few rows' memory (a page in one
// big strip) load whole.
constexpr qint64 kMaxTiffBandBytes = 16LL * 1024 * 1024;

RowRead readTiffRows(QFile& file, RowSink& sink, int stripRows)
{
    TiffReader tiff;
    if (!tiff.open(file))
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

bool isTiff(const QByteArray& head)
{
    return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))
           || head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)); // + BigTIFF
}

// A page carries no EXIF block of ours: its own Orientation tag (1..8) and ICC profile, from one open.
PictureMetadata readTiffMetadata(QFile& file)
{
    PictureMetadata metadata;
    TIFF* tiff = openTiff(file, nullptr);
    if (!tiff)
        return metadata;
    uint16_t orientation = ORIENTATION_TOPLEFT;
    TIFFGetFieldDefaulted(tiff, TIFFTAG_ORIENTATION, &orientation);
    metadata.orientation = orientation >= 1 && orientation <= 8 ? int(orientation) : 1;
    uint32_t size = 0;
    const void* icc = nullptr;
    if (TIFFGetField(tiff, TIFFTAG_ICCPROFILE, &size, &icc) == 1 && icc && size > 0)
        metadata.icc = QByteArray(static_cast<const char*>(icc), qsizetype(std::min<uint32_t>(size, QUIRN_MAX_ICC + 1)));
    TIFFClose(tiff);
    return metadata;
}

} // namespace

const FormatRow& tiffFormat()
{
    static const FormatRow row{
        .format = PictureFormat::Tiff,
        .name = QStringLiteral("TIFF"),
        .word = QStringLiteral("tiff"),
        .extensions = {QStringLiteral(".tif"), QStringLiteral(".tiff")},
        .mimeTypes = {QStringLiteral("image/tiff")},
        .group = SourceGroup::Other,
        .readable = true,
        .writer = Writer::None,
        .target = Target::Recompress,
        .identifies = isTiff,
        .loadWhole = LoadTiff,
        .readSize = tiffPictureSize,
        .readRows = readTiffRows,
        .readMetadata = readTiffMetadata,
    };
    return row;
}

} // namespace quirn
