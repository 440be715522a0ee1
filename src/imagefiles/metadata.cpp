// metadata.cpp — reads a source's EXIF block and ICC profile from its markers or chunks, and takes
// the thumbnail out of the EXIF block.
#include "imagefiles/metadata.h"

#include <QRegularExpression>

#include "imagefiles/formattable.h"
#include "imagefiles/pictureformat.h"
#include "imagefiles/picturesource.h"
#include "imagefiles/tiffblock.h"

#include <QFile>

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <map>
#include <optional>
#include <vector>

#include <zlib.h>

#include "transg32.h"

namespace quirn {

namespace {

// A PNG chunk larger than this is not read: no profile the writers take compresses to more.
constexpr qint64 MaxChunkRead = qint64(QUIRN_MAX_ICC) + 1024;

std::uint32_t big32(const unsigned char* p)
{
    return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
}

// Reads exactly `size` bytes, or nothing.
std::optional<QByteArray> readExactly(QFile& file, qint64 size)
{
    QByteArray data = file.read(size);
    if (data.size() != size)
        return std::nullopt;
    return data;
}

using Tiff = TiffBlock;

// A byte range [start, end) of the block.
struct Range {
    qint64 start;
    qint64 end;
};

// Walks an IFD and the sub-IFDs it points to (Exif, GPS, Interoperability), noting every byte range
// they use. False when any of it lies outside the block.
// Entries tagged `skipped` are passed over, neither their values noted nor the IFD they point to walked.
bool walkIfd(const Tiff& tiff, qint64 offset, std::vector<Range>& used, std::vector<qint64>& seen, int depth,
             std::uint32_t* next = nullptr, std::uint32_t skipped = 0)
{
    if (depth > 4 || std::find(seen.begin(), seen.end(), offset) != seen.end())
        return false; // a loop or absurd nesting: malformed
    seen.push_back(offset);
    if (!tiff.inside(offset, 2))
        return false;
    const qint64 count = tiff.u16(offset);
    const qint64 length = 2 + count * 12 + 4;
    if (!tiff.inside(offset, length))
        return false;
    used.push_back({offset, offset + length});
    // Bytes per value of each TIFF type (1..12); unknown types carry no offset anyone may follow.
    static constexpr std::array<int, 13> typeSize{0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    for (qint64 i = 0; i < count; ++i) {
        const qint64 entry = offset + 2 + i * 12;
        const std::uint32_t tag = tiff.u16(entry);
        const std::uint32_t type = tiff.u16(entry + 2);
        const qint64 values = tiff.u32(entry + 4);
        if (type == 0 || type >= typeSize.size() || (skipped != 0 && tag == skipped))
            continue;
        const qint64 bytes = values * typeSize[type];
        if (bytes > 4) {
            const qint64 at = tiff.u32(entry + 8);
            if (!tiff.inside(at, bytes))
                return false;
            used.push_back({at, at + bytes});
        }
        if ((tag == 0x8769 || tag == 0x8825 || tag == 0xA005) && (type == 4 || type == 13) && values == 1
            && !walkIfd(tiff, tiff.u32(entry + 8), used, seen, depth + 1))
            return false;
    }
    if (next)
        *next = tiff.u32(offset + length - 4);
    return true;
}

bool overlaps(const Range& a, const Range& b)
{
    return a.start < b.end && b.start < a.end;
}

// A JPEG marker segment: the marker, its length and `body` (at most 65533 bytes, as it was read).
QByteArray segment(unsigned char marker, const QByteArray& body)
{
    const qsizetype length = body.size() + 2;
    QByteArray bytes;
    bytes.append(char(0xFF)).append(char(marker)).append(char(length >> 8)).append(char(length & 0xFF));
    return bytes + body;
}

// The ICC profile of a JPEG: its APP2 chunks in sequence order, when the set is complete.
QByteArray joinIccChunks(const std::map<int, QByteArray>& chunks, int count)
{
    if (count < 1 || int(chunks.size()) != count || chunks.begin()->first != 1 || chunks.rbegin()->first != count)
        return {};
    QByteArray icc;
    for (const auto& [number, data] : chunks)
        icc += data;
    return icc;
}

} // namespace

PictureMetadata readJpegMetadata(QFile& file)
{
    PictureMetadata metadata;
    std::map<int, QByteArray> iccChunks;
    int iccCount = -1;
    bool iccBroken = false;
    file.seek(2);
    for (;;) {
        char byte = 0;
        if (!file.getChar(&byte))
            break;
        if (std::uint8_t(byte) != 0xFF)
            break; // not a marker where one must be
        do {
            if (!file.getChar(&byte))
                return {};
        } while (std::uint8_t(byte) == 0xFF); // fill bytes
        const std::uint8_t marker = std::uint8_t(byte);
        if (marker == 0xD9 || marker == 0xDA)
            break; // end of image, start of scan: no metadata markers past here are read
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7))
            continue; // markers without a length
        const std::optional<QByteArray> lengthBytes = readExactly(file, 2);
        if (!lengthBytes)
            break;
        const int length = (std::uint8_t((*lengthBytes)[0]) << 8) | std::uint8_t((*lengthBytes)[1]);
        if (length < 2)
            break;
        const std::optional<QByteArray> payload = readExactly(file, length - 2);
        if (!payload)
            break;
        if (marker == 0xE1 && metadata.exif.isEmpty() && payload->startsWith(QByteArray("Exif\0\0", 6)))
            metadata.exif = payload->mid(6);
        if (marker == 0xE2 && payload->startsWith(QByteArray("ICC_PROFILE\0", 12)) && payload->size() >= 14) {
            const int number = std::uint8_t((*payload)[12]);
            const int count = std::uint8_t((*payload)[13]);
            // Chunks that disagree on the count, repeat a number or fall outside it spoil the set.
            if ((iccCount != -1 && count != iccCount) || number < 1 || number > count || iccChunks.count(number))
                iccBroken = true;
            iccCount = count;
            iccChunks[number] = payload->mid(14);
        }
    }
    if (!iccBroken)
        metadata.icc = joinIccChunks(iccChunks, iccCount);
    metadata.iccBroken = iccCount != -1 && metadata.icc.isEmpty();
    return metadata;
}

