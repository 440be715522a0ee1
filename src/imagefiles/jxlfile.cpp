// jxlfile.cpp — JPEG XL through libjxl on one thread: whole and streamed decoding, the Exif box and colour profile, encoding and JPEG transcoding.
#include "imagefiles/jxlfile.h"

#include <jxl/decode.h>
#include <jxl/encode.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

#include "imagefiles/formattable.h"
#include "imagefiles/pictureformat.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/strip.h"
#include "platform/rowpages.h"

namespace quirn {

namespace {

// The whole file goes to libjxl; a file larger than this is not a picture we take.
constexpr qint64 kMaxJxlFile = 512LL * 1024 * 1024;
// An Exif box larger than this is left out (a JPEG marker holds less than 64 KiB of it anyway).
constexpr qsizetype kMaxExifBox = 1 << 20;

// The deleters let every early return destroy the decoder or encoder, so no path below calls
// JxlDecoderDestroy or JxlEncoderDestroy itself.
struct DecoderDeleter {
    void operator()(JxlDecoder* d) const { JxlDecoderDestroy(d); }
};
struct EncoderDeleter {
    void operator()(JxlEncoder* e) const { JxlEncoderDestroy(e); }
};
using Decoder = std::unique_ptr<JxlDecoder, DecoderDeleter>;
using Encoder = std::unique_ptr<JxlEncoder, EncoderDeleter>;

// Each reader starts here and reads the file again from its first byte. The seek makes earlier
// reads of the same QFile harmless, the size check comes before readAll so an oversized file is
// never read, and the kind is judged from the content, not the file name.
std::optional<QByteArray> readJxlBytes(QFile& file)
{
    if (file.size() > kMaxJxlFile || !file.seek(0))
        return std::nullopt;
    QByteArray bytes = file.readAll();
    if (formatOfContent(bytes.left(kFormatHeadBytes)) != PictureFormat::Jxl)
        return std::nullopt;
    return bytes;
}

// A decoder over all of `bytes` (which must outlive it) that reports `events`.
Decoder decoderFor(const QByteArray& bytes, int events)
{
    // A null memory manager means libjxl's default allocator; no parallel runner is set, so
    // decoding and every callback run on the calling thread.
    Decoder decoder(JxlDecoderCreate(nullptr));
    if (!decoder || JxlDecoderSubscribeEvents(decoder.get(), events) != JXL_DEC_SUCCESS
        || JxlDecoderSetInput(decoder.get(), reinterpret_cast<const uint8_t*>(bytes.constData()), size_t(bytes.size()))
               != JXL_DEC_SUCCESS)
        return {};
    // Closing the input tells libjxl these are all the bytes there will be, so a truncated file
    // ends in an error event instead of a request for more input.
    JxlDecoderCloseInput(decoder.get());
    return decoder;
}

// The product is taken in long long so that sides such as 65536 × 65536 cannot overflow int before
// the limit is compared; a zero side is refused as well.
bool sizeAllowed(const JxlBasicInfo& info)
{
    return info.xsize > 0 && info.ysize > 0 && (long long)info.xsize * info.ysize <= kMaxPicturePixels;
}

} // namespace

// Only basic info is subscribed, so a readable header makes the first ProcessInput return
// JXL_DEC_BASIC_INFO; any other status, an error included, gives nullopt.
std::optional<QSize> jxlPictureSize(QFile& file)
{
    const std::optional<QByteArray> bytes = readJxlBytes(file);
    if (!bytes)
        return std::nullopt;
    const Decoder decoder = decoderFor(*bytes, JXL_DEC_BASIC_INFO);
    if (!decoder || JxlDecoderProcessInput(decoder.get()) != JXL_DEC_BASIC_INFO)
        return std::nullopt;
    // As LoadJxl takes it: with the orientation applied, as the decoder reports it by default.
    JxlBasicInfo info;
    if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS || !sizeAllowed(info))
        return std::nullopt;
    return QSize(int(info.xsize), int(info.ysize));
}

