// heiffile.cpp — libheif: reading the primary picture of HEIC/AVIF files, their metadata, and writing AVIF.
#include "imagefiles/heiffile.h"

#include <QFile>

#include <libheif/heif.h>

#include <algorithm>
#include <cstring>
#include <memory>
#include <utility>

#include "imagefiles/av1decoder.h"
#include "imagefiles/pictureformat.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "imagefiles/formattable.h"
#include "imagefiles/strip.h"

namespace quirn {

namespace {

// An ISO base media file whose first box, "ftyp", names a HEIF brand: the AV1 ones are AVIF.
std::optional<PictureFormat> heifBrand(const QByteArray& head)
{
    // Twelve bytes are needed: the box size at 0..3, the type "ftyp" at 4..7 and the major brand
    // at 8..11; only the major brand is looked at, not the compatible brands after it.
    if (head.size() < 12 || head.mid(4, 4) != "ftyp")
        return std::nullopt;
    const QByteArray brand = head.mid(8, 4);
    // The AV1 brands are tested first and give AVIF; any brand in neither list gives nullopt, so
    // the file is not taken as HEIF at all.
    if (brand == "avif" || brand == "avis")
        return PictureFormat::Avif;
    static const char* const heif[] = {"heic", "heix", "hevc", "hevx", "heim", "heis", "mif1", "msf1"};
    if (std::any_of(std::begin(heif), std::end(heif), [&](const char* b) { return brand == b; }))
        return PictureFormat::Heif;
    return std::nullopt;
}

bool isHeifOrAvif(const QByteArray& head)
{
    // openHeif calls this on the file's first bytes, so a file of another kind is turned away
    // before it is read whole.
    return heifBrand(head).has_value();
}

// The whole file is handed to libheif; a file larger than this is not a picture we take.
constexpr qint64 kMaxHeifFile = 512LL * 1024 * 1024;

// Each deleter hands its pointer back to the libheif call that frees that kind of object, so the
// unique_ptrs below free contexts, handles, images, encoders and decoding options on every return
// path.
struct ContextDeleter {
    void operator()(heif_context* c) const { heif_context_free(c); }
};
struct HandleDeleter {
    void operator()(heif_image_handle* h) const { heif_image_handle_release(h); }
};
struct ImageDeleter {
    void operator()(heif_image* i) const { heif_image_release(i); }
};
struct EncoderDeleter {
    void operator()(heif_encoder* e) const { heif_encoder_release(e); }
};
struct OptionsDeleter {
    void operator()(heif_decoding_options* o) const { heif_decoding_options_free(o); }
};
using Context = std::unique_ptr<heif_context, ContextDeleter>;
using Handle = std::unique_ptr<heif_image_handle, HandleDeleter>;

// The file's bytes and the primary picture's handle; the context reads from `bytes` without a copy.
struct OpenedHeif {
    // Members are destroyed in reverse order, so the handle and then the context go before bytes,
    // which the context reads from until it is freed.
    QByteArray bytes;
    Context context;
    Handle primary;
};

// Registers libheif's built-in codecs, and our AV1 decoder in front of them, once per process.
void initHeif()
{
    // The lambda runs on the first call only, as a function-local static is initialised once, so
    // the AV1 decoder is registered a single time.
    static const bool initialised = [] {
        heif_init(nullptr);
        registerAv1Decoder();
        return true;
    }();
    Q_UNUSED(initialised);
}

bool sizeAllowed(long long width, long long height)
{
    // The product is taken in long long, so two sides of 65536 give 4294967296 without overflow; a
    // zero or negative side is refused.
    return width > 0 && height > 0 && width * height <= kMaxPicturePixels;
}

std::optional<OpenedHeif> openHeif(QFile& file)
{
    // The seek is needed because peek reads from the current position without moving it, so
    // readAll then starts at byte 0; the size limit is checked before anything is read.
    if (!file.seek(0) || file.size() > kMaxHeifFile || !isHeifOrAvif(file.peek(kFormatHeadBytes)))
        return std::nullopt;
    initHeif();
    OpenedHeif heif;
    heif.bytes = file.readAll();
    heif.context.reset(heif_context_alloc());
    if (!heif.context)
        return std::nullopt;
    // libheif refuses pictures wider or taller than this before it allocates them; our own limit on
    // the area follows once the sizes are known.
    heif_context_set_maximum_image_size_limit(heif.context.get(), 1 << 16);
    // The context reads from heif.bytes in place, so the bytes must stay alive and unchanged for
    // as long as the context and handle are used; OpenedHeif keeps the three together.
    if (heif_context_read_from_memory_without_copy(heif.context.get(), heif.bytes.constData(),
                                                   size_t(heif.bytes.size()), nullptr)
            .code
        != heif_error_Ok)
        return std::nullopt;
    heif_image_handle* handle = nullptr;
    // A success code with no handle is treated as a failure too.
    if (heif_context_get_primary_image_handle(heif.context.get(), &handle).code != heif_error_Ok || !handle)
        return std::nullopt;
    heif.primary.reset(handle);
    return heif;
}

// The file's own transforms (irot, imir) already turn the decoded picture; an EXIF Orientation
// carried into an output would make a viewer turn it a second time, so it becomes 1 (upright).
void markUpright(QByteArray& exif)
{
    const qsizetype size = exif.size();
    // Eight bytes are the TIFF header: the byte order, the 42 marker and the offset of IFD0.
    if (size < 8 || (!exif.startsWith("II") && !exif.startsWith("MM")))
        return;
    const bool little = exif[0] == 'I';
    auto byte = [&](qsizetype at) { return quint32(uchar(exif[at])); };
    auto u16 = [&](qsizetype at) { return little ? byte(at) | byte(at + 1) << 8 : byte(at) << 8 | byte(at + 1); };
    auto u32 = [&](qsizetype at) {
        return little ? byte(at) | byte(at + 1) << 8 | byte(at + 2) << 16 | byte(at + 3) << 24
                      : byte(at) << 24 | byte(at + 1) << 16 | byte(at + 2) << 8 | byte(at + 3);
    };
    // IFD0 must start after the header and leave room for its 2-byte entry count.
    const qint64 ifd0 = u32(4);
    if (ifd0 < 8 || ifd0 > size - 2)
        return;
    const qint64 count = u16(ifd0);
    // Each entry is 12 bytes after the count, and the loop stops at the first one that would pass
    // the end: with 100 bytes and IFD0 at 8, at most 7 entries are read, whatever the count says.
    for (qint64 i = 0; i < count && ifd0 + 2 + (i + 1) * 12 <= size; ++i) {
        const qsizetype entry = qsizetype(ifd0 + 2 + i * 12);
        // Tag 0x0112 is Orientation; only a SHORT with a count of 1 is changed, as its value then
        // sits in the first two bytes of the entry's value field, at entry + 8.
        if (u16(entry) == 0x0112 && u16(entry + 2) == 3 && u32(entry + 4) == 1) {
            // 1 is written in the block's byte order: "II" gives bytes 01 00, "MM" gives 00 01.
            // Only IFD0 is searched.
            exif[entry + 8] = char(little ? 1 : 0);
            exif[entry + 9] = char(little ? 0 : 1);
        }
    }
}

} // namespace


namespace {

// Checks the primary picture's coded size and its size after the file's transforms, then decodes it.
std::unique_ptr<heif_image, ImageDeleter> decodePrimary(heif_image_handle* handle, heif_colorspace colorspace,
                                                        heif_chroma chroma)
{
    // Both sizes are checked: the coded one (ispe) and the one after the file's rotation and
    // mirroring, which can swap width and height, before anything is decoded.
    if (!sizeAllowed(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle))
        || !sizeAllowed(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)))
        return nullptr;
    std::unique_ptr<heif_decoding_options, OptionsDeleter> options(heif_decoding_options_alloc());
    if (!options)
        return nullptr;
    // Transformations are applied, so the decoded picture is already upright, the case markUpright
    // relies on.
    options->ignore_transformations = 0;
    heif_image* decoded = nullptr;
    const heif_error error = heif_decode_image(handle, &decoded, colorspace, chroma, options.get());
    // The image is owned before the error is looked at, so a picture returned with an error is
    // still released.
    std::unique_ptr<heif_image, ImageDeleter> image(decoded);
    if (error.code != heif_error_Ok)
        image.reset();
    return image;
}

