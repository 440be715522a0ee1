// jpegturn.cpp — lossless JPEG turns and mirrors through libjpeg-turbo's transform, with the EXIF block made to match.
#include "imagefiles/jpegturn.h"

#include <turbojpeg.h>

#include <memory>

#include "imagefiles/metadata.h"
#include "imagefiles/picturefiles.h"

namespace quirn {

namespace {

// The transform that turns stored rows upright, by EXIF orientation.
std::optional<int> transformFor(int orientation)
{
    switch (orientation) {
    case 2: return TJXOP_HFLIP;
    case 3: return TJXOP_ROT180;
    case 4: return TJXOP_VFLIP;
    case 5: return TJXOP_TRANSPOSE;
    case 6: return TJXOP_ROT90;
    case 7: return TJXOP_TRANSVERSE;
    case 8: return TJXOP_ROT270;
    default: return std::nullopt;
    }
}

struct HandleCloser {
    void operator()(void* handle) const { tjDestroy(handle); }
};
using Handle = std::unique_ptr<void, HandleCloser>;

struct Header {
    int width = 0;
    int height = 0;
};

std::optional<Header> headerOf(tjhandle handle, const unsigned char* data, unsigned long size)
{
    Header header;
    int subsampling = 0;
    int colourspace = 0;
    if (tjDecompressHeader3(handle, data, size, &header.width, &header.height, &subsampling, &colourspace) != 0)
        return std::nullopt;
    return header;
}

// The transformed file; empty when libjpeg-turbo refuses it.
QByteArray transform(const QByteArray& jpeg, int op, int options, Header& turned)
{
    const Handle handle(tjInitTransform());
    if (!handle)
        return {};
    const auto* data = reinterpret_cast<const unsigned char*>(jpeg.constData());
    const auto size = static_cast<unsigned long>(jpeg.size());
    // The coefficients of the whole picture are held while it is moved: the loaders' size limit holds.
    const std::optional<Header> stored = headerOf(handle.get(), data, size);
    if (!stored || qint64(stored->width) * stored->height > kMaxPicturePixels)
        return {};
    tjtransform how{};
    how.op = op;
    how.options = options; // every marker is copied: TJXOPT_COPYNONE is not set
    unsigned char* out = nullptr;
    unsigned long outSize = 0;
    const int status = tjTransform(handle.get(), data, size, 1, &out, &outSize, &how, 0);
    QByteArray result;
    if (status == 0 && out) {
        const std::optional<Header> header = headerOf(handle.get(), out, outSize);
        if (header) {
            result = QByteArray(reinterpret_cast<const char*>(out), qsizetype(outSize));
            turned = *header;
        }
    }
    tjFree(out);
    return result;
}

// The JPEG with its EXIF segment saying Orientation 1 and the turned size; the values are rewritten in
// place, so every other byte stays.
QByteArray withUprightExif(const QByteArray& jpeg, int width, int height)
{
    static const QByteArray kExifHeader("Exif\0\0", 6);
    const QByteArray upright = jpegWithSegmentsRewritten(jpeg, [&](unsigned char marker, const QByteArray& segment) -> QByteArray {
        if (marker != 0xE1 || segment.mid(4, 6) != kExifHeader)
            return segment;
        const QByteArray tiff = segment.mid(10);
        const QByteArray turned = exifForOutput(tiff, width, height, true);
        return turned.size() == tiff.size() ? segment.left(10) + turned : segment;
    });
    return upright.isEmpty() ? jpeg : upright;
}

} // namespace

std::optional<TurnedJpeg> turnJpegLosslessly(const QByteArray& jpeg, int orientation, PartialBlocks partial)
{
    const std::optional<int> op = transformFor(orientation);
    if (!op)
        return std::nullopt;
    TurnedJpeg turned;
    Header header;
    turned.bytes = transform(jpeg, *op, TJXOPT_PERFECT, header);
    if (turned.bytes.isEmpty() && partial == PartialBlocks::Trim) {
        turned.bytes = transform(jpeg, *op, TJXOPT_TRIM, header);
        turned.trimmed = !turned.bytes.isEmpty();
    }
    if (turned.bytes.isEmpty())
        return std::nullopt;
    turned.width = header.width;
    turned.height = header.height;
    turned.bytes = withUprightExif(turned.bytes, turned.width, turned.height);
    return turned;
}

bool jpegTurnKeepsEveryPixel(const QByteArray& jpeg, int orientation)
{
    const std::optional<int> op = transformFor(orientation);
    Header header;
    return op && !transform(jpeg, *op, TJXOPT_PERFECT, header).isEmpty();
}

} // namespace quirn