// Events come in order: basic info sizes the QImage, the buffer request points libjxl straight at
// the QImage's bits, and the full-image event fixes the byte order. Unpremultiplied alpha is asked
// for because Format_ARGB32 holds straight, not premultiplied, alpha.
std::optional<QImage> LoadJxl(QFile& file)
{
    const std::optional<QByteArray> bytes = readJxlBytes(file);
    if (!bytes)
        return std::nullopt;
    const Decoder decoder = decoderFor(*bytes, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE);
    if (!decoder || JxlDecoderSetUnpremultiplyAlpha(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS)
        return std::nullopt;
    // RGBA in memory; swapped to Qt's 0xAARRGGBB once the frame is complete.
    const JxlPixelFormat format{4, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    // Stays null until basic info arrives; the buffer case checks this, so a buffer request that
    // comes first fails.
    QImage image;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS || !sizeAllowed(info))
                return std::nullopt;
            // Even without alpha the decoder writes four channels; the fourth byte is set to 0xFF
            // afterwards, as RGB32 needs.
            image = QImage(int(info.xsize), int(info.ysize),
                           info.alpha_bits > 0 ? QImage::Format_ARGB32 : QImage::Format_RGB32);
            if (image.isNull())
                return std::nullopt;
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER: {
            size_t needed = 0;
            // Alignment 0 asks for packed rows of width × 4 bytes, which is also QImage's layout
            // for 32-bit rows, so the sizes must agree exactly; for 100 × 50, 20000 bytes each. A
            // mismatch would let libjxl write past or short of the image, so it fails the load.
            if (image.isNull() || JxlDecoderImageOutBufferSize(decoder.get(), &format, &needed) != JXL_DEC_SUCCESS
                || needed != size_t(image.sizeInBytes())
                || JxlDecoderSetImageOutBuffer(decoder.get(), &format, image.bits(), needed) != JXL_DEC_SUCCESS)
                return std::nullopt;
            break;
        }
        case JXL_DEC_FULL_IMAGE: {
            // The first frame (an animation's first, composed) is the picture.
            const bool opaque = image.format() == QImage::Format_RGB32;
            for (int y = 0; y < image.height(); ++y) {
                uchar* p = image.scanLine(y);
                for (int x = 0; x < image.width(); ++x, p += 4) {
                    // Bytes R,G,B,A become B,G,R,A, the order in which Format_ARGB32 keeps a pixel
                    // in memory on a little-endian machine.
                    std::swap(p[0], p[2]);
                    if (opaque)
                        p[3] = 0xFF;
                }
            }
            // Returning at the first full image means later frames are never decoded.
            return image;
        }
        default:
            return std::nullopt; // an error, or input that ends before the picture does
        }
    }
}

namespace {

// Gathers the rows libjxl renders and hands on each run of them that follows the rows handed on.
struct RowGatherer {
    int width = 0;
    int height = 0;
    // Four bytes a pixel for the 0xFFRRGGBB output, although libjxl hands over three.
    std::size_t stride = 0;
    // Owned by decodeJxlRows; sized for the whole picture, with rows before `delivered` given
    // back.
    RowPages* pages = nullptr;
    std::vector<int> filled; // pixels of each row written so far
    // The number of rows handed on, which is also the first row not yet handed on.
    int delivered = 0;
    bool broken = false;     // a write outside the picture or into rows already handed on
    bool stopped = false;    // the receiver stopped
    // Points at decodeJxlRows's `rows` argument, which outlives the gatherer.
    const std::function<bool(const uchar*, qsizetype, int, int)>* rows = nullptr;

    // Hands on the longest run of complete rows starting at `delivered`, in one call. With
    // delivered 3, rows 3 to 5 full and row 6 half written, it calls rows(…, 3, 3), sets delivered
    // to 6 and releases the first 6 × stride bytes. A false return only sets `stopped`;
    // `delivered` still moves on.
    void handOn()
    {
        int end = delivered;
        while (end < height && filled[std::size_t(end)] == width)
            ++end;
        if (end == delivered)
            return;
        if (!(*rows)(pages->data() + std::size_t(delivered) * stride, qsizetype(stride), delivered, end - delivered))
            stopped = true;
        delivered = end;
        // The callback refuses any write below `delivered`, so the memory of these rows is never
        // touched again.
        pages->release(std::size_t(delivered) * stride);
    }

