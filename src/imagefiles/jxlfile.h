// jxlfile.h — JPEG XL files through libjxl: the first frame read whole or by rows, written from rows, and JPEG files transcoded losslessly.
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

// The picture of a JPEG XL file (bare codestream or container) as RGB32, or ARGB32 when it has
// alpha; an animation gives its first frame. libjxl turns the picture by the codestream's own
// orientation, as libheif does for HEIF files, so the picture comes upright. Its size is checked
// against kMaxPicturePixels before the pixels are allocated. nullopt for a truncated, corrupt or
// oversized file.
std::optional<QImage> LoadJxl(QFile& file);

// The size of the picture LoadJxl gives (upright), from the codestream's header without decoding the
// pixels; nullopt for a file whose header cannot be read, or one over kMaxPicturePixels.
std::optional<QSize> jxlPictureSize(QFile& file);

// Rows of an opaque, still JPEG XL file of up to 8 bits a sample and without orientation, handed on
// top to bottom as libjxl renders them (its image-out callback): begin(width, height) once, then
// rows(pixels, stride, first, count) for each run of finished rows (0xFFRRGGBB, the pixels LoadJxl
// gives). Rows the decoder finishes out of order wait in memory that is given back once they were
// handed on. libjxl 0.7 renders the rows once it has decoded the whole frame in its own memory, so
// this saves Quirn's copy of the picture, not libjxl's. Alpha, animations, deeper samples and turned
// pictures are NotThisWay.
enum class JxlRows { Done, NotThisWay, Failed, Stopped };
JxlRows decodeJxlRows(QFile& file, const std::function<bool(int width, int height)>& begin,
                      const std::function<bool(const uchar* pixels, qsizetype stride, int first, int count)>& rows);

// The Exif box (without its thumbnail; Orientation 1, as the decoded picture is upright) and the
// colour profile of the decoded pixels where they are not plain sRGB.
PictureMetadata readJxlMetadata(QFile& file);

// The butteraugli distance libjxl codes a lossy file at for a JPEG quality (the mapping cjxl uses):
// 0.1 at 100, 1.0 at 90, 6.4 + 1/6.25 at 30 and more below it.
float jxlDistanceForQuality(int quality);

// A picture written as JPEG XL from its rows, top to bottom: libjxl codes the whole picture at the
// end, so the rows go into an RGB copy as they come. Lossy at the distance for the options' quality,
// or lossless with jxlLossless, at jxlEffort. The EXIF block goes in as an Exif box and the ICC
// profile as the file's colour profile; an EXIF Orientation other than 1 becomes the codestream's
// orientation, which is the one JPEG XL viewers follow.
class JxlWriter : public PictureWriter {
public:
    JxlWriter();
    ~JxlWriter() override;
    JxlWriter(const JxlWriter&) = delete;
    JxlWriter& operator=(const JxlWriter&) = delete;

    WriteStatus open(const QString& path, QSize size, const WriteOptions& options,
                     const PictureMetadata& metadata = {}) override;
    WriteStatus writeRows(const QImage& image, int first, int count) override;
    WriteStatus commit(const QString& path) override;
    WriteStatus commitToMemory(QByteArray& bytes) override;
    void abandon() override;

private:
    QByteArray rgb_; // the picture's rows, three bytes a pixel
    QSize size_;
    WriteOptions options_;
    PictureMetadata metadata_;
    int next_ = 0;   // the next picture row to come
};

// A JPEG file's bytes as a JPEG XL file that keeps its coded picture and the data to restore the
// JPEG byte for byte (its markers, EXIF and ICC profile included), at `effort`. nullopt when libjxl
// does not take the JPEG (arithmetic coding, 12 bits, too large, damaged): it is then converted from
// its pixels.
std::optional<QByteArray> transcodeJpegToJxl(const QByteArray& jpeg, int effort);

// JPEG XL's row in the format table.
const FormatRow& jxlFormat();

} // namespace quirn