// A plane of 8-bit samples at least as large as the picture, or nullptr.
const uint8_t* plane8(const heif_image* image, heif_channel channel, int width, int height, int& stride)
{
    // The stride is written by libheif; a plane not 8-bit or smaller than width by height is
    // refused, so reading width bytes from each of height rows stays inside it.
    const uint8_t* data = heif_image_get_plane_readonly(image, channel, &stride);
    if (!data || heif_image_get_bits_per_pixel_range(image, channel) != 8
        || heif_image_get_width(image, channel) < width || heif_image_get_height(image, channel) < height)
        return nullptr;
    return data;
}

bool opaque8Bit(heif_image_handle* handle)
{
    // Only pictures with no alpha and 8-bit samples take the planar path; the chroma depth may be
    // 0 for a picture with no chroma.
    return !heif_image_handle_has_alpha_channel(handle) && heif_image_handle_get_luma_bits_per_pixel(handle) == 8
           && heif_image_handle_get_chroma_bits_per_pixel(handle) <= 8;
}

using RowsBegin = std::function<bool(int width, int height)>;
using RowOfPlanes = std::function<bool(int y, const uchar* red, const uchar* green, const uchar* blue)>;

// libheif gives the picture as three planes when asked for RGB 4:4:4: it makes them on its way to
// interleaved RGB anyway, so reading rows from them saves a picture-sized copy.
HeifRows opaqueRows(heif_image_handle* handle, const RowsBegin& begin, const RowOfPlanes& row)
{
    // NotThisWay tells the caller this picture has to go another way, as LoadHeif does with its
    // interleaved decode; nothing has been decoded yet.
    if (!opaque8Bit(handle)
        || !sizeAllowed(heif_image_handle_get_width(handle), heif_image_handle_get_height(handle)))
        return HeifRows::NotThisWay;
    const auto decoded = decodePrimary(handle, heif_colorspace_RGB, heif_chroma_444);
    if (!decoded)
        return HeifRows::Failed;
    // The size is taken from the decoded R plane, after the transforms, and checked again below
    // with the planes.
    const int width = heif_image_get_width(decoded.get(), heif_channel_R);
    const int height = heif_image_get_height(decoded.get(), heif_channel_R);
    int strides[3] = {};
    const uint8_t* planes[3] = {plane8(decoded.get(), heif_channel_R, width, height, strides[0]),
                                plane8(decoded.get(), heif_channel_G, width, height, strides[1]),
                                plane8(decoded.get(), heif_channel_B, width, height, strides[2])};
    if (!sizeAllowed(width, height) || !planes[0] || !planes[1] || !planes[2])
        return HeifRows::Failed;
    // begin may refuse the size, for instance when its buffer cannot be made; that is Stopped, not
    // Failed, and no row is given.
    if (!begin(width, height))
        return HeifRows::Stopped;
    for (int y = 0; y < height; ++y) {
        // The offset is computed in size_t, so y times the stride cannot overflow an int on a
        // large picture.
        auto at = [&](int c) { return planes[c] + std::size_t(y) * std::size_t(strides[c]); };
        if (!row(y, at(0), at(1), at(2)))
            return HeifRows::Stopped;
    }
    return HeifRows::Done;
}

} // namespace