    // libjxl's image-out callback: `count` RGB pixels starting at column x of row y. Once `broken`
    // or `stopped` is set, every later call is ignored, since libjxl cannot be told to stop.
    static void pixels(void* opaque, size_t x, size_t y, size_t count, const void* rgb)
    {
        auto* g = static_cast<RowGatherer*>(opaque);
        if (g->broken || g->stopped)
            return;
        // `count > width - x` is written so it cannot overflow, unlike x + count. The last two
        // tests refuse rows already handed on (their memory may be gone) and writes that add up to
        // more than a row, which would overlap.
        if (y >= size_t(g->height) || x >= size_t(g->width) || count > size_t(g->width) - x || int(y) < g->delivered
            || g->filled[y] + int(count) > g->width) {
            g->broken = true;
            return;
        }
        const auto* in = static_cast<const uchar*>(rgb);
        auto* out = reinterpret_cast<quint32*>(g->pages->data() + y * g->stride) + x;
        for (size_t i = 0; i < count; ++i, in += 3)
            out[i] = 0xFF000000u | quint32(in[0]) << 16 | quint32(in[1]) << 8 | quint32(in[2]);
        g->filled[y] += int(count);
        // Only the row due next can start a run; a later row that fills waits until every row
        // above it is full.
        if (int(y) == g->delivered && g->filled[y] == g->width)
            g->handOn();
    }
};

} // namespace

// NotThisWay is returned before begin is called, so the caller can still load the file whole;
// Stopped means begin or rows returned false; Done needs every row handed on. Basic info must come
// before the buffer request, which installs the callback only after begin has agreed.
JxlRows decodeJxlRows(QFile& file, const std::function<bool(int width, int height)>& begin,
                      const std::function<bool(const uchar* pixels, qsizetype stride, int first, int count)>& rows)
{
    const std::optional<QByteArray> bytes = readJxlBytes(file);
    if (!bytes)
        return JxlRows::NotThisWay;
    const Decoder decoder = decoderFor(*bytes, JXL_DEC_BASIC_INFO | JXL_DEC_FULL_IMAGE);
    // Only so the basic info tells the stored orientation: turned pictures are left to the whole load.
    if (!decoder || JxlDecoderSetKeepOrientation(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS)
        return JxlRows::Failed;
    // Three packed bytes a pixel, the layout RowGatherer::pixels reads.
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    std::unique_ptr<RowPages> pages;
    RowGatherer gatherer;
    gatherer.rows = &rows;
    bool begun = false;
    for (;;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO: {
            JxlBasicInfo info;
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
                return JxlRows::Failed;
            // The whole load settles these: their rows are not the plain rendering of one frame.
            if (info.alpha_bits > 0 || info.have_animation || info.bits_per_sample > 8 || info.exponent_bits_per_sample > 0
                || info.orientation != JXL_ORIENT_IDENTITY)
                return JxlRows::NotThisWay;
            if (!sizeAllowed(info))
                return JxlRows::Failed;
            gatherer.width = int(info.xsize);
            gatherer.height = int(info.ysize);
            gatherer.stride = std::size_t(info.xsize) * 4;
            // Memory for the whole picture is taken at once; a null data pointer means it could
            // not be had.
            pages = std::make_unique<RowPages>(gatherer.stride * info.ysize);
            if (!pages->data())
                return JxlRows::Failed;
            gatherer.pages = pages.get();
            try {
                // assign can throw for a very tall picture; that is reported as Failed, not let
                // out as an exception.
                gatherer.filled.assign(info.ysize, 0);
            } catch (const std::bad_alloc&) {
                return JxlRows::Failed;
            }
            // Returning Stopped here means rows is never called.
            if (!begin(gatherer.width, gatherer.height))
                return JxlRows::Stopped;
            begun = true;
            break;
        }
        case JXL_DEC_NEED_IMAGE_OUT_BUFFER:
            // A buffer request before basic info would leave the gatherer unsized, so it fails.
            if (!begun
                || JxlDecoderSetImageOutCallback(decoder.get(), &format, &RowGatherer::pixels, &gatherer) != JXL_DEC_SUCCESS)
                return JxlRows::Failed;
            break;
        case JXL_DEC_FULL_IMAGE:
            // Checked before and after the final handOn: an earlier rows call may already have
            // refused, and this last one may refuse too.
            if (gatherer.stopped)
                return JxlRows::Stopped;
            gatherer.handOn();
            if (gatherer.stopped)
                return JxlRows::Stopped;
            // Rows that libjxl never wrote, or a write the callback refused, leave delivered short
            // of the height.
            if (gatherer.broken || gatherer.delivered != gatherer.height)
                return JxlRows::Failed;
            break;
        case JXL_DEC_SUCCESS:
            // Success without basic info, or with rows missing, is still a failure.
            return begun && gatherer.delivered == gatherer.height ? JxlRows::Done : JxlRows::Failed;
        default:
            // An error that follows a refusing receiver is reported as Stopped, since the receiver
            // ended the read first.
            return gatherer.stopped ? JxlRows::Stopped : JxlRows::Failed;
        }
    }
}

