// inifile.cpp — quirn.ini: the INI lines kept as written, its place, and the batch keys it holds.
#include "conversion/inifile.h"
#include "conversion/conversion.h"
#include "conversion/nametemplate.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QStandardPaths>
#include <QStringList>
#include <QTemporaryFile>

#include <algorithm>
#include <array>
#include <tuple>
#include <cmath>
#include <utility>

#include "conversion/sizelimit.h"
#include "conversion/sizelist.h"
#include "platform/files.h"

namespace quirn {

namespace {

// The file name that extraSettingsLocation and extraSettingsBeside join to a folder.
const QString kFileName = QStringLiteral("quirn.ini");

// Section names, key names and the words of values are all compared through this, ignoring letter
// case.
bool sameName(const QString& a, const QString& b)
{
    return a.compare(b, Qt::CaseInsensitive) == 0;
}

} // namespace

IniDocument IniDocument::parse(const QByteArray& bytes)
{
    IniDocument ini;
    QString section;
    // The text is split on LF only, and a trailing CR is cut off below, so CR LF files read the
    // same way.
    const QStringList lines = QString::fromUtf8(bytes).split(QLatin1Char('\n'));
    for (int i = 0; i < lines.size(); ++i) {
        QString text = lines[i];
        if (text.endsWith(QLatin1Char('\r')))
            text.chop(1);
        // Text that ends with LF splits into a last empty string, which is dropped here: "a=1\n"
        // gives ["a=1", ""] and keeps one line, so a rewrite does not grow a blank line each time.
        if (i == lines.size() - 1 && text.isEmpty())
            break; // the end of the last line
        const QString t = text.trimmed();
        // Each line starts in the current section with no key, and keeps its untrimmed text so
        // that toBytes gives it back as it was.
        Line line{section, {}, text};
        // The header line takes the new section's name, so removeSection takes the header with the
        // section. "[ batch ]" becomes "batch".
        if (t.startsWith(QLatin1Char('[')) && t.endsWith(QLatin1Char(']'))) {
            section = t.mid(1, t.size() - 2).trimmed();
            line.section = section;
        } else if (!t.startsWith(QLatin1Char(';')) && !t.startsWith(QLatin1Char('#')) && t.contains(QLatin1Char('='))) {
            line.key = t.left(t.indexOf(QLatin1Char('='))).trimmed();
        }
        ini.lines_.push_back(std::move(line));
    }
    return ini;
}

std::optional<QString> IniDocument::value(const QString& section, const QString& key) const
{
    // All lines are scanned. The value is the trimmed text after the first '=', so "a = b=c" gives
    // "b=c".
    std::optional<QString> found; // a key given twice: the last one counts
    for (const Line& line : lines_)
        if (!line.key.isEmpty() && sameName(line.section, section) && sameName(line.key, key))
            found = line.text.mid(line.text.indexOf(QLatin1Char('=')) + 1).trimmed();
    return found;
}

void IniDocument::setValue(const QString& section, const QString& key, const QString& value)
{
    // The replacement line is written as key=value with no spaces, so a replaced line loses its
    // old spacing.
    const QString text = key + QLatin1Char('=') + value;
    bool found = false;
    // insertAt ends up just past the section's last line that is not blank. For "[batch]", "a=1",
    // "", "[x]", a new key goes in at index 2, ahead of the blank separator line.
    int insertAt = -1; // after the section's last line that is not blank
    for (std::size_t i = 0; i < lines_.size(); ++i) {
        Line& line = lines_[i];
        if (!sameName(line.section, section))
            continue;
        // The loop does not stop at the first match, so every copy of the key gets the new text.
        if (!line.key.isEmpty() && sameName(line.key, key)) {
            line.text = text;
            found = true;
        }
        if (!line.text.trimmed().isEmpty())
            insertAt = int(i) + 1;
    }
    if (found)
        return;
    if (insertAt >= 0) {
        lines_.insert(lines_.begin() + insertAt, Line{section, key, text});
        return;
    }
    // The section is missing, so it goes at the end. A blank separator is added first when the
    // last line is not blank. That separator is filed under the previous section, so it goes when
    // that section is removed.
    if (!lines_.empty() && !lines_.back().text.trimmed().isEmpty())
        lines_.push_back({lines_.back().section, {}, {}});
    lines_.push_back({section, {}, QLatin1Char('[') + section + QLatin1Char(']')});
    lines_.push_back({section, key, text});
}

void IniDocument::removeValue(const QString& section, const QString& key)
{
    // Only the key's lines go. The header, comments and blank lines of the section stay.
    std::erase_if(lines_, [&](const Line& line) {
        return !line.key.isEmpty() && sameName(line.section, section) && sameName(line.key, key);
    });
}

QStringList IniDocument::sections() const
{
    QStringList names;
    for (const Line& line : lines_)
        if (line.key.isEmpty() && !line.section.isEmpty()
            && !names.contains(line.section, Qt::CaseInsensitive))
            names << line.section;
    return names;
}

void IniDocument::removeSection(const QString& section)
{
    // Every line of every section of that name goes, whatever its case: header, keys, comments,
    // and the blank separator setValue filed there.
    std::erase_if(lines_, [&](const Line& line) { return sameName(line.section, section); });
}

QByteArray IniDocument::toBytes() const
{
    QByteArray bytes;
    for (const Line& line : lines_)
        bytes += line.text.toUtf8() + '\n';
    return bytes;
}

SettingsLocation extraSettingsLocation(const QString& programFolder)
{
    const SettingsLocation config = settingsLocation(programFolder);
    // The file to write always sits in the folder of config.ini's write path.
    const QString write = QFileInfo(config.writePath).dir().filePath(kFileName);
    const QString portable = inFolder(programFolder, kFileName);
    // The first member gets the file to read: the user's copy once it exists, or when the program
    // folder has no copy. Otherwise it gets the program folder's copy, and the second member stays
    // the user's path. So a portable copy is read until the first write creates the user's own
    // file.
    return {fileExists(write) || !fileExists(portable) ? write : portable, write};
}

QString extraSettingsBeside(const QString& configPath)
{
    return QFileInfo(configPath).dir().filePath(kFileName);
}

namespace {

const std::array<std::pair<ResizeMode, const char*>, 6> kModeWords{{
    {ResizeMode::None, "none"},
    {ResizeMode::LongSide, "long-side"},
    {ResizeMode::Width, "width"},
    {ResizeMode::Height, "height"},
    {ResizeMode::Box, "box"},
    {ResizeMode::Percent, "percent"},
}};

// [batch] colour: what becomes of the colours of a source with a profile.
const std::array<std::pair<ColourMode, const char*>, 3> kColourWords{{
    {ColourMode::Auto, "auto"},
    {ColourMode::Srgb, "srgb"},
    {ColourMode::Keep, "keep"},
}};

// A switch as written: the word flag() reads back.
QString flagWord(bool on)
{
    return on ? QStringLiteral("true") : QStringLiteral("false");
}

std::optional<bool> flag(const std::optional<QString>& text)
{
    if (!text)
        return std::nullopt;
    // Only true or false in any case, and 1 or 0, are read; "yes", an empty value or a missing key
    // give nullopt, so the caller keeps its base value.
    if (sameName(*text, QStringLiteral("true")) || *text == QLatin1String("1"))
        return true;
    if (sameName(*text, QStringLiteral("false")) || *text == QLatin1String("0"))
        return false;
    return std::nullopt;
}

std::optional<int> number(const std::optional<QString>& text, int least, int most)
{
    bool ok = false;
    // A missing key, text toInt cannot read (such as "7.5", or a value too big for int), or a
    // value outside [least, most] gives nullopt. For example, number("12", 0, 9) is nullopt.
    const int v = text ? text->toInt(&ok) : 0;
    return ok && v >= least && v <= most ? std::optional<int>(v) : std::nullopt;
}

std::optional<int> pixels(const std::optional<QString>& text)
{
    return number(text, 1, kMaxResizePixels);
}

// The targets config.ini's four lines cannot hold, one key per source group.
const std::array<std::tuple<const char*, Target BatchSettings::*, SourceGroup>, 4> kTargetKeys{{
    {"bmpTo", &BatchSettings::BmpTo, SourceGroup::Bmp},
    {"jpegTo", &BatchSettings::JpegTo, SourceGroup::Jpeg},
    {"pngTo", &BatchSettings::PngTo, SourceGroup::Png},
    {"otherTo", &BatchSettings::OtherTo, SourceGroup::Other},
}};

} // namespace

IniDocument readIniFile(const QString& path)
{
    // Nobody writes a settings file this large; a larger one is not read.
    constexpr qint64 kMaxIniBytes = 1 << 20;
    QFile file;
    // A file openRegularFile will not open, or one over 1 << 20 = 1048576 bytes, yields an empty
    // document.
    if (!openRegularFile(file, path) || file.size() > kMaxIniBytes)
        return {};
    return IniDocument::parse(file.readAll());
}

bool writeIniFile(const QString& path, const IniDocument& ini)
{
    // The folder and any missing parents are made first, so a first write into a new configuration
    // folder can land. The result returned is replaceFile's.
    QDir().mkpath(QFileInfo(path).absolutePath());
    return replaceFile(path, ini.toBytes());
}

EncoderChoices encoderChoicesFrom(const IniDocument& ini, const QString& section, EncoderChoices base)
{
    // Each option is either a switch (onOff member pointer) or a number (number member pointer),
    // and is applied to base through that pointer. A number must lie within the option's own
    // minimum and maximum.
    for (const FormatOption& option : formatOptions()) {
        const std::optional<QString> text = ini.value(section, option.key);
        if (option.onOff) {
            if (const auto v = flag(text))
                base.*option.onOff = *v;
        } else if (const auto v = number(text, option.minimum, option.maximum)) {
            base.*option.number = *v;
        }
    }
    return base;
}

namespace {

void storeEncoderChoices(IniDocument& ini, const QString& section, const EncoderChoices& choices, bool everyKey)
{
    const EncoderChoices defaults;
    for (const FormatOption& option : formatOptions()) {
        // Default here means equal to a default-constructed EncoderChoices.
        const bool isDefault = option.onOff ? choices.*option.onOff == defaults.*option.onOff
                                            : choices.*option.number == defaults.*option.number;
        // A default value is skipped only while its key is absent. Once written, a key keeps being
        // updated, even back to the default. everyKey writes every option regardless.
        if (!everyKey && isDefault && !ini.value(section, option.key))
            continue;
        ini.setValue(section, option.key,
                     option.onOff ? flagWord(choices.*option.onOff) : QString::number(choices.*option.number));
    }
}

} // namespace

void storeEncoderChoices(IniDocument& ini, const QString& section, const EncoderChoices& choices)
{
    storeEncoderChoices(ini, section, choices, false);
}

namespace {

// The keys [batch] and the presets share, read from `batch`.
BatchSettings batchKeysFrom(const IniDocument& ini, const QString& batch, BatchSettings base)
{
    // A name that targetNamed does not accept for this key's source group leaves base's target in
    // place.
    for (const auto& [key, member, group] : kTargetKeys)
        if (const std::optional<QString> name = ini.value(batch, QLatin1String(key)))
            if (const std::optional<Target> target = targetNamed(*name, group))
                base.*member = *target;
    base.Choices = encoderChoicesFrom(ini, batch, base.Choices);
    // An unknown resize word matches no row and leaves the mode unchanged.
    if (const std::optional<QString> mode = ini.value(batch, QStringLiteral("resize")))
        for (const auto& [value, word] : kModeWords)
            if (sameName(*mode, QLatin1String(word)))
                base.Resize.mode = value;
    if (const auto v = pixels(ini.value(batch, QStringLiteral("resizeWidth"))))
        base.Resize.width = *v;
    if (const auto v = pixels(ini.value(batch, QStringLiteral("resizeHeight"))))
        base.Resize.height = *v;
    if (const std::optional<QString> text = ini.value(batch, QStringLiteral("resizePercent"))) {
        bool ok = false;
        const double v = text->toDouble(&ok);
        if (ok && v >= kMinResizePercent && v <= kMaxResizePercent)
            base.Resize.percent = std::round(v * 1000) / 1000;
    }
    // The further sizes, as --resize lists them after its first; a list that cannot be read, or that names
    // the first size again, is left out whole.
    if (const std::optional<QString> text = ini.value(batch, QStringLiteral("moreSizes"))) {
        // Once the key is present, base's list is dropped first. An empty or unreadable value
        // therefore means no further sizes, not base's.
        base.MoreSizes.clear();
        if (!text->trimmed().isEmpty())
            if (const auto sizes = parseResizeList(*text, kMaxOutputSizes - 1)) {
                base.MoreSizes = *sizes;
                // The resize keys above were read first, so sizesRepeat compares the list against
                // the first size this section gives.
                if (sizesRepeat(base))
                    base.MoreSizes.clear();
            }
    }
    if (const auto v = flag(ini.value(batch, QStringLiteral("shrinkOnly"))))
        base.Resize.shrinkOnly = *v;
    if (const auto v = flag(ini.value(batch, QStringLiteral("fill"))))
        base.Resize.fill = *v;
    if (const std::optional<QString> word = ini.value(batch, QStringLiteral("anchor")))
        for (const auto& [value, name] : kAnchorWords)
            if (sameName(*word, QLatin1String(name)))
                base.Resize.anchor = value;
    if (const auto v = flag(ini.value(batch, QStringLiteral("autoOrient"))))
        base.AutoOrient = *v;
    if (const std::optional<QString> mode = ini.value(batch, QStringLiteral("colour")))
        for (const auto& [value, word] : kColourWords)
            if (sameName(*mode, QLatin1String(word)))
                base.Colour = value;
    if (const auto v = flag(ini.value(batch, QStringLiteral("limitSize"))))
        base.MaxSize.on = *v;
    if (const std::optional<QString> text = ini.value(batch, QStringLiteral("maxSize")))
        if (const std::optional<qint64> bytes = parseByteSize(*text))
            base.MaxSize.bytes = *bytes;
    if (const auto v = flag(ini.value(batch, QStringLiteral("keepDates"))))
        base.KeepDates = *v;
    if (const auto v = flag(ini.value(batch, QStringLiteral("stripLocation"))))
        base.StripLocation = *v;
    // An empty template is taken as it is. Any other template must pass checkNameTemplate.
    if (const std::optional<QString> text = ini.value(batch, QStringLiteral("nameTemplate")))
        if (text->isEmpty() || checkNameTemplate(*text).ok())
            base.NameTemplate = *text;
    if (const auto v = number(ini.value(batch, QStringLiteral("startNumber")), 0, kMaxStartNumber))
        base.StartNumber = *v;
    return base;
}

// Stores the keys [batch] and the presets share in `batch`. Without everyKey, a key goes in once its
// setting leaves the default, and a target only while config.ini cannot hold it.
void storeBatchKeys(IniDocument& ini, const QString& batch, const BatchSettings& s, bool everyKey)
{
    const BatchSettings defaults;
    auto store = [&](const char* key, const QString& value, bool isDefault) {
        const QString name = QLatin1String(key);
        // A key is written when every key is wanted, when the value leaves the default, or when
        // the key is already in the file.
        if (everyKey || !isDefault || ini.value(batch, name))
            ini.setValue(batch, name, value);
    };
    for (const auto& [key, member, group] : kTargetKeys) {
        // With everyKey (presets), the target key is always written, so a preset carries its own
        // targets. Otherwise it is removed while config.ini can hold the target.
        if (!everyKey && configHolds(s.*member, group))
            ini.removeValue(batch, QLatin1String(key));
        else
            ini.setValue(batch, QLatin1String(key), targetName(s.*member));
    }
    storeEncoderChoices(ini, batch, s.Choices, everyKey);
    // The word is found by scanning the table. A mode the table lacks writes no key.
    for (const auto& [value, word] : kModeWords)
        if (value == s.Resize.mode)
            store("resize", QLatin1String(word), s.Resize.mode == defaults.Resize.mode);
    store("resizeWidth", QString::number(s.Resize.width), s.Resize.width == defaults.Resize.width);
    store("resizeHeight", QString::number(s.Resize.height), s.Resize.height == defaults.Resize.height);
    // Up to ten significant digits are written, so 33.333 is stored as "33.333", and batchKeysFrom
    // reads it back.
    store("resizePercent", QString::number(s.Resize.percent, 'g', 10), s.Resize.percent == defaults.Resize.percent);
    store("moreSizes", resizeListText(s.MoreSizes), s.MoreSizes == defaults.MoreSizes);
    store("shrinkOnly", flagWord(s.Resize.shrinkOnly), s.Resize.shrinkOnly == defaults.Resize.shrinkOnly);
    store("fill", flagWord(s.Resize.fill), s.Resize.fill == defaults.Resize.fill);
    for (const auto& [value, word] : kAnchorWords)
        if (value == s.Resize.anchor)
            store("anchor", QLatin1String(word), s.Resize.anchor == defaults.Resize.anchor);
    store("autoOrient", flagWord(s.AutoOrient), s.AutoOrient == defaults.AutoOrient);
    for (const auto& [value, word] : kColourWords)
        if (value == s.Colour)
            store("colour", QLatin1String(word), s.Colour == defaults.Colour);
    store("limitSize", flagWord(s.MaxSize.on), s.MaxSize.on == defaults.MaxSize.on);
    store("maxSize", byteSizeWord(s.MaxSize.bytes), s.MaxSize.bytes == defaults.MaxSize.bytes);
    store("keepDates", flagWord(s.KeepDates), s.KeepDates == defaults.KeepDates);
    store("stripLocation", flagWord(s.StripLocation), s.StripLocation == defaults.StripLocation);
    store("nameTemplate", s.NameTemplate, s.NameTemplate == defaults.NameTemplate);
    store("startNumber", QString::number(s.StartNumber), s.StartNumber == defaults.StartNumber);
}

// batchSettingsFrom and storeBatchSettings use this section; each preset uses its own section
// instead.
const QString kBatchSection = QStringLiteral("batch");

} // namespace

BatchSettings batchSettingsFrom(const IniDocument& ini, BatchSettings base)
{
    return batchKeysFrom(ini, kBatchSection, base);
}

void storeBatchSettings(IniDocument& ini, const BatchSettings& s)
{
    // A first run with the defaults leaves no file behind, and the other writers of this file see only theirs.
    storeBatchKeys(ini, kBatchSection, s, false);
}

namespace {

// With the trailing space, the sections read "[preset 1]", "[preset 2]" and so on. The prefix is
// matched ignoring case.
const QString kPresetPrefix = QStringLiteral("preset ");
const QString kNameKey = QStringLiteral("name");

const std::array<std::pair<ExistingPolicy, const char*>, 3> kPolicyWords{{
    {ExistingPolicy::Overwrite, "overwrite"},
    {ExistingPolicy::Rename, "rename"},
    {ExistingPolicy::Skip, "skip"},
}};

// A value as written: % and control characters as %XX, and the blanks at its ends too (an ideographic
// space included), which a reading would trim. Everything else stays readable.
QString escapedValue(const QString& text)
{
    // first is the index of the first non-blank character, and last the index of the last one. For
    // all-blank text the second loop never runs, so every character counts as an end blank: "  "
    // becomes "%20%20".
    qsizetype first = 0;
    while (first < text.size() && text[first].isSpace())
        ++first;
    qsizetype last = text.size() - 1;
    while (last >= first && text[last].isSpace())
        --last;
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar c = text[i];
        // Each UTF-8 byte of an escaped character becomes %XX, with arg padding the hex to two
        // digits and toUpper raising it. For example, " a%b " gives "%20a%25b%20", and an
        // ideographic space gives "%E3%80%80".
        if (c == QLatin1Char('%') || c.category() == QChar::Other_Control || (c.isSpace() && (i < first || i > last)))
            for (const char byte : QString(c).toUtf8())
                out += QStringLiteral("%%1").arg(int(static_cast<unsigned char>(byte)), 2, 16, QLatin1Char('0')).toUpper();
        else
            out += c;
    }
    return out;
}

QString unescapedValue(const QString& text)
{
    // Every %XX becomes its byte and the bytes are read as UTF-8, which undoes escapedValue; text
    // without % comes through as it is.
    return QString::fromUtf8(QByteArray::fromPercentEncoding(text.toUtf8()));
}

// The section holding the preset `name`, empty when there is none.
QString presetSection(const IniDocument& ini, const QString& name)
{
    // Sections are searched in file order and the first one whose decoded name= equals `name`
    // exactly, letter case included, is returned.
    for (const QString& section : ini.sections())
        if (section.startsWith(kPresetPrefix, Qt::CaseInsensitive))
            if (const std::optional<QString> stored = ini.value(section, kNameKey))
                if (unescapedValue(*stored) == name)
                    return section;
    return {};
}

} // namespace

