// conversion.cpp — the conversion of one list entry, shared by the batch window and the command line.
#include "conversion.h"

#include <QFile>
#include <QFileInfo>

#include <filesystem>
#include <system_error>

#include "effects/effects.h"
#include "imagefiles/codeclibrary.h"
#include "imagefiles/jpegfile.h"
#include "imagefiles/loadpng.h"
#include "imagefiles/picturefiles.h"
#include "platform/files.h"

namespace quirn {

Route routeFor(const QString& sourcePath, const BatchSettings& s)
{
    const QString type = sourcePath.toUpper().right(3);
    auto pick = [](const QString& value, const QString& own) -> Route {
        const QString target = value == batchformat::Recompress ? own : value;
        if (target == QLatin1String("JPEG"))
            return {Writer::Jpeg, QStringLiteral(".jpg")};
        if (target == QLatin1String("PNG"))
            return {Writer::Png, QStringLiteral(".png")};
        if (target == QLatin1String("BMP"))
            return {Writer::Bmp, QStringLiteral(".bmp")};
        return {};
    };
    // Each source type takes only the values its list offers: a BMP is never written as BMP,
    // a GIF or ICO never in its own format.
    if (type == QLatin1String("BMP"))
        return batchformat::bmpTargets().contains(s.BmpTo) ? pick(s.BmpTo, {}) : Route{};
    if (type == QLatin1String("JPG"))
        return batchformat::jpegTargets().contains(s.JpegTo) ? pick(s.JpegTo, batchformat::Jpeg) : Route{};
    if (type == QLatin1String("PNG"))
        return batchformat::pngTargets().contains(s.PngTo) ? pick(s.PngTo, batchformat::Png) : Route{};
    if (type == QLatin1String("GIF") || type == QLatin1String("ICO"))
        return batchformat::otherTargets().contains(s.OtherTo) ? pick(s.OtherTo, {}) : Route{};
    return {};
}

QString baseNameFor(const QString& sourcePath, const QString& title, const BatchSettings& settings)
{
    if (settings.SameFolder)
        return sourcePath.size() > 4 ? sourcePath.left(sourcePath.size() - 4) : QString();
    if (title.size() <= 4)
        return {};
    return inFolder(settings.DestFolder, title.left(title.size() - 4));
}

QString numberedName(const QString& baseName, int n, const QString& extension)
{
    return baseName + QStringLiteral("_quirn") + QStringLiteral("%1").arg(n, 3, 10, QLatin1Char('0')) + extension;
}

QString NameClaims::claim(const QString& baseName, const QString& extension, ExistingPolicy onExisting)
{
    std::unique_lock lock(mutex_);
    auto taken = [&](const QString& path) { return fileExists(path) || claimed_.count(path) > 0; };
    QString path = baseName + extension;
    if (taken(path)) {
        if (onExisting == ExistingPolicy::Skip)
            return {};
        if (onExisting == ExistingPolicy::Rename) {
            for (int n = 0; taken(path = numberedName(baseName, n, extension)); ++n) {
            }
        } else {
            released_.wait(lock, [&] { return claimed_.count(path) == 0; });
        }
    }
    claimed_.insert(path);
    return path;
}

void NameClaims::release(const QString& path)
{
    {
        std::lock_guard lock(mutex_);
        claimed_.erase(path);
    }
    released_.notify_all();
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

static bool sameFile(const QString& a, const QString& b)
{
    std::error_code error;
    const bool same = std::filesystem::equivalent(std::filesystem::path(a.toStdString()),
                                                  std::filesystem::path(b.toStdString()), error);
    return !error && same;
}

static bool writeCanvas(Canvas& canvas, Writer writer, const QString& path, const BatchSettings& s)
{
    const int w = canvas.ScaleWidth(), h = canvas.ScaleHeight();
    switch (writer) {
    case Writer::Bmp:
        return SavePicture(canvas.Image(), path);
    case Writer::Jpeg:
        return CodecLibrary::instance().DCSavetoJPEG(canvas, w, h, path, s.Quality, s.Progressive) == 0;
    case Writer::Png:
        return CodecLibrary::instance().DCSavetoPNG(canvas, w, h, path, s.PngLevel) == 0;
    case Writer::None:
        break;
    }
    return false;
}

ConversionResult convertFile(Canvas& canvas, const QString& sourcePath, const QString& title,
                             const BatchSettings& settings, const EffectOptions& options, NameClaims* claims,
                             const InTurn& inTurn)
{
    bool turnTaken = false;
    auto inOrder = [&](const std::function<void()>& step) {
        turnTaken = true;
        if (inTurn)
            inTurn(step);
        else
            step();
    };
    struct PassTurn {
        std::function<void()> pass;
        ~PassTurn() { pass(); }
    } passTurn{[&] {
        if (!turnTaken && inTurn)
            inTurn([] {});
    }};

    ConversionResult result;
    canvas.Cls();
    if (!fileExists(sourcePath)) {
        result.outcome = Outcome::Missing;
        result.reason = QStringLiteral("no such file");
        return result;
    }
    if (!loadOntoCanvas(canvas, sourcePath)) {
        result.outcome = Outcome::Unreadable;
        result.reason = QStringLiteral("not a picture that can be read");
        return result;
    }
    applyFilter(settings.Filter, canvas, options);

    const Route route = routeFor(sourcePath, settings);
    if (route.writer == Writer::None) {
        result.outcome = Outcome::NoRule;
        result.reason = QStringLiteral("no output format for this type");
        return result;
    }
    const QString base = baseNameFor(sourcePath, title, settings);
    if (base.isEmpty()) {
        result.outcome = Outcome::WriteFailed;
        result.reason = QStringLiteral("name too short for an output name");
        return result;
    }
    NameClaims local;
    NameClaims& names = claims ? *claims : local;
    QString output;
    inOrder([&] { output = names.claim(base, route.extension, settings.OnExisting); });
    if (output.isEmpty()) {
        result.outcome = Outcome::Skipped;
        result.reason = QStringLiteral("output exists");
        return result;
    }
    const bool written = writeCanvas(canvas, route.writer, output, settings) && fileExists(output);
    if (claims)
        claims->release(output);
    if (!written) {
        result.outcome = Outcome::WriteFailed;
        result.reason = QStringLiteral("could not write ") + output;
        return result;
    }
    result.outcome = Outcome::Written;
    result.outputPath = output;
    // The source goes only after a complete write, and never when the output is the source itself
    // (re-compressing in place would otherwise delete the only copy).
    if (settings.DeleteSource && !sameFile(sourcePath, output))
        result.sourceDeleted = QFile::remove(sourcePath);
    return result;
}

} // namespace quirn