namespace {

// All four fields must match; a different white point, primaries or transfer curve is not plain
// sRGB.
bool isSrgb(const JxlColorEncoding& c)
{
    return c.color_space == JXL_COLOR_SPACE_RGB && c.white_point == JXL_WHITE_POINT_D65
           && c.primaries == JXL_PRIMARIES_SRGB && c.transfer_function == JXL_TRANSFER_FUNCTION_SRGB;
}

} // namespace

// Whatever was read before a failure is returned; an unreadable or non-JPEG XL file gives empty
// metadata. Decompressing boxes lets an Exif box stored compressed be read and named as Exif.
PictureMetadata readJxlMetadata(QFile& file)
{
    PictureMetadata metadata;
    const std::optional<QByteArray> bytes = readJxlBytes(file);
    if (!bytes)
        return metadata;
    const Decoder decoder = decoderFor(*bytes, JXL_DEC_BASIC_INFO | JXL_DEC_COLOR_ENCODING | JXL_DEC_BOX);
    if (!decoder || JxlDecoderSetDecompressBoxes(decoder.get(), JXL_TRUE) != JXL_DEC_SUCCESS)
        return metadata;
    JxlBasicInfo info{};
    // Grows by doubling while libjxl writes into it; exifBox takes the finished box.
    QByteArray box;       // the Exif box being read
    bool inExif = false;
    QByteArray exifBox;
    // Release returns how many bytes at the end of the buffer were not written, so trimming them
    // leaves the box's exact length. It runs when the next box starts and at the end of input.
    const auto endBox = [&] {
        if (!inExif)
            return;
        const size_t unused = JxlDecoderReleaseBoxBuffer(decoder.get());
        box.resize(box.size() - qsizetype(unused));
        exifBox = box;
        inExif = false;
    };
    for (bool more = true; more;) {
        switch (JxlDecoderProcessInput(decoder.get())) {
        case JXL_DEC_BASIC_INFO:
            if (JxlDecoderGetBasicInfo(decoder.get(), &info) != JXL_DEC_SUCCESS)
                more = false;
            break;
        case JXL_DEC_COLOR_ENCODING: {
            // The profile of the pixels as decoded; plain sRGB goes without one, as other formats' files do.
            JxlColorEncoding encoding;
            // No profile is kept when the target colour space is plain sRGB or not RGB at all;
            // grey pictures therefore carry none.
            if (JxlDecoderGetColorAsEncodedProfile(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &encoding)
                    == JXL_DEC_SUCCESS
                && (isSrgb(encoding) || encoding.color_space != JXL_COLOR_SPACE_RGB))
                break;
            size_t size = 0;
            // Profiles over 4 MiB (four times the Exif limit) or of zero size are left out.
            if (JxlDecoderGetICCProfileSize(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA, &size) != JXL_DEC_SUCCESS
                || size == 0 || size > size_t(kMaxExifBox) * 4)
                break;
            QByteArray icc(qsizetype(size), '\0');
            if (JxlDecoderGetColorAsICCProfile(decoder.get(), nullptr, JXL_COLOR_PROFILE_TARGET_DATA,
                                               reinterpret_cast<uint8_t*>(icc.data()), size)
                    == JXL_DEC_SUCCESS
                && iccProfileSound(icc))
                metadata.icc = icc;
            break;
        }
        case JXL_DEC_BOX: {
            endBox();
            JxlBoxType type;
            // Once one Exif box is kept, later ones are not read; a box dropped as too large
            // leaves exifBox empty, so a later Exif box can still be taken.
            if (exifBox.isEmpty() && JxlDecoderGetBoxType(decoder.get(), type, JXL_TRUE) == JXL_DEC_SUCCESS
                && std::memcmp(type, "Exif", 4) == 0) {
                // Starts at 4 KiB and doubles each time libjxl asks for more room.
                box = QByteArray(4096, '\0');
                inExif = JxlDecoderSetBoxBuffer(decoder.get(), reinterpret_cast<uint8_t*>(box.data()), size_t(box.size()))
                         == JXL_DEC_SUCCESS;
            }
            break;
        }
        case JXL_DEC_BOX_NEED_MORE_OUTPUT: {
            // Taken before the resize: release returns the unused tail, so with a full 4096-byte
            // buffer used is 4096. The buffer is then set again at offset 4096 of the 8192-byte
            // array, from data() because the resize may have moved it.
            const qsizetype used = box.size() - qsizetype(JxlDecoderReleaseBoxBuffer(decoder.get()));
            // Doubling from 4 KiB reaches 1 MiB after eight requests; the box is then dropped.
            if (box.size() >= kMaxExifBox) {
                inExif = false; // too large to be an EXIF block: left out
                box.clear();
                break;
            }
            box.resize(box.size() * 2);
            if (JxlDecoderSetBoxBuffer(decoder.get(), reinterpret_cast<uint8_t*>(box.data()) + used,
                                       size_t(box.size() - used))
                != JXL_DEC_SUCCESS)
                more = false;
            break;
        }
        case JXL_DEC_SUCCESS:
            endBox();
            more = false;
            break;
        default:
            more = false; // damage further on: what was read before it stands
            break;
        }
    }
    // libjxl turned the pixels by the codestream's orientation: a carried Orientation would turn them again.
    if (const QByteArray exif = exifOfBox(exifBox); !exif.isEmpty())
        metadata.exif = exifForOutput(exif, int(info.xsize), int(info.ysize), true);
    return metadata;
}

