// sizelimit.h — the file-size limit: its words and texts, and the search for the highest quality whose file fits.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>

#include <optional>

#include "imagefiles/formattable.h"

namespace quirn {

// Outputs coded at a quality are brought down to at most `bytes` by lowering it; other outputs
// cannot be, and fail under a limit.
struct SizeLimit {
    bool on = false;
    qint64 bytes = 500 * 1024;

    bool operator==(const SizeLimit&) const = default;
};

// A limit from 1 byte to 1 GiB.
constexpr qint64 kMaxSizeLimit = qint64(1) << 30;

// "500K", "2M" (K and M are 1024 and 1024², as file managers count; a trailing B and any letter case
// allowed) or a number of bytes; nothing for anything else or a size outside 1 byte .. kMaxSizeLimit.
std::optional<qint64> parseByteSize(const QString& text);
// The shortest word parseByteSize reads back as `bytes`: "500K", "2M", "300000".
QString byteSizeWord(qint64 bytes);
// The size for a reason: "500 KB", "2 MB", "300000 bytes".
QString byteSizeText(qint64 bytes);

// The most files coded for one picture.
constexpr int kMaxSizeTries = 7;

struct LimitedCode {
    WriteStatus status;   // a failure of the encoder, or done
    QByteArray bytes;     // the file, when it fits
    int quality = 0;      // its quality; 0 when even quality 1 does not fit
    qint64 smallest = 0;  // the smallest file coded, for the reason a failure gives
    int tries = 0;        // files coded
    bool fits() const { return quality > 0; }
};

// Codes the RGB32 `picture` in memory through `writer` at the highest quality up to options.quality
// whose file holds at most `limit` bytes, found by bisection: the chosen quality first (which most
// pictures fit), then halving the range, at most kMaxSizeTries files in all. Above 65 the range holds
// more qualities than six halvings tell apart, and the quality found may be one below the highest that
// fits. Quality 1 is always tried before a picture is found not to fit.
LimitedCode codeWithinLimit(Writer writer, const QImage& picture, WriteOptions options,
                            const PictureMetadata& metadata, qint64 limit);

// "cannot fit in 500 KB (smallest 612 KB)": the smallest rounded up, in the limit's unit.
QString cannotFitReason(qint64 limit, qint64 smallest);

} // namespace quirn
