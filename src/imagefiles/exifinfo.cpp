// exifinfo.cpp — reads the tags the information panel shows from an EXIF block, each value checked
// against the block, and a profile's description from its 'desc' tag.
#include "imagefiles/exifinfo.h"

#include "imagefiles/tiffblock.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace quirn {

namespace {

// Caps the characters kept from any text; text() scans up to four times as many bytes, since one
// UTF-8 character can take up to four bytes.
constexpr int kMaxText = 256;
// IFD0, the Exif IFD and the GPS IFD: no other is followed, so no walk goes deeper or further.
constexpr int kMaxIfds = 3;

using Block = TiffBlock;

// The TIFF field types this reader interprets; each value is also an index into the size table in
// entryAt.
enum Type : std::uint32_t { Byte = 1, Ascii = 2, Short = 3, Long = 4, Rational = 5, Undefined = 7, SRational = 10 };

// One IFD entry, its values located and checked against the block.
struct Entry {
    std::uint32_t tag = 0;
    std::uint32_t type = 0;
    std::uint32_t count = 0;
    qint64 at = 0; // where the values are: in the entry or at its offset
};

// Reads the 12-byte entry at `entry`: tag, type and count, then four bytes that hold the values
// themselves when they fit in four bytes, else an offset to them. It gives nullopt for an unknown
// type, a zero count, or values that are not wholly inside the block, so later reads need only
// check the index against count.
std::optional<Entry> entryAt(const Block& block, qint64 entry)
{
    static constexpr std::array<int, 13> typeSize{0, 1, 1, 2, 4, 8, 1, 1, 2, 4, 8, 4, 8};
    Entry e;
    e.tag = block.u16(entry);
    e.type = block.u16(entry + 2);
    e.count = block.u32(entry + 4);
    if (e.type == 0 || e.type >= typeSize.size() || e.count == 0)
        return std::nullopt;
    // For example, a Rational (8 bytes each) with count 3 needs 24 bytes, so its values are at the
    // offset, while an Ascii of count 4 is read from entry + 8. The count is widened first so the
    // product cannot overflow.
    const qint64 bytes = qint64(e.count) * typeSize[e.type];
    e.at = bytes <= 4 ? entry + 8 : qint64(block.u32(entry + 8));
    if (!block.inside(e.at, bytes))
        return std::nullopt; // an offset out of range, or a count larger than the block
    return e;
}

// The entries of the IFD at `offset` that lie inside the block (an IFD cut short by the block's end
// gives those before the cut).
std::vector<Entry> entriesOf(const Block& block, qint64 offset)
{
    std::vector<Entry> entries;
    if (!block.inside(offset, 2))
        return entries;
    // Entries that entryAt rejects are skipped without ending the loop; only an entry running past
    // the block's end stops it.
    const qint64 count = block.u16(offset);
    for (qint64 i = 0; i < count && block.inside(offset + 2 + i * 12, 12); ++i)
        if (const std::optional<Entry> e = entryAt(block, offset + 2 + i * 12))
            entries.push_back(*e);
    return entries;
}

// Only Ascii, Undefined and Byte entries give text. It reads up to the first NUL or the count,
// decodes as UTF-8, drops control characters and the replacement characters that invalid bytes
// become, then keeps kMaxText characters with whitespace collapsed.
QString text(const Block& block, const Entry& e)
{
    if (e.type != Ascii && e.type != Undefined && e.type != Byte)
        return {};
    const qint64 length = std::min<qint64>(e.count, kMaxText * 4);
    const char* p = reinterpret_cast<const char*>(block.bytes() + e.at);
    qint64 end = 0;
    while (end < length && p[end] != '\0')
        ++end;
    QString s = QString::fromUtf8(p, qsizetype(end));
    s.removeIf([](QChar c) { return c.category() == QChar::Other_Control || c == QChar::ReplacementCharacter; });
    return s.left(kMaxText).simplified();
}

// Gives the index-th value of a Byte, Short or Long entry, widened to 32 bits, or nullopt past the
// count or for any other type.
std::optional<std::uint32_t> integer(const Block& block, const Entry& e, std::uint32_t index = 0)
{
    if (index >= e.count)
        return std::nullopt;
    switch (e.type) {
    case Byte:
        return block.bytes()[e.at + index];
    case Short:
        return block.u16(e.at + qint64(index) * 2);
    case Long:
        return block.u32(e.at + qint64(index) * 4);
    default:
        return std::nullopt;
    }
}

// Gives the index-th numerator and denominator pair. A zero denominator is refused, and for
// SRational a negative part is refused. A zero numerator passes here; readExifInfo drops those
// afterwards.
std::optional<ExifRational> rational(const Block& block, const Entry& e, std::uint32_t index = 0)
{
    if (index >= e.count || (e.type != Rational && e.type != SRational))
        return std::nullopt;
    const qint64 at = e.at + qint64(index) * 8;
    const std::uint32_t n = block.u32(at), d = block.u32(at + 4);
    if (d == 0 || (e.type == SRational && (std::int32_t(n) < 0 || std::int32_t(d) < 0)))
        return std::nullopt;
    return ExifRational{n, d};
}

// Degrees, minutes and seconds as three rationals; a reference "S" or "W" makes them negative.
std::optional<double> coordinate(const Block& block, const std::optional<Entry>& value, const QString& ref,
                                 QLatin1Char positive, QLatin1Char negative, double limit)
{
    // The reference must be exactly the positive or the negative letter; readExifInfo passes its
    // first character uppercased.
    if (!value || ref.size() != 1 || (ref[0] != positive && ref[0] != negative))
        return std::nullopt;
    double degrees = 0, scale = 1;
    // Each component is divided by 60 more than the one before: 51/1, 30/1, 36/1 gives 51 + 0.5 +
    // 0.01 = 51.51. One or two values are accepted, and values past the third are ignored.
    for (std::uint32_t i = 0; i < std::min<std::uint32_t>(value->count, 3); ++i, scale *= 60) {
        const std::optional<ExifRational> r = rational(block, *value, i);
        if (!r)
            return std::nullopt;
        degrees += r->value() / scale;
    }
    // The negated comparison refuses NaN as well as anything above the limit.
    if (!(degrees <= limit))
        return std::nullopt;
    return ref[0] == negative ? -degrees : degrees;
}

QString trimmedNumber(double value, int decimals)
{
    QString s = QString::number(value, 'f', decimals);
    if (s.contains(QLatin1Char('.'))) {
        while (s.endsWith(QLatin1Char('0')))
            s.chop(1);
        if (s.endsWith(QLatin1Char('.')))
            s.chop(1);
    }
    return s;
}

} // namespace