float jxlDistanceForQuality(int quality)
{
    const int q = std::clamp(quality, 1, 100);
    // Worked values: 100 gives 0.1, 90 gives 0.1 + 10 × 0.09 = 1.0, 30 gives 6.4, 20 gives 6.4 +
    // 2.5² / 6.25 = 7.4, 5 gives about 22.0.
    const double distance = q >= 30 ? 0.1 + (100 - q) * 0.09 : 6.4 + std::pow(2.5, (30 - q) / 5.0) / 6.25;
    // The curve passes 25 just below quality 5, so qualities 1 to 4 all give 25.
    return float(std::min(distance, 25.0)); // libjxl takes no more than 25
}

namespace {

// Running out of memory is reported as such; any other libjxl error is passed on as its number in
// the message.
WriteStatus encoderFailure(JxlEncoder* encoder)
{
    const JxlEncoderError error = JxlEncoderGetError(encoder);
    if (error == JXL_ENC_ERR_OOM)
        return WriteStatus::failed(WriteCode::NoMemory);
    return WriteStatus::encoder(QStringLiteral("the JPEG XL encoder failed (%1)").arg(int(error)));
}

// Everything the encoder was given, coded into `out`.
WriteStatus takeOutput(JxlEncoder* encoder, QByteArray& out)
{
    // Starts at 64 KiB and doubles while libjxl reports it needs more room; libjxl moves `next`
    // and shrinks `available` as it writes.
    out = QByteArray(64 * 1024, '\0');
    std::size_t used = 0;
    for (;;) {
        auto* next = reinterpret_cast<uint8_t*>(out.data()) + used;
        size_t available = size_t(out.size()) - used;
        const JxlEncoderStatus status = JxlEncoderProcessOutput(encoder, &next, &available);
        // Worked out from `next` before the resize, which may move the array and leave `next`
        // pointing at freed memory.
        used = std::size_t(next - reinterpret_cast<uint8_t*>(out.data()));
        if (status == JXL_ENC_SUCCESS)
            break;
        if (status != JXL_ENC_NEED_MORE_OUTPUT)
            return encoderFailure(encoder);
        out.resize(out.size() * 2);
    }
    out.resize(qsizetype(used));
    return WriteStatus::done();
}

WriteStatus setEffort(JxlEncoderFrameSettings* settings, int effort)
{
    // A null settings pointer (creation failed) is reported like a refused option; the effort is
    // clamped first, so out-of-range values never reach libjxl.
    if (!settings
        || JxlEncoderFrameSettingsSetOption(settings, JXL_ENC_FRAME_SETTING_EFFORT,
                                            std::clamp(effort, kMinJxlEffort, kMaxJxlEffort))
               != JXL_ENC_SUCCESS)
        return WriteStatus::encoder(QStringLiteral("the JPEG XL encoder does not start"));
    return WriteStatus::done();
}

} // namespace

