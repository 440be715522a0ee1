// formattable.cpp — the rows in list order, and the look-ups over them.
#include "imagefiles/formattable.h"

#include <algorithm>

#include "imagefiles/bmpfile.h"
#include "imagefiles/heiffile.h"
#include "imagefiles/jpegfile.h"
#include "imagefiles/jxlfile.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/pngfile.h"
#include "imagefiles/tifffile.h"
#include "imagefiles/webpfile.h"

namespace quirn {

// The rows are built once, on the first call, from each format's own row function; a
// function-local static is initialised only once even when threads race to it. Their order is the
// order dialogs list them and the order identification tries them.
const std::vector<FormatRow>& formatTable()
{
    static const std::vector<FormatRow> rows{bmpFormat(),  jpegFormat(), pngFormat(),  gifFormat(), icoFormat(),
                                             tiffFormat(), webpFormat(), heifFormat(), avifFormat(), jxlFormat()};
    return rows;
}

const FormatRow& formatRow(PictureFormat format)
{
    const auto& rows = formatTable();
    return *std::find_if(rows.begin(), rows.end(), [format](const FormatRow& r) { return r.format == format; });
}

std::optional<PictureFormat> formatOfContent(const QByteArray& head)
{
    // The first row whose identifies accepts the head wins, so table order settles a head two rows
    // would both take; rows with no identifies are skipped, and a head no row accepts gives
    // nullopt.
    for (const FormatRow& row : formatTable())
        if (row.identifies && row.identifies(head))
            return row.format;
    return std::nullopt;
}

std::vector<FormatOption> formatOptions()
{
    std::vector<FormatOption> options;
    // The options are appended row by row, so each format's choices come out together, in table
    // order.
    for (const FormatRow& row : formatTable())
        options.insert(options.end(), row.options.begin(), row.options.end());
    return options;
}

const FormatRow* formatOfWriter(Writer writer)
{
    // Writer::None is never matched, so a row that is only read is never returned even though its
    // writer field is None too.
    for (const FormatRow& row : formatTable())
        if (writer != Writer::None && row.writer == writer)
            return &row;
    return nullptr;
}

std::unique_ptr<PictureWriter> newPictureWriter(Writer writer)
{
    const FormatRow* row = formatOfWriter(writer);
    return row ? row->newWriter() : nullptr;
}

bool writesAtQuality(const FormatRow& row, const EncoderChoices& choices)
{
    // The row needs a writer and a quality, and its lossless switch, where it has one, must be
    // off; the AVIF row has no lossless member, so for it this holds whatever the choices.
    return row.newWriter && row.quality && !(row.lossless && choices.*row.lossless);
}

const FormatRow* formatOfName(const QString& path)
{
    // Only the text after the last dot counts: "Photo.Final.JPG" gives ".jpg", and a name with no
    // dot has no row.
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    if (dot < 0)
        return nullptr;
    // The dot is kept and the case lowered because the rows store extensions as ".jpg", lower
    // case.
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

} // namespace quirn
