// picturefiles.cpp — the whole-picture loader over the format rows; JPEG, GIF and ICO through Qt's reader; the size a refusal names.
#include "imagefiles/picturefiles.h"

#include <QFile>
#include <QImageReader>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>

#include "imagefiles/formattable.h"
#include "imagefiles/pictureformat.h"
#include "imagefiles/picturesource.h"

namespace quirn {

std::optional<QImage> LoadPicture(const QString& path)
{
    PictureSource source(path);
    return LoadPicture(source);
}

std::optional<QImage> LoadPicture(PictureSource& source)
{
    if (!source.format())
        return std::nullopt;
    const FormatRow& row = formatRow(*source.format());
    return row.loadWhole ? row.loadWhole(source.file()) : std::nullopt;
}

namespace {

// Leaves `reader` (over `file`, read from its start) at the image LoadPicture takes: an icon file's
// largest, else the first. False when it cannot get there.
bool toLargestImage(QImageReader& reader, QFile& file, const QByteArray& qtFormat)
{
    // An icon file holds several images: take the largest.
    int best = -1;
    long long bestArea = -1;
    // The count in the header is trusted only as far as its 16-byte entries fit in the file: a few
    // bytes claiming 65535 images would otherwise cost a directory read for each.
    const qint64 entriesInFile = std::max<qint64>((file.size() - 6) / 16, 1);
    const int count = qtFormat == "ico" ? int(std::clamp<qint64>(reader.imageCount(), 1, entriesInFile)) : 1;
    for (int i = 0; i < count; ++i) {
        if (i > 0 && !reader.jumpToImage(i))
            break;
        const QSize size = reader.size();
        const long long area = size.isValid() ? (long long)size.width() * size.height() : 0;
        if (area > bestArea) {
            bestArea = area;
            best = i;
        }
    }
    if (best > 0 && !reader.jumpToImage(best))
        return false;
    if (best == 0 && count > 1) {
        file.seek(0);
        reader.setDevice(&file);
    }
    return true;
}

// The size of the image loadWithQt takes from an icon file: its largest.
std::optional<QSize> icoPictureSize(QFile& file)
{
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    const QByteArray qtFormat = reader.format().toLower();
    if (qtFormat != "ico" || !toLargestImage(reader, file, qtFormat))
        return std::nullopt;
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

} // namespace

std::optional<QImage> loadWithQt(QFile& file)
{
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QByteArray qtFormat = reader.format().toLower();
    // Only what Qt reads as one of these: PNG in particular takes the codec library's path.
    if (qtFormat != "jpeg" && qtFormat != "jpg" && qtFormat != "gif" && qtFormat != "ico")
        return std::nullopt;
    // Set once: the limit is process-wide and conversions may read files on several threads.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)));
        return true;
    }();
    Q_UNUSED(limited);

    if (!toLargestImage(reader, file, qtFormat))
        return std::nullopt;
    const QSize size = reader.size();
    if (size.isValid() && (long long)size.width() * size.height() > kMaxPicturePixels)
        return std::nullopt;
    QImage image;
    if (!reader.read(&image) || image.isNull())
        return std::nullopt;
    if ((long long)image.width() * image.height() > kMaxPicturePixels)
        return std::nullopt;
    return image.convertToFormat(image.hasAlphaChannel() ? QImage::Format_ARGB32 : QImage::Format_RGB32);
}

namespace {

std::int64_t littleEndian(const QByteArray& b, int at, int bytes)
{
    std::uint32_t v = 0;
    for (int i = bytes - 1; i >= 0; --i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return bytes == 4 ? std::int64_t(std::int32_t(v)) : std::int64_t(v);
}

std::int64_t bigEndian32(const QByteArray& b, int at)
{
    std::uint32_t v = 0;
    for (int i = 0; i < 4; ++i)
        v = (v << 8) | std::uint8_t(b[at + i]);
    return v;
}

bool isGif(const QByteArray& head)
{
    return head.startsWith("GIF87a") || head.startsWith("GIF89a");
}

bool isIco(const QByteArray& head)
{
    return head.startsWith(QByteArray("\0\0\1\0", 4));
}

} // namespace

const FormatRow& gifFormat()
{
    static const FormatRow row{
        .format = PictureFormat::Gif,
        .name = QStringLiteral("GIF"),
        .word = QStringLiteral("gif"),
        .extensions = {QStringLiteral(".gif")},
        .mimeTypes = {QStringLiteral("image/gif")},
        .group = SourceGroup::Other,
        .readable = true,
        .writer = Writer::None,
        .target = Target::Recompress,
        .identifies = isGif,
        .loadWhole = loadWithQt,
    };
    return row;
}

const FormatRow& icoFormat()
{
    static const FormatRow row{
        .format = PictureFormat::Ico,
        .name = QStringLiteral("ICO"),
        .word = QStringLiteral("ico"),
        .extensions = {QStringLiteral(".ico")},
        .mimeTypes = {QStringLiteral("image/vnd.microsoft.icon"), QStringLiteral("image/x-icon")},
        .group = SourceGroup::Other,
        .readable = true,
        .writer = Writer::None,
        .target = Target::Recompress,
        .identifies = isIco,
        .loadWhole = loadWithQt,
        .readSize = icoPictureSize,
    };
    return row;
}

std::optional<QSize> pictureSize(PictureSource& source)
{
    if (!source.isOpen() || !source.format())
        return std::nullopt;
    QFile& file = source.file(); // from its start
    if (const FormatRow& row = formatRow(*source.format()); row.readSize)
        return row.readSize(file);
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QSize size = reader.size();
    if (!size.isValid() || size.isEmpty())
        return std::nullopt;
    return size;
}

std::optional<QSize> oversizedPicture(const QString& path)
{
    PictureSource source(path);
    return oversizedPicture(source);
}

std::optional<QSize> oversizedPicture(PictureSource& source)
{
    if (!source.isOpen())
        return std::nullopt;
    QFile& file = source.file();
    const QByteArray head = file.peek(26);
    const std::optional<PictureFormat> format = source.format();
    std::int64_t width = 0, height = 0;
    if (format == PictureFormat::Bmp && head.size() >= 26) {
        if (littleEndian(head, 14, 4) == 12) { // OS/2 core header: 16-bit sides
            width = littleEndian(head, 18, 2);
            height = littleEndian(head, 20, 2);
        } else {
            width = littleEndian(head, 18, 4);
            height = std::abs(littleEndian(head, 22, 4)); // negative: rows stored top down
        }
    } else if (format == PictureFormat::Png && head.size() >= 24) {
        width = bigEndian32(head, 16);
        height = bigEndian32(head, 20);
    } else {
        QImageReader reader(&file);
        reader.setDecideFormatFromContent(true);
        const QSize size = reader.size();
        if (!size.isValid())
            return std::nullopt;
        width = size.width();
        height = size.height();
    }
    // The sides are checked before they are multiplied: two sides near 2^32 overflow 64 bits.
    if (width <= 0 || height <= 0 || width > INT_MAX || height > INT_MAX || width * height <= kMaxPicturePixels)
        return std::nullopt;
    return QSize(int(width), int(height));
}

} // namespace quirn