JxlWriter::JxlWriter() = default;
JxlWriter::~JxlWriter() = default;

// abandon comes first so that a failed open leaves nothing from an earlier picture. The path is
// not used here; commit takes it.
WriteStatus JxlWriter::open(const QString&, QSize size, const WriteOptions& options, const PictureMetadata& metadata)
{
    abandon();
    if (size.width() <= 0 || size.height() <= 0)
        return WriteStatus::failed(WriteCode::BadCall);
    if ((long long)size.width() * size.height() > kMaxPicturePixels)
        return WriteStatus::tooLarge(size);
    try {
        // The product is formed in qsizetype, so 4000 × 3000 × 3 = 36,000,000 bytes is computed
        // without int overflow; a refused allocation is caught and reported as NoMemory.
        rgb_ = QByteArray(qsizetype(size.width()) * size.height() * 3, Qt::Uninitialized);
    } catch (const std::bad_alloc&) {
        rgb_ = QByteArray();
    }
    if (rgb_.isEmpty())
        return WriteStatus::failed(WriteCode::NoMemory);
    size_ = size;
    options_ = options;
    metadata_ = metadata;
    return WriteStatus::done();
}

void JxlWriter::abandon()
{
    rgb_ = QByteArray();
    size_ = QSize();
    metadata_ = {};
    next_ = 0;
}

