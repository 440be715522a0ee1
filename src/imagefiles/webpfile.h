// webpfile.h — WebP files: the first picture read (still or the first frame of an animation), written lossy or lossless.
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

// Reads the picture of a WebP file as RGB32, or ARGB32 when it has alpha; an animation gives its
// first frame on its canvas. The file is fed to libwebp's incremental decoder a piece at a time,
// straight into the picture's memory, whose size is checked against kMaxPicturePixels first.
// nullopt for a truncated, corrupt or oversized file.
std::optional<QImage> LoadWebp(QFile& file);
// The size of the picture LoadWebp gives (an animation's canvas), from the file's header; nullopt for a
// file whose header cannot be read, or one over kMaxPicturePixels.
std::optional<QSize> webpPictureSize(QFile& file);

// Rows of an opaque, still, lossy WebP file, decoded top to bottom as the file is read: begin(width,
// height) once, then rows(pixels, stride, first, count) for each run of finished rows (0xFFRRGGBB,
// the pixels LoadWebp gives). The decoder writes into address space as large as the picture, but
// the memory of rows handed on goes back to the system, so only a few rows' worth stays resident.
// Lossless files (whose decoder holds the whole picture itself), alpha and animations are NotThisWay.
enum class WebpRows { Done, NotThisWay, Failed, Stopped };
WebpRows decodeWebpRows(QFile& file, const std::function<bool(int width, int height)>& begin,
                        const std::function<bool(const uchar* pixels, qsizetype stride, int first, int count)>& rows);

// The EXIF and ICCP chunks of a WebP file (EXIF without its thumbnail); malformed ones are left out.
PictureMetadata readWebpMetadata(QFile& file);

struct WebpOptions {
    int quality = 80;      // 1..100, for lossy files
    bool lossless = false;
};

// An opaque picture written as WebP from its rows, top to bottom: libwebp codes the whole picture at
// the end, so the rows go into its own picture as they come (YUV for lossy files, ARGB for lossless),
// without an RGB copy of the picture. The same bytes as SaveWebp for the same pixels. Lossy at the
// options' quality, or lossless with webpLossless; the EXIF block and ICC profile go in as chunks.
class WebpWriter : public PictureWriter {
public:
    WebpWriter();
    ~WebpWriter() override;
    WebpWriter(const WebpWriter&) = delete;
    WebpWriter& operator=(const WebpWriter&) = delete;

    WriteStatus open(const QString& path, QSize size, const WriteOptions& options,
                     const PictureMetadata& metadata = {}) override;
    WriteStatus writeRows(const QImage& image, int first, int count) override;
    WriteStatus commit(const QString& path) override;
    WriteStatus commitToMemory(QByteArray& bytes) override;
    void abandon() override;

private:
    bool importRows(const uchar* pixels, qsizetype stride, int count);

    struct Encoder;
    std::unique_ptr<Encoder> encoder_;
    PictureMetadata metadata_;
    QImage pair_;         // an odd row waiting for the one below it: lossy WebP turns rows into YUV in pairs
    bool pending_ = false;
    int next_ = 0;        // the next picture row to come
};

// Writes the picture as WebP (opaque pixels as they are, alpha where the picture has it), with the
// EXIF and ICC profile of `metadata`, through a temporary file: false leaves an existing file intact.
bool SaveWebp(const QImage& picture, const QString& path, const WebpOptions& options,
              const PictureMetadata& metadata = {}, QString* error = nullptr);

// WebP's row in the format table.
const FormatRow& webpFormat();

} // namespace quirn
