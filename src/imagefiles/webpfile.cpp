// webpfile.cpp — WebP through libwebp: incremental decoding, the animation decoder for a first frame, libwebpmux for metadata.
#include "imagefiles/webpfile.h"

#include <webp/decode.h>
#include <webp/demux.h>
#include <webp/encode.h>
#include <webp/mux.h>

#include <algorithm>
#include <cstring>
#include <memory>

#include "imagefiles/pictureformat.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "imagefiles/formattable.h"
#include "imagefiles/strip.h"
#include "platform/rowpages.h"

namespace quirn {

namespace {

constexpr qint64 kPiece = 64 * 1024;
// Streamed rows are handed on and given back after every piece: a smaller piece keeps fewer
// decoded rows resident at once (a photo's 64 KiB of data is about a fifth of its rows).
constexpr qint64 kStreamedPiece = 8 * 1024;
// An animation is decoded from memory: its file is read whole, up to this size.
constexpr qint64 kMaxAnimationFile = 256LL * 1024 * 1024;

// Each deleter lets a std::unique_ptr free its libwebp object on every early return, so no path
// through the decoders or the mux code has to free them by hand.
struct IDecoderDeleter {
    void operator()(WebPIDecoder* d) const { WebPIDelete(d); }
};
struct AnimDecoderDeleter {
    void operator()(WebPAnimDecoder* d) const { WebPAnimDecoderDelete(d); }
};
struct MuxDeleter {
    void operator()(WebPMux* m) const { WebPMuxDelete(m); }
};

// The product is taken in long long so a large header cannot overflow int: 50000 by 50000 gives
// 2,500,000,000, which is then compared with kMaxPicturePixels rather than wrapping round.
bool sizeAllowed(int width, int height)
{
    return width > 0 && height > 0 && (long long)width * height <= kMaxPicturePixels;
}

// Reads the file's first piece into `piece` and the features its headers state; false when it is
// not a WebP file or its headers are broken.
bool readFeatures(QFile& file, QByteArray& piece, WebPBitstreamFeatures& features)
{
    // Seeking to 0 makes the piece start at the RIFF header whatever was read from the file
    // before.
    if (!file.seek(0))
        return false;
    // The caller keeps this piece: it is the first data the incremental decoders are given, and
    // the file's position is left just after it, so later reads continue the stream without
    // reading these bytes twice.
    piece = file.read(kPiece);
    // The content check comes first, so WebPGetFeatures only sees WebP data; headers that lie
    // beyond the first piece make WebPGetFeatures report too little data, so the result is false.
    return formatOfContent(piece.left(kFormatHeadBytes)) == PictureFormat::WebP
           && WebPGetFeatures(reinterpret_cast<const uint8_t*>(piece.constData()), size_t(piece.size()), &features)
                  == VP8_STATUS_OK;
}

// Decodes an animated file's first frame from the whole file in memory, as the animation decoder
// composes it onto the canvas, and copies it into a Format_ARGB32 image.
std::optional<QImage> firstFrame(QFile& file, const WebPBitstreamFeatures& features)
{
    // The size is checked before readAll, so a file over kMaxAnimationFile is never read into
    // memory.
    if (file.size() > kMaxAnimationFile || !file.seek(0))
        return std::nullopt;
    const QByteArray bytes = file.readAll();
    // `data` points into `bytes`, which is declared before the decoder and so is destroyed after
    // it.
    WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
    WebPAnimDecoderOptions options;
    if (!WebPAnimDecoderOptionsInit(&options))
        return std::nullopt;
    // BGRA bytes in memory match Qt's ARGB32 on a little-endian processor; with use_threads at 0,
    // decoding stays on the calling thread.
    options.color_mode = MODE_BGRA;
    options.use_threads = 0;
    const std::unique_ptr<WebPAnimDecoder, AnimDecoderDeleter> decoder(WebPAnimDecoderNew(&data, &options));
    if (!decoder)
        return std::nullopt;
    WebPAnimInfo info;
    // The canvas must match the size readFeatures reported, so the image has the size that
    // webpPictureSize gives for the same file.
    if (!WebPAnimDecoderGetInfo(decoder.get(), &info) || int(info.canvas_width) != features.width
        || int(info.canvas_height) != features.height)
        return std::nullopt;
    uint8_t* pixels = nullptr;
    int timestamp = 0;
    // The frame's pixels belong to the decoder and last only while it lives, so they are copied
    // before the function returns.
    if (!WebPAnimDecoderGetNext(decoder.get(), &pixels, &timestamp) || !pixels)
        return std::nullopt;
    QImage image(features.width, features.height, QImage::Format_ARGB32);
    if (image.isNull())
        return std::nullopt;
    // The decoder's rows are packed width × 4 bytes apart; they are copied one by one into the
    // QImage's scan lines.
    for (int y = 0; y < image.height(); ++y)
        std::memcpy(image.scanLine(y), pixels + std::size_t(y) * std::size_t(features.width) * 4,
                    std::size_t(features.width) * 4);
    return image;
}

} // namespace

// Only the first piece is read, so this is cheap even for a large file.
std::optional<QSize> webpPictureSize(QFile& file)
{
    QByteArray piece;
    WebPBitstreamFeatures features;
    if (!readFeatures(file, piece, features) || !sizeAllowed(features.width, features.height))
        return std::nullopt;
    return QSize(features.width, features.height); // an animation's canvas, which its first frame is drawn on
}

// Animated files take the first-frame path. Still files are decoded straight into the QImage's own
// buffer, appending one piece at a time.
std::optional<QImage> LoadWebp(QFile& file)
{
    QByteArray piece;
    WebPBitstreamFeatures features;
    if (!readFeatures(file, piece, features) || !sizeAllowed(features.width, features.height))
        return std::nullopt;
    if (features.has_animation)
        return firstFrame(file, features);

    // The format follows the header's alpha flag. Opaque files still get alpha 255 from MODE_BGRA,
    // which RGB32 expects.
    QImage image(features.width, features.height, features.has_alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    // BGRA in memory is Qt's 0xAARRGGBB on a little-endian processor; opaque files give alpha 255.
    const std::unique_ptr<WebPIDecoder, IDecoderDeleter> decoder(WebPINewRGB(
        MODE_BGRA, image.bits(), size_t(image.sizeInBytes()), image.bytesPerLine()));
    if (!decoder)
        return std::nullopt;
    // OK means the whole picture is decoded and SUSPENDED means the decoder wants more data; any
    // other status is an error.
    for (;;) {
        const VP8StatusCode status =
            WebPIAppend(decoder.get(), reinterpret_cast<const uint8_t*>(piece.constData()), size_t(piece.size()));
        if (status == VP8_STATUS_OK)
            return image;
        if (status != VP8_STATUS_SUSPENDED)
            return std::nullopt;
        piece = file.read(kPiece);
        // An empty read while the decoder still waits means the file ended, or could not be read,
        // before the picture was complete.
        if (piece.isEmpty())
            return std::nullopt; // truncated
    }
}

// Streams only still, opaque, lossy files (format 1 in libwebp's numbering). The decoder writes
// into a RowPages buffer of the whole picture, and each newly finished run of rows goes to `rows`
// exactly once, top to bottom. `begin` runs once the buffer and decoder exist, before any data is
// decoded.
WebpRows decodeWebpRows(QFile& file, const std::function<bool(int width, int height)>& begin,
                        const std::function<bool(const uchar* pixels, qsizetype stride, int first, int count)>& rows)
{
    QByteArray piece;
    WebPBitstreamFeatures features;
    // Anything else, or a header that cannot be read, gives NotThisWay, so the caller can take
    // another path.
    if (!readFeatures(file, piece, features) || features.has_animation || features.has_alpha || features.format != 1)
        return WebpRows::NotThisWay;
    if (!sizeAllowed(features.width, features.height))
        return WebpRows::Failed;
    // For example, a width of 4000 gives a stride of 16000 bytes; with a height of 3000 the buffer
    // holds 48,000,000 bytes.
    const int stride = features.width * 4;
    const std::size_t bytes = std::size_t(stride) * std::size_t(features.height);
    RowPages pages(bytes);
    if (!pages.data())
        return WebpRows::Failed;
    const std::unique_ptr<WebPIDecoder, IDecoderDeleter> decoder(WebPINewRGB(MODE_BGRA, pages.data(), bytes, stride));
    if (!decoder)
        return WebpRows::Failed;
    // A false from `begin` ends the read as Stopped, before any pixels are decoded.
    if (!begin(features.width, features.height))
        return WebpRows::Stopped;
    // This counts the rows already handed to `rows`; they start at row 0.
    int delivered = 0;
    for (;;) {
        const VP8StatusCode status =
            WebPIAppend(decoder.get(), reinterpret_cast<const uint8_t*>(piece.constData()), size_t(piece.size()));
        if (status != VP8_STATUS_OK && status != VP8_STATUS_SUSPENDED)
            return WebpRows::Failed;
        // last_y from WebPIDecGetRGB is the number of rows fully decoded so far. When nothing is
        // decoded yet, the call fails and zero is used instead.
        int finished = 0;
        if (!WebPIDecGetRGB(decoder.get(), &finished, nullptr, nullptr, nullptr))
            finished = 0;
        // A decoder that reports completion with rows missing is treated as a broken file.
        if (status == VP8_STATUS_OK && finished != features.height)
            return WebpRows::Failed;
        // The rows run from `delivered`: if one piece finishes 37 rows and the next finishes 80,
        // `rows` gets (0, 37) and then (37, 43).
        if (finished > delivered) {
            if (!rows(pages.data() + std::size_t(delivered) * std::size_t(stride), stride, delivered, finished - delivered))
                return WebpRows::Stopped;
            delivered = finished;
            // The bytes of every row handed on are given to release: 80 rows at a stride of 16000
            // is 1,280,000 bytes.
            pages.release(std::size_t(delivered) * std::size_t(stride));
        }
        if (status == VP8_STATUS_OK)
            return WebpRows::Done;
        // After the first piece, smaller pieces keep fewer decoded rows waiting between calls to
        // `rows`.
        piece = file.read(kStreamedPiece);
        if (piece.isEmpty())
            return WebpRows::Failed; // truncated
    }
}

// Reads the EXIF and ICCP chunks through libwebpmux from the whole file in memory. On any failure
// it returns the metadata found so far, which may be empty.
PictureMetadata readWebpMetadata(QFile& file)
{
    PictureMetadata metadata;
    if (file.size() > kMaxAnimationFile || !file.seek(0))
        return metadata;
    const QByteArray bytes = file.readAll();
    const WebPData data{reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size())};
    // With copy_data 0 the mux refers into `bytes`, which is declared first and so outlives it.
    const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&data, 0));
    if (!mux)
        return metadata;
    // A chunk's bytes belong to the mux, so each one is copied into a QByteArray before the mux is
    // deleted.
    WebPData chunk;
    if (WebPMuxGetChunk(mux.get(), "EXIF", &chunk) == WEBP_MUX_OK) {
        QByteArray exif(reinterpret_cast<const char*>(chunk.bytes), qsizetype(chunk.size));
        // Some writers keep the JPEG marker's "Exif\0\0" in front of the TIFF structure.
        if (exif.startsWith(QByteArray("Exif\0\0", 6)))
            exif.remove(0, 6);
        metadata.exif = exifWithoutThumbnail(exif);
    }
    if (WebPMuxGetChunk(mux.get(), "ICCP", &chunk) == WEBP_MUX_OK) {
        // readMetadataOf checks it, and tells a broken one.
        metadata.icc = QByteArray(reinterpret_cast<const char*>(chunk.bytes), qsizetype(chunk.size));
    }
    return metadata;
}