// Rows must come in order and in RGB32, at the picture's width. Any bad call abandons the whole
// picture, so every later writeRows or commit also fails with BadCall.
WriteStatus JxlWriter::writeRows(const QImage& image, int first, int count)
{
    if (rgb_.isEmpty() || image.width() != size_.width() || image.format() != QImage::Format_RGB32 || count < 0
        || first < 0 || first + count > image.height() || next_ + count > size_.height()) {
        abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
    for (int i = 0; i < count; ++i) {
        const QRgb* in = reinterpret_cast<const QRgb*>(image.constScanLine(first + i));
        // Each 32-bit row is packed into the copy at row next_ + i, three bytes a pixel.
        packRgbRow(in, size_.width(),
                   reinterpret_cast<uchar*>(rgb_.data()) + std::size_t(next_ + i) * std::size_t(size_.width()) * 3);
    }
    next_ += count;
    return WriteStatus::done();
}

namespace {

// Codes the RGB rows into `out`. `profileRefused` tells a failure that is the metadata's ICC profile,
// one libjxl cannot read.
WriteStatus encodeRgb(const QByteArray& rgb, QSize size, const WriteOptions& options, const PictureMetadata& metadata,
                      QByteArray& out, bool& profileRefused)
{
    // One attempt with one encoder; `profileRefused` is set only when libjxl turns down the ICC
    // profile, so the caller can retry without it.
    profileRefused = false;
    const Encoder encoder(JxlEncoderCreate(nullptr));
    if (!encoder)
        return WriteStatus::failed(WriteCode::NoMemory);
    JxlEncoder* enc = encoder.get();
    const bool lossless = options.jxlLossless;
    // The Exif box needs the container format and box support, so both are switched on before any
    // box or frame is added, and only when there is EXIF to carry.
    if (!metadata.exif.isEmpty()
        && (JxlEncoderUseContainer(enc, JXL_TRUE) != JXL_ENC_SUCCESS || JxlEncoderUseBoxes(enc) != JXL_ENC_SUCCESS))
        return encoderFailure(enc);
    JxlBasicInfo info;
    JxlEncoderInitBasicInfo(&info);
    info.xsize = uint32_t(size.width());
    info.ysize = uint32_t(size.height());
    info.bits_per_sample = 8;
    info.exponent_bits_per_sample = 0;
    info.num_color_channels = 3;
    info.alpha_bits = 0;
    // Lossless files keep the samples as they are; lossy ones are coded in libjxl's own colour space.
    info.uses_original_profile = lossless ? JXL_TRUE : JXL_FALSE;
    // Pixels that were not turned upright keep their EXIF orientation, which JPEG XL holds in the codestream.
    info.orientation = JxlOrientation(exifOrientation(metadata.exif));
    if (JxlEncoderSetBasicInfo(enc, &info) != JXL_ENC_SUCCESS)
        return encoderFailure(enc);
    if (!metadata.icc.isEmpty()) {
        if (JxlEncoderSetICCProfile(enc, reinterpret_cast<const uint8_t*>(metadata.icc.constData()),
                                    size_t(metadata.icc.size()))
            != JXL_ENC_SUCCESS) {
            profileRefused = true;
            return WriteStatus::encoder(QStringLiteral("the JPEG XL encoder refused the colour profile"));
        }
    } else {
        JxlColorEncoding srgb;
        // JXL_FALSE asks for colour sRGB, not grey.
        JxlColorEncodingSetToSRGB(&srgb, JXL_FALSE);
        if (JxlEncoderSetColorEncoding(enc, &srgb) != JXL_ENC_SUCCESS)
            return encoderFailure(enc);
    }
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
    if (const WriteStatus effort = setEffort(settings, options.jxlEffort); !effort.ok())
        return effort;
    if ((lossless ? JxlEncoderSetFrameLossless(settings, JXL_TRUE)
                  : JxlEncoderSetFrameDistance(settings, jxlDistanceForQuality(options.quality)))
        != JXL_ENC_SUCCESS)
        return encoderFailure(enc);
    if (!metadata.exif.isEmpty()) {
        // The box holds the offset of the TIFF header (0: right behind it) before the block.
        const QByteArray box = QByteArray(4, '\0') + metadata.exif;
        if (JxlEncoderAddBox(enc, "Exif", reinterpret_cast<const uint8_t*>(box.constData()), size_t(box.size()), JXL_FALSE)
            != JXL_ENC_SUCCESS)
            return encoderFailure(enc);
    }
    const JxlPixelFormat format{3, JXL_TYPE_UINT8, JXL_NATIVE_ENDIAN, 0};
    // The frame is the whole packed copy, width × height × 3 bytes, which matches the packed
    // layout that alignment 0 describes.
    if (JxlEncoderAddImageFrame(settings, &format, rgb.constData(), size_t(rgb.size())) != JXL_ENC_SUCCESS)
        return encoderFailure(enc);
    // Closing the input marks the frame as the last, so takeOutput can drain the finished file.
    JxlEncoderCloseInput(enc);
    return takeOutput(enc, out);
}

} // namespace

// The file is coded in memory first and written only when coding succeeded.
WriteStatus JxlWriter::commit(const QString& path)
{
    QByteArray bytes;
    const WriteStatus coded = commitToMemory(bytes);
    return coded.ok() ? writeFileBytes(path, bytes.constData(), bytes.size()) : coded;
}

WriteStatus JxlWriter::commitToMemory(QByteArray& out)
{
    // Every row must have come; a short picture is abandoned.
    if (rgb_.isEmpty() || next_ != size_.height()) {
        abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
    // The rows and metadata are taken out and the writer reset before coding, so the writer holds
    // no picture afterwards, whether coding succeeds or not.
    const QByteArray rgb = std::exchange(rgb_, QByteArray());
    const QSize size = size_;
    const WriteOptions options = options_;
    PictureMetadata metadata = std::exchange(metadata_, {});
    abandon();
    bool profileRefused = false;
    WriteStatus coded = encodeRgb(rgb, size, options, metadata, out, profileRefused);
    // Tried once more with no profile; whatever that second attempt returns, including a different
    // failure, is the result.
    if (profileRefused) {
        // A profile the encoder cannot read is left out, as a malformed one is.
        metadata.icc.clear();
        coded = encodeRgb(rgb, size, options, metadata, out, profileRefused);
    }
    return coded;
}

std::optional<QByteArray> transcodeJpegToJxl(const QByteArray& jpeg, int effort)
{
    const Encoder encoder(JxlEncoderCreate(nullptr));
    if (!encoder)
        return std::nullopt;
    JxlEncoder* enc = encoder.get();
    // The JPEG reconstruction data is stored in a box, so the container format is switched on
    // along with it.
    if (JxlEncoderUseContainer(enc, JXL_TRUE) != JXL_ENC_SUCCESS || JxlEncoderStoreJPEGMetadata(enc, JXL_TRUE) != JXL_ENC_SUCCESS)
        return std::nullopt;
    JxlEncoderFrameSettings* settings = JxlEncoderFrameSettingsCreate(enc, nullptr);
    QByteArray out;
    WriteStatus status = setEffort(settings, effort);
    // A failed effort setting skips the frame, and the status falls through to nullopt.
    if (status.ok() && JxlEncoderAddJPEGFrame(settings, reinterpret_cast<const uint8_t*>(jpeg.constData()), size_t(jpeg.size()))
                           != JXL_ENC_SUCCESS)
        status = encoderFailure(enc);
    if (status.ok()) {
        JxlEncoderCloseInput(enc);
        status = takeOutput(enc, out);
    }
    if (!status.ok())
        return std::nullopt;
    return out;
}

namespace {

// Opaque still files, the rows libjxl renders gathered into strips in picture order.
RowRead readJxlRows(QFile& file, RowSink& sink, int stripRows)
{
    // `failed` goes by reference to each Strip call, and rowReadOf weighs it together with
    // decodeJxlRows's result.
    Strip strip;
    bool failed = false;
    const JxlRows read = decodeJxlRows(
        file, [&](int width, int height) { return strip.start(sink, width, height, stripRows, failed); },
        [&](const uchar* pixels, qsizetype stride, int first, int count) {
            return strip.copyRows(sink, pixels, stride, first, count, failed);
        });
    return rowReadOf(read, failed);
}

// A bare codestream, or the container's signature box.
bool isJxl(const QByteArray& head)
{
    // The two-byte codestream signature, or the 12-byte signature box that opens every container
    // file.
    return head.startsWith("\xFF\x0A") || head.startsWith(QByteArray("\0\0\0\x0CJXL \r\n\x87\n", 12));
}

} // namespace

const FormatRow& jxlFormat()
{
    // A function-local static is built once, on the first call, and C++ makes that first build
    // safe across threads. The two options bind the jxl-lossless and jxl-effort flags to
    // EncoderChoices members, and the effort range comes from the same constants setEffort clamps
    // to.
    static const FormatRow row{
        .format = PictureFormat::Jxl,
        .name = QStringLiteral("JPEG XL"),
        .word = QStringLiteral("jxl"),
        .extensions = {QStringLiteral(".jxl")},
        .mimeTypes = {QStringLiteral("image/jxl")},
        .group = SourceGroup::Other,
        .readable = true,
        .writer = Writer::Jxl,
        .target = Target::Jxl,
        .identifies = isJxl,
        .loadWhole = LoadJxl,
        .readSize = jxlPictureSize,
        .readRows = readJxlRows,
        .readMetadata = readJxlMetadata,
        .newWriter = makeWriter<JxlWriter>,
        .options = {{.flag = QStringLiteral("jxl-lossless"),
                     .key = QStringLiteral("jxlLossless"),
                     .help = QStringLiteral("Write JPEG XL files lossless (the quality is then not used)."),
                     .onOff = &EncoderChoices::jxlLossless},
                    {.flag = QStringLiteral("jxl-effort"),
                     .key = QStringLiteral("jxlEffort"),
                     .help = QStringLiteral("JPEG XL encoder effort, 1 (fastest) to 9 (smallest files) (7)."),
                     .number = &EncoderChoices::jxlEffort,
                     .minimum = kMinJxlEffort,
                     .maximum = kMaxJxlEffort}},
        .quality = true,
        .lossless = &EncoderChoices::jxlLossless,
    };
    return row;
}

} // namespace quirn
