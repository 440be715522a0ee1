// metadata.h — the EXIF block and ICC profile of a source, read for --keep-metadata.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>
#include <optional>

#include "imagefiles/pictureformat.h"

namespace quirn {

// The colour description a HEIF or AVIF file codes in its nclx box: ITU-T H.273 code points, 2 for
// unspecified.
struct CodedColour {
    int primaries = 2;
    int transfer = 2;
    bool operator==(const CodedColour&) const = default;
};

struct PictureMetadata {
    QByteArray exif; // the TIFF structure ("II" or "MM" first), without its thumbnail
    // The EXIF block as the file stores it, before the checks that leave out a malformed one: what the
    // information panel reads its tags from (readExifInfo takes the sound ones). Never written out.
    QByteArray exifAsStored;
    QByteArray icc;  // the whole ICC profile
    // The file had a profile that could not be taken (truncated, an incomplete set of chunks, a header
    // that does not hold together): icc is then empty, and the colours are read as sRGB's.
    bool iccBroken = false;
    bool srgbChunk = false; // a PNG sRGB chunk says the colours are sRGB's
    CodedColour coded;      // a HEIF or AVIF file's nclx description, beside or in place of a profile
    // How the stored rows turn upright (EXIF orientation 1..8): the EXIF Orientation of a JPEG, PNG
    // or WebP file, a TIFF page's own Orientation tag; 1 for HEIF and AVIF, which libheif turns
    // upright itself, for JPEG XL, which libjxl turns by its codestream's orientation, and for every other file.
    int orientation = 1;
    bool isEmpty() const { return exif.isEmpty() && icc.isEmpty(); }
};

// Reads the metadata of an open picture file of `format` from its start: a JPEG's APP1 "Exif" marker and
// APP2 "ICC_PROFILE" chunks, a PNG's eXIf, iCCP and sRGB chunks, a WebP's EXIF and ICCP chunks, a HEIF or
// AVIF file's Exif item and colour profile or nclx description of its primary picture, a JPEG XL file's
// Exif box and the colour profile of its decoded pixels where they are not sRGB; a TIFF file gives its
// first page's orientation and ICC profile (tag 34675). Only markers and chunks before the pixel
// data are read. A malformed or oversized EXIF block or profile, or an incomplete set of profile
// chunks, is left out; other files give nothing.
PictureMetadata readMetadataOf(QFile& file, std::optional<PictureFormat> format);
// The same for the file at `path`, judged by its content.
PictureMetadata readMetadata(const QString& path);

// The JPEG file without what it says about itself: the application segments APP1 to APP15 (EXIF, XMP,
// ICC profile, …) but APP14, and comments, before the coded picture; every other byte as it is. Empty
// when the markers before the picture do not hold together.
QByteArray jpegWithoutMetadata(const QByteArray& jpeg);

// The JPEG with each segment before its coded picture given to `rewrite` (its marker, and the whole
// segment with its marker and length) and replaced by what that returns (nothing leaves it out); the
// start of image and everything from the coded picture on are kept as they are, fill bytes between
// segments dropped. Empty when the markers before the picture do not hold together.
using SegmentRewrite = std::function<QByteArray(unsigned char marker, const QByteArray& segment)>;
QByteArray jpegWithSegmentsRewritten(const QByteArray& jpeg, const SegmentRewrite& rewrite);

// The markers and chunks as stored, before those checks: a JPEG's APP1 and APP2 segments up to the
// pixel data, a PNG's chunks up to IDAT. The format rows read through these.
PictureMetadata readJpegMetadata(QFile& file);
PictureMetadata readPngMetadata(QFile& file);

// The EXIF block of an ISO media file's Exif item or box (HEIF, AVIF, JPEG XL): four bytes giving the
// offset of the TIFF header behind them, then the block. Without its thumbnail; empty when the offset
// points outside the box.
QByteArray exifOfBox(const QByteArray& box);

// The EXIF block without its thumbnail: IFD1 (which holds it) is unlinked from IFD0 and cut off the
// end of the block, or blanked where other data follows it. Every IFD0 tag stays, Orientation
// included. Empty when the structure is malformed (an IFD or a value outside the block).
QByteArray exifWithoutThumbnail(const QByteArray& exif);

// The EXIF block without where the picture was taken: the GPS IFD's entries and every value they hold
// blanked, and its pointer taken out of IFD0. Every other tag stays as it was. Empty when the structure
// is malformed or the GPS IFD shares bytes with the rest, which then could not be kept.
QByteArray exifWithoutLocation(const QByteArray& exif);

// The JPEG file without where it was taken: its EXIF block as exifWithoutLocation leaves it (left out
// when malformed), its XMP packet without the GPS, city, state, country and location properties, and
// without extended XMP and APP13 (IPTC) segments; every other byte as it is. Empty when the markers
// before the picture do not hold together.
QByteArray jpegWithoutLocation(const QByteArray& jpeg);

// The Orientation tag of IFD0 (1..8); 1 when there is none or it is not one of those values.
int exifOrientation(const QByteArray& exif);

// The EXIF block for an output of width × height: the pixel dimensions of IFD0 (ImageWidth,
// ImageLength) and of the Exif IFD (PixelXDimension, PixelYDimension) set to the output's, where
// those tags are there; with `upright` (the pixels were turned by the orientation), Orientation 1.
QByteArray exifForOutput(const QByteArray& exif, int width, int height, bool upright);

// Whether an ICC profile's header holds together: its length field, signature and tag table.
bool iccProfileSound(const QByteArray& icc);

} // namespace quirn
