// heiffile.h — HEIF (HEIC) and AVIF files through libheif: the primary picture read whole, AVIF written.
#pragma once

#include <QByteArray>
#include <QFile>
#include <QImage>
#include <QSize>
#include <QString>

#include <functional>
#include <memory>
#include <optional>

#include "imagefiles/metadata.h"
#include "imagefiles/picturewriter.h"

namespace quirn {

struct FormatRow;

// The primary picture with the file's own rotation, mirror and crop applied, as RGB32, or ARGB32
// when it has alpha. Its size (before and after those transforms) is checked against
// kMaxPicturePixels before anything is decoded. nullopt for a broken, truncated or oversized file.
std::optional<QImage> LoadHeif(QFile& file);

// The size of the picture LoadHeif gives (after the file's own rotation, mirror and crop), read from the
// file's boxes without decoding it; nullopt for a broken file, or one over kMaxPicturePixels.
std::optional<QSize> heifPictureSize(QFile& file);

// The rows of an opaque 8-bit primary picture, top to bottom, with the file's transforms applied.
// libheif decodes the whole picture into three planes (red, green, blue); the rows are read from
// them as they lie, so no interleaved copy of the picture is made. Pictures with alpha or deeper
// samples, and sizes over kMaxPicturePixels, are NotThisWay, decided before anything is decoded.
enum class HeifRows { Done, NotThisWay, Failed, Stopped };
HeifRows decodeHeifRows(QFile& file, const std::function<bool(int width, int height)>& begin,
                        const std::function<bool(int y, const uchar* red, const uchar* green, const uchar* blue)>& row);

// Interleaves one row of red, green and blue samples as opaque RGB32 pixels.
void interleaveRgb(const uchar* red, const uchar* green, const uchar* blue, int width, quint32* out);

// The primary picture's EXIF block (without its thumbnail; Orientation 1, as the file's own
// transforms turn the picture upright) and ICC profile.
PictureMetadata readHeifMetadata(QFile& file);

struct AvifOptions {
    int quality = 80; // 1..100
    int speed = 6;    // 0 (slowest, smallest) .. 9
};

// A picture written as AVIF from its rows, top to bottom: libheif codes the whole picture at the end,
// so the rows go into its own 8-bit RGB picture as they come. The same bytes as SaveAvif.
class AvifWriter : public PictureWriter {
public:
    AvifWriter();
    ~AvifWriter() override;
    AvifWriter(const AvifWriter&) = delete;
    AvifWriter& operator=(const AvifWriter&) = delete;

    // At the options' quality and AVIF speed; the ICC profile and the EXIF block go in with the picture.
    WriteStatus open(const QString& path, QSize size, const WriteOptions& options,
                     const PictureMetadata& metadata = {}) override;
    WriteStatus writeRows(const QImage& image, int first, int count) override;
    WriteStatus commit(const QString& path) override;
    WriteStatus commitToMemory(QByteArray& bytes) override;
    void abandon() override;

private:
    struct Picture;
    std::unique_ptr<Picture> picture_;
    AvifOptions options_;
    PictureMetadata metadata_;
    int next_ = 0; // the next picture row to come
};

// Writes the picture as an 8-bit AVIF (libheif's AV1 encoder, aom), with the EXIF and ICC profile of
// `metadata`, through a temporary file: false leaves an existing file intact.
bool SaveAvif(const QImage& picture, const QString& path, const AvifOptions& options,
              const PictureMetadata& metadata = {}, QString* error = nullptr);

// The rows of HEIF (read only) and AVIF in the format table; libheif reads both.
const FormatRow& heifFormat();
const FormatRow& avifFormat();

} // namespace quirn
