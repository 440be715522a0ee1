// pictureformat.cpp — telling a file's format from its signature.
#include "imagefiles/pictureformat.h"

#include <algorithm>
#include <iterator>

namespace quirn {

namespace {

// A TIFF starts with its byte order, II for little-endian or MM for big-endian, then the version
// 42 ("*") or, for BigTIFF, 43 ("+") stored in that order.
bool isTiff(const QByteArray& head)
{
    return head.startsWith(QByteArray("II*\0", 4)) || head.startsWith(QByteArray("MM\0*", 4))
           || head.startsWith(QByteArray("II+\0", 4)) || head.startsWith(QByteArray("MM\0+", 4)); // + BigTIFF
}

// An ISO base media file whose first box, "ftyp", names a HEIF brand: the AV1 ones are AVIF.
std::optional<PictureFormat> heifBrand(const QByteArray& head)
{
    // The ftyp box holds a four-byte size and then its type; only its major brand at bytes 8..11
    // is compared, so the compatible brands behind it are never read.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return std::nullopt;
    const QByteArray brand = head.mid(8, 4);
    if (brand == "avif" || brand == "avis")
        return PictureFormat::Avif;
    static const char* const heif[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"};
    if (std::any_of(std::begin(heif), std::end(heif), [&](const char* b) { return brand == b; }))
        return PictureFormat::Heif;
    return std::nullopt;
}

} // namespace

// The checks run from signatures at the very start of the file to the ftyp brand at offset 8, and
// the longest signature used, JPEG XL's 12-byte container box, fits within kFormatHeadBytes.
std::optional<PictureFormat> formatOfContent(const QByteArray& head)
{
    if (head.startsWith("BM"))
        return PictureFormat::Bmp;
    if (head.startsWith("\xFF\xD8"))
        return PictureFormat::Jpeg;
    if (head.startsWith(QByteArray("\x89PNG\r\n\x1A\n", 8)))
        return PictureFormat::Png;
    if (head.startsWith("GIF87a") || head.startsWith("GIF89a"))
        return PictureFormat::Gif;
    if (head.startsWith(QByteArray("\0\0\1\0", 4)))
        return PictureFormat::Ico;
    if (isTiff(head))
        return PictureFormat::Tiff;
    if (head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP")
        return PictureFormat::WebP;
    if (head.startsWith("\xFF\x0A") || head.startsWith(QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12)))
        return PictureFormat::Jxl;
    return heifBrand(head);
}

} // namespace quirn