namespace {

// Inflates a zlib stream into at most `limit` bytes; empty when it is broken, incomplete or larger.
QByteArray inflateBounded(const QByteArray& packed, qint64 limit)
{
    z_stream stream{};
    if (inflateInit(&stream) != Z_OK)
        return {};
    QByteArray out;
    std::array<char, 65536> buffer;
    stream.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(packed.constData()));
    stream.avail_in = uInt(packed.size());
    int result = Z_OK;
    while (result == Z_OK) {
        stream.next_out = reinterpret_cast<Bytef*>(buffer.data());
        stream.avail_out = uInt(buffer.size());
        result = inflate(&stream, Z_NO_FLUSH);
        const qint64 produced = qint64(buffer.size()) - stream.avail_out;
        if (out.size() + produced > limit) {
            result = Z_DATA_ERROR;
            break;
        }
        out.append(buffer.data(), produced);
        if (result == Z_OK && produced == 0 && stream.avail_in == 0)
            result = Z_DATA_ERROR; // the stream ends before its end
    }
    inflateEnd(&stream);
    return result == Z_STREAM_END ? out : QByteArray();
}

} // namespace

PictureMetadata readPngMetadata(QFile& file)
{
    PictureMetadata metadata;
    file.seek(8);
    for (;;) {
        const std::optional<QByteArray> head = readExactly(file, 8);
        if (!head)
            break;
        const auto* h = reinterpret_cast<const unsigned char*>(head->constData());
        const qint64 length = big32(h);
        const QByteArray type = head->mid(4);
        if (length > 0x7FFFFFFF || type == "IDAT" || type == "IEND")
            break;
        if (type == "sRGB")
            metadata.srgbChunk = true;
        const bool wanted = (type == "eXIf" && metadata.exif.isEmpty()) || (type == "iCCP" && metadata.icc.isEmpty());
        if (type == "iCCP" && length > MaxChunkRead)
            metadata.iccBroken = true;
        if (!wanted || length > MaxChunkRead) {
            if (!file.seek(file.pos() + length + 4))
                break;
            continue;
        }
        const std::optional<QByteArray> data = readExactly(file, length);
        const std::optional<QByteArray> crcBytes = readExactly(file, 4);
        if (!data || !crcBytes)
            break;
        uLong crc = crc32(0, reinterpret_cast<const Bytef*>(type.constData()), 4);
        crc = crc32(crc, reinterpret_cast<const Bytef*>(data->constData()), uInt(data->size()));
        if (std::uint32_t(crc) != big32(reinterpret_cast<const unsigned char*>(crcBytes->constData()))) {
            metadata.iccBroken = metadata.iccBroken || type == "iCCP";
            continue; // a damaged chunk is left out
        }
        if (type == "eXIf") {
            metadata.exif = *data;
        } else {
            // Name (1-79 bytes), zero, compression method 0, then the zlib stream.
            const qsizetype zero = data->indexOf('\0');
            if (zero >= 1 && zero <= 79 && zero + 1 < data->size() && (*data)[zero + 1] == 0)
                metadata.icc = inflateBounded(data->mid(zero + 2), QUIRN_MAX_ICC);
            metadata.iccBroken = metadata.icc.isEmpty();
        }
    }
    return metadata;
}

