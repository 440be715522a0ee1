// conversion.cpp — the conversion of one list entry, shared by the batch window and the command line.
#include "conversion/conversion.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <span>
#include <system_error>

#include "conversion/jxltranscode.h"
#include "conversion/losslessturn.h"
#include "conversion/nametemplate.h"
#include "conversion/sizelimit.h"
#include "effects/effects.h"
#include "effects/orientation.h"
#include "effects/picturesize.h"
#include "effects/resample.h"
#include "effects/stripfilter.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/colourtransform.h"
#include "imagefiles/jpegfile.h"
#include "imagefiles/pngfile.h"
#include "imagefiles/metadata.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"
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

QString baseNameFor(const QString& sourcePath, const QString& title, const BatchSettings& settings,
                    const QString& plannedName)
{
    if (!plannedName.isEmpty()) {
        if (settings.SameFolder)
            return inFolder(QDir::toNativeSeparators(QFileInfo(sourcePath).path()), plannedName);
        return isPlainFileName(title) ? inFolder(settings.DestFolder, plannedName) : QString();
    }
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

QSize resampledSize(QSize stored, int orientation, const ResizeSettings& resize)
{
    if (!orientationSwapsSides(orientation))
        return resizedSize(stored, resize);
    return resizedSize(stored.transposed(), resize).transposed();
}

// The stored pixel that shows at upright pixel (x, y) of a picture stored w × h.
static QPoint storedPoint(int x, int y, int w, int h, int orientation)
{
    switch (normalOrientation(orientation)) {
    case 2: return {w - 1 - x, y};
    case 3: return {w - 1 - x, h - 1 - y};
    case 4: return {x, h - 1 - y};
    case 5: return {y, x};
    case 6: return {y, h - 1 - x};
    case 7: return {w - 1 - y, h - 1 - x};
    case 8: return {w - 1 - y, x};
    default: return {x, y};
    }
}

ResizePlan resamplePlan(QSize stored, int orientation, const ResizeSettings& resize)
{
    const bool swaps = orientationSwapsSides(orientation);
    const ResizePlan upright = resizePlan(swaps ? stored.transposed() : stored, resize);
    if (!upright.cuts() || normalOrientation(orientation) == 1)
        return {swaps ? upright.scaled.transposed() : upright.scaled,
                swaps ? upright.kept.transposed() : upright.kept};
    const QSize scaled = swaps ? upright.scaled.transposed() : upright.scaled;
    const QPoint a = storedPoint(upright.kept.left(), upright.kept.top(), scaled.width(), scaled.height(), orientation);
    const QPoint b = storedPoint(upright.kept.right(), upright.kept.bottom(), scaled.width(), scaled.height(), orientation);
    return {scaled, QRect(QPoint(std::min(a.x(), b.x()), std::min(a.y(), b.y())),
                          QPoint(std::max(a.x(), b.x()), std::max(a.y(), b.y())))};
}

int jpegShrinkFor(QSize stored, QSize target)
{
    for (const int n : {8, 4, 2})
        if ((stored.width() + n - 1) / n >= 2 * target.width() && (stored.height() + n - 1) / n >= 2 * target.height())
            return n;
    return 1;
}

bool uprightAndResize(Canvas& canvas, int orientation, QSize target)
{
    return uprightAndResize(canvas, orientation, ResizePlan{target, QRect(QPoint(0, 0), target)});
}

bool uprightAndResize(Canvas& canvas, int orientation, const ResizePlan& plan)
{
    QImage image = canvas.constImage();
    const bool resamples = image.size() != plan.scaled || plan.cuts();
    if (!resamples && normalOrientation(orientation) == 1)
        return true;
    if (!canvas.Picture().isNull())
        canvas.setPicture(QImage()); // the picture drawn on the background is now in `image`
    if (resamples)
        image = resampled(image, plan.scaled, plan.kept);
    image = orientedPicture(image, orientation);
    if (image.isNull())
        return false;
    canvas.swapImage(image);
    image = QImage();
    canvas.Refresh();
    return true;
}

bool loadOntoCanvas(Canvas& canvas, const QString& sourcePath, const std::function<int(int, int)>& jpegShrink)
{
    PictureSource source(sourcePath);
    return loadOntoCanvas(canvas, source, jpegShrink);
}

bool loadOntoCanvas(Canvas& canvas, PictureSource& source, const std::function<int(int, int)>& jpegShrink)
{
    canvas.setAutoSize(true);
    // A JPEG goes straight into the canvas's image (same pixels as the platform loader, without a
    // second picture-sized buffer per file); anything it leaves takes the platform loader's way.
    if (source.format() == PictureFormat::Jpeg && LoadJpegOnto(canvas, source.file(), jpegShrink))
        return true;
    // Whatever comes next replaces the picture, so the canvas lets go of its memory first (the next
    // picture can take it over), and nothing of an earlier picture may show through a transparent
    // one: a PNG lies on white.
    canvas.setPicture(QImage());
    canvas.resize(1, 1);
    canvas.clear();
    if (std::optional<QImage> picture = LoadPicture(source)) {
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
    return LoadPng(canvas, source);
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

// The source's metadata as an output of `output` carries it: the EXIF pixel dimensions are the
// output's, and Orientation is 1 once the pixels were turned upright.
static PictureMetadata metadataFor(QSize output, const PictureMetadata& source, int orientation)
{
    PictureMetadata metadata = source;
    if (!metadata.exif.isEmpty())
        metadata.exif = exifForOutput(metadata.exif, output.width(), output.height(), orientation != 1);
    return metadata;
}

// The batch settings as a writer takes them. JPEG files get the standard Huffman tables: optimised
// ones would make the encoder keep every coefficient of the picture, which streaming is there to
// avoid, and both ways of converting must give the same bytes.
static WriteOptions writeOptionsFor(const BatchSettings& s)
{
    WriteOptions options;
    options.quality = s.Quality;
    options.progressive = s.Progressive;
    options.optimiseJpeg = false;
    options.pngMode = s.PngLevel;
    static_cast<EncoderChoices&>(options) = s.Choices;
    return options;
}

namespace {

// Takes the rows of a picture as they are decoded, resizes them, turns them upright, filters them
// and hands the finished rows to the format's writer, so that a conversion holds a few rows rather
// than the picture (WebP and AVIF hold their encoder's own copy, which it codes whole).
// Turning by a half turn, a vertical flip or a transpose needs the last row first: those hold the
// picture once, at its resized size. The encoder writes a temporary file; the output's name is
// settled only once the picture is complete.
class StripConversion : public RowSink {
public:
    StripConversion(Writer writer, const QString& path, const BatchSettings& settings, const EffectOptions& options,
                    ColorValue fillColor, const PictureMetadata& metadata, int orientation)
        : format_(writer), path_(path), settings_(settings), metadata_(metadata), orientation_(orientation),
          filter_(settings.Filter, options, fillColor)
    {
    }

    // Completes the output under `output`.
    WriteStatus commit(const QString& output) { return writer_->commit(output); }
    bool started() const { return started_; }
    // How many times the encoder reads the picture.
    int passes() const { return writer_ ? writer_->passes() : 1; }

    int shrinkOnLoad(int width, int height) override
    {
        stored_ = QSize(width, height);
        return jpegShrinkFor(stored_, resamplePlan(stored_, orientation_, settings_.Resize).scaled);
    }

    bool begin(int width, int height) override
    {
        if (!stored_.isValid())
            stored_ = QSize(width, height); // a source that does not shrink on load
        plan_ = resamplePlan(stored_, orientation_, settings_.Resize);
        target_ = plan_.kept.size();
        if (qint64(target_.width()) * target_.height() > kMaxPicturePixels)
            return false; // the whole-picture way says why
        const QSize output = orientationSwapsSides(orientation_) ? target_.transposed() : target_;
        if (started_) {
            if (width != width_ || height != height_)
                return false; // a later pass over the same file
        } else {
            width_ = width;
            height_ = height;
            carried_ = metadataFor(output, metadata_, orientation_);
            writer_ = newPictureWriter(format_);
            if (!writer_ || !writer_->open(path_, output, writeOptionsFor(settings_), carried_).ok())
                return false;
            started_ = true;
        }
        resampling_ = plan_.scaled != QSize(width, height) || plan_.cuts();
        if (resampling_ && !resampler_.begin(width, height, plan_.scaled, plan_.kept))
            return false;
        held_ = QImage();
        if (orientation_ >= 3) {
            held_ = newPictureImage(target_.width(), target_.height());
            if (held_.isNull())
                return false;
        }
        return filter_.begin(output.width(), output.height());
    }

    bool rows(QImage& strip, int first, int count) override
    {
        if (!resampling_)
            return upright(strip, first, count);
        return resampler_.rows(strip, count, [this](QImage& resized, int at, int rows) { return upright(resized, at, rows); });
    }

private:
    bool filtered(QImage& strip, int count)
    {
        return filter_.rows(strip, count,
                            [this](const QImage& image, int first, int rows) { return writer_->writeRows(image, first, rows).ok(); });
    }

    // Rows first .. first + count - 1 of the resized picture as stored, on their way upright.
    bool upright(QImage& strip, int first, int count)
    {
        if (orientation_ == 1)
            return filtered(strip, count);
        if (orientation_ == 2) {
            mirrorRowsInPlace(strip, count);
            return filtered(strip, count);
        }
        for (int i = 0; i < count; ++i)
            std::memcpy(held_.scanLine(first + i), strip.constScanLine(i), std::size_t(target_.width()) * 4);
        if (first + count < target_.height())
            return true;
        // The whole picture is here: out it goes upright, a strip at a time.
        const int width = orientationSwapsSides(orientation_) ? target_.height() : target_.width();
        const int height = orientationSwapsSides(orientation_) ? target_.width() : target_.height();
        QImage out(width, std::min(16, height), QImage::Format_RGB32);
        if (out.isNull())
            return false;
        for (int y = 0; y < height;) {
            const int rows = std::min(16, height - y);
            if (out.width() != width || out.height() < rows || out.format() != QImage::Format_RGB32)
                out = QImage(width, std::min(16, height), QImage::Format_RGB32);
            for (int i = 0; i < rows; ++i)
                orientedRow(held_, orientation_, y + i, reinterpret_cast<std::uint32_t*>(out.scanLine(i)));
            if (!filtered(out, rows))
                return false;
            y += rows;
        }
        held_ = QImage();
        return true;
    }

    Writer format_;
    QString path_;
    const BatchSettings& settings_;
    const PictureMetadata& metadata_;
    int orientation_;
    StripFilter filter_;
    bool started_ = false;
    std::unique_ptr<PictureWriter> writer_;
    PictureMetadata carried_; // the source's metadata as the output carries it
    int width_ = 0;
    int height_ = 0;
    QSize stored_;  // the picture's size in the file
    ResizePlan plan_; // the size it is resampled to and the part kept, as stored
    QSize target_;  // its resized size, not yet upright
    bool resampling_ = false;
    Resampler resampler_;
    QImage held_;   // the resized picture, for the orientations that need its last row first
};

// Hands the rows of one read of the source to the conversions of each output size, so that the
// picture is decoded once however many sizes are written. A JPEG shrinks on load as far as the
// largest size allows; every size is resampled from those rows. The colours go into sRGB once, as
// decoded, before anything mixes pixels: the same order as the whole picture's way.
class StripFan : public RowSink {
public:
    StripFan(std::span<const std::unique_ptr<StripConversion>> sizes, const ColourTransform* colour)
        : sizes_(sizes), colour_(colour)
    {
    }

    // Reads the source as many times as the encoder with the most passes needs. False when this way
    // cannot finish (a source it does not take, corrupt data, a failed write): the caller converts
    // the whole picture instead, which settles each of those cases as before.
    bool run(PictureSource& source)
    {
        for (pass_ = 0; pass_ == 0 || pass_ < passes(); ++pass_) {
            if (readRows(source, *this) != RowRead::Done)
                return false;
            for (const auto& size : sizes_)
                if (!size->started())
                    return false;
        }
        return true;
    }

    int shrinkOnLoad(int width, int height) override
    {
        int shrink = 8;
        for (const auto& size : sizes_)
            shrink = std::min(shrink, size->shrinkOnLoad(width, height));
        return shrink;
    }

    bool begin(int width, int height) override
    {
        for (const auto& size : sizes_)
            if (reads(*size) && !size->begin(width, height))
                return false;
        return true;
    }

    bool rows(QImage& strip, int first, int count) override
    {
        if (colour_)
            colour_->apply(strip, count);
        StripConversion* last = nullptr;
        for (const auto& size : sizes_)
            if (reads(*size)) {
                // Each size may change the rows in place, so all but the last take a copy.
                if (last && (!copy(strip, count) || !last->rows(copy_, first, count)))
                    return false;
                last = size.get();
            }
        return !last || last->rows(strip, first, count);
    }

private:
    bool reads(const StripConversion& size) const { return pass_ == 0 || pass_ < size.passes(); }

    int passes() const
    {
        int most = 1;
        for (const auto& size : sizes_)
            most = std::max(most, size->passes());
        return most;
    }

    bool copy(const QImage& strip, int count)
    {
        if (copy_.size() != strip.size() || copy_.format() != strip.format())
            copy_ = QImage(strip.size(), strip.format());
        if (copy_.isNull())
            return false;
        for (int y = 0; y < count; ++y)
            std::memcpy(copy_.scanLine(y), strip.constScanLine(y), std::size_t(strip.bytesPerLine()));
        return true;
    }

    std::span<const std::unique_ptr<StripConversion>> sizes_;
    const ColourTransform* colour_; // null: the colours stay as stored
    int pass_ = 0;
    QImage copy_;
};

} // namespace

std::vector<ResizeSettings> outputSizes(const BatchSettings& settings)
{
    std::vector<ResizeSettings> sizes{settings.Resize};
    if (settings.Resize.mode == ResizeMode::None)
        return sizes;
    for (const ResizeSettings& more : settings.MoreSizes) {
        ResizeSettings size = settings.Resize;
        size.mode = more.mode;
        size.width = more.width;
        size.height = more.height;
        size.percent = more.percent;
        sizes.push_back(size);
    }
    return sizes;
}

bool sizesRepeat(const BatchSettings& settings)
{
    QStringList labels;
    for (const ResizeSettings& size : outputSizes(settings)) {
        const QString label = resizeLabel(size);
        if (labels.contains(label))
            return true;
        labels << label;
    }
    return false;
}

QString sizedName(const QString& name, std::size_t index, const ResizeSettings& size, const BatchSettings& settings)
{
    if (index == 0 || name.isEmpty())
        return name;
    if (!settings.NameTemplate.isEmpty() && checkNameTemplate(settings.NameTemplate).namesSize)
        return name;
    return name + QLatin1Char('_') + resizeLabel(size);
}

QStringList outputBaseNames(const QString& sourcePath, const QString& title, const BatchSettings& settings,
                            const QStringList& plannedNames)
{
    if (settings.MoreSizes.empty() || settings.Resize.mode == ResizeMode::None) // one size: planning long lists stays lean
        return {!settings.NameTemplate.isEmpty() && plannedNames.value(0).isEmpty()
                    ? QString()
                    : baseNameFor(sourcePath, title, settings, plannedNames.value(0))};
    const std::vector<ResizeSettings> sizes = outputSizes(settings);
    QStringList bases;
    if (!settings.NameTemplate.isEmpty()) {
        for (std::size_t k = 0; k < sizes.size(); ++k) {
            const QString planned = plannedNames.value(qsizetype(k));
            bases << (planned.isEmpty() ? QString() : baseNameFor(sourcePath, title, settings, planned));
        }
        return bases;
    }
    const QString base = baseNameFor(sourcePath, title, settings);
    for (std::size_t k = 0; k < sizes.size(); ++k)
        bases << sizedName(base, k, sizes[k], settings);
    return bases;
}

ConversionResult convertFile(Canvas& canvas, const QString& sourcePath, const QString& title,
                             const BatchSettings& settings, const EffectOptions& options, const StepHook& stepHook,
                             const QStringList& plannedNames)
{
    auto step = [&](ConversionStep at) {
        if (stepHook)
            stepHook(at);
    };
    ConversionResult result;
    canvas.clear();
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
    const std::vector<ResizeSettings> sizes = outputSizes(settings);
    // A name template's names are planned before the run; one that came out empty names no file.
    if (!settings.NameTemplate.isEmpty()
        && (plannedNames.size() < qsizetype(sizes.size()) || plannedNames.contains(QString()))) {
        result.outcome = Outcome::BadTitle;
        result.reason = QStringLiteral("the name template \"%1\" gives this entry no name").arg(settings.NameTemplate);
        return result;
    }
    // The source's time is taken before anything is written: its output may be the source itself.
    std::optional<std::filesystem::file_time_type> sourceTime;
    if (settings.KeepDates) {
        std::error_code error;
        sourceTime = std::filesystem::last_write_time(std::filesystem::path(sourcePath.toStdU16String()), error);
        if (error) {
            result.outcome = Outcome::Unreadable;
            result.reason = QStringLiteral("cannot read the modification time: ") + QString::fromStdString(error.message());
            return result;
        }
    }
    const Route route = routeFor(sourcePath, settings);
    // One base name and one set of settings for each output size, in the order of the sizes.
    const QStringList bases = outputBaseNames(sourcePath, title, settings, plannedNames);
    const QString& base = bases.front(); // empty when the entry's name gives no output name
    std::vector<BatchSettings> sized(sizes.size(), settings);
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        sized[k].Resize = sizes[k];
        sized[k].MoreSizes.clear();
    }
    auto skipped = [&] {
        result.outcome = Outcome::Skipped;
        result.reason = QStringLiteral("output exists");
        return result;
    };
    // An existing output settles the skip policy before any decoding, so a second run over
    // converted files costs a look-up per file.
    std::vector<std::size_t> pending; // the sizes still to be written
    for (std::size_t k = 0; k < sizes.size(); ++k)
        if (route.writer == Writer::None || base.isEmpty() || settings.OnExisting != ExistingPolicy::Skip
            || !fileExists(bases[qsizetype(k)] + route.extension))
            pending.push_back(k);
    if (pending.empty())
        return skipped();
    // A size limit is met by lowering the quality: an output without one cannot meet it.
    const bool limited = settings.MaxSize.on && route.writer != Writer::None;
    if (limited && !writesAtQuality(*formatOfWriter(route.writer), settings.Choices)) {
        result.outcome = Outcome::WriteFailed;
        result.reason = QStringLiteral("a size limit needs an output coded at a quality; %1 is lossless")
                            .arg(formatOfWriter(route.writer)->name);
        return result;
    }

    // Names size k's output as the files stand once its picture is ready and writes it through `write`.
    // False when the entry fails there; an output the clash policy skips is not written.
    bool sourceRead = false;
    auto writeOutput = [&](std::size_t k, const std::function<WriteStatus(const QString& output)>& write) {
        if (!sourceRead)
            step(ConversionStep::SourceRead);
        sourceRead = true;
        const QString output = chooseOutputPath(bases[qsizetype(k)], route.extension, settings.OnExisting);
        if (output.isEmpty())
            return true;
        const WriteStatus status = write(output);
        if (!status.ok() || !fileExists(output)) {
            result.outcome = Outcome::WriteFailed;
            result.reason = QStringLiteral("could not write ") + output;
            if (const QString why = writeStatusText(status); !why.isEmpty())
                result.reason += QStringLiteral(": ") + why;
            return false;
        }
        result.outputs << output;
        if (sourceTime) {
            std::error_code error;
            std::filesystem::last_write_time(std::filesystem::path(output.toStdU16String()), *sourceTime, error);
            if (error) {
                // The file is there, but not as asked: the entry fails, and its source stays.
                result.outcome = Outcome::WriteFailed;
                result.reason = QStringLiteral("%1 was written, but its modification time could not be set: %2")
                                    .arg(output, QString::fromStdString(error.message()));
                return false;
            }
        }
        return true;
    };
    // Settles the result once every size was written or skipped.
    auto written = [&] {
        if (result.outputs.isEmpty())
            return skipped();
        result.outcome = Outcome::Written;
        result.outputPath = result.outputs.front();
        step(ConversionStep::OutputWritten);
        // The source goes only once every size was completely written, and never when an output is the
        // source itself (re-compressing in place would otherwise delete the only copy).
        if (settings.DeleteSource && result.outputs.size() == qsizetype(sizes.size())
            && std::none_of(result.outputs.begin(), result.outputs.end(),
                            [&](const QString& output) { return sameFile(sourcePath, output); }))
            result.sourceDeleted = QFile::remove(sourcePath);
        return result;
    };

    // From here on the source is read through this one open file.
    PictureSource source(sourcePath);
    // Only markers and chunks are read for it: for the orientation, and for the outputs that carry
    // metadata when asked (BMP outputs carry none).
    PictureMetadata metadata;
    int orientation = 1;
    const bool carries = settings.KeepMetadata && route.writer != Writer::None && route.writer != Writer::Bmp;
    // The colours go into sRGB where the output will not carry the source's profile, unless told otherwise.
    bool toSrgb = route.writer != Writer::None
                  && (settings.Colour == ColourMode::Srgb || (settings.Colour == ColourMode::Auto && !carries));
    // Whether the source's inks go through its CMYK profile into sRGB (cmykInSrgb).
    bool cmykInks = false;
    ColourPlan colour;
    // --lossless-turn asks for the turn upright whatever the auto-orient setting says.
    const bool turns = settings.AutoOrient || settings.LosslessTurn;
    if (carries || toSrgb || (turns && route.writer != Writer::None)) {
        metadata = source.metadata();
        if (turns)
            orientation = metadata.orientation;
        // A CMYK profile cannot describe the RGB pixels written, so carrying it would change their colours.
        if (route.writer != Writer::None && settings.Colour == ColourMode::Auto && isCmykProfile(metadata.icc))
            toSrgb = true;
        if (toSrgb) {
            cmykInks = isCmykProfile(metadata.icc);
            colour = colourPlanFor(metadata);
            result.colourProblem = colour.problem;
            metadata.icc.clear(); // the output's pixels are sRGB's, or were so already
        }
        if (!carries)
            metadata = {};
        else if (settings.StripLocation && !metadata.exif.isEmpty())
            metadata.exif = exifWithoutLocation(metadata.exif); // empty for a block that cannot be read
    }
    const ColourTransform* transform = colour.transform.get();
    const bool coloursChange = transform != nullptr || cmykInks;

    // The sizes whose file is ready without decoding, and how each is written.
    std::vector<std::pair<std::size_t, QByteArray>> ready;
    std::vector<std::size_t> decoded; // the sizes whose pixels are decoded, resized and coded anew
    for (const std::size_t k : pending) {
        // A JPEG written as JPEG XL with nothing to change keeps its coded picture, restorable byte for byte.
        // A profile its colours need then stays with it, rather than the pixels being turned into sRGB (unless asked).
        if (route.writer == Writer::Jxl && !base.isEmpty() && (!coloursChange || settings.Colour == ColourMode::Auto))
            if (std::optional<QByteArray> jxl = jxlKeepingJpeg(source, sized[k], orientation, coloursChange);
                jxl && (!limited || jxl->size() <= settings.MaxSize.bytes)) {
                ready.emplace_back(k, std::move(*jxl));
                continue;
            }
        // A JPEG written as JPEG with nothing to change but its turn upright moves its coded blocks; one whose
        // colours are to be turned into sRGB cannot keep them.
        if (route.writer == Writer::Jpeg && !base.isEmpty()) {
            LosslessTurn turn = jpegTurnedLosslessly(source, sized[k], orientation, coloursChange);
            if (result.note.isEmpty())
                result.note = turn.note;
            // Within a size limit, or else coded anew at the quality that fits.
            if (turn.jpeg && (!limited || turn.jpeg->size() <= settings.MaxSize.bytes)) {
                ready.emplace_back(k, std::move(*turn.jpeg));
                continue;
            }
        }
        decoded.push_back(k);
    }
    auto writeReady = [&] {
        for (const auto& [k, bytes] : ready)
            if (!writeOutput(k, [&](const QString& output) { return writeFileBytes(output, bytes.constData(), bytes.size()); }))
                return false;
        return true;
    };
    if (decoded.empty())
        return writeReady() ? written() : result;

    // Streamed when the writer takes rows: the same pixels and bytes as converting the whole picture
    // (on this canvas, whose fill colour the mosaic's circles start with), in a few rows of memory per
    // size. A size limit codes the finished picture more than once, so it takes the whole picture, as do
    // inks that go through their profile.
    if (route.writer != Writer::None && !base.isEmpty() && !limited && !cmykInks) {
        std::vector<std::unique_ptr<StripConversion>> streams;
        for (const std::size_t k : decoded)
            streams.push_back(std::make_unique<StripConversion>(route.writer, bases[qsizetype(k)] + route.extension,
                                                                sized[k], options, canvas.FillColor(), metadata, orientation));
        if (StripFan(streams, transform).run(source)) {
            result.streamed = true;
            if (!writeReady())
                return result;
            for (std::size_t i = 0; i < decoded.size(); ++i)
                if (!writeOutput(decoded[i], [&](const QString& output) { return streams[i]->commit(output); }))
                    return result;
            return written();
        }
    }

    // A JPEG shrinks on load as it does streamed, as far as the largest size allows; the size each is
    // resized to follows from its stored size.
    QSize stored;
    const auto shrink = [&](int width, int height) {
        stored = QSize(width, height);
        int n = 8;
        for (const std::size_t k : decoded)
            n = std::min(n, jpegShrinkFor(stored, resamplePlan(stored, orientation, sizes[k]).scaled));
        return n;
    };
    // A CMYK JPEG or TIFF with its profile: its inks through the profile, where the usual readers would guess.
    std::optional<QImage> inks = cmykInks ? cmykInSrgb(source) : std::nullopt;
    if (inks) {
        canvas.setAutoSize(true);
        canvas.setPicture(QImage());
        canvas.image() = std::move(*inks);
        canvas.Refresh();
    } else if (!loadOntoCanvas(canvas, source, shrink)) {
        result.outcome = Outcome::Unreadable;
        const std::optional<QSize> oversized = oversizedPicture(source);
        result.reason = oversized ? tooLargeReason(*oversized) : QStringLiteral("not a picture that can be read");
        return result;
    }
    if (transform)
        convertToSrgb(canvas, *transform);
    if (!stored.isValid())
        stored = canvas.constImage().size();
    if (route.writer == Writer::None) {
        applyFilter(settings.Filter, canvas, options);
        result.outcome = Outcome::NoRule;
        result.reason = QStringLiteral("no output format for this type");
        return result;
    }
    // Each size is resampled from the picture as decoded, kept here while the canvas holds another size.
    const QImage picture = decoded.size() > 1 ? canvas.constImage() : QImage();
    for (std::size_t i = 0; i < decoded.size(); ++i) {
        const std::size_t k = decoded[i];
        if (i > 0) {
            QImage again = picture;
            canvas.swapImage(again);
        }
        const ResizePlan plan = resamplePlan(stored, orientation, sizes[k]);
        const QSize target = plan.kept.size();
        if (qint64(target.width()) * target.height() > kMaxPicturePixels) {
            result.outcome = Outcome::WriteFailed;
            result.reason = QStringLiteral("the resized picture would have more than %1 pixels").arg(kMaxPicturePixels);
            return result;
        }
        if (!uprightAndResize(canvas, orientation, plan)) {
            result.outcome = Outcome::WriteFailed;
            result.reason = QStringLiteral("not enough memory to resize the picture");
            return result;
        }
        applyFilter(settings.Filter, canvas, options);
        if (base.isEmpty()) {
            result.outcome = Outcome::WriteFailed;
            result.reason = QStringLiteral("name too short for an output name");
            return result;
        }
        if (i == 0 && !writeReady())
            return result;
        const PictureMetadata carried = metadataFor(canvas.constImage().size(), metadata, orientation);
        if (limited) {
            // Decoded, resized and filtered once; only the coding is repeated, in memory.
            const LimitedCode coded = codeWithinLimit(route.writer, canvas.constImage(), writeOptionsFor(sized[k]),
                                                      carried, settings.MaxSize.bytes);
            if (!coded.status.ok() || !coded.fits()) {
                result.outcome = Outcome::WriteFailed;
                const QString why = writeStatusText(coded.status);
                result.reason = !coded.status.ok() ? QStringLiteral("could not code the picture") + (why.isEmpty() ? QString() : QStringLiteral(": ") + why)
                                                   : cannotFitReason(settings.MaxSize.bytes, coded.smallest);
                return result;
            }
            if (!writeOutput(k, [&](const QString& output) { return writeFileBytes(output, coded.bytes.constData(), coded.bytes.size()); }))
                return result;
            continue;
        }
        if (!writeOutput(k, [&](const QString& output) {
                const std::unique_ptr<PictureWriter> writer = newPictureWriter(route.writer);
                return writeWholePicture(*writer, canvas.constImage(), output, writeOptionsFor(sized[k]), carried);
            }))
            return result;
    }
    return written();
}

} // namespace quirn