// Each pixel becomes 0xAARRGGBB with alpha 0xFF: red 0x12, green 0x34 and blue 0x56 give
// 0xFF123456, the layout of a Format_RGB32 row.
void interleaveRgb(const uchar* red, const uchar* green, const uchar* blue, int width, quint32* out)
{
    for (int x = 0; x < width; ++x)
        out[x] = 0xFF000000u | quint32(red[x]) << 16 | quint32(green[x]) << 8 | quint32(blue[x]);
}

HeifRows decodeHeifRows(QFile& file, const RowsBegin& begin, const RowOfPlanes& row)
{
    std::optional<OpenedHeif> heif = openHeif(file);
    // A file that cannot be opened is Failed; a picture with alpha or deeper samples comes back
    // NotThisWay.
    return heif ? opaqueRows(heif->primary.get(), begin, row) : HeifRows::Failed;
}

std::optional<QSize> heifPictureSize(QFile& file)
{
    // The whole file is read into memory and parsed, but no pixels are decoded.
    const std::optional<OpenedHeif> heif = openHeif(file);
    if (!heif)
        return std::nullopt;
    heif_image_handle* handle = heif->primary.get();
    // These are the sizes after the file's transforms, the size the decoded picture will have; the
    // coded size must also pass.
    const int width = heif_image_handle_get_width(handle), height = heif_image_handle_get_height(handle);
    if (!sizeAllowed(heif_image_handle_get_ispe_width(handle), heif_image_handle_get_ispe_height(handle))
        || !sizeAllowed(width, height))
        return std::nullopt;
    return QSize(width, height);
}