bool iccProfileSound(const QByteArray& icc)
{
    const qint64 size = icc.size();
    if (size < 132 || size > QUIRN_MAX_ICC)
        return false;
    const auto* p = reinterpret_cast<const unsigned char*>(icc.constData());
    if (big32(p) != size || std::memcmp(p + 36, "acsp", 4) != 0)
        return false;
    const qint64 tags = big32(p + 128);
    if (tags > (size - 132) / 12)
        return false;
    for (qint64 i = 0; i < tags; ++i) {
        const unsigned char* tag = p + 132 + i * 12;
        if (qint64(big32(tag + 4)) + qint64(big32(tag + 8)) > size)
            return false;
    }
    return true;
}

QByteArray exifOfBox(const QByteArray& box)
{
    if (box.size() <= 4)
        return {};
    const quint32 offset = quint32(uchar(box[0])) << 24 | quint32(uchar(box[1])) << 16 | quint32(uchar(box[2])) << 8
                           | quint32(uchar(box[3]));
    if (offset >= quint32(box.size() - 4))
        return {};
    return exifWithoutThumbnail(box.mid(4 + qsizetype(offset)));
}

QByteArray exifWithoutThumbnail(const QByteArray& exif)
{
    Tiff tiff(exif);
    if (!tiff.header())
        return {};
    const qint64 ifd0 = tiff.u32(4);
    std::vector<Range> kept{{0, 8}};
    std::vector<qint64> seen;
    std::uint32_t ifd1 = 0;
    if (!walkIfd(tiff, ifd0, kept, seen, 0, &ifd1))
        return {};
    if (ifd1 == 0)
        return exif; // no thumbnail
    std::vector<Range> dropped;
    std::uint32_t afterIfd1 = 0;
    if (!walkIfd(tiff, ifd1, dropped, seen, 0, &afterIfd1))
        return {};
    // The thumbnail itself: JPEGInterchangeFormat (offset) and its length, both in IFD1.
    const qint64 entries = tiff.u16(ifd1);
    qint64 thumbnailAt = -1, thumbnailLength = -1;
    for (qint64 i = 0; i < entries; ++i) {
        const qint64 entry = ifd1 + 2 + i * 12;
        if (tiff.u16(entry) == 0x0201)
            thumbnailAt = tiff.u32(entry + 8);
        if (tiff.u16(entry) == 0x0202)
            thumbnailLength = tiff.u32(entry + 8);
    }
    if (thumbnailAt >= 0 && thumbnailLength >= 0) {
        if (!tiff.inside(thumbnailAt, thumbnailLength))
            return {};
        dropped.push_back({thumbnailAt, thumbnailAt + thumbnailLength});
    }
    // What IFD1 uses must not be what IFD0 uses, or blanking it would damage IFD0's data.
    for (const Range& d : dropped)
        for (const Range& k : kept)
            if (overlaps(d, k))
                return {};

    QByteArray result = exif;
    // IFD0's link to the next IFD is its last four bytes.
    const qint64 link = ifd0 + 2 + qint64(tiff.u16(ifd0)) * 12;
    std::memset(result.data() + link, 0, 4);
    qint64 keptEnd = 0, droppedStart = exif.size();
    for (const Range& k : kept)
        keptEnd = std::max(keptEnd, k.end);
    for (const Range& d : dropped)
        droppedStart = std::min(droppedStart, d.start);
    if (droppedStart >= keptEnd) {
        result.truncate(droppedStart); // the usual layout: IFD1 and its thumbnail close the block
    } else {
        for (const Range& d : dropped)
            std::memset(result.data() + d.start, 0, d.end - d.start);
    }
    return result;
}