bool isPresetName(const QString& name)
{
    if (name.trimmed().isEmpty())
        return false;
    return std::none_of(name.begin(), name.end(), [](QChar c) { return c.category() == QChar::Other_Control; });
}

QStringList presetNames(const IniDocument& ini)
{
    QStringList names;
    for (const QString& section : ini.sections())
        if (section.startsWith(kPresetPrefix, Qt::CaseInsensitive))
            if (const std::optional<QString> stored = ini.value(section, kNameKey)) {
                const QString name = unescapedValue(*stored);
                // A name that is blank or holds control characters is left out, and a name
                // repeated in several sections is listed once.
                if (isPresetName(name) && !names.contains(name))
                    names << name;
            }
    return names;
}

std::optional<BatchSettings> presetFrom(const IniDocument& ini, const QString& name, BatchSettings b)
{
    const QString section = presetSection(ini, name);
    if (section.isEmpty())
        return std::nullopt;
    // The word is matched, ignoring case, against each filter row's terminalName; a word no row
    // has leaves the filter unchanged.
    if (const std::optional<QString> word = ini.value(section, QStringLiteral("filter")))
        for (const FilterRow& row : filterTable())
            if (sameName(*word, QLatin1String(row.terminalName)))
                b.Filter = row.filter;
    if (const std::optional<QString> word = ini.value(section, QStringLiteral("onExisting")))
        for (const auto& [value, policy] : kPolicyWords)
            if (sameName(*word, QLatin1String(policy)))
                b.OnExisting = value;
    if (const auto v = flag(ini.value(section, QStringLiteral("deleteSource"))))
        b.DeleteSource = *v;
    if (const auto v = flag(ini.value(section, QStringLiteral("progressive"))))
        b.Progressive = *v;
    // Quality is taken only within 1..100 and pngLevel within 0..2.
    if (const auto v = number(ini.value(section, QStringLiteral("quality")), 1, 100))
        b.Quality = *v;
    if (const auto v = number(ini.value(section, QStringLiteral("pngLevel")), 0, 2))
        b.PngLevel = *v;
    if (const auto v = flag(ini.value(section, QStringLiteral("sameFolder"))))
        b.SameFolder = *v;
    // destFolder is decoded because storePreset writes it through escapedValue.
    if (const std::optional<QString> folder = ini.value(section, QStringLiteral("destFolder")))
        b.DestFolder = unescapedValue(*folder);
    // The keys shared with [batch] are read from the preset's section last, on top of the
    // preset-only keys above.
    return batchKeysFrom(ini, section, b);
}

