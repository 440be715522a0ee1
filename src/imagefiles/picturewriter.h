// picturewriter.h — the steps every picture writer takes (open, rows, commit, abandon) and the one status they answer.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>

#include "imagefiles/metadata.h"

namespace quirn {

// Why a write failed; writeStatusText() turns it into the reason the user is told.
enum class WriteCode {
    Ok,
    DiskFull,         // no space left, or the quota reached, on the target's disk
    PermissionDenied, // the folder or file may not be written (a read-only file system too)
    TooLarge,         // larger than the format or Quirn allows
    NoMemory,
    WriteFailed,      // the file could not be written for a reason the system does not single out
    EncoderFailed,    // the encoder refused the picture; its own words are in `detail`
    BadCall,          // rows of another width, too many or too few rows, a step out of order
};

struct WriteStatus {
    WriteCode code = WriteCode::Ok;
    QString detail; // the encoder's own words, for EncoderFailed
    QSize size;     // the picture's, for TooLarge

    bool ok() const { return code == WriteCode::Ok; }

    static WriteStatus done() { return {}; }
    static WriteStatus failed(WriteCode code) { return {code, {}, {}}; }
    static WriteStatus tooLarge(QSize size) { return {WriteCode::TooLarge, {}, size}; }
    static WriteStatus encoder(const QString& words) { return {WriteCode::EncoderFailed, words, {}}; }
    // A failed file operation by its errno: a full disk, a folder that may not be written, or else
    // a plain write failure (a file size limit among them).
    static WriteStatus fromErrno(int error);
    // The codec library's status for a picture of `size` pixels.
    static WriteStatus fromCodec(std::int32_t status, QSize size);
};

// "disk full", "permission denied", "too large (W × H)", "out of memory", or the encoder's own
// words; empty where nothing more is known than that the write failed.
QString writeStatusText(const WriteStatus& status);

// AVIF's encoder speed: 0 is slowest and gives the smallest files.
constexpr int kMinAvifSpeed = 0;
constexpr int kMaxAvifSpeed = 9;
constexpr int kDefaultAvifSpeed = 6;

// libjxl's effort: 1 codes fastest, 9 gives the smallest files.
constexpr int kMinJxlEffort = 1;
constexpr int kMaxJxlEffort = 9;
constexpr int kDefaultJxlEffort = 7;

// The choices the newer formats' writers offer besides the quality, each described by its format's row
// (FormatRow::options), from which quirn-convert's options and the keys of quirn.ini are made.
struct EncoderChoices {
    bool webpLossless = false;             // WebP lossless, else lossy at the quality
    int avifSpeed = kDefaultAvifSpeed;     // AVIF: kMinAvifSpeed .. kMaxAvifSpeed
    bool jxlLossless = false;              // JPEG XL lossless, else lossy at the quality
    int jxlEffort = kDefaultJxlEffort;     // JPEG XL: kMinJxlEffort .. kMaxJxlEffort

    bool operator==(const EncoderChoices&) const = default;
};

// The options a writer may take; each format reads those that concern it.
struct WriteOptions : EncoderChoices {
    int quality = 80;           // JPEG, lossy WebP, AVIF, lossy JPEG XL: 1..100
    bool progressive = false;   // JPEG
    bool optimiseJpeg = false;  // JPEG: optimised Huffman tables (the encoder then holds every coefficient)
    int pngMode = 0;            // PNG: 0 standard, 1 speed first, 2 ratio first
};

// One row of RGB32 pixels as packed 8-bit red, green, blue: what the HEIF and JPEG XL encoders take.
inline void packRgbRow(const QRgb* in, int width, uchar* out)
{
    for (int x = 0; x < width; ++x, out += 3) {
        out[0] = uchar(qRed(in[x]));
        out[1] = uchar(qGreen(in[x]));
        out[2] = uchar(qBlue(in[x]));
    }
}

// A picture file written from its rows, top to bottom, through a hidden temporary file beside the
// target: open, then writeRows until every row was given (passes() times over for writers that read
// the picture more than once), then commit, which puts the file under its name. A writer that is
// abandoned or destroyed before its commit removes its temporary file, so a failure at any step
// leaves an existing file intact.
class PictureWriter {
public:
    virtual ~PictureWriter() = default;

    // Starts a file of `size` pixels for `path` (its folder takes the temporary file), carrying the
    // EXIF block and ICC profile of `metadata` where the format holds them.
    virtual WriteStatus open(const QString& path, QSize size, const WriteOptions& options,
                             const PictureMetadata& metadata) = 0;
    // How many times the picture's rows are to be given.
    virtual int passes() const { return 1; }
    // Rows first .. first + count - 1 of `image` (RGB32, as wide as the picture) as the next rows.
    virtual WriteStatus writeRows(const QImage& image, int first, int count) = 0;
    // Once every row was given: the file under `path`, in the folder given to open. An existing
    // file there is replaced and keeps its permissions. The writer is spent afterwards either way.
    virtual WriteStatus commit(const QString& path) = 0;
    // Gives up the file: nothing is left of it.
    virtual void abandon() = 0;
    // Instead of commit, for a writer opened with an empty path: the whole file in `bytes`, nothing
    // on disk, so that one picture can be coded at several qualities and only the chosen one written.
    // The writers of the formats that take the quality do this; the others refuse (BadCall).
    virtual WriteStatus commitToMemory(QByteArray& bytes)
    {
        (void)bytes;
        abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
};

// Writes a whole RGB32 picture through `writer` under `path`.
WriteStatus writeWholePicture(PictureWriter& writer, const QImage& picture, const QString& path,
                              const WriteOptions& options, const PictureMetadata& metadata = {});
// Codes a whole RGB32 picture through `writer` into `bytes` (see commitToMemory).
WriteStatus codeWholePicture(PictureWriter& writer, const QImage& picture, QByteArray& bytes,
                             const WriteOptions& options, const PictureMetadata& metadata = {});

// A file encoded in memory (`size` bytes at `data`) written under `path` through a temporary file.
WriteStatus writeFileBytes(const QString& path, const char* data, qint64 size);

} // namespace quirn