// True only when each field tested here is unset or empty.
bool ExifInfo::isEmpty() const
{
    return dateTaken.isEmpty() && make.isEmpty() && model.isEmpty() && lens.isEmpty() && !exposureTime && !fNumber && !iso
           && !focalLength && !focalLength35 && !flash && !orientation && !latitude && !longitude;
}

// Walks IFD0 from the offset in the header's bytes 4 to 7, then the Exif and GPS IFDs named by its
// pointer tags. A block whose header fails gives a default ExifInfo.
ExifInfo readExifInfo(const QByteArray& exif)
{
    ExifInfo info;
    Block block(exif);
    if (!block.header())
        return info;
    // Offsets already read, shared through the visit lambda, so a pointer back to an earlier IFD
    // yields nothing and at most kMaxIfds are read.
    std::vector<qint64> seen;
    // -1 means the pointer tag is absent or was refused; visit also refuses offset 0.
    qint64 exifIfd = -1, gpsIfd = -1;
    // These are fallbacks, used only when the matching main field ends up empty.
    QString created, lensMake;
    std::optional<std::uint32_t> isoSpeed;
    auto visit = [&](qint64 offset) -> std::vector<Entry> {
        // An IFD met again (a loop) or past the three this reads is not read twice.
        if (offset <= 0 || int(seen.size()) >= kMaxIfds || std::find(seen.begin(), seen.end(), offset) != seen.end())
            return {};
        seen.push_back(offset);
        return entriesOf(block, offset);
    };
    for (const Entry& e : visit(block.u32(4))) {
        switch (e.tag) {
        case 0x010F: info.make = text(block, e); break;
        case 0x0110: info.model = text(block, e); break;
        case 0x0112:
            // Orientation is taken only as a Short from 1 to 8; anything else leaves it unset.
            if (const auto v = integer(block, e); v && *v >= 1 && *v <= 8 && e.type == Short)
                info.orientation = int(*v);
            break;
        case 0x8769:
            // A pointer must be a single Long; whether it lands inside the block is checked when
            // it is visited.
            if (const auto v = integer(block, e); v && e.count == 1 && e.type == Long)
                exifIfd = *v;
            break;
        case 0x8825:
            if (const auto v = integer(block, e); v && e.count == 1 && e.type == Long)
                gpsIfd = *v;
            break;
        default: break;
        }
    }
    if (exifIfd >= 0) {
        for (const Entry& e : visit(exifIfd)) {
            switch (e.tag) {
            case 0x829A: info.exposureTime = rational(block, e); break;
            case 0x829D: info.fNumber = rational(block, e); break;
            case 0x8827: info.iso = integer(block, e); break;
            case 0x8833: isoSpeed = integer(block, e); break;
            case 0x9003: info.dateTaken = text(block, e); break;
            case 0x9004: created = text(block, e); break;
            case 0x9209:
                if (e.type == Short)
                    info.flash = integer(block, e);
                break;
            case 0x920A: info.focalLength = rational(block, e); break;
            case 0xA405:
                // A zero 35 mm focal length leaves the field unset.
                if (const auto v = integer(block, e); v && *v > 0)
                    info.focalLength35 = v;
                break;
            case 0xA433: lensMake = text(block, e); break;
            case 0xA434: info.lens = text(block, e); break;
            default: break;
            }
        }
    }
    // The fallbacks are applied only after the whole Exif IFD is read, so the order of the tags
    // inside it does not matter.
    if (info.dateTaken.isEmpty())
        info.dateTaken = created;
    if (info.lens.isEmpty())
        info.lens = lensMake;
    // When the first ISO tag is missing or zero, the other one is taken; if that is zero too, the
    // next test clears it.
    if (!info.iso || *info.iso == 0)
        info.iso = isoSpeed;
    if (info.iso && *info.iso == 0)
        info.iso.reset();
    // Zero numerators are cleared, so the formatters are never given "0 s", "f/0" or "0 mm".
    if (info.exposureTime && info.exposureTime->numerator == 0)
        info.exposureTime.reset();
    if (info.fNumber && info.fNumber->numerator == 0)
        info.fNumber.reset();
    if (info.focalLength && info.focalLength->numerator == 0)
        info.focalLength.reset();
    if (gpsIfd >= 0) {
        QString latRef, lonRef;
        std::optional<Entry> lat, lon;
        for (const Entry& e : visit(gpsIfd)) {
            switch (e.tag) {
            // Only the first character counts, uppercased, so "n" and "N" are read alike.
            case 0x0001: latRef = text(block, e).left(1).toUpper(); break;
            case 0x0002: lat = e; break;
            case 0x0003: lonRef = text(block, e).left(1).toUpper(); break;
            case 0x0004: lon = e; break;
            default: break;
            }
        }
        info.latitude = coordinate(block, lat, latRef, QLatin1Char('N'), QLatin1Char('S'), 90);
        info.longitude = coordinate(block, lon, lonRef, QLatin1Char('E'), QLatin1Char('W'), 180);
        if (!info.latitude || !info.longitude)
            info.latitude.reset(), info.longitude.reset(); // half a position is no position
    }
    return info;
}