std::optional<QImage> LoadHeif(QFile& file)
{
    std::optional<OpenedHeif> heif = openHeif(file);
    if (!heif)
        return std::nullopt;
    heif_image_handle* handle = heif->primary.get();
    if (opaque8Bit(handle)) {
        // The same rows as the conversion streams.
        QImage image;
        const HeifRows read = opaqueRows(
            handle,
            [&](int width, int height) {
                // A QImage that cannot be allocated is null, and returning false ends the read as
                // Stopped.
                image = QImage(width, height, QImage::Format_RGB32);
                return !image.isNull();
            },
            [&](int y, const uchar* red, const uchar* green, const uchar* blue) {
                interleaveRgb(red, green, blue, image.width(), reinterpret_cast<quint32*>(image.scanLine(y)));
                return true;
            });
        // Any result but Done, including a begin that refused, gives no picture.
        if (read == HeifRows::Done)
            return image;
        return std::nullopt;
    }
    // Pictures with alpha, or with samples deeper than 8 bits, are decoded interleaved here, RGBA
    // when there is alpha.
    const bool alpha = heif_image_handle_has_alpha_channel(handle) != 0;
    const auto decoded =
        decodePrimary(handle, heif_colorspace_RGB, alpha ? heif_chroma_interleaved_RGBA : heif_chroma_interleaved_RGB);
    if (!decoded)
        return std::nullopt;
    const int width = heif_image_get_width(decoded.get(), heif_channel_interleaved);
    const int height = heif_image_get_height(decoded.get(), heif_channel_interleaved);
    int stride = 0;
    const uint8_t* data = heif_image_get_plane_readonly(decoded.get(), heif_channel_interleaved, &stride);
    const int bytesPerPixel = alpha ? 4 : 3;
    // A stride shorter than width times 3 or 4 bytes would make the rows overlap, so the picture
    // is refused.
    if (!data || !sizeAllowed(width, height) || stride < width * bytesPerPixel)
        return std::nullopt;
    // The planes hold 8 bits a sample here: libheif converts deeper pictures for interleaved RGB(A).
    if (heif_image_get_bits_per_pixel_range(decoded.get(), heif_channel_interleaved) != 8)
        return std::nullopt;
    // Format_ARGB32 is not premultiplied, so the straight alpha libheif gives can be copied
    // through qRgba as it is.
    QImage image(width, height, alpha ? QImage::Format_ARGB32 : QImage::Format_RGB32);
    if (image.isNull())
        return std::nullopt;
    for (int y = 0; y < height; ++y) {
        const uint8_t* in = data + std::size_t(y) * std::size_t(stride);
        QRgb* out = reinterpret_cast<QRgb*>(image.scanLine(y));
        // The input moves 3 bytes a pixel without alpha and 4 with it; RGB pixels get alpha 255.
        for (int x = 0; x < width; ++x, in += bytesPerPixel)
            out[x] = qRgba(in[0], in[1], in[2], alpha ? in[3] : 255);
    }
    return image;
}

