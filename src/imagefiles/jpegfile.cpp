// jpegfile.cpp — a libjpeg-turbo decoder writing BGRX rows where its caller says; any doubt falls back.
#include "imagefiles/jpegfile.h"

#include <QFile>

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

#include <jpeglib.h>
#include <jerror.h>

#include "transg32.h"

#include "imagefiles/picturefiles.h"
#include "platform/files.h"
#include "imagefiles/formattable.h"
#include "imagefiles/metadata.h"
#include "imagefiles/strip.h"

namespace quirn {

namespace {

struct ErrorManager {
    jpeg_error_mgr pub;
    std::jmp_buf jump;
};

// Reads the file through QFile (any path Qt can open), 64 KiB at a time.
struct FileSource {
    jpeg_source_mgr pub;
    QFile* file;
    bool ended; // the data ran out before the decoder was done
    JOCTET buffer[65536];
};

extern "C" {

void onError(j_common_ptr info)
{
    std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

// Warnings are counted by the library (num_warnings) and printed nowhere.
void onOutputMessage(j_common_ptr) {}

void onInitSource(j_decompress_ptr) {}

boolean onFillInputBuffer(j_decompress_ptr info)
{
    auto* source = reinterpret_cast<FileSource*>(info->src);
    const qint64 got = source->file->read(reinterpret_cast<char*>(source->buffer), sizeof source->buffer);
    if (got <= 0) {
        // An end of image lets the decoder finish; the picture is not used (the flag sends it back).
        source->ended = true;
        source->buffer[0] = 0xFF;
        source->buffer[1] = JPEG_EOI;
        source->pub.bytes_in_buffer = 2;
    } else {
        source->pub.bytes_in_buffer = std::size_t(got);
    }
    source->pub.next_input_byte = source->buffer;
    return TRUE;
}

void onSkipInputData(j_decompress_ptr info, long count)
{
    auto* source = reinterpret_cast<FileSource*>(info->src);
    while (count > 0 && !source->ended) {
        if (source->pub.bytes_in_buffer == 0)
            onFillInputBuffer(info);
        const std::size_t step = std::min(std::size_t(count), source->pub.bytes_in_buffer);
        source->pub.next_input_byte += step;
        source->pub.bytes_in_buffer -= step;
        count -= long(step);
    }
}

void onTermSource(j_decompress_ptr) {}

} // extern "C"

// Whether the decoder has met damage so far: a warning, or the data ran out.
bool damaged(const ErrorManager& errors, const FileSource& source)
{
    return errors.pub.num_warnings != 0 || source.ended;
}

// The decoding itself, between setjmp and the library's error exit. Nothing with a destructor
// lives in this frame, so the jump back leaves nothing behind; the target's calls return before
// any library call can jump.
JpegDecode decode(jpeg_decompress_struct& info, ErrorManager& errors, FileSource& source, JpegRowTarget& target)
{
    if (setjmp(errors.jump))
        return JpegDecode::Failed;
    jpeg_create_decompress(&info);
    info.src = &source.pub;
    if (jpeg_read_header(&info, TRUE) != JPEG_HEADER_OK)
        return JpegDecode::Failed;
    // These three come out as the platform reader gives them (RGB, or gray in all three channels);
    // CMYK goes the platform reader's way unless the target takes its inks, the rest always.
    const bool cmyk = info.jpeg_color_space == JCS_CMYK || info.jpeg_color_space == JCS_YCCK;
    if (cmyk ? !target.takesCmyk(info.saw_Adobe_marker != 0)
             : info.jpeg_color_space != JCS_YCbCr && info.jpeg_color_space != JCS_GRAYSCALE
                   && info.jpeg_color_space != JCS_RGB)
        return JpegDecode::Refused;
    if (info.image_width == 0 || info.image_height == 0
        || (long long)info.image_width * info.image_height > kMaxPicturePixels)
        return JpegDecode::Refused;
    info.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_BGRX; // BGRX: the canvas's own layout, X = 0xFF
    // Only the factors with SIMD paths in libjpeg-turbo.
    const int shrink = target.shrinkOnLoad(int(info.image_width), int(info.image_height));
    const JDIMENSION denominator = shrink == 2 || shrink == 4 || shrink == 8 ? JDIMENSION(shrink) : 1;
    info.scale_num = 1;
    info.scale_denom = denominator;
    jpeg_start_decompress(&info);
    if (info.output_components != 4 || info.output_width != (info.image_width + denominator - 1) / denominator
        || info.output_height != (info.image_height + denominator - 1) / denominator)
        return JpegDecode::Refused;
    if (damaged(errors, source))
        return JpegDecode::Failed;
    const int height = int(info.output_height);
    if (!target.start(int(info.output_width), height))
        return JpegDecode::Stopped;
    while (int(info.output_scanline) < height) {
        constexpr int batch = 16;
        JSAMPROW rows[batch];
        const int first = int(info.output_scanline);
        const int count = target.destinations(first, rows, std::min(batch, height - first));
        if (count <= 0 || jpeg_read_scanlines(&info, rows, JDIMENSION(count)) == 0 || damaged(errors, source))
            return JpegDecode::Failed;
        if (!target.decoded(int(info.output_scanline)))
            return JpegDecode::Stopped;
    }
    jpeg_finish_decompress(&info);
    return damaged(errors, source) ? JpegDecode::Failed : JpegDecode::Done;
}

// Decodes into the canvas's own image, sized to the picture.
class CanvasTarget : public JpegRowTarget {
public:
    CanvasTarget(Canvas& canvas, const std::function<int(int, int)>& shrink) : canvas_(canvas), shrink_(shrink) {}
    int shrinkOnLoad(int width, int height) override { return shrink_ ? shrink_(width, height) : 1; }
    bool start(int width, int height) override
    {
        if (!canvas_.prepareForPicture(width, height))
            return false;
        image_ = &canvas_.image();
        return true;
    }
    int destinations(int first, unsigned char** rows, int max) override
    {
        for (int i = 0; i < max; ++i)
            rows[i] = image_->scanLine(first + i);
        return max;
    }
    bool decoded(int) override { return true; }

private:
    Canvas& canvas_;
    const std::function<int(int, int)>& shrink_;
    QImage* image_ = nullptr;
};

} // namespace

JpegDecode DecodeJpeg(const QString& path, JpegRowTarget& target)
{
    QFile file;
    if (!openRegularFile(file, path))
        return JpegDecode::Refused;
    return DecodeJpeg(file, target);
}

JpegDecode DecodeJpeg(QFile& file, JpegRowTarget& target)
{
    char magic[2] = {};
    if (file.peek(magic, 2) != 2 || uchar(magic[0]) != 0xFF || uchar(magic[1]) != 0xD8)
        return JpegDecode::Refused;

    jpeg_decompress_struct info{};
    ErrorManager errors{};
    auto source = std::make_unique<FileSource>(); // the buffer is too large for the stack
    source->pub.init_source = onInitSource;
    source->pub.fill_input_buffer = onFillInputBuffer;
    source->pub.skip_input_data = onSkipInputData;
    source->pub.resync_to_restart = jpeg_resync_to_restart;
    source->pub.term_source = onTermSource;
    source->file = &file;
    info.err = jpeg_std_error(&errors.pub);
    errors.pub.error_exit = onError;
    errors.pub.output_message = onOutputMessage;
    const JpegDecode result = decode(info, errors, *source, target);
    jpeg_destroy_decompress(&info); // also after a failed start: it checks what was made
    return result;
}

bool DecodeJpegOnto(Canvas& canvas, QFile& file, const std::function<int(int, int)>& shrink)
{
    CanvasTarget target(canvas, shrink);
    return DecodeJpeg(file, target) == JpegDecode::Done;
}

bool DecodeJpegOnto(Canvas& canvas, const QString& path, const std::function<int(int, int)>& shrink)
{
    QFile file;
    return openRegularFile(file, path) && DecodeJpegOnto(canvas, file, shrink);
}

bool LoadJpegOnto(Canvas& canvas, QFile& file, const std::function<int(int, int)>& shrink)
{
    if (!DecodeJpegOnto(canvas, file, shrink))
        return false;
    canvas.Refresh();
    return true;
}

bool LoadJpegOnto(Canvas& canvas, const QString& path, const std::function<int(int, int)>& shrink)
{
    QFile file;
    return openRegularFile(file, path) && LoadJpegOnto(canvas, file, shrink);
}

namespace {

// The checks the codec library makes of a profile before it writes one, so that a JPEG coded in
// memory carries a profile exactly where the codec library's file would.
bool iccFitsJpeg(const QByteArray& profile)
{
    const auto* icc = reinterpret_cast<const unsigned char*>(profile.constData());
    const std::uint32_t length = std::uint32_t(profile.size());
    const auto big32 = [](const unsigned char* p) {
        return (std::uint32_t(p[0]) << 24) | (std::uint32_t(p[1]) << 16) | (std::uint32_t(p[2]) << 8) | p[3];
    };
    if (length < 132 || length % 4 != 0 || big32(icc) != length || std::memcmp(icc + 36, "acsp", 4) != 0
        || std::memcmp(icc + 16, "RGB ", 4) != 0 || std::memcmp(icc + 12, "abst", 4) == 0
        || std::memcmp(icc + 12, "link", 4) == 0
        || (std::memcmp(icc + 20, "XYZ ", 4) != 0 && std::memcmp(icc + 20, "Lab ", 4) != 0)
        || big32(icc + 64) >= 0xFFFFu)
        return false;
    const std::uint32_t tags = big32(icc + 128);
    if (tags > (length - 132) / 12)
        return false;
    for (std::uint32_t i = 0; i < tags; ++i) {
        const unsigned char* tag = icc + 132 + std::size_t(i) * 12;
        if (std::uint64_t(big32(tag + 4)) + big32(tag + 8) > length)
            return false;
    }
    return true;
}

// JPEG's largest side, as the codec library has it.
constexpr int kJpegMaxSide = 65500;

} // namespace

// libjpeg-turbo coding into a buffer of ours that doubles as it fills (jpeg_mem_dest's own buffer
// would be freed twice after an error once it had grown), set up as the codec library's writer sets it up.
struct JpegWriter::InMemory {
    jpeg_compress_struct cinfo{};
    ErrorManager errors{};
    jpeg_destination_mgr destination{};
    QByteArray bytes;
    bool created = false;
    int height = 0;
    int next = 0;

