// extrasettings.cpp — the second settings file: parsed into section/key values and written back.
#include "conversion/extrasettings.h"

#include <QFileInfo>
#include <QStringList>

#include "conversion/configfile.h"
#include "platform/files.h"

namespace quirn {

// Reads and writes a second settings file that sits in the main config file's folder. Its lines of
// "[section]" headers and "key=value" pairs become one flat map keyed "section/key", and
// formatExtraSettings turns such a map back into that text. batchSettingsFrom lays the map's
// "batch" values over given settings, and storeBatchSettings puts settings back into the map. Both
// use one table that pairs each target key with its source group by position.
QString extraSettingsPath(const QString& configPath)
{
    return inFolder(QFileInfo(configPath).path(), kExtraSettingsName);
}

ExtraValues parseExtraSettings(const QByteArray& bytes)
{
    ExtraValues values;
    QString section;
    for (QString line : QString::fromUtf8(bytes).split(QLatin1Char('\n'))) {
        line = line.trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char(';')) || line.startsWith(QLatin1Char('#')))
            continue;
        if (line.startsWith(QLatin1Char('[')) && line.endsWith(QLatin1Char(']'))) {
            // A header changes the section for every pair that follows it, until the next header.
            section = line.mid(1, line.size() - 2).trimmed();
            continue;
        }
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        // Pairs before any header are dropped, and so are lines with no key before "=". Under
        // "[batch]", "avifSpeed = 6" is stored as "batch/avifSpeed" with the value "6".
        if (equals <= 0 || section.isEmpty())
            continue;
        values.insert(section + QLatin1Char('/') + line.left(equals).trimmed(), line.mid(equals + 1).trimmed());
    }
    return values;
}

QByteArray formatExtraSettings(const ExtraValues& values)
{
    QString text;
    QString section;
    for (auto it = values.begin(); it != values.end(); ++it) {
        const qsizetype slash = it.key().indexOf(QLatin1Char('/'));
        const QString own = it.key().left(slash);
        // A header is written only when a key's section differs from the one before it, with a
        // blank line before every header but the first.
        if (own != section) {
            text += (section.isEmpty() ? QString() : QStringLiteral("\n")) + QLatin1Char('[') + own + QStringLiteral("]\n");
            section = own;
        }
        text += it.key().mid(slash + 1) + QLatin1Char('=') + it.value() + QLatin1Char('\n');
    }
    return text.toUtf8();
}

namespace {

// Entry i here belongs with kTargetGroups[i]; both loops below count to four.
const std::pair<const char*, Target BatchSettings::*> kTargetKeys[] = {
    {"batch/bmpTo", &BatchSettings::BmpTo},
    {"batch/jpegTo", &BatchSettings::JpegTo},
    {"batch/pngTo", &BatchSettings::PngTo},
    {"batch/otherTo", &BatchSettings::OtherTo},
};
const SourceGroup kTargetGroups[] = {SourceGroup::Bmp, SourceGroup::Jpeg, SourceGroup::Png, SourceGroup::Other};

} // namespace

BatchSettings batchSettingsFrom(const ExtraValues& values, BatchSettings b)
{
    for (int i = 0; i < 4; ++i) {
        const QString key = QString::fromLatin1(kTargetKeys[i].first);
        // An absent key, or a name targetNamed does not accept for that group, leaves the target
        // as given in b.
        if (values.contains(key))
            if (std::optional<Target> target = targetNamed(values.value(key), kTargetGroups[i]))
                b.*kTargetKeys[i].second = *target;
    }
    const QString lossless = values.value(QStringLiteral("batch/webpLossless"));
    // Only the exact words "true" and "false" change the setting; any other text keeps b's value.
    if (lossless == QLatin1String("true") || lossless == QLatin1String("false"))
        b.WebpLossless = lossless == QLatin1String("true");
    bool ok = false;
    const int speed = values.value(QStringLiteral("batch/avifSpeed")).toInt(&ok);
    // A value that is not a number, or lies outside the allowed AVIF speed range, is ignored.
    if (ok && speed >= kMinAvifSpeed && speed <= kMaxAvifSpeed)
        b.AvifSpeed = speed;
    return b;
}

void storeBatchSettings(const BatchSettings& s, ExtraValues& values)
{
    for (int i = 0; i < 4; ++i) {
        const QString key = QString::fromLatin1(kTargetKeys[i].first);
        const Target target = s.*kTargetKeys[i].second;
        // A target for which configHolds is true is removed from these values; any other target is
        // stored by its name.
        if (configHolds(target, kTargetGroups[i]))
            values.remove(key);
        else
            values.insert(key, targetName(target));
    }
    values.insert(QStringLiteral("batch/webpLossless"), s.WebpLossless ? QStringLiteral("true") : QStringLiteral("false"));
    values.insert(QStringLiteral("batch/avifSpeed"), QString::number(s.AvifSpeed));
}

} // namespace quirn