PictureMetadata readHeifMetadata(QFile& file)
{
    // A file that cannot be opened gives empty metadata, not an error.
    PictureMetadata metadata;
    std::optional<OpenedHeif> heif = openHeif(file);
    if (!heif)
        return metadata;
    heif_image_handle* handle = heif->primary.get();
    heif_item_id id = 0;
    // Only the first Exif block is asked for; a handle with none leaves exif empty.
    if (heif_image_handle_get_list_of_metadata_block_IDs(handle, "Exif", &id, 1) == 1) {
        const size_t size = heif_image_handle_get_metadata_size(handle, id);
        // HEIF's Exif item begins with a 4-byte offset to the TIFF header, so a block of 4 bytes
        // or fewer holds nothing after it; the upper bound keeps the size within a qsizetype.
        if (size > 4 && size < size_t(kMaxHeifFile)) {
            QByteArray block(qsizetype(size), '\0');
            if (heif_image_handle_get_metadata(handle, id, block.data()).code == heif_error_Ok) {
                metadata.exif = exifOfBox(block);
                // This comes after exifOfBox, on the TIFF block itself, as the decoded pictures
                // already have the file's transforms applied.
                markUpright(metadata.exif);
            }
        }
    }
    // Only 'prof' and 'rICC' profiles have raw bytes; a file with only an nclx description gets no
    // ICC here.
    if (heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_prof
        || heif_image_handle_get_color_profile_type(handle) == heif_color_profile_type_rICC) {
        const size_t size = heif_image_handle_get_raw_color_profile_size(handle);
        if (size > 0 && size < size_t(kMaxHeifFile)) {
            QByteArray icc(qsizetype(size), '\0');
            if (heif_image_handle_get_raw_color_profile(handle, icc.data()).code == heif_error_Ok)
                metadata.icc = icc; // readMetadataOf checks it, and tells a broken one
        }
    }
    heif_color_profile_nclx* nclx = nullptr;
    if (heif_image_handle_get_nclx_color_profile(handle, &nclx).code == heif_error_Ok && nclx) {
        // The colour primaries and transfer characteristics are copied as ints before the nclx
        // profile is freed.
        metadata.coded = {int(nclx->color_primaries), int(nclx->transfer_characteristics)};
        heif_nclx_color_profile_free(nclx);
    }
    return metadata;
}

// The RGB picture being filled, the start of its interleaved plane, its stride in bytes and its
// size.
struct AvifWriter::Picture {
    std::unique_ptr<heif_image, ImageDeleter> image;
    uint8_t* data = nullptr;
    int stride = 0;
    int width = 0;
    int height = 0;
};

AvifWriter::AvifWriter() = default;
AvifWriter::~AvifWriter() = default;

namespace {

WriteStatus heifFailure(const heif_error& e)
{
    if (e.code == heif_error_Memory_allocation_error)
        return WriteStatus::failed(WriteCode::NoMemory);
    return WriteStatus::encoder(QStringLiteral("AVIF: ") + QString::fromUtf8(e.message));
}

} // namespace

WriteStatus AvifWriter::open(const QString&, QSize size, const WriteOptions& options, const PictureMetadata& metadata)
{
    // Any picture from an earlier open is dropped first, so a writer can be reopened after a
    // failure.
    abandon();
    if (size.width() <= 0 || size.height() <= 0)
        return WriteStatus::failed(WriteCode::BadCall);
    initHeif();
    auto picture = std::make_unique<Picture>();
    heif_image* image = nullptr;
    heif_error e = heif_image_create(size.width(), size.height(), heif_colorspace_RGB, heif_chroma_interleaved_RGB, &image);
    picture->image.reset(image);
    if (e.code != heif_error_Ok || !image)
        return heifFailure(e);
    // One interleaved plane of 8 bits a sample, 3 bytes a pixel.
    if ((e = heif_image_add_plane(image, heif_channel_interleaved, size.width(), size.height(), 8)).code != heif_error_Ok)
        return heifFailure(e);
    // The plane belongs to the image, so data stays valid as long as picture->image is held.
    picture->data = heif_image_get_plane(image, heif_channel_interleaved, &picture->stride);
    if (!picture->data)
        return WriteStatus::failed(WriteCode::NoMemory);
    picture->width = size.width();
    picture->height = size.height();
    picture_ = std::move(picture);
    // The quality and speed are kept as given and clamped only when the picture is encoded.
    options_ = {options.quality, options.avifSpeed};
    metadata_ = metadata;
    return WriteStatus::done();
}

void AvifWriter::abandon()
{
    picture_.reset();
    metadata_ = {};
    next_ = 0;
}