namespace {

// libwebp's settings for a file: lossy at the quality, or lossless at level 6 of 9 (libwebp's own
// default for lossless, a balance of time and size).
bool configure(WebPConfig& config, const WebpOptions& options)
{
    // WebPConfigInit sets libwebp's defaults; only the quality or the lossless preset and
    // threading are changed here.
    if (!WebPConfigInit(&config))
        return false;
    if (options.lossless) {
        if (!WebPConfigLosslessPreset(&config, 6))
            return false;
    } else {
        // The quality is clamped into libwebp's range here, so 0 becomes 1 and 150 becomes 100.
        config.quality = float(std::clamp(options.quality, 1, 100));
    }
    // A thread_level of 0 keeps encoding on the calling thread.
    config.thread_level = 0;
    return true;
}

// Codes the picture and adds the metadata chunks: the whole file in `bytes`.
WriteStatus encodeToBytes(const WebPConfig& config, WebPPicture& pic, const PictureMetadata& metadata, QByteArray& bytes)
{
    // The memory writer collects the coded bytes. WriterFree clears it on every return, after the
    // bytes have been copied out.
    WebPMemoryWriter writer;
    WebPMemoryWriterInit(&writer);
    struct WriterFree {
        WebPMemoryWriter* w;
        ~WriterFree() { WebPMemoryWriterClear(w); }
    } freeWriter{&writer};
    // Setting the writer and custom_ptr makes WebPEncode send its output into the memory writer.
    pic.writer = WebPMemoryWrite;
    pic.custom_ptr = &writer;
    if (!WebPEncode(&config, &pic)) {
        // The two out-of-memory codes become NoMemory; any other code is reported by its number.
        if (pic.error_code == VP8_ENC_ERROR_OUT_OF_MEMORY || pic.error_code == VP8_ENC_ERROR_BITSTREAM_OUT_OF_MEMORY)
            return WriteStatus::failed(WriteCode::NoMemory);
        return WriteStatus::encoder(QStringLiteral("the WebP encoder failed (%1)").arg(int(pic.error_code)));
    }
    const auto metadataFailed = [] { return WriteStatus::encoder(QStringLiteral("the WebP metadata could not be added")); };
    // With no metadata, the coded bytes are the file as they stand.
    if (metadata.isEmpty()) {
        bytes = QByteArray(reinterpret_cast<const char*>(writer.mem), qsizetype(writer.size));
        return WriteStatus::done();
    }
    const WebPData data{writer.mem, writer.size};
    // copy_data 1 gives the mux its own copy, so it does not depend on the writer's memory.
    const std::unique_ptr<WebPMux, MuxDeleter> mux(WebPMuxCreate(&data, 1));
    if (!mux)
        return metadataFailed();
    const WebPData exif{reinterpret_cast<const uint8_t*>(metadata.exif.constData()), size_t(metadata.exif.size())};
    const WebPData icc{reinterpret_cast<const uint8_t*>(metadata.icc.constData()), size_t(metadata.icc.size())};
    // Only non-empty parts become chunks; either chunk failing fails the whole write.
    if ((!metadata.exif.isEmpty() && WebPMuxSetChunk(mux.get(), "EXIF", &exif, 1) != WEBP_MUX_OK)
        || (!metadata.icc.isEmpty() && WebPMuxSetChunk(mux.get(), "ICCP", &icc, 1) != WEBP_MUX_OK))
        return metadataFailed();
    // The assembled data belongs to this code: it is copied into `bytes` and then cleared.
    WebPData assembled;
    WebPDataInit(&assembled);
    if (WebPMuxAssemble(mux.get(), &assembled) != WEBP_MUX_OK)
        return metadataFailed();
    bytes = QByteArray(reinterpret_cast<const char*>(assembled.bytes), qsizetype(assembled.size));
    WebPDataClear(&assembled);
    return WriteStatus::done();
}

// The same, written through a temporary file.
WriteStatus encodeAndWrite(const WebPConfig& config, WebPPicture& pic, const QString& path,
                           const PictureMetadata& metadata)
{
    QByteArray bytes;
    const WriteStatus coded = encodeToBytes(config, pic, metadata, bytes);
    return coded.ok() ? writeFileBytes(path, bytes.constData(), bytes.size()) : coded;
}

// Frees a picture's planes when the scope ends, whatever return is taken.
struct PictureFree {
    WebPPicture* p;
    ~PictureFree() { WebPPictureFree(p); }
};

// Rows are turned into libwebp's picture this many at a time, through a picture of their own.
constexpr int kImportRows = 64;

} // namespace