// Reads the tag count at byte 128 and scans the 12-byte tag table from byte 132 for the first
// 'desc' entry, which alone decides the result. Only the textDescriptionType and 'mluc' layouts
// give text; any other type gives an empty string.
QString iccDescription(const QByteArray& icc)
{
    const qint64 size = icc.size();
    const auto* p = reinterpret_cast<const unsigned char*>(icc.constData());
    auto big32 = [&](qint64 at) {
        return (std::uint32_t(p[at]) << 24) | (std::uint32_t(p[at + 1]) << 16) | (std::uint32_t(p[at + 2]) << 8) | p[at + 3];
    };
    // Written as at <= size - length so that a large length from the file cannot overflow the sum.
    auto inside = [&](qint64 at, qint64 length) { return at >= 0 && length >= 0 && at <= size - length; };
    if (!inside(0, 132))
        return {};
    const qint64 tags = big32(128);
    // The tag count comes from the file; the loop also stops at the end of the data, so a huge
    // count reads nothing past it.
    for (qint64 i = 0; i < tags && inside(132 + i * 12, 12); ++i) {
        const qint64 entry = 132 + i * 12;
        if (big32(entry) != 0x64657363) // 'desc'
            continue;
        const qint64 at = big32(entry + 4), length = big32(entry + 8);
        // A 'desc' entry out of range or under 12 bytes ends the search empty instead of trying
        // later entries.
        if (!inside(at, length) || length < 12)
            return {};
        const std::uint32_t type = big32(at);
        QString description;
        if (type == 0x64657363) { // textDescriptionType: a count, then ASCII with its NUL
            const qint64 count = big32(at + 8);
            // The ASCII count must fit in the bytes after the 12-byte head of type, reserved bytes
            // and count.
            if (count > length - 12)
                return {};
            const char* s = reinterpret_cast<const char*>(p + at + 12);
            qint64 end = 0;
            while (end < count && s[end] != '\0')
                ++end;
            description = QString::fromLatin1(s, qsizetype(end));
        } else if (type == 0x6D6C7563 && length >= 28) { // 'mluc': records of UTF-16BE texts
            // The record count is at +8 and the record size at +12, and records start at +16. Only
            // the first record is read: its text length at +20 and its offset, counted from the
            // tag's start, at +24. The check length >= 28 keeps these reads inside the tag.
            const qint64 records = big32(at + 8), recordSize = big32(at + 12);
            if (records < 1 || recordSize < 12)
                return {};
            const qint64 textLength = big32(at + 16 + 4), textAt = big32(at + 16 + 8);
            // This checks textAt + textLength <= length without overflow; an odd length is refused
            // because UTF-16 units are two bytes.
            if (textAt > length || textLength > length - textAt || textLength % 2 != 0)
                return {};
            for (qint64 c = 0; c < textLength; c += 2) {
                // Big-endian units, ending at the first zero unit. Surrogates are appended one
                // unit at a time and pair up again inside the QString.
                const char16_t unit = char16_t((p[at + textAt + c] << 8) | p[at + textAt + c + 1]);
                if (unit == 0)
                    break;
                description += QChar(unit);
            }
        }
        description.removeIf([](QChar c) { return c.category() == QChar::Other_Control; });
        return description.left(kMaxText).simplified();
    }
    return {};
}

