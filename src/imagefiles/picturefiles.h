// picturefiles.h — the picture loader (BMP, JPEG, GIF, ICO, TIFF, WebP, HEIF, AVIF) and the BMP writer.
#pragma once

#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <optional>

namespace quirn {

// Largest picture any loader accepts, in pixels; beyond it a file is refused, not allocated.
constexpr long long kMaxPicturePixels = 1LL << 28;

// Reads a BMP (BmpReader), JPEG, GIF (first frame), ICO (its largest image), TIFF (first page), WebP
// (first frame) or HEIF/AVIF (primary picture) file, judged by content, as RGB32, or as ARGB32 when the picture has transparency (a canvas shows its BackColor
// through it); no EXIF rotation. nullopt for any other content, PNG included, and for an unreadable, corrupt or
// oversized file; the size is checked before the pixels are allocated.
std::optional<QImage> LoadPicture(const QString& path);

// The size a BMP, PNG, JPEG or GIF file's header gives, when the picture is larger than any loader
// accepts (so a refusal can say why); nullopt otherwise.
std::optional<QSize> oversizedPicture(const QString& path);

// Writes the picture as a 24-bit BMP through a temporary file; false (existing file intact) on failure.
bool SavePicture(const QImage& picture, const QString& path, QString* error = nullptr);

// The 24-bit BMP SavePicture writes, written as its rows arrive, top row first: each strip goes
// straight to its place in a hidden temporary file beside the target (the file stores its rows
// bottom-up), so only a strip is held. Commit renames the file over the target; a writer that is
// not committed removes it.
class BmpRowWriter {
public:
    BmpRowWriter() = default;
    ~BmpRowWriter();
    BmpRowWriter(const BmpRowWriter&) = delete;
    BmpRowWriter& operator=(const BmpRowWriter&) = delete;

    // Starts a width x height file in the folder of `path`; false when it cannot be created or the
    // picture is too large for a BMP file.
    bool open(const QString& path, int width, int height);
    // Rows first .. first + count - 1 of `image` (RGB32, as wide as the picture) as the picture's
    // next rows. False when they do not fit or the write fails.
    bool writeRows(const QImage& image, int first, int count);
    // Once every row was given: the file on disk under `path` (a file there is replaced, keeping its
    // permissions). False, with an existing file intact, otherwise.
    bool commit(const QString& path);

private:
    void discard();

    QFile file_;
    int width_ = 0;
    int height_ = 0;
    qint64 rowBytes_ = 0;
    int next_ = 0; // the next picture row to come
    QByteArray strip_;
};

} // namespace quirn
