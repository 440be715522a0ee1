// configfile.cpp — line-position settings file: parse with stop-at-first-bad-line, format with CR LF.
#include "conversion/configfile.h"

#include <QDir>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryFile>
#include <QStringList>

#include <algorithm>
#include <optional>

#include "effects/effectoptions.h"
#include "platform/files.h"

namespace quirn {

// Finds where config.ini lives by trying to create a temporary file in the program folder. If that
// works, the program folder's config.ini is both read and written. If not, writing goes to the
// user's configuration folder. QTemporaryFile removes the probe when `probe` goes out of scope.
SettingsLocation settingsLocation(const QString& programFolder)
{
    const QString portable = inFolder(programFolder, QStringLiteral("config.ini"));
    // The file is replaced through a temporary file beside it, so the folder must take a new file.
    QTemporaryFile probe(inFolder(programFolder, QStringLiteral(".quirn-probe-XXXXXX")));
    if (probe.open())
        return {portable, portable};
    const QString own = QDir(QStandardPaths::writableLocation(QStandardPaths::GenericConfigLocation))
                            .filePath(QStringLiteral("quirn/config.ini"));
    // The user's file is read when it exists, or when the program folder has none either. For
    // example, if the user's file is missing and the portable one is present, the portable file is
    // read but the user's file is written, so the next start reads the user's file.
    return {fileExists(own) || !fileExists(portable) ? own : portable, own};
}

namespace {

// Parses the trimmed line as a whole integer, so " 80 " gives 80. Empty text, or text with other
// characters such as "80%", gives nullopt.
std::optional<long long> number(const QString& line)
{
    bool ok = false;
    const long long v = line.trimmed().toLongLong(&ok);
    return ok ? std::optional<long long>(v) : std::nullopt;
}

// Accepts True or False in any letter case, or a decimal number. "1." and "-0.5" count as true,
// while "0.00" and "+0" count as false. "." matches neither alternative of the pattern and so is
// rejected.
std::optional<bool> flag(const QString& line)
{
    const QString t = line.trimmed();
    if (t.compare(QLatin1String("True"), Qt::CaseInsensitive) == 0)
        return true;
    if (t.compare(QLatin1String("False"), Qt::CaseInsensitive) == 0)
        return false;
    // A decimal number counts too: zero is false, any other value true.
    static const QRegularExpression decimal(QStringLiteral("^[+-]?([0-9]+\\.?[0-9]*|\\.[0-9]+)$"));
    if (!decimal.match(t).hasMatch())
        return std::nullopt;
    // The pattern has already matched, so any digit from 1 to 9 means the value is non-zero.
    return std::any_of(t.begin(), t.end(), [](QChar c) { return c >= QLatin1Char('1') && c <= QLatin1Char('9'); });
}

// The bounds are inclusive. They are checked on the long long before narrowing, so a value beyond
// int's range is rejected rather than wrapped.
std::optional<int> ranged(const QString& line, int low, int high)
{
    auto n = number(line);
    if (!n || *n < low || *n > high)
        return std::nullopt;
    return int(*n);
}

QString numberText(long long v)
{
    // The blanks around the number are what the stored format uses; number() trims them when the
    // line is read back.
    return QStringLiteral(" %1 ").arg(v);
}

QString flagText(bool v)
{
    return v ? QStringLiteral("True") : QStringLiteral("False");
}

} // namespace

// Avif falls through to the return after the switch, so every path returns a value.
QString targetName(Target target)
{
    switch (target) {
    case Target::Recompress: return QStringLiteral("再圧縮");
    case Target::Bmp: return formatRow(PictureFormat::Bmp).name;
    case Target::Jpeg: return formatRow(PictureFormat::Jpeg).name;
    case Target::Png: return formatRow(PictureFormat::Png).name;
    case Target::WebP: return formatRow(PictureFormat::WebP).name;
    case Target::Jxl: return formatRow(PictureFormat::Jxl).name;
    case Target::Avif: break;
    }
    return formatRow(PictureFormat::Avif).name;
}

QStringList targetNames(SourceGroup group)
{
    QStringList names;
    for (Target target : targetsFor(group))
        names << targetName(target);
    return names;
}

std::optional<Target> targetNamed(const QString& name, SourceGroup group)
{
    for (Target target : targetsFor(group))
        if (targetName(target) == name)
            return target;
    return std::nullopt;
}

// True only for the four old targets, and only when the group's list offers that target. A target
// the list lacks is therefore never written as itself.
bool configHolds(Target target, SourceGroup group)
{
    // The first versions' lists: up to and including 再圧縮 where a list has it, else BMP, JPEG and PNG.
    const bool old = target == Target::Bmp || target == Target::Jpeg || target == Target::Png
                     || target == Target::Recompress;
    const std::vector<Target>& offered = targetsFor(group);
    return old && std::find(offered.begin(), offered.end(), target) != offered.end();
}

QString configTargetName(Target target, SourceGroup group)
{
    // Any other target is written as the target a default-constructed BatchSettings chooses for
    // the group.
    return targetName(configHolds(target, group) ? target : targetOf(BatchSettings{}, group));
}

ConfigReading parseConfig(const QByteArray& bytes, const StoredSettings& defaults)
{
    // Every value starts as its default, so a line that is never read leaves its default in place.
    ConfigReading r{defaults, 0};
    StoredSettings& v = r.values;
    const QStringList lines = splitLines(bytes);
    // Each step takes one line; false stops the reading there.
    auto step = [&](int lineNo, auto&& take) {
        // A step runs only if every earlier line was taken and its line exists. This keeps
        // goodLines a count of consecutive valid lines, so everything after the first failure is
        // ignored.
        if (r.goodLines != lineNo - 1 || lineNo > lines.size())
            return false;
        if (!take(lines[lineNo - 1]))
            return false;
        r.goodLines = lineNo;
        return true;
    };
    auto flagInto = [](bool& out) {
        // Each taker writes its field only when the line is valid, so a bad line never overwrites
        // a default.
        return [&out](const QString& l) { auto f = flag(l); if (f) out = *f; return f.has_value(); };
    };
    auto rangeInto = [](int& out, int low, int high) {
        return [&out, low, high](const QString& l) { auto n = ranged(l, low, high); if (n) out = *n; return n.has_value(); };
    };
    auto boolInto = [](bool& out) {
        return [&out](const QString& l) { auto n = ranged(l, 0, 1); if (n) out = *n != 0; return n.has_value(); };
    };
    auto listInto = [](QString& out, const QStringList& list) {
        // The match must be exact, with no trimming and the same letter case; " JPEG" stops the
        // reading.
        return [&out, list](const QString& l) { if (!list.contains(l)) return false; out = l; return true; };
    };
    auto targetInto = [&listInto](QString& out, SourceGroup group) { return listInto(out, targetNames(group)); };
    // Lines 1-3 take effect only together with line 5: the save dialog sets them after 4 and 5.
    std::array<bool, 3> format = v.SaveFormat;
    bool ok = step(1, flagInto(format[0])) && step(2, flagInto(format[1])) && step(3, flagInto(format[2]))
              && step(4, rangeInto(v.SaveQuality, 1, 100)) && step(5, boolInto(v.SaveProgressive));
    if (ok)
        v.SaveFormat = format;
    ok = ok && step(6, rangeInto(v.SavePngLevel, 0, 2)) && step(7, flagInto(v.OnExisting[0]))
         && step(8, flagInto(v.OnExisting[1])) && step(9, flagInto(v.OnExisting[2]))
         && step(10, targetInto(v.BmpTo, SourceGroup::Bmp)) && step(11, targetInto(v.JpegTo, SourceGroup::Jpeg))
         && step(12, targetInto(v.PngTo, SourceGroup::Png)) && step(13, targetInto(v.OtherTo, SourceGroup::Other))
         && step(14, boolInto(v.DeleteSource)) && step(15, rangeInto(v.BatchQuality, 1, 100))
         && step(16, boolInto(v.BatchProgressive)) && step(17, rangeInto(v.BatchPngLevel, 0, 2))
         && step(18, flagInto(v.SameFolder[0])) && step(19, flagInto(v.SameFolder[1]))
         && step(20, [&](const QString& l) { v.DestFolder = l; return true; })
         && step(21, [&](const QString& l) { if (!filterNamed(l)) return false; v.Filter = l; return true; });
    // A path is kept as soon as its line is read; a missing title line stops the reading after it.
    for (int e = 0; ok && e < 5; ++e)
        ok = step(22 + 2 * e, [&](const QString& l) { v.RecentPath[e] = l; return true; })
             && step(23 + 2 * e, [&](const QString& l) { v.RecentTitle[e] = l; return true; });
    // Lines after 31 are never reached by any step.
    return r;
}

// Writes the fields in the same order parseConfig reads them: 3 + 3 + 3 + 4 + 4 + 2 + 2 + 10 = 31
// lines. Each line written here passes its own check when read back.
QByteArray formatConfig(const StoredSettings& v)
{
    QStringList lines;
    for (bool f : v.SaveFormat)
        lines << flagText(f);
    lines << numberText(v.SaveQuality) << numberText(v.SaveProgressive ? 1 : 0) << numberText(v.SavePngLevel);
    for (bool f : v.OnExisting)
        lines << flagText(f);
    lines << v.BmpTo << v.JpegTo << v.PngTo << v.OtherTo;
    lines << numberText(v.DeleteSource ? 1 : 0) << numberText(v.BatchQuality) << numberText(v.BatchProgressive ? 1 : 0)
          << numberText(v.BatchPngLevel);
    lines << flagText(v.SameFolder[0]) << flagText(v.SameFolder[1]) << v.DestFolder << v.Filter;
    for (int e = 0; e < 5; ++e)
        lines << v.RecentPath[e] << v.RecentTitle[e];
    return crlfText(lines);
}

BatchSettings batchSettingsFrom(const ConfigReading& reading, BatchSettings b)
{
    const StoredSettings& v = reading.values;
    const int n = reading.goodLines;
    // Option buttons: setting one to true selects it; false leaves the group as it is.
    const ExistingPolicy policies[3] = {ExistingPolicy::Overwrite, ExistingPolicy::Rename, ExistingPolicy::Skip};
    for (int i = 0; i < 3; ++i)
        if (n >= 7 + i && v.OnExisting[i])
            b.OnExisting = policies[i];
    // The reading holds only words of the lists; value_or keeps `base` for any other.
    if (n >= 10) b.BmpTo = targetNamed(v.BmpTo, SourceGroup::Bmp).value_or(b.BmpTo);
    if (n >= 11) b.JpegTo = targetNamed(v.JpegTo, SourceGroup::Jpeg).value_or(b.JpegTo);
    if (n >= 12) b.PngTo = targetNamed(v.PngTo, SourceGroup::Png).value_or(b.PngTo);
    if (n >= 13) b.OtherTo = targetNamed(v.OtherTo, SourceGroup::Other).value_or(b.OtherTo);
    if (n >= 14) b.DeleteSource = v.DeleteSource;
    if (n >= 15) b.Quality = v.BatchQuality;
    if (n >= 16) b.Progressive = v.BatchProgressive;
    if (n >= 17) b.PngLevel = v.BatchPngLevel;
    if (n >= 18 && v.SameFolder[0]) b.SameFolder = true;
    if (n >= 19 && v.SameFolder[1]) b.SameFolder = false;
    if (n >= 20) b.DestFolder = v.DestFolder;
    // A filter name that filterNamed does not recognise leaves the base filter in place.
    if (n >= 21) b.Filter = filterNamed(v.Filter).value_or(b.Filter);
    return b;
}

} // namespace quirn
