// picturefiles.h — the picture loader (BMP, JPEG, GIF, ICO, TIFF, WebP, HEIF, AVIF, JPEG XL), judged by content.
#pragma once

#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace quirn {

struct FormatRow;

class PictureSource;

// Largest picture any loader accepts, in pixels; beyond it a file is refused, not allocated.
constexpr long long kMaxPicturePixels = 1LL << 28;

// Reads a BMP (BmpReader), JPEG, GIF (first frame), ICO (its largest image), TIFF (first page), WebP
// (first frame), HEIF/AVIF (primary picture) or JPEG XL (first frame, turned by its own orientation) file, judged by content, as RGB32, or as ARGB32 when the picture has transparency (a canvas shows its BackColor
// through it); no EXIF rotation. nullopt for any other content, PNG included, and for an unreadable, corrupt or
// oversized file; the size is checked before the pixels are allocated.
std::optional<QImage> LoadPicture(PictureSource& source);
std::optional<QImage> LoadPicture(const QString& path);

// The size of the picture LoadPicture gives (the codec library's picture for PNG), read from the file's
// header without decoding the pixels: by its format's own reader (BMP, TIFF, WebP, HEIF, AVIF, JPEG XL,
// and an icon file's largest image), else Qt's. nullopt where neither tells it, or it is over the limit
// that format's loader keeps.
std::optional<QSize> pictureSize(PictureSource& source);

// The size a BMP, PNG, JPEG or GIF file's header gives, when the picture is larger than any loader
// accepts (so a refusal can say why); nullopt otherwise.
std::optional<QSize> oversizedPicture(PictureSource& source);
std::optional<QSize> oversizedPicture(const QString& path);

// A JPEG, GIF (first frame) or ICO (largest image) file through Qt's reader, from its start, as
// LoadPicture gives it; nullopt for anything Qt does not read as one of those. The rows of the formats
// Qt reads for us.
std::optional<QImage> loadWithQt(QFile& file);
const FormatRow& gifFormat();
const FormatRow& icoFormat();

} // namespace quirn
