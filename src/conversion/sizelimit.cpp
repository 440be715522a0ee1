// sizelimit.cpp — the file-size limit's words and texts, and the bisection over the quality.
#include "conversion/sizelimit.h"

#include <QRegularExpression>

#include <algorithm>

namespace quirn {

namespace {

constexpr qint64 kKilo = 1024;
constexpr qint64 kMega = 1024 * 1024;

} // namespace

std::optional<qint64> parseByteSize(const QString& text)
{
    static const QRegularExpression form(QStringLiteral("^([0-9]{1,10})\\s*([kKmM]?)[bB]?$"));
    const QRegularExpressionMatch match = form.match(text.trimmed());
    if (!match.hasMatch())
        return std::nullopt;
    const QString unit = match.captured(2).toUpper();
    const qint64 number = match.captured(1).toLongLong();
    const qint64 bytes = number * (unit == QLatin1String("K") ? kKilo : unit == QLatin1String("M") ? kMega : 1);
    if (bytes < 1 || bytes > kMaxSizeLimit)
        return std::nullopt;
    return bytes;
}

QString byteSizeWord(qint64 bytes)
{
    if (bytes % kMega == 0)
        return QString::number(bytes / kMega) + QLatin1Char('M');
    if (bytes % kKilo == 0)
        return QString::number(bytes / kKilo) + QLatin1Char('K');
    return QString::number(bytes);
}

QString byteSizeText(qint64 bytes)
{
    if (bytes % kMega == 0)
        return QStringLiteral("%1 MB").arg(bytes / kMega);
    if (bytes % kKilo == 0)
        return QStringLiteral("%1 KB").arg(bytes / kKilo);
    return QStringLiteral("%1 bytes").arg(bytes);
}

QString cannotFitReason(qint64 limit, qint64 smallest)
{
    const qint64 unit = limit % kMega == 0 ? kMega : limit % kKilo == 0 ? kKilo : 1;
    const qint64 rounded = (smallest + unit - 1) / unit * unit; // up, so it never reads as fitting
    return QStringLiteral("cannot fit in %1 (smallest %2)").arg(byteSizeText(limit), byteSizeText(rounded));
}

LimitedCode codeWithinLimit(Writer writer, const QImage& picture, WriteOptions options,
                            const PictureMetadata& metadata, qint64 limit)
{
    LimitedCode result;
    // Whether the file at `quality` fits; a fitting one is kept when it is the best so far.
    const auto fits = [&](int quality) {
        ++result.tries;
        options.quality = quality;
        const std::unique_ptr<PictureWriter> coder = newPictureWriter(writer);
        QByteArray bytes;
        result.status = coder ? codeWholePicture(*coder, picture, bytes, options, metadata)
                              : WriteStatus::failed(WriteCode::BadCall);
        if (!result.status.ok())
            return false;
        result.smallest = result.smallest == 0 ? bytes.size() : std::min(result.smallest, qint64(bytes.size()));
        if (bytes.size() > limit)
            return false;
        if (quality > result.quality) {
            result.quality = quality;
            result.bytes = std::move(bytes);
        }
        return true;
    };
    const int chosen = std::clamp(options.quality, 1, 100);
    if (fits(chosen) || !result.status.ok())
        return result;
    // The answer lies in 0 .. chosen - 1, 0 meaning that nothing fits: `low` fits (or is 0), every
    // quality above `high` was found too large.
    int low = 0;
    int high = chosen - 1;
    while (low < high && result.tries < kMaxSizeTries) {
        int middle = (low + high + 1) / 2;
        // The last try settles whether anything fits at all when nothing has so far.
        if (low == 0 && result.tries == kMaxSizeTries - 1)
            middle = 1;
        if (fits(middle))
            low = middle;
        else if (!result.status.ok())
            return result;
        else
            high = middle - 1;
    }
    return result;
}

} // namespace quirn