// Holds the settings and the whole picture that importRows fills; the picture's planes are freed
// with the Encoder.
struct WebpWriter::Encoder {
    WebPConfig config;
    WebPPicture picture;
    ~Encoder() { WebPPictureFree(&picture); }
};

WebpWriter::WebpWriter() = default;
WebpWriter::~WebpWriter() = default;

// Starts a picture of `size`: it checks the size, sets up the encoder and allocates every plane
// for the full height, plus a two-row scratch image. The metadata is kept until commit.
WriteStatus WebpWriter::open(const QString&, QSize size, const WriteOptions& options, const PictureMetadata& metadata)
{
    // Abandoning first drops any earlier picture, pending row and count, so a second open starts
    // clean.
    abandon();
    if (size.width() <= 0 || size.height() <= 0)
        return WriteStatus::failed(WriteCode::BadCall);
    // WEBP_MAX_DIMENSION is libwebp's limit on each side.
    if (size.width() > WEBP_MAX_DIMENSION || size.height() > WEBP_MAX_DIMENSION)
        return WriteStatus::tooLarge(size);
    encoder_ = std::make_unique<Encoder>();
    if (!WebPPictureInit(&encoder_->picture) || !configure(encoder_->config, {options.quality, options.webpLossless})) {
        encoder_.reset();
        return WriteStatus::encoder(QStringLiteral("the WebP encoder does not start"));
    }
    // Lossy files are coded in YUV, lossless ones in ARGB: the picture holds only that.
    WebPPicture& pic = encoder_->picture;
    pic.use_argb = options.webpLossless ? 1 : 0;
    pic.width = size.width();
    pic.height = size.height();
    // pair_ holds a row waiting for its partner between writeRows calls, and then the completed
    // pair.
    pair_ = QImage(size.width(), 2, QImage::Format_RGB32);
    // WebPPictureAlloc allocates the planes for the whole height at once, so the memory is known
    // before any rows arrive.
    if (!WebPPictureAlloc(&pic) || pair_.isNull()) {
        abandon();
        return WriteStatus::failed(WriteCode::NoMemory);
    }
    metadata_ = metadata;
    return WriteStatus::done();
}

