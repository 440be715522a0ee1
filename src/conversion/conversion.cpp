// conversion.cpp — the conversion of one list entry, shared by the batch window and the command line.
#include "conversion/conversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <memory>
#include <system_error>

#include "effects/effects.h"
#include "effects/stripfilter.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/heiffile.h"
#include "imagefiles/webpfile.h"
#include "imagefiles/jpegfile.h"
#include "imagefiles/loadpng.h"
#include "imagefiles/metadata.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/rowsource.h"
#include "platform/files.h"

namespace quirn {

Route routeFor(const QString& sourcePath, const BatchSettings& s)
{
    const FormatRow* format = formatOfName(sourcePath);
    if (!format)
        return {};
    return routeOf(format->group, targetOf(s, format->group));
}

bool isPlainFileName(const QString& title)
{
    if (title.isEmpty() || title == QLatin1String(".") || title == QLatin1String(".."))
        return false;
    return !title.contains(QLatin1Char('/')) && !title.contains(QDir::separator());
}

// A name without its picture extension, or without its last four characters when it has none
// known; empty when nothing is left.
static QString withoutExtension(const QString& name)
{
    qsizetype cut = 4;
    if (formatOfName(name))
        cut = name.size() - name.lastIndexOf(QLatin1Char('.'));
    return name.size() > cut ? name.left(name.size() - cut) : QString();
}

QString baseNameFor(const QString& sourcePath, const QString& title, const BatchSettings& settings)
{
    if (settings.SameFolder)
        return withoutExtension(sourcePath);
    if (!isPlainFileName(title))
        return {};
    const QString name = withoutExtension(title);
    return name.isEmpty() ? QString() : inFolder(settings.DestFolder, name);
}

QString numberedName(const QString& baseName, int n, const QString& extension)
{
    return baseName + QStringLiteral("_quirn") + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + extension;
}

QString chooseOutputPath(const QString& baseName, const QString& extension, ExistingPolicy onExisting)
{
    QString path = baseName + extension;
    if (!fileExists(path))
        return path;
    if (onExisting == ExistingPolicy::Skip)
        return {};
    if (onExisting == ExistingPolicy::Rename)
        for (int n = 0; fileExists(path = numberedName(baseName, n, extension)); ++n) {
        }
    return path;
}

bool loadOntoCanvas(Canvas& canvas, const QString& sourcePath)
{
    canvas.setAutoSize(true);
    // A JPEG goes straight into the canvas's image (same pixels as the platform loader, without a
    // second picture-sized buffer per file); anything it leaves takes the platform loader's way.
    if (LoadJpegOnto(canvas, sourcePath))
        return true;
    // Whatever comes next replaces the picture, so the canvas lets go of its memory first (the next
    // picture can take it over), and nothing of an earlier picture may show through a transparent
    // one: a PNG lies on white.
    canvas.setPicture(QImage());
    canvas.resize(1, 1);
    canvas.Cls();
    if (std::optional<QImage> picture = LoadPicture(sourcePath)) {
        if (picture->format() != QImage::Format_RGB32) {
            canvas.setPicture(*picture); // transparency: drawn on the background colour
            return true;
        }
        // An opaque picture is what drawing it on the canvas would give: it becomes the canvas's
        // image as it is, with no background picture kept beside it.
        canvas.image() = std::move(*picture);
        canvas.Refresh();
        return true;
    }
    return LoadPng(canvas, sourcePath);
}

// Whether two paths name one file (links included). The paths go over as UTF-16, so names outside
// the system's 8-bit code page survive on Windows too.
static bool sameFile(const QString& a, const QString& b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(std::filesystem::path(a.toStdU16String()),
                                                  std::filesystem::path(b.toStdU16String()), error);
    return !error && same;
}

// Opens the codec library's writer for the route. JPEG files get the standard Huffman tables:
// optimised ones would make the encoder keep every coefficient of the picture, which streaming
// is there to avoid, and both ways of converting must give the same bytes.
// The source's metadata goes in before the first rows.
static std::unique_ptr<CodecWriter> openWriter(Writer writer, const QString& path, int width, int height,
                                               const BatchSettings& s, const PictureMetadata& metadata)
{
    std::int32_t status = 0;
    std::unique_ptr<CodecWriter> encoder;
    if (writer == Writer::Jpeg)
        encoder = CodecWriter::openJpeg(path, width, height, s.Quality, s.Progressive, false, &status);
    else if (writer == Writer::Png)
        encoder = CodecWriter::openPng(path, width, height, s.PngLevel, &status);
    if (encoder && !metadata.isEmpty() && encoder->setMetadata(metadata.exif, metadata.icc) != 0)
        return nullptr;
    return encoder;
}

static bool writeCanvas(Canvas& canvas, Writer writer, const QString& path, const BatchSettings& s,
                        const PictureMetadata& metadata)
{
    const int w = canvas.ScaleWidth(), h = canvas.ScaleHeight();
    if (writer == Writer::Bmp)
        return SavePicture(canvas.Image(), path);
    if (writer == Writer::WebP)
        return SaveWebp(canvas.Image(), path, {s.Quality, s.WebpLossless}, metadata);
    if (writer == Writer::Avif)
        return SaveAvif(canvas.Image(), path, {s.Quality, s.AvifSpeed}, metadata);
    std::unique_ptr<CodecWriter> encoder = openWriter(writer, path, w, h, s, metadata);
    if (!encoder)
        return false;
    for (int pass = 0; pass < encoder->passes(); ++pass)
        if (encoder->writeRows(canvas.Image(), 0, h) != 0)
            return false;
    return encoder->commit() == 0;
}

namespace {

// Takes the rows of a picture as they are decoded, filters them and hands the finished rows to the
// encoder, so that a conversion holds a few rows rather than the picture. The encoder writes a
// temporary file; the output's name is settled only once the picture is complete.
class StripConversion : public RowSink {
public:
    StripConversion(Writer writer, const QString& path, const BatchSettings& settings, const EffectOptions& options,
                    ColorValue fillColor, const PictureMetadata& metadata)
        : writer_(writer), path_(path), settings_(settings), metadata_(metadata),
          filter_(settings.Filter, options, fillColor)
    {
    }

