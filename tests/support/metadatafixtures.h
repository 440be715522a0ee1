// metadatafixtures.h — sources with EXIF blocks and ICC profiles made in the test, and exiftool as
// the independent reader of what the outputs carry.
#pragma once

#include <QBuffer>
#include <QByteArray>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QString>

#include <cstdint>

namespace quirn::test {

inline void putBig(QByteArray& b, int at, std::uint32_t v, int bytes)
{
    for (int i = 0; i < bytes; ++i)
        b[at + i] = char(v >> (8 * (bytes - 1 - i)));
}

inline void appendBig(QByteArray& b, std::uint32_t v, int bytes)
{
    b.append(QByteArray(bytes, '\0'));
    putBig(b, int(b.size()) - bytes, v, bytes);
}

// A small, sound ICC v2 display profile in `space` ("RGB " or "GRAY") whose description tag reads
// `description`, and nothing else beyond the header and tag table.
inline QByteArray iccProfile(const QByteArray& description, const QByteArray& space = "RGB ")
{
    QByteArray desc("desc\0\0\0\0", 8);
    appendBig(desc, std::uint32_t(description.size() + 1), 4);
    desc += description + QByteArray(1, '\0');
    desc += QByteArray(8, '\0');  // no Unicode description
    desc += QByteArray(3, '\0');  // no ScriptCode description: code, count
    desc += QByteArray(67, '\0'); // ... and its fixed field
    while (desc.size() % 4)
        desc += '\0';
    QByteArray icc(128, '\0');
    icc.replace(4, 4, "none");
    putBig(icc, 8, 0x02100000, 4); // version 2.1
    icc.replace(12, 4, "mntr");
    icc.replace(16, 4, space);
    icc.replace(20, 4, "XYZ ");
    icc.replace(36, 4, "acsp");
    putBig(icc, 68, 0x0000F6D6, 4); // D50 illuminant
    putBig(icc, 72, 0x00010000, 4);
    putBig(icc, 76, 0x0000D32D, 4);
    appendBig(icc, 1, 4); // one tag
    icc += "desc";
    appendBig(icc, 144, 4);
    appendBig(icc, std::uint32_t(desc.size()), 4);
    icc += desc;
    putBig(icc, 0, std::uint32_t(icc.size()), 4);
    return icc;
}

// Bytes of a TIFF value in the block's byte order.
struct TiffWriter {
    bool little = true;
    QByteArray data;
    void put(int at, std::uint32_t v, int bytes)
    {
        for (int i = 0; i < bytes; ++i)
            data[at + i] = char(little ? v >> (8 * i) : v >> (8 * (bytes - 1 - i)));
    }
    void append(std::uint32_t v, int bytes)
    {
        data.append(QByteArray(bytes, '\0'));
        put(int(data.size()) - bytes, v, bytes);
    }
    void entry(int tag, int type, std::uint32_t count, std::uint32_t value)
    {
        append(tag, 2);
        append(type, 2);
        append(count, 4);
        if (type == 3 && count == 1) {
            append(value, 2);
            append(0, 2);
        } else {
            append(value, 4);
        }
    }
};

// Where the parts of exifBlock() lie, for tests that spoil them.
struct ExifLayout {
    int ifd0 = 8;
    int ifd0Next = 0;  // IFD0's link to IFD1
    int make = 0;      // the Make string (out-of-line in IFD0)
    int ifd1 = 0;
    int thumbnailOffsetValue = 0; // the value field of JPEGInterchangeFormat in IFD1
    int thumbnail = 0;
};

// An EXIF block: IFD0 with Make "QuirnCam" and Orientation, linked to IFD1 which holds a JPEG
// thumbnail. `thumbnailFirst`: IFD1 and the thumbnail lie before the Make string rather than last.
inline QByteArray exifBlock(int orientation, const QByteArray& thumbnail, bool little = true,
                            ExifLayout* layout = nullptr, bool thumbnailFirst = false)
{
    TiffWriter t;
    t.little = little;
    t.data = little ? QByteArray("II\x2A\0", 4) : QByteArray("MM\0\x2A", 4);
    t.append(8, 4);
    ExifLayout l;
    const QByteArray make("QuirnCam", 9);
    const int ifd0Size = 2 + 2 * 12 + 4, ifd1Size = 2 + 3 * 12 + 4;
    const int afterIfd0 = 8 + ifd0Size;
    if (thumbnailFirst) {
        l.ifd1 = afterIfd0;
        l.thumbnail = l.ifd1 + ifd1Size;
        l.make = l.thumbnail + int(thumbnail.size());
    } else {
        l.make = afterIfd0;
        l.ifd1 = l.make + int(make.size()) + 1; // word-aligned
        l.thumbnail = l.ifd1 + ifd1Size;
    }
    t.append(2, 2);
    t.entry(0x010F, 2, std::uint32_t(make.size()), std::uint32_t(l.make));
    t.entry(0x0112, 3, 1, std::uint32_t(orientation));
    l.ifd0Next = int(t.data.size());
    t.append(std::uint32_t(l.ifd1), 4);
    const int end = std::max(l.thumbnail + int(thumbnail.size()), l.make + int(make.size()) + 1);
    t.data.append(QByteArray(end - int(t.data.size()), '\0'));
    t.data.replace(l.make, int(make.size()), make);
    QByteArray ifd1;
    std::swap(ifd1, t.data);
    t.append(3, 2);
    t.entry(0x0103, 3, 1, 6); // JPEG-compressed thumbnail
    t.entry(0x0201, 4, 1, std::uint32_t(l.thumbnail));
    l.thumbnailOffsetValue = l.ifd1 + 2 + 12 + 8;
    t.entry(0x0202, 4, 1, std::uint32_t(thumbnail.size()));
    t.append(0, 4);
    std::swap(ifd1, t.data);
    t.data.replace(l.ifd1, int(ifd1.size()), ifd1);
    t.data.replace(l.thumbnail, int(thumbnail.size()), thumbnail);
    if (layout)
        *layout = l;
    return t.data;
}

// A tiny JPEG to serve as a thumbnail.
inline QByteArray thumbnailJpeg()
{
    QImage small(8, 8, QImage::Format_RGB32);
    small.fill(QColor(200, 40, 90));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    small.save(&buffer, "JPG", 90);
    return bytes;
}

inline QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format, 90);
    return bytes;
}