void storePreset(IniDocument& ini, const QString& name, const BatchSettings& s)
{
    QString section = presetSection(ini, name);
    if (section.isEmpty()) {
        const QStringList sections = ini.sections();
        int n = 1;
        // A new preset takes the lowest number not in use: with "preset 1" and "preset 3" present,
        // it becomes "preset 2".
        while (sections.contains(kPresetPrefix + QString::number(n), Qt::CaseInsensitive))
            ++n;
        section = kPresetPrefix + QString::number(n);
        ini.setValue(section, kNameKey, escapedValue(name));
    }
    ini.setValue(section, QStringLiteral("filter"), QString::fromLatin1(filterRow(s.Filter).terminalName));
    for (const auto& [value, policy] : kPolicyWords)
        if (value == s.OnExisting)
            ini.setValue(section, QStringLiteral("onExisting"), QLatin1String(policy));
    ini.setValue(section, QStringLiteral("deleteSource"), flagWord(s.DeleteSource));
    ini.setValue(section, QStringLiteral("progressive"), flagWord(s.Progressive));
    ini.setValue(section, QStringLiteral("quality"), QString::number(s.Quality));
    ini.setValue(section, QStringLiteral("pngLevel"), QString::number(s.PngLevel));
    ini.setValue(section, QStringLiteral("sameFolder"), flagWord(s.SameFolder));
    ini.setValue(section, QStringLiteral("destFolder"), escapedValue(s.DestFolder));
    // everyKey is true, so every key is written, defaults included, and the preset holds its full
    // meaning.
    storeBatchKeys(ini, section, s, true);
}

void removePreset(IniDocument& ini, const QString& name)
{
    // presetSection is run again after each removal, so every section holding this name goes, not
    // only the first.
    for (QString section = presetSection(ini, name); !section.isEmpty(); section = presetSection(ini, name))
        ini.removeSection(section);
}

} // namespace quirn