QByteArray exifWithoutLocation(const QByteArray& exif)
{
    Tiff tiff(exif);
    if (!tiff.header())
        return {};
    const qint64 ifd0 = tiff.u32(4);
    // Everything but the GPS IFD: IFD0 and what it points to, and IFD1 where it is linked.
    std::vector<Range> kept{{0, 8}};
    std::vector<qint64> seen;
    std::uint32_t ifd1 = 0;
    if (!walkIfd(tiff, ifd0, kept, seen, 0, &ifd1, 0x8825) || (ifd1 != 0 && !walkIfd(tiff, ifd1, kept, seen, 0, nullptr, 0x8825)))
        return {};
    const qint64 count = tiff.u16(ifd0);
    qint64 pointer = -1;
    for (qint64 i = 0; i < count; ++i)
        if (tiff.u16(ifd0 + 2 + i * 12) == 0x8825) {
            if (pointer >= 0)
                return {}; // two of them: malformed, and one would be left
            pointer = ifd0 + 2 + i * 12;
        }
    if (pointer < 0)
        return exif; // no location
    std::vector<Range> location;
    const std::uint32_t type = tiff.u16(pointer + 2);
    if ((type == 4 || type == 13) && tiff.u32(pointer + 4) == 1) {
        std::vector<qint64> gpsSeen;
        if (!walkIfd(tiff, tiff.u32(pointer + 8), location, gpsSeen, 1))
            return {};
    }
    // Blanking what the GPS IFD uses must not touch what the rest uses.
    for (const Range& l : location)
        for (const Range& k : kept)
            if (overlaps(l, k))
                return {};
    QByteArray result = exif;
    for (const Range& l : location)
        std::memset(result.data() + l.start, 0, std::size_t(l.end - l.start));
    // The pointer leaves IFD0: the entries after it and the link to IFD1 move up, and the freed
    // bytes at the end are blanked.
    char* bytes = result.data();
    const qint64 end = ifd0 + 2 + count * 12 + 4;
    std::memmove(bytes + pointer, bytes + pointer + 12, std::size_t(end - pointer - 12));
    std::memset(bytes + end - 12, 0, 12);
    const std::uint32_t entries = std::uint32_t(count - 1);
    bytes[ifd0] = char(tiff.little() ? entries & 0xFF : entries >> 8);
    bytes[ifd0 + 1] = char(tiff.little() ? entries >> 8 : entries & 0xFF);
    return result;
}

namespace {

// Calls `visit(entry offset, tag, type)` for every entry of the IFD at `offset` whose entries lie
// inside the block.
template <typename Visit>
void forEachEntry(const Tiff& tiff, qint64 offset, Visit visit)
{
    if (!tiff.inside(offset, 2))
        return;
    const qint64 count = tiff.u16(offset);
    if (!tiff.inside(offset, 2 + count * 12))
        return;
    for (qint64 i = 0; i < count; ++i) {
        const qint64 entry = offset + 2 + i * 12;
        visit(entry, tiff.u16(entry), tiff.u16(entry + 2));
    }
}

} // namespace