    ~InMemory()
    {
        if (created)
            jpeg_destroy_compress(&cinfo);
    }

    static InMemory& of(j_compress_ptr info) { return *static_cast<InMemory*>(info->client_data); }
    // Makes room for `size` bytes; false when the memory cannot be had.
    bool grow(qsizetype size)
    {
        try {
            bytes.resize(size);
        } catch (const std::bad_alloc&) {
            return false;
        }
        return bytes.size() == size;
    }
    static void initDestination(j_compress_ptr info)
    {
        InMemory& self = of(info);
        if (!self.grow(qsizetype(1) << 16))
            ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        self.destination.next_output_byte = reinterpret_cast<JOCTET*>(self.bytes.data());
        self.destination.free_in_buffer = std::size_t(self.bytes.size());
    }
    static boolean emptyOutputBuffer(j_compress_ptr info)
    {
        // Called only when the buffer is full.
        InMemory& self = of(info);
        const qsizetype full = self.bytes.size();
        if (!self.grow(full * 2))
            ERREXIT1(info, JERR_OUT_OF_MEMORY, 0);
        self.destination.next_output_byte = reinterpret_cast<JOCTET*>(self.bytes.data()) + full;
        self.destination.free_in_buffer = std::size_t(full);
        return TRUE;
    }
    static void termDestination(j_compress_ptr info)
    {
        InMemory& self = of(info);
        self.bytes.truncate(self.bytes.size() - qsizetype(self.destination.free_in_buffer));
    }