WriteStatus AvifWriter::writeRows(const QImage& image, int first, int count)
{
    // Rows must be Format_RGB32, the picture's width, inside the image, and must not run past the
    // picture's height; any breach drops the whole picture, so the caller has to open again.
    if (!picture_ || image.width() != picture_->width || image.format() != QImage::Format_RGB32 || count < 0
        || first < 0 || first + count > image.height() || next_ + count > picture_->height) {
        abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
    for (int i = 0; i < count; ++i) {
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(first + i));
        // Rows go on from next_: with next_ at 16 and a count of 16, rows 16 to 31 of the picture
        // are filled.
        packRgbRow(in, picture_->width, picture_->data + std::size_t(next_ + i) * std::size_t(picture_->stride));
    }
    next_ += count;
    return WriteStatus::done();
}

namespace {

heif_error appendBytes(heif_context*, const void* data, size_t size, void* user)
{
    // libheif's writer callback: user is the QByteArray given to heif_context_write, and each
    // chunk is appended to it.
    static_cast<QByteArray*>(user)->append(static_cast<const char*>(data), qsizetype(size));
    return heif_error{heif_error_Ok, heif_suberror_Unspecified, ""};
}

} // namespace

WriteStatus AvifWriter::commit(const QString& path)
{
    QByteArray bytes;
    const WriteStatus coded = commitToMemory(bytes);
    // The file is written only when the encoding succeeded, so a failed encode leaves nothing at
    // path.
    return coded.ok() ? writeFileBytes(path, bytes.constData(), bytes.size()) : coded;
}