int exifOrientation(const QByteArray& exif)
{
    Tiff tiff(exif);
    if (!tiff.header())
        return 1;
    int orientation = 1;
    forEachEntry(tiff, tiff.u32(4), [&](qint64 entry, std::uint32_t tag, std::uint32_t type) {
        if (tag == 0x0112 && type == 3 && tiff.u32(entry + 4) == 1) {
            const int v = int(tiff.u16(entry + 8));
            orientation = v >= 1 && v <= 8 ? v : 1;
        }
    });
    return orientation;
}

QByteArray exifForOutput(const QByteArray& exif, int width, int height, bool upright)
{
    QByteArray result = exif;
    Tiff tiff(exif);
    if (!tiff.header())
        return result;
    // A one-value SHORT or LONG entry set to `value` (a SHORT only when the value fits).
    auto put = [&](qint64 entry, std::uint32_t type, std::uint32_t value) {
        if (tiff.u32(entry + 4) != 1 || (type != 3 && type != 4) || (type == 3 && value > 0xFFFF))
            return;
        auto* p = reinterpret_cast<unsigned char*>(result.data()) + entry + 8;
        const int bytes = type == 3 ? 2 : 4;
        for (int i = 0; i < bytes; ++i)
            p[tiff.little() ? i : bytes - 1 - i] = (unsigned char)(value >> (8 * i));
    };
    qint64 exifIfd = -1;
    forEachEntry(tiff, tiff.u32(4), [&](qint64 entry, std::uint32_t tag, std::uint32_t type) {
        if (tag == 0x0112 && upright)
            put(entry, type, 1);
        else if (tag == 0x0100)
            put(entry, type, std::uint32_t(width));
        else if (tag == 0x0101)
            put(entry, type, std::uint32_t(height));
        else if (tag == 0x8769 && (type == 4 || type == 13) && tiff.u32(entry + 4) == 1)
            exifIfd = tiff.u32(entry + 8);
    });
    if (exifIfd >= 0)
        forEachEntry(tiff, exifIfd, [&](qint64 entry, std::uint32_t tag, std::uint32_t type) {
            if (tag == 0xA002)
                put(entry, type, std::uint32_t(width));
            else if (tag == 0xA003)
                put(entry, type, std::uint32_t(height));
        });
    return result;
}

QByteArray jpegWithSegmentsRewritten(const QByteArray& jpeg, const SegmentRewrite& rewrite)
{
    const auto* b = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const qsizetype size = jpeg.size();
    if (size < 4 || b[0] != 0xFF || b[1] != 0xD8)
        return {};
    QByteArray kept = jpeg.left(2);
    qsizetype at = 2;
    while (at + 4 <= size) {
        if (b[at] != 0xFF)
            return {};
        const unsigned char marker = b[at + 1];
        if (marker == 0xFF) { // fill byte
            ++at;
            continue;
        }
        if (marker == 0xDA) // SOS: the coded picture and everything after it stay as they are
            return kept + jpeg.mid(at);
        const qsizetype length = (qsizetype(b[at + 2]) << 8) | b[at + 3];
        if (length < 2 || at + 2 + length > size)
            return {};
        kept += rewrite(marker, jpeg.mid(at, 2 + length));
        at += 2 + length;
    }
    return {};
}

QByteArray jpegWithoutMetadata(const QByteArray& jpeg)
{
    return jpegWithSegmentsRewritten(jpeg, [](unsigned char marker, const QByteArray& whole) -> QByteArray {
        // APP0 (JFIF) and APP14 (Adobe: how the colours were coded) belong to the picture; the other
        // application segments and comments are what it says about itself.
        const bool metadata = (marker >= 0xE1 && marker <= 0xEF && marker != 0xEE) || marker == 0xFE;
        return metadata ? QByteArray() : whole;
    });
}