    // A failure of libjpeg jumps back here; each step that calls it sets the jump first.
    WriteStatus failure() const
    {
        return WriteStatus::failed(errors.pub.msg_code == JERR_OUT_OF_MEMORY ? WriteCode::NoMemory : WriteCode::WriteFailed);
    }

    WriteStatus start(QSize size, const WriteOptions& options, const PictureMetadata& metadata)
    {
        cinfo.err = jpeg_std_error(&errors.pub);
        errors.pub.error_exit = onError;
        errors.pub.output_message = [](j_common_ptr) {};
        if (setjmp(errors.jump))
            return failure();
        jpeg_create_compress(&cinfo);
        created = true;
        cinfo.client_data = this;
        destination.init_destination = initDestination;
        destination.empty_output_buffer = emptyOutputBuffer;
        destination.term_destination = termDestination;
        cinfo.dest = &destination;
        cinfo.image_width = JDIMENSION(size.width());
        cinfo.image_height = JDIMENSION(size.height());
        cinfo.input_components = 4;
        cinfo.in_color_space = JCS_EXT_BGRX;
        jpeg_set_defaults(&cinfo);
        const int quality = std::clamp(options.quality, 1, 100);
        jpeg_set_quality(&cinfo, quality, TRUE);
        if (quality >= 90)
            for (int i = 0; i < cinfo.num_components; ++i)
                cinfo.comp_info[i].h_samp_factor = cinfo.comp_info[i].v_samp_factor = 1;
        cinfo.optimize_coding = options.optimiseJpeg ? TRUE : FALSE;
        if (options.progressive)
            jpeg_simple_progression(&cinfo);
        jpeg_start_compress(&cinfo, TRUE);
        if (!metadata.exif.isEmpty()) {
            static const char header[6] = {'E', 'x', 'i', 'f', 0, 0};
            jpeg_write_m_header(&cinfo, JPEG_APP0 + 1, unsigned(6 + metadata.exif.size()));
            for (const char c : header)
                jpeg_write_m_byte(&cinfo, c);
            for (const char c : metadata.exif)
                jpeg_write_m_byte(&cinfo, c);
        }
        if (!metadata.icc.isEmpty() && iccFitsJpeg(metadata.icc))
            jpeg_write_icc_profile(&cinfo, reinterpret_cast<const JOCTET*>(metadata.icc.constData()),
                                   unsigned(metadata.icc.size()));
        height = size.height();
        return WriteStatus::done();
    }