WriteStatus AvifWriter::commitToMemory(QByteArray& bytes)
{
    // Every row must have been written; a short picture is dropped.
    if (!picture_ || next_ != picture_->height) {
        abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
    // The picture and metadata are moved out before encoding, so whatever the result the writer is
    // left empty and needs open before it is used again.
    const std::unique_ptr<Picture> picture = std::move(picture_);
    const PictureMetadata metadata = std::exchange(metadata_, {});
    next_ = 0;
    Context context(heif_context_alloc());
    if (!context)
        return WriteStatus::failed(WriteCode::NoMemory);
    heif_encoder* encoderRaw = nullptr;
    heif_error e = heif_context_get_encoder_for_format(context.get(), heif_compression_AV1, &encoderRaw);
    if (e.code != heif_error_Ok || !encoderRaw)
        return WriteStatus::encoder(QStringLiteral("this system's libheif has no AVIF encoder"));
    const std::unique_ptr<heif_encoder, EncoderDeleter> encoder(encoderRaw);
    // The quality is clamped, so 0 becomes 1 and 150 becomes 100.
    if ((e = heif_encoder_set_lossy_quality(encoder.get(), std::clamp(options_.quality, 1, 100))).code != heif_error_Ok)
        return heifFailure(e);
    // One thread per conversion: the batch runs a conversion on every core already.
    heif_encoder_set_parameter_integer(encoder.get(), "threads", 1);
    // The speed is clamped, so 12 becomes 9.
    if ((e = heif_encoder_set_parameter_integer(encoder.get(), "speed", std::clamp(options_.speed, 0, 9))).code
        != heif_error_Ok)
        return heifFailure(e);
    heif_image* image = picture->image.get();
    // The ICC profile is attached to the image before encoding, as a 'prof' profile.
    if (!metadata.icc.isEmpty()
        && (e = heif_image_set_raw_color_profile(image, "prof", metadata.icc.constData(), size_t(metadata.icc.size())))
                   .code
               != heif_error_Ok)
        return heifFailure(e);
    heif_image_handle* handleRaw = nullptr;
    if ((e = heif_context_encode_image(context.get(), image, encoder.get(), nullptr, &handleRaw)).code != heif_error_Ok)
        return heifFailure(e);
    const Handle handle(handleRaw);
    // The Exif block is attached to the handle the encoder made, so it has to follow the encoding.
    if (!metadata.exif.isEmpty()
        && (e = heif_context_add_exif_metadata(context.get(), handleRaw, metadata.exif.constData(), int(metadata.exif.size())))
                   .code
               != heif_error_Ok)
        return heifFailure(e);
    bytes.clear();
    // A version 1 writer whose callback appends each chunk to bytes, which were cleared just
    // before.
    heif_writer writer{1, appendBytes};
    if ((e = heif_context_write(context.get(), &writer, &bytes)).code != heif_error_Ok)
        return heifFailure(e);
    return WriteStatus::done();
}

bool SaveAvif(const QImage& picture, const QString& path, const AvifOptions& options, const PictureMetadata& metadata,
              QString* error)
{
    AvifWriter writer;
    WriteOptions written;
    written.quality = options.quality;
    written.avifSpeed = options.speed;
    // The picture is converted to Format_RGB32, the only format writeRows accepts; a null picture
    // fails as a bad call.
    const WriteStatus status = picture.isNull() ? WriteStatus::failed(WriteCode::BadCall)
                                                : writeWholePicture(writer, picture.convertToFormat(QImage::Format_RGB32),
                                                                    path, written, metadata);
    // The message is written only when the caller asked for one.
    if (!status.ok() && error)
        *error = writeStatusText(status);
    return status.ok();
}


namespace {

// HEIF and AVIF: libheif decodes the picture whole into planes; their rows are gathered into strips.
RowRead readHeifRows(QFile& file, RowSink& sink, int stripRows)
{
    // The strip gathers stripRows rows before handing them to the sink; failed records a failure
    // of the sink, which rowReadOf weighs together with the decode's result.
    Strip strip;
    bool failed = false;
    const HeifRows read = decodeHeifRows(
        file, [&](int width, int height) { return strip.start(sink, width, height, stripRows, failed); },
        [&](int y, const uchar* red, const uchar* green, const uchar* blue) {
            interleaveRgb(red, green, blue, strip.width(), reinterpret_cast<quint32*>(strip.nextRow()));
            return strip.rowFilled(sink, y, failed);
        });
    return rowReadOf(read, failed);
}

bool isHeif(const QByteArray& head)
{
    // The HEIF and AVIF rows each accept only their own brands, so the same ftyp box never matches
    // both.
    return heifBrand(head) == PictureFormat::Heif;
}

bool isAvif(const QByteArray& head)
{
    return heifBrand(head) == PictureFormat::Avif;
}

} // namespace

const FormatRow& heifFormat()
{
    // HEIF is read only: no writer, so its target is Recompress and it is never chosen as an
    // output.
    static const FormatRow row{
        .format = PictureFormat::Heif,
        .name = QStringLiteral("HEIF"),
        .word = QStringLiteral("heif"),
        .extensions = {QStringLiteral(".heic"), QStringLiteral(".heif"), QStringLiteral(".hif")},
        .mimeTypes = {QStringLiteral("image/heic"), QStringLiteral("image/heif")},
        .group = SourceGroup::Other,
        .readable = true,
        .writer = Writer::None,
        .target = Target::Recompress,
        .identifies = isHeif,
        .loadWhole = LoadHeif,
        .readSize = heifPictureSize,
        .readRows = readHeifRows,
        .readMetadata = readHeifMetadata,
    };
    return row;
}

const FormatRow& avifFormat()
{
    // AVIF is both read and written; it takes the quality and has no lossless switch, so
    // writesAtQuality holds for it whatever the choices.
    static const FormatRow row{
        .format = PictureFormat::Avif,
        .name = QStringLiteral("AVIF"),
        .word = QStringLiteral("avif"),
        .extensions = {QStringLiteral(".avif")},
        .mimeTypes = {QStringLiteral("image/avif")},
        .group = SourceGroup::Other,
        .readable = true,
        .writer = Writer::Avif,
        .target = Target::Avif,
        .identifies = isAvif,
        .loadWhole = LoadHeif,
        .readSize = heifPictureSize,
        .readRows = readHeifRows,
        .readMetadata = readHeifMetadata,
        .newWriter = makeWriter<AvifWriter>,
        .options = {{.flag = QStringLiteral("avif-speed"),
                     .key = QStringLiteral("avifSpeed"),
                     .help = QStringLiteral("AVIF encoder speed, 0 (slowest, smallest files) to 9 (6)."),
                     .number = &EncoderChoices::avifSpeed,
                     .minimum = kMinAvifSpeed,
                     .maximum = kMaxAvifSpeed}},
        .quality = true,
    };
    return row;
}

} // namespace quirn
