// nametemplate.cpp — output names from a template: the check, the expansion and the EXIF date taken.
#include "conversion/nametemplate.h"

#include <QRegularExpression>

#include "imagefiles/exifinfo.h"

namespace quirn {

namespace {

// One piece of a template: literal text, or a token with its argument.
struct Piece {
    enum Kind { Text, Name, Number, Date, Width, Height, Size } kind = Text;
    QString text; // the literal text, or a date's format
    // Zero means no padding: the number is written with as many digits as it has.
    int width = 0; // {n:0W}
};

const QString kDefaultDateFormat = QStringLiteral("%Y-%m-%d");

// The template's pieces, or nothing and the reason.
std::optional<std::vector<Piece>> piecesOf(const QString& text, QString* error)
{
    // The error pointer may be null, as it is when expanded parses a template only to use it.
    auto fail = [&](const QString& why) -> std::optional<std::vector<Piece>> {
        if (error)
            *error = why;
        return std::nullopt;
    };
    if (text.isEmpty())
        return fail(QStringLiteral("the name template is empty"));
    // These checks look at the whole text before it is split into pieces, so a date format such as
    // "{date:%Y/%m}" is refused too.
    if (text.contains(QLatin1Char('/')) || text.contains(QLatin1Char('\\')))
        return fail(QStringLiteral("the name template \"%1\" holds a folder separator; a name cannot leave the destination").arg(text));
    if (text.contains(QStringLiteral("..")))
        return fail(QStringLiteral("the name template \"%1\" holds \"..\"; a name cannot leave the destination").arg(text));
    // The test takes codes below 0x20, DEL, and every other character whose category is
    // Other_Control.
    for (const QChar c : text)
        if (c.unicode() < 0x20 || c.unicode() == 0x7F || c.category() == QChar::Other_Control)
            return fail(QStringLiteral("the name template holds a control character"));
    std::vector<Piece> pieces;
    for (qsizetype i = 0; i < text.size();) {
        if (text[i] == QLatin1Char('}'))
            return fail(QStringLiteral("the name template \"%1\" has a \"}\" without its \"{\"").arg(text));
        if (text[i] != QLatin1Char('{')) {
            // A text piece runs up to the next brace of either kind. A "}" found there fails on
            // the next round: "a}b" gives the text "a" and then the error.
            const qsizetype next = std::min(text.indexOf(QLatin1Char('{'), i) < 0 ? text.size() : text.indexOf(QLatin1Char('{'), i),
                                            text.indexOf(QLatin1Char('}'), i) < 0 ? text.size() : text.indexOf(QLatin1Char('}'), i));
            pieces.push_back({Piece::Text, text.mid(i, next - i)});
            i = next;
            continue;
        }
        // The token ends at the first "}". A "{" before it means the first "{" has no close of its
        // own, as in "{a{b}".
        const qsizetype close = text.indexOf(QLatin1Char('}'), i);
        if (close < 0)
            return fail(QStringLiteral("the name template \"%1\" has a \"{\" without its \"}\"").arg(text));
        const QString token = text.mid(i + 1, close - i - 1);
        if (token.contains(QLatin1Char('{')))
            return fail(QStringLiteral("the name template \"%1\" has a \"{\" without its \"}\"").arg(text));
        // The pattern takes "n:0" and one digit from 1 to 9: "{n:03}" has width 3, while "{n:3}"
        // and "{n:010}" fall through to the unknown-token error.
        static const QRegularExpression number(QStringLiteral("^n:0([1-9])$"));
        Piece piece;
        if (token == QLatin1String("name"))
            piece.kind = Piece::Name;
        else if (token == QLatin1String("n"))
            piece.kind = Piece::Number;
        else if (const QRegularExpressionMatch m = number.match(token); m.hasMatch()) {
            piece.kind = Piece::Number;
            piece.width = m.captured(1).toInt();
        } else if (token == QLatin1String("date")) {
            piece.kind = Piece::Date;
            piece.text = kDefaultDateFormat;
        } else if (token.startsWith(QLatin1String("date:"))) {
            piece.kind = Piece::Date;
            piece.text = token.mid(5);
            // Each "%" must be followed by one of YmdHMS or "%", and ++k steps over that code. So
            // "%%Y" is a literal "%" followed by "Y", and a "%" at the end is refused.
            for (qsizetype k = 0; k < piece.text.size(); ++k)
                if (piece.text[k] == QLatin1Char('%')) {
                    if (k + 1 >= piece.text.size() || !QStringLiteral("YmdHMS%").contains(piece.text[k + 1]))
                        return fail(QStringLiteral("the date format \"%1\" takes %Y %m %d %H %M %S and %%").arg(piece.text));
                    ++k;
                }
        } else if (token == QLatin1String("w"))
            piece.kind = Piece::Width;
        else if (token == QLatin1String("h"))
            piece.kind = Piece::Height;
        else if (token == QLatin1String("size"))
            piece.kind = Piece::Size;
        else
            return fail(QStringLiteral("the name template \"%1\" has the unknown token {%2}; it takes {name}, {n}, {n:03}, "
                                       "{date}, {date:%Y-%m-%d}, {w}, {h} and {size}")
                            .arg(text, token));
        pieces.push_back(piece);
        i = close + 1;
    }
    return pieces;
}

// In a skeleton, literal text and "%%" stay but the date codes are dropped: "%Y-%m-%d" gives "--".
QString dateText(const QString& format, const QDateTime& date, bool skeleton)
{
    QString out;
    for (qsizetype k = 0; k < format.size(); ++k) {
        if (format[k] != QLatin1Char('%') || k + 1 >= format.size()) {
            out += format[k];
            continue;
        }
        const QChar code = format[++k];
        if (code == QLatin1Char('%')) {
            out += QLatin1Char('%');
            continue;
        }
        if (skeleton)
            continue;
        // Month, day and time fields are padded to two digits and the year to four, so the year
        // 987 gives "0987".
        const auto two = [](int v) { return QStringLiteral("%1").arg(v, 2, 10, QLatin1Char('0')); };
        switch (code.unicode()) {
        case 'Y': out += QStringLiteral("%1").arg(date.date().year(), 4, 10, QLatin1Char('0')); break;
        case 'm': out += two(date.date().month()); break;
        case 'd': out += two(date.date().day()); break;
        case 'H': out += two(date.time().hour()); break;
        case 'M': out += two(date.time().minute()); break;
        case 'S': out += two(date.time().second()); break;
        // Any other code adds nothing; piecesOf has already refused such codes in a template that
        // passed its check.
        default: break;
        }
    }
    return out;
}

QString expanded(const QString& text, const NameFields& f, bool skeleton)
{
    // The template is parsed again on every call. A template that piecesOf refuses gives an empty
    // name, not an error.
    const std::optional<std::vector<Piece>> pieces = piecesOf(text, nullptr);
    if (!pieces)
        return {};
    QString out;
    for (const Piece& p : *pieces) {
        switch (p.kind) {
        case Piece::Text: out += p.text; break;
        case Piece::Name: out += f.name; break;
        case Piece::Number:
            // The number is padded with zeros to the width but never cut: 7 with width 3 gives
            // "007", and 1234 with width 3 stays "1234".
            if (!skeleton)
                out += QStringLiteral("%1").arg(f.number, p.width, 10, QLatin1Char('0'));
            break;
        case Piece::Date: out += dateText(p.text, f.date, skeleton); break;
        case Piece::Width:
            if (!skeleton)
                out += QString::number(f.size.width());
            break;
        case Piece::Height:
            if (!skeleton)
                out += QString::number(f.size.height());
            break;
        // {name} and {size} appear in the skeleton as well, since they do not change with the
        // entry's number or file.
        case Piece::Size: out += f.sizeLabel; break;
        }
    }
    return out;
}

} // namespace

NameTemplateCheck checkNameTemplate(const QString& text)
{
    NameTemplateCheck check;
    const std::optional<std::vector<Piece>> pieces = piecesOf(text, &check.error);
    if (!pieces)
        return check;
    // The flags are ORed over all pieces, so a repeated token sets a flag once. A template with an
    // error returns before this loop and leaves every flag false.
    for (const Piece& p : *pieces) {
        check.needsDate |= p.kind == Piece::Date;
        check.needsSize |= p.kind == Piece::Width || p.kind == Piece::Height;
        check.namesSize |= p.kind == Piece::Size;
    }
    return check;
}

QString expandNameTemplate(const QString& text, const NameFields& fields)
{
    return expanded(text, fields, false);
}

QString nameTemplateSkeleton(const QString& text, const NameFields& fields)
{
    return expanded(text, fields, true);
}

std::optional<QDateTime> exifDateTaken(const QByteArray& exif)
{
    // The format is EXIF's colon-separated date. Parsed with no time zone it is local time, and an
    // empty or malformed date is invalid and gives nullopt.
    const QDateTime taken = QDateTime::fromString(readExifInfo(exif).dateTaken, QStringLiteral("yyyy:MM:dd HH:mm:ss"));
    return taken.isValid() ? std::optional<QDateTime>(taken) : std::nullopt;
}

} // namespace quirn