// Returns the writer to its unopened state; with encoder_ gone, writeRows and commit answer
// BadCall.
void WebpWriter::abandon()
{
    encoder_.reset();
    pair_ = QImage();
    metadata_ = {};
    pending_ = false;
    next_ = 0;
}

// libwebp's own import, a few rows at a time through a picture of their own, into the picture at
// row next_ (even whenever rows follow, so the pairs whose colour is averaged are the whole
// picture's pairs): the planes come out as importing the whole picture at once makes them.
bool WebpWriter::importRows(const uchar* pixels, qsizetype stride, int count)
{
    WebPPicture& to = encoder_->picture;
    // Rows beyond the picture's height are refused before anything is imported.
    if (next_ + count > to.height)
        return false;
    // Chunks of kImportRows: 150 rows go in as 64, 64 and 22.
    for (int done = 0; done < count;) {
        const int rows = std::min(kImportRows, count - done);
        WebPPicture part;
        // Each chunk's part picture is freed by PictureFree at the end of its iteration.
        if (!WebPPictureInit(&part))
            return false;
        const PictureFree freePart{&part};
        part.use_argb = to.use_argb;
        part.width = to.width;
        part.height = rows;
        // The BGRX import ignores the fourth byte, which suits RGB32 rows, and converts to ARGB or
        // YUV as use_argb says.
        if (!WebPPictureImportBGRX(&part, pixels + qsizetype(done) * stride, int(stride)))
            return false;
        const int y = next_ + done;
        // A lossless picture is copied as ARGB words, width × 4 bytes per row.
        if (to.use_argb) {
            for (int i = 0; i < rows; ++i)
                std::memcpy(to.argb + std::size_t(y + i) * std::size_t(to.argb_stride),
                            part.argb + std::size_t(i) * std::size_t(part.argb_stride), std::size_t(to.width) * 4);
        } else {
            for (int i = 0; i < rows; ++i)
                std::memcpy(to.y + std::size_t(y + i) * std::size_t(to.y_stride),
                            part.y + std::size_t(i) * std::size_t(part.y_stride), std::size_t(to.width));
            // Chroma rows are half the width, rounded up: a width of 5 gives 3 bytes.
            const std::size_t chromaWidth = std::size_t(to.width + 1) / 2;
            // There is one chroma row for every two rows, rounded up: 22 rows give 11 and 1 row
            // gives 1. An even y starts it at y / 2, so row 64 begins at chroma row 32.
            for (int i = 0; i < (rows + 1) / 2; ++i) {
                const std::size_t row = std::size_t(y / 2 + i);
                std::memcpy(to.u + row * std::size_t(to.uv_stride), part.u + std::size_t(i) * std::size_t(part.uv_stride),
                            chromaWidth);
                std::memcpy(to.v + row * std::size_t(to.uv_stride), part.v + std::size_t(i) * std::size_t(part.uv_stride),
                            chromaWidth);
            }
        }
        done += rows;
    }
    // next_ counts the rows placed in the picture so far; commit needs it to reach the height.
    next_ += count;
    return true;
}

