// codeclibrary.cpp — resolves the exported functions with QLibrary; the incremental writer wrapper.
#include "imagefiles/codeclibrary.h"

#include <QLibrary>

#include <algorithm>
#include <utility>

#include "platform/files.h"

namespace quirn {

QString CodecLibrary::fileName()
{
    return QStringLiteral(QUIRN_CODEC_FILE);
}

CodecLibrary& CodecLibrary::instance()
{
    static CodecLibrary library;
    return library;
}

bool CodecLibrary::load(const QString& programFolder)
{
    // The library stays loaded for the life of the process; the functions are plain C. A failed
    // load leaves nothing bound, so calls answer -1 rather than reach an earlier copy.
    unbind();
    // The QLibrary object goes out of scope at the end of this call, but that does not unload the
    // library, so the resolved pointers stay valid for the rest of the process.
    QLibrary library(inFolder(programFolder, fileName()));
    if (!library.load())
        return false;
    // A library of another interface version may take the same calls with other meanings: refused.
    using VersionFn = std::uint32_t (*)();
    // A library without the version export counts as another interface version, the same as one
    // whose number differs.
    const auto version = reinterpret_cast<VersionFn>(library.resolve("QuirnCodecVersion"));
    // The pointers are still null here because unbind() ran first, so a refused copy leaves
    // nothing callable.
    if (!version || version() != QUIRN_CODEC_VERSION) {
        wrongVersion_ = true;
        return false;
    }
    read_ = reinterpret_cast<ReadFn>(library.resolve("DCReadPNG"));
    readHandle_ = reinterpret_cast<decltype(readHandle_)>(library.resolve("DCReadPNGFromHandle"));
    saveJpeg_ = reinterpret_cast<JpegFn>(library.resolve("DCSavetoJPEG"));
    savePng_ = reinterpret_cast<PngFn>(library.resolve("DCSavetoPNG"));
    openJpeg_ = reinterpret_cast<decltype(openJpeg_)>(library.resolve("WriterOpenJPEG"));
    openPng_ = reinterpret_cast<decltype(openPng_)>(library.resolve("WriterOpenPNG"));
    passes_ = reinterpret_cast<decltype(passes_)>(library.resolve("WriterPasses"));
    writeRows_ = reinterpret_cast<decltype(writeRows_)>(library.resolve("WriterWriteRows"));
    commit_ = reinterpret_cast<decltype(commit_)>(library.resolve("WriterCommit"));
    discard_ = reinterpret_cast<decltype(discard_)>(library.resolve("WriterDiscard"));
    setMetadata_ = reinterpret_cast<decltype(setMetadata_)>(library.resolve("WriterSetMetadata"));
    // isLoaded() needs every one of the eleven exports. A copy missing any of them is dropped
    // whole, with wrongVersion() false, so callers see either a full binding or none.
    if (!isLoaded())
        unbind();
    return isLoaded();
}

// Assigning a default-built object resets every function pointer and also clears wrongVersion_, so
// a later successful load no longer reports a wrong version.
void CodecLibrary::unbind()
{
    *this = CodecLibrary();
}

std::int16_t CodecLibrary::DCReadPNG(const QString& path, Canvas& canvas) const
{
    if (!read_)
        return -1;
    const QuirnDC dc = canvas.deviceContext();
    // The QByteArray from toSystem8Bit lives until the end of the full expression, so its
    // constData() stays valid for the whole library call. The context is passed by the address of
    // a local copy that is only good for the call.
    return read_(toSystem8Bit(path).constData(), &dc);
}

std::int16_t CodecLibrary::DCReadPNGFromHandle(int handle, Canvas& canvas) const
{
    if (!readHandle_)
        return -1;
    const QuirnDC dc = canvas.deviceContext();
    return readHandle_(handle, &dc);
}

std::int32_t CodecLibrary::DCSavetoJPEG(Canvas& canvas, int width, int height, const QString& path, int quality,
                                        bool progressive) const
{
    if (!saveJpeg_)
        return -1;
    const QuirnDC dc = canvas.deviceContext();
    // Quality is clamped before narrowing, so 150 becomes 100 and 0 becomes 1. Progressive is
    // passed as -1 rather than 1.
    return saveJpeg_(&dc, width, height, toSystem8Bit(path).constData(), std::uint8_t(std::clamp(quality, 1, 100)),
                     progressive ? -1 : 0);
}

std::int32_t CodecLibrary::DCSavetoPNG(Canvas& canvas, int width, int height, const QString& path, int mode) const
{
    if (!savePng_)
        return -1;
    const QuirnDC dc = canvas.deviceContext();
    // The mode is cut to its low byte, so 257 arrives as 1.
    return savePng_(&dc, width, height, toSystem8Bit(path).constData(), std::uint8_t(mode));
}

QString tooLargeReason(QSize size)
{
    return QStringLiteral("too large (%1 × %2)").arg(size.width()).arg(size.height());
}

std::unique_ptr<CodecWriter> CodecWriter::openJpeg(const QString& path, int width, int height, int quality,
                                                   bool progressive, bool optimise, std::int32_t* status)
{
    const CodecLibrary& library = CodecLibrary::instance();
    // The writer stays null unless the library fills it. It is wrapped only when the result is 0,
    // and the new CodecWriter then owns it.
    QuirnWriter* writer = nullptr;
    const std::int32_t result =
        library.openJpeg_ ? library.openJpeg_(toSystem8Bit(path).constData(), width, height,
                                              std::uint8_t(std::clamp(quality, 1, 100)), progressive ? -1 : 0,
                                              optimise ? 1 : 0, &writer)
                          : -1;
    if (status)
        *status = result;
    // The constructor is private, so make_unique cannot reach it and plain new is used.
    return result == 0 ? std::unique_ptr<CodecWriter>(new CodecWriter(writer)) : nullptr;
}

std::unique_ptr<CodecWriter> CodecWriter::openPng(const QString& path, int width, int height, int mode,
                                                  std::int32_t* status)
{
    const CodecLibrary& library = CodecLibrary::instance();
    QuirnWriter* writer = nullptr;
    // Modes outside 0..255 would wrap into another mode; they act as standard like other unknown ones.
    const std::uint8_t libraryMode = mode >= 0 && mode <= 255 ? std::uint8_t(mode) : 0;
    const std::int32_t result =
        library.openPng_ ? library.openPng_(toSystem8Bit(path).constData(), width, height, libraryMode, &writer) : -1;
    if (status)
        *status = result;
    return result == 0 ? std::unique_ptr<CodecWriter>(new CodecWriter(writer)) : nullptr;
}

CodecWriter::~CodecWriter()
{
    // A writer exists only after an open through a bound library, so discard_ is set here. After
    // commit, writer_ is null and nothing is discarded.
    if (writer_)
        CodecLibrary::instance().discard_(writer_);
}

int CodecWriter::passes() const
{
    // A spent or failed writer reports 0 passes.
    return writer_ ? CodecLibrary::instance().passes_(writer_) : 0;
}

std::int32_t CodecWriter::writeRows(const QImage& image, int firstRow, int count)
{
    if (!writer_)
        return QUIRN_STATUS_BAD_ARGUMENT;
    // Comparing against height - firstRow avoids overflowing firstRow + count. For example, with
    // height 100, firstRow 90 and count 11, the check is 11 > 10, so the call is refused.
    if (image.format() != QImage::Format_RGB32 || firstRow < 0 || count < 1 || count > image.height() - firstRow)
        return QUIRN_STATUS_BAD_ARGUMENT;
    // The library only reads the rows.
    const QuirnDC rows{const_cast<std::uint8_t*>(image.constScanLine(firstRow)), image.width(), count,
                       std::int32_t(image.bytesPerLine()), QUIRN_DC_BGRX32};
    return CodecLibrary::instance().writeRows_(writer_, &rows);
}

std::int32_t CodecWriter::setMetadata(const QByteArray& exif, const QByteArray& icc)
{
    if (!writer_)
        return QUIRN_STATUS_BAD_ARGUMENT;
    auto bytes = [](const QByteArray& data) { return reinterpret_cast<const std::uint8_t*>(data.constData()); };
    // Empty blocks go as a null pointer with size 0, so the library can tell that one is absent.
    return CodecLibrary::instance().setMetadata_(writer_, exif.isEmpty() ? nullptr : bytes(exif),
                                                 std::uint32_t(exif.size()), icc.isEmpty() ? nullptr : bytes(icc),
                                                 std::uint32_t(icc.size()));
}

std::int32_t CodecWriter::commit(const QString& path)
{
    if (!writer_)
        return QUIRN_STATUS_BAD_ARGUMENT;
    // The writer is spent before the call, so whatever commit_ answers, the destructor will not
    // discard it afterwards.
    QuirnWriter* writer = std::exchange(writer_, nullptr);
    const QByteArray target = toSystem8Bit(path);
    // A null target means the path given at open.
    return CodecLibrary::instance().commit_(writer, path.isEmpty() ? nullptr : target.constData());
}

WriteStatus CodecPictureWriter::started(std::unique_ptr<CodecWriter> encoder, std::int32_t status, QSize size,
                                        const PictureMetadata& metadata)
{
    encoder_ = std::move(encoder);
    size_ = size;
    // Metadata is set only on a successful open and before any rows, as setMetadata requires. Its
    // failure settles the writer like any other.
    if (encoder_ && status == QUIRN_STATUS_OK && !metadata.isEmpty())
        status = encoder_->setMetadata(metadata.exif, metadata.icc);
    return settled(status);
}

WriteStatus CodecPictureWriter::settled(std::int32_t status)
{
    // Dropping the encoder runs ~CodecWriter, which discards the temporary file, and later calls
    // answer BadCall.
    if (status != QUIRN_STATUS_OK)
        encoder_.reset();
    return WriteStatus::fromCodec(status, size_);
}

WriteStatus CodecPictureWriter::writeRows(const QImage& image, int first, int count)
{
    if (!encoder_)
        return WriteStatus::failed(WriteCode::BadCall);
    return settled(encoder_->writeRows(image, first, count));
}

WriteStatus CodecPictureWriter::commit(const QString& path)
{
    if (!encoder_)
        return WriteStatus::failed(WriteCode::BadCall);
    const std::int32_t status = encoder_->commit(path);
    // The CodecWriter is already spent by commit, so resetting it only frees the wrapper.
    encoder_.reset();
    return WriteStatus::fromCodec(status, size_);
}

} // namespace quirn