namespace {

// Where a picture was taken, as XMP says it, under the prefixes its schemas use: the EXIF schema's GPS
// properties, Photoshop's city, state and country, IPTC Core's location and country code, and IPTC
// Extension's locations created and shown.
const QString kXmpLocation = QStringLiteral(
    "(?:exif:GPS[A-Za-z]*|photoshop:(?:City|State|Country)|Iptc4xmpCore:(?:Location|CountryCode)"
    "|Iptc4xmpExt:Location(?:Created|Shown))");

// The XMP packet without those properties, written as attributes or as elements.
QByteArray xmpWithoutLocation(const QByteArray& packet)
{
    static const QRegularExpression attribute(QStringLiteral("\\s+") + kXmpLocation
                                              + QStringLiteral("\\s*=\\s*(?:\"[^\"]*\"|'[^']*')"));
    static const QRegularExpression empty(QStringLiteral("<") + kXmpLocation + QStringLiteral("\\b[^>]*/>"));
    static const QRegularExpression element(QStringLiteral("<(") + kXmpLocation + QStringLiteral(")\\b[^>]*>.*?</\\1\\s*>"),
                                            QRegularExpression::DotMatchesEverythingOption);
    QString xml = QString::fromUtf8(packet);
    // Empty elements before those with content, so that none is taken for the start of one.
    xml.remove(attribute);
    xml.remove(empty);
    xml.remove(element);
    return xml.toUtf8();
}

} // namespace

QByteArray jpegWithoutLocation(const QByteArray& jpeg)
{
    static const QByteArray exifHeader("Exif\0\0", 6);
    static const QByteArray xmpHeader("http://ns.adobe.com/xap/1.0/\0", 29);
    static const QByteArray extendedXmpHeader("http://ns.adobe.com/xmp/extension/\0", 35);
    return jpegWithSegmentsRewritten(jpeg, [](unsigned char marker, const QByteArray& whole) -> QByteArray {
        const QByteArray body = whole.mid(4);
        if (marker == 0xE1 && body.startsWith(exifHeader)) {
            // A block that cannot be read is left out, not passed on with what it may hold.
            const QByteArray exif = exifWithoutLocation(body.mid(6));
            return exif.isEmpty() ? QByteArray() : segment(0xE1, exifHeader + exif);
        }
        if (marker == 0xE1 && body.startsWith(xmpHeader))
            return segment(0xE1, xmpHeader + xmpWithoutLocation(body.mid(xmpHeader.size())));
        // Extended XMP comes in checksummed pieces that cannot be edited one at a time, and APP13's
        // IPTC records name the city and country among the rest: both are left out.
        if ((marker == 0xE1 && body.startsWith(extendedXmpHeader)) || marker == 0xED)
            return QByteArray();
        return whole;
    });
}

PictureMetadata readMetadataOf(QFile& file, std::optional<PictureFormat> format)
{
    if (!format || !formatRow(*format).readMetadata)
        return {};
    PictureMetadata metadata = formatRow(*format).readMetadata(file);
    // Where the file has an EXIF block, its Orientation tag decides (a HEIF file's says 1: its own
    // transforms were applied when it was decoded, as are a JPEG XL file's); a TIFF page's own tag stands otherwise.
    const bool hasExif = !metadata.exif.isEmpty();
    metadata.exifAsStored = metadata.exif;
    if (hasExif)
        metadata.exif = exifWithoutThumbnail(metadata.exif);
    if (metadata.exif.size() > QUIRN_MAX_EXIF)
        metadata.exif.clear(); // more than one JPEG marker holds
    if (!metadata.icc.isEmpty() && !iccProfileSound(metadata.icc)) {
        metadata.icc.clear();
        metadata.iccBroken = true;
    }
    if (hasExif)
        metadata.orientation = exifOrientation(metadata.exif);
    return metadata;
}

PictureMetadata readMetadata(const QString& path)
{
    PictureSource source(path);
    return source.metadata();
}

} // namespace quirn
