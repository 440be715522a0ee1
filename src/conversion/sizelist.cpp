// sizelist.cpp — reading and writing the sizes of --resize and quirn.ini.
#include "conversion/sizelist.h"

#include <QRegularExpression>
#include <QStringList>

namespace quirn {

// Trims the text, then reads a trailing '%' as a percentage and anything else as pixel sides split
// at the first x or X; for example " 1600X " trims to "1600X", splits into "1600" and "", and
// gives Width with width 1600.
std::optional<ResizeSettings> parseResizeGeometry(const QString& text, QString* error)
{
    // Every failure gives nullopt and quotes the text as it was passed in, before trimming.
    auto fail = [&](const QString& why) {
        if (error)
            *error = QStringLiteral("takes 1600, 1600x, x1200, 1600x1200, 50% or 12.5%: \"%1\" %2").arg(text, why);
        return std::nullopt;
    };
    // A side in pixels: digits only, 1 .. kMaxResizePixels.
    auto side = [&](const QString& digits, int& value) -> std::optional<QString> {
        if (digits.isEmpty())
            return QStringLiteral("lacks a number");
        // isDigit also accepts digits of other scripts, such as full-width ones; the check against
        // '9' keeps only ASCII. Signs are refused too, so "+800" fails here, while "0800" passes
        // and reads as 800.
        for (const QChar c : digits)
            if (!c.isDigit() || c.unicode() > '9')
                return QStringLiteral("holds \"%1\", which is not a whole number").arg(digits);
        bool ok = false;
        // A number too large for an int leaves ok false, so "99999999999" gets the range message
        // rather than a wrong value.
        value = digits.toInt(&ok);
        if (!ok || value < 1 || value > kMaxResizePixels)
            return QStringLiteral("asks for %1 pixels; a side takes 1 to %2").arg(digits).arg(kMaxResizePixels);
        return std::nullopt;
    };
    // Trimming lets list items carry spaces, as in "1600, 800".
    const QString t = text.trimmed();
    ResizeSettings r;
    // An empty item, as from "1600,,800" or a trailing comma, fails here.
    if (t.isEmpty())
        return fail(QStringLiteral("is empty"));
    if (t.endsWith(QLatin1Char('%'))) {
        // Needs digits on both sides of any point, so ".5", "5." and "1e2" are refused; being
        // static, the pattern is built only once.
        static const QRegularExpression decimal(QStringLiteral("^[0-9]+(\\.[0-9]+)?$"));
        const QString number = t.chopped(1);
        if (!decimal.match(number).hasMatch())
            return fail(QStringLiteral("is not a percentage such as 50% or 12.5%"));
        // Counts the digits after the point: "12.3456" has 7 - 2 - 1 = 4, which is too many, while
        // "12.5" has 1.
        if (number.contains(QLatin1Char('.')) && number.size() - number.indexOf(QLatin1Char('.')) - 1 > 3)
            return fail(QStringLiteral("has more than three decimals"));
        r.percent = number.toDouble();
        if (r.percent < kMinResizePercent || r.percent > kMaxResizePercent)
            return fail(QStringLiteral("is outside 1% to 1000%"));
        r.mode = ResizeMode::Percent;
        return r;
    }
    // Only the first x splits, so "1600x1200x5" leaves "1200x5" on the right, which then fails as
    // not a whole number.
    const qsizetype x = t.indexOf(QLatin1Char('x'), 0, Qt::CaseInsensitive);
    if (x < 0) {
        if (const auto why = side(t, r.width))
            return fail(*why);
        r.mode = ResizeMode::LongSide;
        return r;
    }
    const QString left = t.left(x), right = t.mid(x + 1);
    // A lone "x" gives neither side.
    if (left.isEmpty() && right.isEmpty())
        return fail(QStringLiteral("gives neither a width nor a height"));
    if (!left.isEmpty())
        if (const auto why = side(left, r.width))
            return fail(*why);
    if (!right.isEmpty())
        if (const auto why = side(right, r.height))
            return fail(*why);
    // "x1200" gives Height, "1600x" gives Width and "1600x1200" gives Box.
    r.mode = left.isEmpty() ? ResizeMode::Height : right.isEmpty() ? ResizeMode::Width : ResizeMode::Box;
    return r;
}

// Duplicates are found by label, not by the text typed, so "0800,800" and "50%,50.0%" both fail.
// The count is checked only after every item has parsed, so a malformed item is reported before a
// list that is too long.
std::optional<std::vector<ResizeSettings>> parseResizeList(const QString& text, int most, QString* error)
{
    std::vector<ResizeSettings> sizes;
    QStringList labels;
    for (const QString& item : text.split(QLatin1Char(','))) {
        const std::optional<ResizeSettings> size = parseResizeGeometry(item, error);
        if (!size)
            return std::nullopt;
        const QString label = resizeLabel(*size);
        if (labels.contains(label)) {
            if (error)
                *error = QStringLiteral("names %1 twice; each size's outputs need a name of their own").arg(label);
            return std::nullopt;
        }
        labels << label;
        sizes.push_back(*size);
    }
    if (qsizetype(sizes.size()) > most) {
        if (error)
            *error = QStringLiteral("lists %1 sizes; at most %2 are written").arg(sizes.size()).arg(most);
        return std::nullopt;
    }
    return sizes;
}

QString resizeLabel(const ResizeSettings& r)
{
    switch (r.mode) {
    case ResizeMode::None: return {};
    case ResizeMode::LongSide: return QString::number(r.width);
    case ResizeMode::Width: return QString::number(r.width) + QLatin1Char('x');
    case ResizeMode::Height: return QLatin1Char('x') + QString::number(r.height);
    case ResizeMode::Box: return QStringLiteral("%1x%2").arg(r.width).arg(r.height);
    // Precision 10 covers every percentage the parser accepts (at most seven significant digits,
    // such as 999.125), so 12.5 gives "12.5" and 50.0 gives "50".
    case ResizeMode::Percent: return QString::number(r.percent, 'g', 10) + QLatin1Char('%');
    }
    // Reached only for a mode value outside the enum.
    return {};
}

// An empty vector gives an empty string, which parseResizeList refuses as one empty item.
QString resizeListText(const std::vector<ResizeSettings>& sizes)
{
    QStringList labels;
    for (const ResizeSettings& size : sizes)
        labels << resizeLabel(size);
    return labels.join(QLatin1Char(','));
}

} // namespace quirn
