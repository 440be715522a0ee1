// codeclibrary.h — the codec library loaded by name from the program folder, and calls into it.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>

#include "imagefiles/picturewriter.h"
#include "platform/canvas.h"

namespace quirn {

class CodecLibrary {
public:
    // File name looked for in the program folder: "TransG32.dll" on Windows, "libTransG32.so" here.
    static QString fileName();
    // The process-wide library; load() binds it to the copy in `programFolder`.
    static CodecLibrary& instance();

    // Binds the library in `programFolder`. False when there is none that loads, or when it is of
    // another interface version (a stale or foreign copy: wrongVersion() tells); nothing is bound then.
    bool load(const QString& programFolder);
    bool wrongVersion() const { return wrongVersion_; }
    bool isLoaded() const
    {
        return read_ && readHandle_ && saveJpeg_ && savePng_ && openJpeg_ && openPng_ && passes_ && writeRows_ && commit_ && discard_
               && setMetadata_;
    }

    // Status 0 = drawn / written; a library that is not loaded answers -1.
    std::int16_t DCReadPNG(const QString& path, Canvas& canvas) const;
    // DCReadPNG of a file already open: from its start, leaving it open.
    std::int16_t DCReadPNGFromHandle(int handle, Canvas& canvas) const;
    std::int32_t DCSavetoJPEG(Canvas& canvas, int width, int height, const QString& path, int quality, bool progressive) const;
    std::int32_t DCSavetoPNG(Canvas& canvas, int width, int height, const QString& path, int mode) const;

private:
    friend class CodecWriter;
    void unbind();

    bool wrongVersion_ = false;
    using ReadFn = std::int16_t (*)(const char*, const QuirnDC*);
    using JpegFn = std::int32_t (*)(const QuirnDC*, std::int32_t, std::int32_t, const char*, std::uint8_t, std::int32_t);
    using PngFn = std::int32_t (*)(const QuirnDC*, std::int32_t, std::int32_t, const char*, std::uint8_t);
    ReadFn read_ = nullptr;
    std::int16_t (*readHandle_)(int, const QuirnDC*) = nullptr;
    JpegFn saveJpeg_ = nullptr;
    PngFn savePng_ = nullptr;
    std::int32_t (*openJpeg_)(const char*, std::int32_t, std::int32_t, std::uint8_t, std::int32_t, std::int32_t,
                              QuirnWriter**) = nullptr;
    std::int32_t (*openPng_)(const char*, std::int32_t, std::int32_t, std::uint8_t, QuirnWriter**) = nullptr;
    std::int32_t (*passes_)(const QuirnWriter*) = nullptr;
    std::int32_t (*writeRows_)(QuirnWriter*, const QuirnDC*) = nullptr;
    std::int32_t (*commit_)(QuirnWriter*, const char*) = nullptr;
    void (*discard_)(QuirnWriter*) = nullptr;
    std::int32_t (*setMetadata_)(QuirnWriter*, const std::uint8_t*, std::uint32_t, const std::uint8_t*,
                                 std::uint32_t) = nullptr;
};

// "too large (W × H)".
QString tooLargeReason(QSize size);

// A file the codec library writes as rows come in. Give the picture passes() times, top to
// bottom, then commit(); a writer that is not committed removes its temporary file when destroyed.
class CodecWriter {
public:
    // A library that is not loaded answers -1; other statuses are the library's.
    static std::unique_ptr<CodecWriter> openJpeg(const QString& path, int width, int height, int quality,
                                                 bool progressive, bool optimise, std::int32_t* status);
    static std::unique_ptr<CodecWriter> openPng(const QString& path, int width, int height, int mode,
                                                std::int32_t* status);
    ~CodecWriter();
    CodecWriter(const CodecWriter&) = delete;
    CodecWriter& operator=(const CodecWriter&) = delete;

    // Gives the file an EXIF block (TIFF structure) and an ICC profile, either may be empty; only
    // before the first rows (see WriterSetMetadata).
    std::int32_t setMetadata(const QByteArray& exif, const QByteArray& icc);
    int passes() const;
    // Gives rows firstRow .. firstRow + count - 1 of a Format_RGB32 image as the next rows.
    std::int32_t writeRows(const QImage& image, int firstRow, int count);
    // Completes the file at the path given at open, or at `path` in the same folder. The writer
    // is spent afterwards, whatever the result.
    std::int32_t commit(const QString& path = {});

private:
    explicit CodecWriter(QuirnWriter* writer) : writer_(writer) {}
    QuirnWriter* writer_;
};

// A JPEG or PNG file the codec library writes, as a PictureWriter: JpegWriter and PngWriter open it.
class CodecPictureWriter : public PictureWriter {
public:
    int passes() const override { return encoder_ ? encoder_->passes() : 1; }
    WriteStatus writeRows(const QImage& image, int first, int count) override;
    WriteStatus commit(const QString& path) override;
    void abandon() override { encoder_.reset(); }

protected:
    // Takes the library's writer as opened (`status` when it failed) and gives it the metadata.
    WriteStatus started(std::unique_ptr<CodecWriter> encoder, std::int32_t status, QSize size,
                        const PictureMetadata& metadata);

private:
    WriteStatus settled(std::int32_t status); // a failure also gives up the file

    std::unique_ptr<CodecWriter> encoder_;
    QSize size_;
};

} // namespace quirn