    // Reads the source as many times as the encoder needs passes. False when this way cannot finish
    // (a source it does not take, corrupt data, a failed write): the caller converts the whole
    // picture instead, which settles each of those cases as before.
    bool run(const QString& sourcePath)
    {
        for (int pass = 0; !encoder_ || pass < encoder_->passes(); ++pass)
            if (readRows(sourcePath, *this) != RowRead::Done || !encoder_)
                return false;
        return true;
    }
    CodecWriter& encoder() { return *encoder_; }

    bool begin(int width, int height) override
    {
        if (encoder_) {
            if (width != width_ || height != height_)
                return false; // a later pass over the same file
        } else {
            width_ = width;
            height_ = height;
            encoder_ = openWriter(writer_, path_, width, height, settings_, metadata_);
            if (!encoder_)
                return false;
        }
        return filter_.begin(width, height);
    }

    bool rows(QImage& strip, int, int count) override
    {
        return filter_.rows(strip, count, [this](const QImage& image, int first, int rows) {
            return encoder_->writeRows(image, first, rows) == 0;
        });
    }

private:
    Writer writer_;
    QString path_;
    const BatchSettings& settings_;
    const PictureMetadata& metadata_;
    StripFilter filter_;
    std::unique_ptr<CodecWriter> encoder_;
    int width_ = 0;
    int height_ = 0;
};

} // namespace

ConversionResult convertFile(Canvas& canvas, const QString& sourcePath, const QString& title,
                             const BatchSettings& settings, const EffectOptions& options, const StepHook& stepHook)
{
    auto step = [&](ConversionStep at) {
        if (stepHook)
            stepHook(at);
    };
    ConversionResult result;
    canvas.Cls();
    if (!fileExists(sourcePath)) {
        result.outcome = Outcome::Missing;
        result.reason = QStringLiteral("no such file");
        return result;
    }
    if (!settings.SameFolder && !isPlainFileName(title)) {
        result.outcome = Outcome::BadTitle;
        result.reason = QStringLiteral("the title \"%1\" is not a plain file name").arg(title);
        return result;
    }
    const Route route = routeFor(sourcePath, settings);
    const QString base = baseNameFor(sourcePath, title, settings);
    auto skipped = [&] {
        result.outcome = Outcome::Skipped;
        result.reason = QStringLiteral("output exists");
        return result;
    };
    // An existing output settles the skip policy before any decoding, so a second run over
    // converted files costs a look-up per file.
    if (route.writer != Writer::None && !base.isEmpty() && settings.OnExisting == ExistingPolicy::Skip
        && fileExists(base + route.extension))
        return skipped();

    // Names the output as the files stand once the picture is ready, writes through `write` and
    // settles the result.
    auto writeOutput = [&](const std::function<bool(const QString& output)>& write) {
        step(ConversionStep::SourceRead);
        const QString output = chooseOutputPath(base, route.extension, settings.OnExisting);
        if (output.isEmpty())
            return skipped();
        if (!write(output) || !fileExists(output)) {
            result.outcome = Outcome::WriteFailed;
            result.reason = QStringLiteral("could not write ") + output;
            return result;
        }
        result.outcome = Outcome::Written;
        result.outputPath = output;
        step(ConversionStep::OutputWritten);
        // The source goes only after a complete write, and never when the output is the source itself
        // (re-compressing in place would otherwise delete the only copy).
        if (settings.DeleteSource && !sameFile(sourcePath, output))
            result.sourceDeleted = QFile::remove(sourcePath);
        return result;
    };

    // Only markers and chunks are read for it, and only when asked: BMP outputs carry none.
    PictureMetadata metadata;
    if (settings.KeepMetadata && route.writer != Writer::None && route.writer != Writer::Bmp)
        metadata = readMetadata(sourcePath);

    // Streamed when the writer takes rows: the same pixels and bytes as converting the whole picture
    // (on this canvas, whose fill colour the mosaic's circles start with), in a few rows of memory.
    if ((route.writer == Writer::Jpeg || route.writer == Writer::Png) && !base.isEmpty()) {
        StripConversion streamed(route.writer, base + route.extension, settings, options, canvas.FillColor(),
                                 metadata);
        if (streamed.run(sourcePath)) {
            result.streamed = true;
            return writeOutput([&](const QString& output) { return streamed.encoder().commit(output) == 0; });
        }
    }

    if (!loadOntoCanvas(canvas, sourcePath)) {
        result.outcome = Outcome::Unreadable;
        result.reason = QStringLiteral("not a picture that can be read");
        return result;
    }
    applyFilter(settings.Filter, canvas, options);

    if (route.writer == Writer::None) {
        result.outcome = Outcome::NoRule;
        result.reason = QStringLiteral("no output format for this type");
        return result;
    }
    if (base.isEmpty()) {
        result.outcome = Outcome::WriteFailed;
        result.reason = QStringLiteral("name too short for an output name");
        return result;
    }
    return writeOutput([&](const QString& output) { return writeCanvas(canvas, route.writer, output, settings, metadata); });
}

} // namespace quirn