// A JPEG of `image` with an APP1 EXIF marker and the profile in APP2 chunks of at most
// `chunkSize` bytes each, inserted right after SOI; `chunkOrder` lists the chunks to write by
// their 1-based number (empty: all, in order), `countOverride` > 0 replaces the declared count.
inline QByteArray jpegWithMetadata(const QImage& image, const QByteArray& exif, const QByteArray& icc,
                                   int chunkSize = 65519, QList<int> chunkOrder = {}, int countOverride = 0)
{
    const QByteArray plain = encoded(image, "JPG");
    QByteArray markers;
    if (!exif.isEmpty()) {
        markers += QByteArray("\xFF\xE1", 2);
        appendBig(markers, std::uint32_t(2 + 6 + exif.size()), 2);
        markers += QByteArray("Exif\0\0", 6) + exif;
    }
    if (!icc.isEmpty()) {
        const int count = int((icc.size() + chunkSize - 1) / chunkSize);
        if (chunkOrder.isEmpty())
            for (int i = 1; i <= count; ++i)
                chunkOrder << i;
        for (int number : chunkOrder) {
            const QByteArray part = icc.mid(qsizetype(number - 1) * chunkSize, chunkSize);
            markers += QByteArray("\xFF\xE2", 2);
            appendBig(markers, std::uint32_t(2 + 14 + part.size()), 2);
            markers += QByteArray("ICC_PROFILE\0", 12);
            markers += char(number);
            markers += char(countOverride > 0 ? countOverride : count);
            markers += part;
        }
    }
    return plain.left(2) + markers + plain.mid(2);
}

inline std::uint32_t crcOf(const QByteArray& bytes)
{
    std::uint32_t crc = 0xFFFFFFFFu;
    for (char c : bytes) {
        crc ^= std::uint8_t(c);
        for (int k = 0; k < 8; ++k)
            crc = (crc >> 1) ^ (0xEDB88320u & (0u - (crc & 1u)));
    }
    return ~crc;
}

inline QByteArray pngChunk(const QByteArray& type, const QByteArray& data, bool goodCrc = true)
{
    QByteArray chunk;
    appendBig(chunk, std::uint32_t(data.size()), 4);
    chunk += type + data;
    appendBig(chunk, crcOf(type + data) ^ (goodCrc ? 0u : 1u), 4);
    return chunk;
}

// The iCCP chunk's data: name, zero, method 0, zlib stream.
inline QByteArray iccpData(const QByteArray& icc)
{
    return QByteArray("Source Profile\0\0", 16) + qCompress(icc).mid(4);
}

// A PNG of `image` with `extra` chunks inserted after IHDR.
inline QByteArray pngWithChunks(const QImage& image, const QByteArray& extra)
{
    const QByteArray plain = encoded(image, "PNG");
    return plain.left(33) + extra + plain.mid(33);
}

inline QByteArray pngWithMetadata(const QImage& image, const QByteArray& exif, const QByteArray& icc)
{
    QByteArray extra;
    if (!icc.isEmpty())
        extra += pngChunk("iCCP", iccpData(icc));
    if (!exif.isEmpty())
        extra += pngChunk("eXIf", exif);
    return pngWithChunks(image, extra);
}

// The chunk types of a PNG file in order; empty when any chunk's CRC is wrong or the file is cut.
inline QList<QByteArray> pngChunkTypes(const QByteArray& png)
{
    QList<QByteArray> types;
    qsizetype at = 8;
    while (at + 12 <= png.size()) {
        const auto* p = reinterpret_cast<const unsigned char*>(png.constData()) + at;
        const qsizetype length = (qsizetype(p[0]) << 24) | (p[1] << 16) | (p[2] << 8) | p[3];
        if (at + 12 + length > png.size())
            return {};
        const QByteArray body = png.mid(at + 4, 4 + length);
        const auto* c = p + 8 + length;
        const std::uint32_t crc = (std::uint32_t(c[0]) << 24) | (c[1] << 16) | (c[2] << 8) | c[3];
        if (crc != crcOf(body))
            return {};
        types << body.left(4);
        at += 12 + length;
    }
    return at == png.size() ? types : QList<QByteArray>{};
}

// exiftool, or empty when it is not installed.
inline QString exifToolProgram()
{
    return QStandardPaths::findExecutable(QStringLiteral("exiftool"));
}

// Every tag exiftool reads from the file, by name (-n: numbers as stored); empty on failure.
inline QJsonObject exifTool(const QString& path)
{
    QProcess process;
    process.start(exifToolProgram(), {QStringLiteral("-j"), QStringLiteral("-n"), path});
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    const QJsonArray all = QJsonDocument::fromJson(process.readAllStandardOutput()).array();
    return all.isEmpty() ? QJsonObject() : all.first().toObject();
}

} // namespace quirn::test
