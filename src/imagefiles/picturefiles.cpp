// picturefiles.cpp — content-sniffed reading (BMP through our own reader, the rest through Qt's), and a 24-bit BMP writer.
#include "imagefiles/picturefiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QImageReader>
#include <QRandomGenerator>
#include <QSaveFile>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <system_error>

#if defined(Q_OS_UNIX)
#include <unistd.h>
#endif

#include "imagefiles/bmpfile.h"
#include "imagefiles/heiffile.h"
#include "imagefiles/tifffile.h"
#include "imagefiles/webpfile.h"
#include "platform/files.h"

namespace quirn {

std::optional<QImage> LoadPicture(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    // BMP goes through the reader the strip-wise conversion uses, so both show the same pixels.
    const QByteArray head = file.peek(16);
    if (head.startsWith("BM"))
        return LoadBmp(file);
    // The newer formats through their own libraries.
    if (isWebpHead(head))
        return LoadWebp(file);
    if (isTiffHead(head)) {
        file.close();
        return LoadTiff(path);
    }
    if (isHeifHead(head)) {
        file.close();
        return LoadHeif(path);
    }
    QImageReader reader(&file);
    reader.setDecideFormatFromContent(true);
    reader.setAutoTransform(false);
    const QByteArray format = reader.format().toLower();
    // PNG and everything else must fail here so that it takes the codec library's path.
    if (format != "jpeg" && format != "jpg" && format != "gif" && format != "ico")
        return std::nullopt;
    // Set once: the limit is process-wide and conversions may read files on several threads.
    static const bool limited = [] {
        QImageReader::setAllocationLimit(int(kMaxPicturePixels * 4 / (1024 * 1024)));
        return true;
    }();
    Q_UNUSED(limited);

    // An icon file holds several images: take the largest.
    int best = -1;
    long long bestArea = -1;
    // The count in the header is trusted only as far as its 16-byte entries fit in the file: a few
    // bytes claiming 65535 images would otherwise cost a directory read for each.
    const qint64 entriesInFile = std::max<qint64>((file.size() - 6) / 16, 1);
    const int count = format == "ico" ? int(std::clamp<qint64>(reader.imageCount(), 1, entriesInFile)) : 1;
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
        return std::nullopt;
    if (best == 0 && count > 1) {
        file.seek(0);
        reader.setDevice(&file);
    }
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

} // namespace

std::optional<QSize> oversizedPicture(const QString& path)
{
    QFile file;
    if (!openRegularFile(file, path))
        return std::nullopt;
    const QByteArray head = file.peek(26);
    std::int64_t width = 0, height = 0;
    if (head.startsWith("BM") && head.size() >= 26) {
        if (littleEndian(head, 14, 4) == 12) { // OS/2 core header: 16-bit sides
            width = littleEndian(head, 18, 2);
            height = littleEndian(head, 20, 2);
        } else {
            width = littleEndian(head, 18, 4);
            height = std::abs(littleEndian(head, 22, 4)); // negative: rows stored top down
        }
    } else if (head.startsWith("\x89PNG\r\n\x1a\n") && head.size() >= 24) {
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

namespace {

// The file and info headers of a bottom-up 24-bit BMP, w x h; rows are `rowBytes` apart.
QByteArray bmpHeader(qint64 w, qint64 h, qint64 rowBytes)
{
    const qint64 dataBytes = rowBytes * h;
    QByteArray header(54, '\0');
    auto put16 = [&](int at, quint16 v) { header[at] = char(v & 0xFF); header[at + 1] = char(v >> 8); };
    auto put32 = [&](int at, quint32 v) {
        for (int i = 0; i < 4; ++i)
            header[at + i] = char((v >> (8 * i)) & 0xFF);
    };
    header[0] = 'B';
    header[1] = 'M';
    put32(2, quint32(54 + dataBytes));
    put32(10, 54);
    put32(14, 40);
    put32(18, quint32(w));
    put32(22, quint32(h)); // positive: rows stored bottom-up
    put16(26, 1);
    put16(28, 24);
    put32(34, quint32(dataBytes));
    put32(38, 3780); // 96 dpi
    put32(42, 3780);
    return header;
}

qint64 bmpRowBytes(qint64 w)
{
    return (w * 3 + 3) & ~qint64(3);
}

// One picture row as BMP stores it: blue, green, red; the padding is left as it is (0).
void packRow(const QRgb* pixels, qint64 w, char* out)
{
    for (qint64 x = 0; x < w; ++x, out += 3) {
        out[0] = char(qBlue(pixels[x]));
        out[1] = char(qGreen(pixels[x]));
        out[2] = char(qRed(pixels[x]));
    }
}

} // namespace

bool SavePicture(const QImage& picture, const QString& path, QString* error)
{
    auto fail = [error](const QString& why) {
        if (error)
            *error = why;
        return false;
    };
    if (picture.isNull())
        return fail(QStringLiteral("no picture to save"));
    const QImage image = picture.convertToFormat(QImage::Format_RGB32);
    const qint64 w = image.width(), h = image.height();
    const qint64 rowBytes = bmpRowBytes(w);
    if (image.isNull() || 54 + rowBytes * h > 0xFFFFFFFFLL)
        return fail(QStringLiteral("picture too large for a BMP file"));
    const QByteArray header = bmpHeader(w, h, rowBytes);

    // Rows are streamed into a temporary file that replaces `path` only once all of it is written.
    // Unbuffered, so that a write stopped short (disk full, size limit) shows in its count: Qt does
    // not report a short final flush of a buffered save file.
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Unbuffered) || file.write(header) != header.size())
        return fail(file.errorString());
    const qint64 rowsPerChunk = std::clamp<qint64>((1 << 20) / rowBytes, 1, h);
    QByteArray chunk(rowsPerChunk * rowBytes, '\0'); // row padding stays 0
    qint64 filled = 0;
    for (qint64 y = h - 1; y >= 0; --y) {
        packRow(reinterpret_cast<const QRgb*>(image.constScanLine(int(y))), w, chunk.data() + filled * rowBytes);
        if (++filled == rowsPerChunk || y == 0) {
            if (file.write(chunk.constData(), filled * rowBytes) != filled * rowBytes) {
                const QString why = file.errorString();
                file.cancelWriting();
                return fail(why);
            }
            filled = 0;
        }
    }
    if (!file.commit())
        return fail(file.errorString());
    return true;
}

BmpRowWriter::~BmpRowWriter()
{
    discard();
}

void BmpRowWriter::discard()
{
    if (file_.fileName().isEmpty())
        return;
    file_.close();
    file_.remove();
    file_.setFileName(QString());
}

bool BmpRowWriter::open(const QString& path, int width, int height)
{
    discard();
    rowBytes_ = bmpRowBytes(width);
    if (width < 1 || height < 1 || 54 + rowBytes_ * height > 0xFFFFFFFFLL)
        return false;
    width_ = width;
    height_ = height;
    next_ = 0;
    // Hidden beside the target, so the rename at the end stays on one file system; a name taken by
    // a concurrent writer is passed over.
    const QString folder = QFileInfo(path).absolutePath();
    for (int attempt = 0; attempt < 100; ++attempt) {
        file_.setFileName(QDir(folder).filePath(
            QStringLiteral(".quirn-%1.tmp").arg(QRandomGenerator::global()->generate(), 8, 16, QLatin1Char('0'))));
        if (file_.open(QIODevice::WriteOnly | QIODevice::NewOnly | QIODevice::Unbuffered)) {
            const QByteArray header = bmpHeader(width, height, rowBytes_);
            if (file_.write(header) == header.size())
                return true;
            discard();
            return false;
        }
        if (file_.exists())
            continue;
        break;
    }
    file_.setFileName(QString());
    return false;
}

bool BmpRowWriter::writeRows(const QImage& image, int first, int count)
{
    if (!file_.isOpen() || image.format() != QImage::Format_RGB32 || image.width() != width_ || first < 0
        || count < 1 || count > image.height() - first || count > height_ - next_)
        return false;
    // The strip's rows lie together in the file, the last one first.
    strip_.fill('\0', qsizetype(count * rowBytes_));
    for (int i = 0; i < count; ++i)
        packRow(reinterpret_cast<const QRgb*>(image.constScanLine(first + i)), width_,
                strip_.data() + qsizetype((count - 1 - i) * rowBytes_));
    const qint64 lowest = next_ + count - 1; // the strip's bottom row, stored first
    if (!file_.seek(54 + (height_ - 1 - lowest) * rowBytes_) || file_.write(strip_) != strip_.size())
        return false;
    next_ += count;
    return true;
}

bool BmpRowWriter::commit(const QString& path)
{
    if (!file_.isOpen() || next_ != height_ || path.isEmpty()) {
        discard();
        return false;
    }
    // A file that is replaced keeps its permissions.
    const QFileInfo target(path);
    if (target.isFile() && !file_.setPermissions(target.permissions())) {
        discard();
        return false;
    }
    bool ok = file_.flush();
#if defined(Q_OS_UNIX)
    ok = ok && ::fsync(file_.handle()) == 0;
#endif
    file_.close();
    ok = ok && file_.error() == QFileDevice::NoError;
    std::error_code error;
    if (ok)
        std::filesystem::rename(std::filesystem::path(file_.fileName().toStdU16String()),
                                std::filesystem::path(path.toStdU16String()), error);
    if (!ok || error) {
        discard();
        return false;
    }
    file_.setFileName(QString());
    return true;
}

} // namespace quirn
