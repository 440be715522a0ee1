// formats.cpp — the format table and the look-ups over it.
#include "conversion/formats.h"

#include <algorithm>

#include "imagefiles/bmpfile.h"
#include "imagefiles/heiffile.h"
#include "imagefiles/jpegfile.h"
#include "imagefiles/jxlfile.h"
#include "imagefiles/loadpng.h"
#include "imagefiles/webpfile.h"

namespace quirn {

namespace {

template <class FormatWriter>
std::unique_ptr<PictureWriter> make()
{
    return std::make_unique<FormatWriter>();
}

} // namespace

const std::vector<FormatRow>& formatTable()
{
    using F = PictureFormat;
    using G = SourceGroup;
    static const std::vector<FormatRow> rows{
        {F::Bmp, QStringLiteral("BMP"), {QStringLiteral(".bmp")}, {QStringLiteral("image/bmp")}, G::Bmp, true,
         Writer::Bmp, Target::Bmp, make<BmpWriter>},
        {F::Jpeg, QStringLiteral("JPEG"),
         {QStringLiteral(".jpg"), QStringLiteral(".jpeg"), QStringLiteral(".jpe"), QStringLiteral(".jfif")},
         {QStringLiteral("image/jpeg")}, G::Jpeg, true, Writer::Jpeg, Target::Jpeg, make<JpegWriter>},
        {F::Png, QStringLiteral("PNG"), {QStringLiteral(".png")}, {QStringLiteral("image/png")}, G::Png, true,
         Writer::Png, Target::Png, make<PngWriter>},
        {F::Gif, QStringLiteral("GIF"), {QStringLiteral(".gif")}, {QStringLiteral("image/gif")}, G::Other, true,
         Writer::None, Target::Recompress},
        {F::Ico, QStringLiteral("ICO"), {QStringLiteral(".ico")},
         {QStringLiteral("image/vnd.microsoft.icon"), QStringLiteral("image/x-icon")}, G::Other, true, Writer::None,
         Target::Recompress},
        {F::Tiff, QStringLiteral("TIFF"), {QStringLiteral(".tif"), QStringLiteral(".tiff")},
         {QStringLiteral("image/tiff")}, G::Other, true, Writer::None, Target::Recompress},
        {F::WebP, QStringLiteral("WebP"), {QStringLiteral(".webp")}, {QStringLiteral("image/webp")}, G::Other, true,
         Writer::WebP, Target::WebP, make<WebpWriter>},
        {F::Heif, QStringLiteral("HEIF"), {QStringLiteral(".heic"), QStringLiteral(".heif"), QStringLiteral(".hif")},
         {QStringLiteral("image/heic"), QStringLiteral("image/heif")}, G::Other, true, Writer::None, Target::Recompress},
        {F::Avif, QStringLiteral("AVIF"), {QStringLiteral(".avif")}, {QStringLiteral("image/avif")}, G::Other, true,
         Writer::Avif, Target::Avif, make<AvifWriter>},
        {F::Jxl, QStringLiteral("JPEG XL"), {QStringLiteral(".jxl")}, {QStringLiteral("image/jxl")}, G::Other, true,
         Writer::Jxl, Target::Jxl, make<JxlWriter>},
    };
    return rows;
}

std::unique_ptr<PictureWriter> newPictureWriter(Writer writer)
{
    for (const FormatRow& row : formatTable())
        if (writer != Writer::None && row.writer == writer)
            return row.newWriter();
    return nullptr;
}

const FormatRow& formatRow(PictureFormat format)
{
    const auto& rows = formatTable();
    return *std::find_if(rows.begin(), rows.end(), [format](const FormatRow& r) { return r.format == format; });
}

const FormatRow* formatOfName(const QString& path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return nullptr;
    const QString extension = path.mid(dot).toLower();
    for (const FormatRow& row : formatTable())
        if (row.extensions.contains(extension))
            return &row;
    return nullptr;
}

QStringList readableNamePatterns()
{
    QStringList patterns;
    for (const FormatRow& row : formatTable())
        if (row.readable)
            for (const QString& extension : row.extensions)
                patterns << QLatin1Char('*') + extension;
    return patterns;
}

const std::vector<Target>& targetsFor(SourceGroup group)
{
    using T = Target;
    static const std::vector<Target> bmp{T::Jpeg, T::Png, T::WebP, T::Avif, T::Jxl};
    static const std::vector<Target> jpeg{T::Bmp, T::Png, T::Recompress, T::WebP, T::Avif, T::Jxl};
    static const std::vector<Target> png{T::Bmp, T::Jpeg, T::Recompress, T::WebP, T::Avif, T::Jxl};
    static const std::vector<Target> other{T::Bmp, T::Jpeg, T::Png, T::WebP, T::Avif, T::Jxl};
    switch (group) {
    case SourceGroup::Bmp: return bmp;
    case SourceGroup::Jpeg: return jpeg;
    case SourceGroup::Png: return png;
    case SourceGroup::Other: break;
    }
    return other;
}

PictureFormat formatOfTarget(Target target, SourceGroup group)
{
    if (target == Target::Recompress)
        return group == SourceGroup::Jpeg ? PictureFormat::Jpeg : group == SourceGroup::Png ? PictureFormat::Png
                                                                                           : PictureFormat::Bmp;
    for (const FormatRow& row : formatTable())
        if (row.writer != Writer::None && row.target == target)
            return row.format;
    return PictureFormat::Bmp;
}

Route routeOf(SourceGroup group, Target target)
{
    const std::vector<Target>& offered = targetsFor(group);
    if (std::find(offered.begin(), offered.end(), target) == offered.end())
        return {};
    const FormatRow& row = formatRow(formatOfTarget(target, group));
    return {row.writer, row.extensions.first()};
}

} // namespace quirn