// Takes rows in any counts and imports them in pairs, keeping an odd row in pair_ until the next
// call. The check adds the pending row, so the rows given can never pass the height.
WriteStatus WebpWriter::writeRows(const QImage& image, int first, int count)
{
    if (!encoder_ || image.width() != encoder_->picture.width || image.format() != QImage::Format_RGB32 || count < 0
        || first < 0 || first + count > image.height() || next_ + pending_ + count > encoder_->picture.height) {
        abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
    // Every failure abandons the picture, so later calls answer BadCall instead of adding to a
    // broken one.
    const auto outOfMemory = [this] {
        abandon();
        return WriteStatus::failed(WriteCode::NoMemory);
    };
    const std::size_t rowBytes = std::size_t(image.width()) * 4;
    int at = first;
    const int end = first + count;
    // Suppose one call gives 5 rows: rows 0 to 3 are imported and row 4 waits. The next call's
    // first row completes that pair.
    if (pending_ && at < end) {
        std::memcpy(pair_.scanLine(1), image.constScanLine(at++), rowBytes);
        if (!importRows(pair_.constBits(), pair_.bytesPerLine(), 2))
            return outOfMemory();
        pending_ = false;
    }
    // Clearing the low bit keeps the count even: 5 becomes 4 and 3 becomes 2.
    const int pairs = (end - at) & ~1;
    if (pairs > 0 && !importRows(image.constScanLine(at), image.bytesPerLine(), pairs))
        return outOfMemory();
    at += pairs;
    // An odd last row waits in pair_'s first row.
    if (at < end) {
        std::memcpy(pair_.scanLine(0), image.constScanLine(at), rowBytes);
        pending_ = true;
    }
    return WriteStatus::done();
}

// The file is written only after the whole picture and its metadata are coded in memory.
WriteStatus WebpWriter::commit(const QString& path)
{
    QByteArray bytes;
    const WriteStatus coded = commitToMemory(bytes);
    return coded.ok() ? writeFileBytes(path, bytes.constData(), bytes.size()) : coded;
}

WriteStatus WebpWriter::commitToMemory(QByteArray& bytes)
{
    // A writer never opened, or already abandoned, has no picture to code.
    if (!encoder_)
        return WriteStatus::failed(WriteCode::BadCall);
    // The last row of a picture of odd height has no pair: it goes alone, as in a whole import.
    if (pending_ && !importRows(pair_.constBits(), pair_.bytesPerLine(), 1)) {
        abandon();
        return WriteStatus::failed(WriteCode::NoMemory);
    }
    pending_ = false;
    // Every row must have been given: a picture 100 rows high with 99 rows written is refused.
    if (next_ != encoder_->picture.height) {
        abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
    // The writer is abandoned whatever the result, so it must be opened again before further use.
    const WriteStatus coded = encodeToBytes(encoder_->config, encoder_->picture, metadata_, bytes);
    abandon();
    return coded;
}

// Opaque pictures go row by row through a WebpWriter; pictures with alpha are imported whole as
// BGRA. Any failure's text goes into `error` when it is given.
bool SaveWebp(const QImage& picture, const QString& path, const WebpOptions& options, const PictureMetadata& metadata,
              QString* error)
{
    const WriteStatus status = [&] {
        if (picture.isNull())
            return WriteStatus::failed(WriteCode::BadCall);
        if (!picture.hasAlphaChannel()) {
            WebpWriter writer;
            WriteOptions written;
            written.quality = options.quality;
            written.webpLossless = options.lossless;
            return writeWholePicture(writer, picture.convertToFormat(QImage::Format_RGB32), path, written, metadata);
        }
        if (picture.width() > WEBP_MAX_DIMENSION || picture.height() > WEBP_MAX_DIMENSION)
            return WriteStatus::tooLarge(picture.size());
        // Non-premultiplied ARGB32 is BGRA in memory on a little-endian processor, which is the
        // order WebPPictureImportBGRA reads.
        const QImage image = picture.convertToFormat(QImage::Format_ARGB32);
        WebPConfig config;
        WebPPicture pic;
        if (!WebPPictureInit(&pic) || !configure(config, options))
            return WriteStatus::encoder(QStringLiteral("the WebP encoder does not start"));
        pic.use_argb = options.lossless ? 1 : 0;
        pic.width = image.width();
        pic.height = image.height();
        const PictureFree freePicture{&pic};
        // A failed import is reported as NoMemory.
        if (!WebPPictureImportBGRA(&pic, image.constBits(), int(image.bytesPerLine())))
            return WriteStatus::failed(WriteCode::NoMemory);
        return encodeAndWrite(config, pic, path, metadata);
    }();
    if (!status.ok() && error)
        *error = writeStatusText(status);
    return status.ok();
}


namespace {

// WebP: opaque still lossy files, the decoder's finished rows gathered into strips.
RowRead readWebpRows(QFile& file, RowSink& sink, int stripRows)
{
    // The strip's `failed` flag tells a sink failure apart from a sink stop; both callbacks hand
    // on its answer.
    Strip strip;
    bool failed = false;
    const WebpRows read = decodeWebpRows(
        file, [&](int width, int height) { return strip.start(sink, width, height, stripRows, failed); },
        [&](const uchar* pixels, qsizetype stride, int first, int count) {
            return strip.copyRows(sink, pixels, stride, first, count, failed);
        });
    return rowReadOf(read, failed);
}

// RIFF at offset 0 and WEBP at offsets 8 to 11, with the RIFF size in between, so at least 12
// bytes are needed.
bool isWebp(const QByteArray& head)
{
    return head.size() >= 12 && head.startsWith("RIFF") && head.mid(8, 4) == "WEBP";
}

} // namespace

// The row is built once, on the first call, and the same row is returned to every later caller.
const FormatRow& webpFormat()
{
    static const FormatRow row{
        .format = PictureFormat::WebP,
        .name = QStringLiteral("WebP"),
        .word = QStringLiteral("webp"),
        .extensions = {QStringLiteral(".webp")},
        .mimeTypes = {QStringLiteral("image/webp")},
        .group = SourceGroup::Other,
        .readable = true,
        .writer = Writer::WebP,
        .target = Target::WebP,
        .identifies = isWebp,
        .loadWhole = LoadWebp,
        .readSize = webpPictureSize,
        .readRows = readWebpRows,
        .readMetadata = readWebpMetadata,
        .newWriter = makeWriter<WebpWriter>,
        .options = {{.flag = QStringLiteral("webp-lossless"),
                     .key = QStringLiteral("webpLossless"),
                     .help = QStringLiteral("Write WebP files lossless (the quality is then not used)."),
                     .onOff = &EncoderChoices::webpLossless}},
        .quality = true,
        .lossless = &EncoderChoices::webpLossless,
    };
    return row;
}

} // namespace quirn