QString formatExposureTime(const ExifRational& seconds)
{
    // As exiftool prints it: below a quarter second a fraction of one, else seconds to one decimal.
    const double value = seconds.value();
    // For 1/125 the value is 0.008, and 0.5 + 125 truncates to 125, giving "1/125 s". The bound
    // 0.25001 lets exactly 1/4 print as "1/4 s", while 0.5 prints "0.5 s".
    if (value > 0 && value < 0.25001)
        return QStringLiteral("1/%1 s").arg(qint64(0.5 + 1 / value));
    return trimmedNumber(value, 1) + QStringLiteral(" s");
}

QString formatFNumber(const ExifRational& f)
{
    // Two decimals below 1 keep apertures such as 0.95 from losing a digit; 28/10 gives "f/2.8"
    // and 8/1 gives "f/8".
    return QStringLiteral("f/") + trimmedNumber(f.value(), f.value() < 1 ? 2 : 1);
}

QString formatFocalLength(const ExifRational& mm)
{
    return trimmedNumber(mm.value(), 1) + QStringLiteral(" mm");
}

QString formatDegrees(double degrees)
{
    // The sign is dropped, so -33.8688 gives "33.8688"; the text carries no hemisphere.
    return QString::number(std::abs(degrees), 'f', 4);
}

QString formatExifDate(const QString& date)
{
    // "YYYY:MM:DD HH:MM:SS": the date's colons become dashes; anything else is shown as it is.
    QString shown = date;
    // The length test makes indices 4 and 7 exist; only those two change, so the colons of the
    // time stay as they are.
    if (date.size() >= 10 && date[4] == QLatin1Char(':') && date[7] == QLatin1Char(':')) {
        shown[4] = QLatin1Char('-');
        shown[7] = QLatin1Char('-');
    }
    return shown;
}

} // namespace quirn