    WriteStatus rows(const QImage& image, int first, int count)
    {
        if (setjmp(errors.jump))
            return failure();
        for (int i = 0; i < count; ++i) {
            JSAMPROW row = const_cast<JSAMPROW>(image.constScanLine(first + i));
            if (jpeg_write_scanlines(&cinfo, &row, 1) != 1)
                return WriteStatus::failed(WriteCode::WriteFailed);
        }
        next += count;
        return WriteStatus::done();
    }

    WriteStatus finish(QByteArray& file)
    {
        if (setjmp(errors.jump))
            return failure();
        jpeg_finish_compress(&cinfo);
        file = std::move(bytes);
        return WriteStatus::done();
    }
};

JpegWriter::JpegWriter() = default;
JpegWriter::~JpegWriter() = default;

WriteStatus JpegWriter::open(const QString& path, QSize size, const WriteOptions& options,
                             const PictureMetadata& metadata)
{
    abandon();
    if (path.isEmpty()) {
        if (size.width() < 1 || size.height() < 1)
            return WriteStatus::failed(WriteCode::BadCall);
        if (size.width() > kJpegMaxSide || size.height() > kJpegMaxSide
            || qint64(size.width()) * size.height() > QUIRN_MAX_PIXELS)
            return WriteStatus::tooLarge(size);
        if (metadata.exif.size() > QUIRN_MAX_EXIF || metadata.icc.size() > QUIRN_MAX_ICC)
            return WriteStatus::failed(WriteCode::BadCall);
        inMemory_ = std::make_unique<InMemory>();
        const WriteStatus started = inMemory_->start(size, options, metadata);
        if (!started.ok())
            inMemory_.reset();
        return started;
    }
    std::int32_t status = 0;
    auto encoder = CodecWriter::openJpeg(path, size.width(), size.height(), options.quality, options.progressive,
                                         options.optimiseJpeg, &status);
    return started(std::move(encoder), status, size, metadata);
}

WriteStatus JpegWriter::writeRows(const QImage& image, int first, int count)
{
    if (!inMemory_)
        return CodecPictureWriter::writeRows(image, first, count);
    if (image.width() != int(inMemory_->cinfo.image_width) || image.format() != QImage::Format_RGB32 || count < 0
        || first < 0 || first + count > image.height() || inMemory_->next + count > inMemory_->height) {
        abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
    const WriteStatus status = inMemory_->rows(image, first, count);
    if (!status.ok())
        abandon();
    return status;
}

WriteStatus JpegWriter::commit(const QString& path)
{
    if (inMemory_) {
        abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
    return CodecPictureWriter::commit(path);
}

WriteStatus JpegWriter::commitToMemory(QByteArray& bytes)
{
    if (!inMemory_ || inMemory_->next != inMemory_->height) {
        abandon();
        return WriteStatus::failed(WriteCode::BadCall);
    }
    const WriteStatus status = inMemory_->finish(bytes);
    abandon();
    return status;
}

void JpegWriter::abandon()
{
    inMemory_.reset();
    CodecPictureWriter::abandon();
}


namespace {

// JPEG: the decoder writes straight into the strip; a full strip (or the last rows) goes to the sink.
class StripTarget : public JpegRowTarget {
public:
    StripTarget(RowSink& sink, int stripRows) : sink_(sink), stripRows_(stripRows) {}
    bool failed = false; // a stop that is the reader's own failure, not the sink's wish

    int shrinkOnLoad(int width, int height) override { return sink_.shrinkOnLoad(width, height); }

    bool start(int width, int height) override
    {
        height_ = height;
        if (!strip_.allocate(width, height, stripRows_)) {
            failed = true;
            return false;
        }
        return sink_.begin(width, height);
    }
    int destinations(int first, unsigned char** rows, int max) override
    {
        const int offset = first - first_;
        const int count = std::min(max, strip_.rows() - offset);
        for (int i = 0; i < count; ++i)
            rows[i] = strip_.row(offset + i);
        return count;
    }
    bool decoded(int end) override
    {
        if (end - first_ < strip_.rows() && end < height_)
            return true;
        const int first = first_;
        first_ = end;
        return strip_.deliver(sink_, first, end - first, failed);
    }

private:
    RowSink& sink_;
    int stripRows_;
    Strip strip_;
    int height_ = 0;
    int first_ = 0; // picture row at the strip's top
};

RowRead readJpegRows(QFile& file, RowSink& sink, int stripRows)
{
    StripTarget target(sink, stripRows);
    switch (DecodeJpeg(file, target)) {
    case JpegDecode::Done:
        return RowRead::Done;
    case JpegDecode::Refused:
        return RowRead::NotThisWay;
    case JpegDecode::Failed:
        return RowRead::Failed;
    case JpegDecode::Stopped:
        break;
    }
    return target.failed ? RowRead::Failed : RowRead::Stopped;
}

bool isJpeg(const QByteArray& head)
{
    return head.startsWith("\xFF\xD8");
}

} // namespace

const FormatRow& jpegFormat()
{
    static const FormatRow row{
        .format = PictureFormat::Jpeg,
        .name = QStringLiteral("JPEG"),
        .word = QStringLiteral("jpeg"),
        .extensions = {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".jpe"), QStringLiteral(".jfif")},
        .mimeTypes = {QStringLiteral("image/jpeg")},
        .group = SourceGroup::Jpeg,
        .readable = true,
        .writer = Writer::Jpeg,
        .target = Target::Jpeg,
        .identifies = isJpeg,
        // The whole picture through Qt's reader, whose pixels the canvas decoding matches exactly.
        .loadWhole = loadWithQt,
        .readRows = readJpegRows,
        .readMetadata = readJpegMetadata,
        .newWriter = makeWriter<JpegWriter>,
        .quality = true,
    };
    return row;
}

} // namespace quirn
