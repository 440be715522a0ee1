// picturefiles.cpp — content-sniffed reading (BMP through our own reader, the rest through Qt's), and a 24-bit BMP writer.
#include "imagefiles/picturefiles.h"

#include <QFile>
#include <QImageReader>
#include <QSaveFile>

#include <algorithm>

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
    const qint64 rowBytes = (w * 3 + 3) & ~qint64(3);
    const qint64 dataBytes = rowBytes * h;
    if (image.isNull() || 54 + dataBytes > 0xFFFFFFFFLL)
        return fail(QStringLiteral("picture too large for a BMP file"));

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
        const QRgb* pixels = reinterpret_cast<const QRgb*>(image.constScanLine(int(y)));
        char* out = chunk.data() + filled * rowBytes;
        for (qint64 x = 0; x < w; ++x, out += 3) {
            out[0] = char(qBlue(pixels[x]));
            out[1] = char(qGreen(pixels[x]));
            out[2] = char(qRed(pixels[x]));
        }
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

} // namespace quirn
