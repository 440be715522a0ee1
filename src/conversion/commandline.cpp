// commandline.cpp — quirn-convert: settings from config.ini and options, entries from paths, the report.
#include "conversion/commandline.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTemporaryFile>
#include <QTextStream>

#include <algorithm>
#include <functional>
#include <map>
#include <optional>
#include <thread>
#include <vector>

#include "conversion/configfile.h"
#include "conversion/folderlisting.h"
#include "conversion/inifile.h"
#include "conversion/listfile.h"
#include "conversion/nametemplate.h"
#include "conversion/progressline.h"
#include "conversion/sizelimit.h"
#include "imagefiles/codeclibrary.h"
#include "platform/files.h"

namespace quirn {

// recompress has a word of its own; any other target takes the word of the format row that
// formatOfTarget gives for the Other group.
QString targetWord(Target target)
{
    if (target == Target::Recompress)
        return QStringLiteral("recompress");
    return formatRow(formatOfTarget(target, SourceGroup::Other)).word;
}

namespace {

// Thrown by every option and path check below and caught only in parseConvertOptions, which turns
// it into the usage exit status with this message.
struct UsageError {
    QString message;
};

// quirn-convert --filter's names, from the effect table.
std::map<QString, QString> filterTerminalNames()
{
    // Keyed by terminal name, so two rows with the same terminal name would leave only the later
    // row's filter.
    std::map<QString, QString> names;
    for (const FilterRow& row : filterTable())
        names[QString::fromLatin1(row.terminalName)] = filterName(row.filter);
    return names;
}

// The value is trimmed before parsing and the range is inclusive; the error quotes the raw value.
// For example, --quality 0 is refused with "from 1 to 100".
int intOption(const QCommandLineParser& p, const QString& name, int low, int high)
{
    bool ok = false;
    const int v = p.value(name).trimmed().toInt(&ok);
    if (!ok || v < low || v > high)
        throw UsageError{QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"").arg(name).arg(low).arg(high).arg(p.value(name))};
    return v;
}

ColorValue colourOption(const QCommandLineParser& p, const QString& name)
{
    const QString text = p.value(name).trimmed();
    bool ok = false;
    // Requires exactly six characters that parse as hexadecimal. For example, FF8000 gives v =
    // 0xFF8000, which splits into RGB(255, 128, 0).
    const uint v = text.toUInt(&ok, 16);
    if (!ok || text.size() != 6)
        throw UsageError{QStringLiteral("--%1 takes a colour as RRGGBB in hexadecimal, not \"%2\"").arg(name, p.value(name))};
    return RGB(int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255));
}

// Looks up the trimmed, lower-cased value and returns what it maps to. The error lists the map's
// keys in map order, which is sorted.
QString choice(const QCommandLineParser& p, const QString& name, const std::map<QString, QString>& values)
{
    const auto it = values.find(p.value(name).trimmed().toLower());
    if (it == values.end()) {
        QStringList keys;
        for (const auto& [k, v] : values)
            keys << k;
        throw UsageError{QStringLiteral("--%1 takes one of %2, not \"%3\"").arg(name, keys.join(QStringLiteral(", ")), p.value(name))};
    }
    return it->second;
}

// The words a target option takes for a group, in list order.
QStringList targetWords(SourceGroup group)
{
    // Keeps the order of targetsFor(group), which targetChoice relies on to turn a word's index
    // back into a target.
    QStringList words;
    for (Target target : targetsFor(group))
        words << targetWord(target);
    return words;
}

// The order in which target options are declared in the help and applied in readSettings.
constexpr SourceGroup kSourceGroups[] = {SourceGroup::Bmp, SourceGroup::Jpeg, SourceGroup::Png, SourceGroup::Other};

// "bmp-to", "jpeg-to", "png-to" and "other-to".
QString targetOptionName(SourceGroup group)
{
    // Other, and any value not listed, falls through to "other-to".
    switch (group) {
    case SourceGroup::Bmp: return QStringLiteral("bmp-to");
    case SourceGroup::Jpeg: return QStringLiteral("jpeg-to");
    case SourceGroup::Png: return QStringLiteral("png-to");
    case SourceGroup::Other: break;
    }
    return QStringLiteral("other-to");
}

// The formats a group's sources are: "BMP", or "GIF, ICO, TIFF, WebP, HEIF and AVIF".
QString groupFormatNames(SourceGroup group)
{
    // Collects the readable formats of the group in table order and expects at least one. For
    // example, GIF, ICO and TIFF give "GIF, ICO and TIFF", while a single name stands alone.
    QStringList names;
    for (const FormatRow& row : formatTable())
        if (row.readable && row.group == group)
            names << row.name;
    const QString last = names.takeLast();
    return names.isEmpty() ? last : names.join(QStringLiteral(", ")) + QStringLiteral(" and ") + last;
}

// A target option: one of targetWords(group).
Target targetChoice(const QCommandLineParser& p, const QString& name, SourceGroup group)
{
    const QString value = p.value(name).trimmed().toLower();
    const QStringList words = targetWords(group);
    // The word's index in targetWords is the same index in targetsFor, because both lists are
    // built in the same order.
    const qsizetype at = words.indexOf(value);
    if (at >= 0)
        return targetsFor(group)[std::size_t(at)];
    throw UsageError{QStringLiteral("--%1 takes one of %2, not \"%3\"").arg(name, words.join(QStringLiteral(", ")), p.value(name))};
}

// The parser's help names the program by the path it was started by: "Usage: quirn-convert" instead.
QString helpWithOwnName(QString help)
{
    const QString usage = QStringLiteral("Usage: ");
    // Without an application instance there is no start path to replace, so the help stays as it
    // is.
    const QString started = QCoreApplication::instance() ? QCoreApplication::arguments().value(0) : QString();
    // Only the program name right after "Usage: " is replaced; any other occurrence of the start
    // path in the help stays.
    if (!started.isEmpty() && help.startsWith(usage + started))
        help.replace(usage.size(), started.size(), QStringLiteral("quirn-convert"));
    return help;
}

// The options, their help texts and the parser's settings.
void declareOptions(QCommandLineParser& p)
{
    p.setApplicationDescription(QStringLiteral(
        "Converts picture files as the batch window of Quirn does: each file is loaded, passed through the\n"
        "chosen filter and written in the format set for its type. PATH is a picture file, a folder (its\n"
        "picture files, not recursive) or a list file ending in .qlf. Picture files are BMP (.bmp), JPEG (.jpg\n"
        ".jpeg .jpe .jfif), PNG, GIF, ICO, TIFF (.tif .tiff), WebP, HEIF (.heic .heif .hif), AVIF and JPEG XL\n"
        "(.jxl), in any letter case. Settings start from the batch settings in config.ini in the program folder (and\n"
        "quirn.ini beside it); the options override them. Photos are turned upright by their EXIF\n"
        "orientation before they are resized and filtered."));
    // Lets a single dash start a long option, so -quality is read as --quality.
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An empty value name declares a flag that takes no value.
    const auto add = [&](const QString& name, const QString& help, const QString& value = {}) {
        p.addOption(QCommandLineOption(name, help, value));
    };
    add("help", "Show this help.");
    add("version", "Show the version.");
    add("config", "Read the settings from FILE instead of config.ini in the program folder.", "FILE");
    add("preset", "Apply the preset NAME (saved in the batch settings dialog, kept in quirn.ini) on top of the batch "
                  "settings; the other options override it.", "NAME");
    add("list-presets", "List the presets' names, one a line, and exit.");
    QStringList filters;
    for (const FilterRow& row : filterTable())
        filters << QString::fromLatin1(row.terminalName);
    add("filter", filters.join(QStringLiteral(", ")) + QStringLiteral(" (or the Japanese name)."), "NAME");
    for (const SourceGroup group : kSourceGroups) {
        QString help = QStringLiteral("Format for %1 sources: %2.")
                           .arg(groupFormatNames(group), targetWords(group).join(QStringLiteral(", ")));
        if (group == SourceGroup::Jpeg)
            help += QStringLiteral(" A JPEG written as jxl with no filter, resize or turn keeps its coded picture (about "
                                   "a sixth smaller), and the JPEG file can be restored from it byte for byte (its "
                                   "metadata included with --keep-metadata).");
        add(targetOptionName(group), help, QStringLiteral("FORMAT"));
    }
    add("on-existing", "When the output exists: overwrite, rename (numbered name), skip.", "POLICY");
    add("dest", "Write the outputs into DIR.", "DIR");
    add("same-folder", "Write each output next to its source.");
    add("quality", "JPEG, lossy WebP, AVIF and lossy JPEG XL quality, 1 to 100.", "N");
    add("progressive", "Write progressive JPEG files.");
    add("png-level", "PNG compression: 0 standard, 1 speed first, 2 ratio first.", "N");
    // Options that take a number get "N" as their value name; on/off options get none.
    for (const FormatOption& option : formatOptions())
        add(option.flag, option.help, option.number ? QStringLiteral("N") : QString());
    add("delete-source", "Delete each source after its output was written completely.");
    add("keep-metadata", "Carry the EXIF (without thumbnail) and ICC profile of JPEG, PNG, WebP, HEIF, AVIF and "
                         "JPEG XL sources into JPEG, PNG, WebP, AVIF and JPEG XL outputs. Where the pixels were turned upright the "
                         "Orientation tag becomes 1, and the EXIF pixel dimensions are those of the output.");
    add("colour", "Colours of pictures with an embedded colour profile (or a HEIF/AVIF colour description): auto "
                  "turns them into sRGB unless the output carries the profile (--keep-metadata, or a JPEG kept as it is "
                  "in JPEG XL); srgb always turns "
                  "them into sRGB, and the output carries no profile of the source's; keep leaves the pixels as "
                  "stored (default: auto).", "MODE");
    add("max-size", "Keep each output within SIZE (500K, 2M or bytes; K is 1024): JPEG, lossy WebP, AVIF and lossy "
                    "JPEG XL outputs are coded at the highest quality up to --quality whose file fits (at most 7 tries); "
                    "an entry whose file does not fit even at quality 1 fails, and nothing is written for it. Lossless "
                    "outputs cannot be limited. \"none\" turns off a limit quirn.ini holds.", "SIZE");
    add("keep-dates", "Give each output the modification time of its source.");
    add("name", "Name each output from TEMPLATE (the extension follows): {name} the source's name (the title's "
                "with --dest), {n} or {n:03} its number in the whole list's order from --start (zero-padded to 3 "
                "digits; a shard numbers as one run of the whole list), {date} or {date:%Y-%m-%d} the EXIF date "
                "taken, else the file's modification time (%Y %m %d %H %M %S), {w} and {h} the output's size, "
                "{size} the resize label. A template with /, .., a control character or an unknown token is refused. "
                "Names that clash go as --on-existing says. \"none\" turns off a template quirn.ini holds.",
        "TEMPLATE");
    add("start", "With --name: the number {n} gives the first entry (default 1).", "N");
    add("strip-location", "With --keep-metadata: leave out where the picture was taken (the EXIF GPS block, and the "
                          "XMP location properties a JPEG kept as JPEG XL carries); every other tag stays.");
    add("resize", "Resize each picture: 1600 fits it in 1600 x 1600 (the long side), 1600x sets the width, x1200 "
                  "the height, 1600x1200 fits it in that box, 50% or 12.5% scales it (1 to 1000 %). The aspect "
                  "ratio is kept; pictures are only made smaller unless --enlarge is given. Several sizes separated "
                  "by commas (1600,800,320; at most " + QString::number(kMaxOutputSizes) + ") write each picture at each "
                  "size, decoded once and each size resampled from it: the first keeps the plain name, the others end "
                  "in _800, _320 and so on, or take {size} from --name.", "GEOMETRY");
    add("enlarge", "With --resize: make smaller pictures larger too.");
    add("fill", "With --resize WxH: fill the box instead of fitting in it. Each picture is scaled so that it covers "
                "the box and what overflows is cut off (crop and resize in one pass, the same Lanczos-3 filter), so "
                "every output is W x H; without --enlarge a smaller picture is only cut where it overflows. With "
                "several sizes the first must be a box; each box is filled, other sizes fit as without --fill.");
    QStringList anchors;
    for (const auto& [anchor, word] : kAnchorWords)
        anchors << QString::fromLatin1(word);
    add("anchor", "With --fill: the part kept, " + anchors.join(QStringLiteral(", ")) + " (default: centre).",
        "WHERE");
    add("no-auto-orient", "Keep the pixels as stored instead of turning photos upright by their EXIF orientation.");
    add("lossless-turn", "Turn JPEG sources written as JPEG (--jpeg-to recompress) upright by their EXIF orientation "
                         "without re-encoding them, when no filter or resize is asked: their coded blocks are moved. "
                         "With --keep-metadata every marker is kept, its Orientation set to 1. A picture whose sides "
                         "are not whole JPEG blocks is re-encoded, and its report line says so, unless --trim is given.");
    add("trim", "With --lossless-turn: cut off the edge blocks a lossless turn cannot move (up to 15 pixels) "
                "instead of re-encoding.");
    add("edge-threshold", "Edge extraction threshold, 10 to 900 (450).", "N");
    add("edge-line", "Edge line colour as RRGGBB (000000).", "RRGGBB");
    add("edge-back", "Edge background colour as RRGGBB (FFFFFF).", "RRGGBB");
    add("mosaic-size", "Mosaic size, 2 to 24 (2).", "N");
    add("mosaic-style", "Mosaic style: 1 standard, 2 block tile, 3 circle (1).", "N");
    add("bright-amount", "Brightness step, 3 to 255 (27).", "N");
    add("darker", "Make darker instead of brighter.");
    add("jobs", "Files converted at once (default: the number of cores). The results are the same for any number.", "N");
    add("recursive", "Walk folders into their subfolders; with --dest the outputs mirror the folder tree there.");
    add("files-from", "Read more PATHs from FILE, one a line (- for standard input). A line that ends in a picture "
                      "extension is taken as that file without looking at the disk.", "FILE");
    // A one-character option name, checked in parseConvertOptions to be used only together with
    // --files-from.
    add("0", "With --files-from: the PATHs are separated by NUL characters instead of line ends.");
    add("shard", "Convert only shard K of N (K from 1 to N), for N machines sharing one list: entries that could "
                 "write the same file fall into one shard, and the N shards together give what one run gives. "
                 "Without it, a Slurm array task takes its shard from SLURM_ARRAY_TASK_ID and "
                 "SLURM_ARRAY_TASK_COUNT, a Kubernetes indexed job from JOB_COMPLETION_INDEX and --shard-count.",
        "K/N");
    add("shard-count", "The number of shards when the shard index comes from JOB_COMPLETION_INDEX.", "N");
    add("json", "Report one JSON object per entry instead of the text lines.");
    add("quiet", "Show no progress line. (It is shown only when standard error is a terminal and --json is not given.)");
    p.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Picture files, folders or .qlf list files."), QStringLiteral("PATH..."));
}

// Appended to the parser's help text by --help, after helpWithOwnName has fixed the program name.
const char* const kReportHelp =
    "\n"
    "Output: one line per entry, in list order, as soon as it and every entry before it are done:\n"
    "  OK SOURCE -> OUTPUT     the output was written completely (and the source deleted with --delete-source);\n"
    "                          with several sizes, every output written, separated by \", \"\n"
    "  SKIP SOURCE (REASON)    nothing to do: the output exists under --on-existing skip, or the type has no format\n"
    "  FAIL SOURCE (REASON)    the entry could not be converted; an existing output is left as it was\n"
    "With --json, one object a line instead: {\"source\", \"status\": \"OK\"|\"SKIP\"|\"FAIL\", \"output\", \"reason\",\n"
    "  \"outputBytes\", \"milliseconds\"} (output and reason are null where the text line has none); with several\n"
    "  sizes, output is the first, \"outputs\" lists them all and outputBytes is their total.\n"
    "\n"
    "Exit status:\n"
    "  0    every entry was converted or skipped\n"
    "  1    some entries failed (the others were converted)\n"
    "  2    usage error: an option, a path or a settings file is wrong; nothing was converted\n"
    "  3    setup error: the codec library is missing from the program folder; nothing was converted\n"
    "  130  interrupted by SIGINT, 143 by SIGTERM: entries under way were finished, the rest not started;\n"
    "       no partial output and no temporary file is left\n";

QString configFilePath(const QCommandLineParser& p, const QString& programFolder)
{
    // An explicit --config file must exist; the default location may be missing, which
    // readSettings then treats as no config.ini.
    const QString configPath = p.isSet("config") ? p.value("config") : settingsLocation(programFolder).readPath;
    if (p.isSet("config") && !fileExists(configPath))
        throw UsageError{QStringLiteral("no settings file %1").arg(configPath)};
    return configPath;
}

// quirn.ini: beside the file --config names, else where the windows keep it.
IniDocument extraSettingsFile(const QCommandLineParser& p, const QString& programFolder)
{
    // Going through configFilePath makes a missing --config file a usage error here too, even for
    // --list-presets.
    const QString configPath = configFilePath(p, programFolder);
    return readIniFile(p.isSet("config") ? extraSettingsBeside(configPath) : extraSettingsLocation(programFolder).readPath);
}

QString presetList(const IniDocument& ini)
{
    QString text;
    for (const QString& name : presetNames(ini))
        text += name + QLatin1Char('\n');
    return text;
}

// The settings: the batch settings of config.ini (or --config) and quirn.ini, the preset, then the options on top.
void readSettings(const QCommandLineParser& p, const QString& programFolder, ConversionJob& job)
{
    BatchSettings& settings = job.settings;
    EffectOptions& options = job.options;
    // The default destination is the savepic folder inside the program folder, and parseConfig is
    // given it as its default.
    settings.DestFolder = inFolder(programFolder, QStringLiteral("savepic"));
    const QString configPath = configFilePath(p, programFolder);
    if (fileExists(configPath)) {
        QFile file;
        // A config file that exists but cannot be opened is passed over, and the defaults stay.
        if (openRegularFile(file, configPath)) {
            StoredSettings defaults;
            defaults.DestFolder = settings.DestFolder;
            settings = batchSettingsFrom(parseConfig(file.readAll(), defaults), settings);
        }
    }
    // The settings newer than config.ini's lines (targets it cannot name, size, orientation) from
    // quirn.ini beside it.
    const IniDocument extra = extraSettingsFile(p, programFolder);
    settings = batchSettingsFrom(extra, settings);
    if (p.isSet("preset")) {
        // The preset is laid over the settings gathered so far.
        const std::optional<BatchSettings> preset = presetFrom(extra, p.value("preset"), settings);
        if (!preset) {
            const QStringList names = presetNames(extra);
            // presetList ends each name with a newline; chopped(1) removes the last one so the
            // message does not end in an empty line.
            throw UsageError{names.isEmpty()
                                 ? QStringLiteral("no preset \"%1\": there are none").arg(p.value("preset"))
                                 : QStringLiteral("no preset \"%1\"; the presets are:\n%2")
                                       .arg(p.value("preset"), presetList(extra).chopped(1))};
        }
        settings = *preset;
    }

    if (p.isSet("filter")) {
        const QString name = p.value("filter").trimmed();
        // The windows' names are taken too.
        const std::optional<Filter> named = filterNamed(name);
        // The trimmed name is first tried as the windows' filter name; otherwise choice maps a
        // terminal name to its filter name, which filterNamed is expected to know. An unknown name
        // throws from choice.
        settings.Filter = named ? *named : *filterNamed(choice(p, "filter", filterTerminalNames()));
    }
    for (const SourceGroup group : kSourceGroups)
        if (p.isSet(targetOptionName(group)))
            targetOf(settings, group) = targetChoice(p, targetOptionName(group), group);
    if (p.isSet("on-existing")) {
        // An identity map, used only so that choice checks the word and lists the allowed ones in
        // its error.
        const QString policy = choice(p, "on-existing", {{"overwrite", "overwrite"}, {"rename", "rename"}, {"skip", "skip"}});
        settings.OnExisting = policy == QLatin1String("rename") ? ExistingPolicy::Rename
                              : policy == QLatin1String("skip") ? ExistingPolicy::Skip
                                                                : ExistingPolicy::Overwrite;
    }
    if (p.isSet("dest") && p.isSet("same-folder"))
        throw UsageError{QStringLiteral("--dest and --same-folder exclude each other")};
    if (p.isSet("dest")) {
        settings.SameFolder = false;
        // Made absolute with native separators, so it does not depend on the current folder later.
        settings.DestFolder = QDir::toNativeSeparators(QFileInfo(p.value("dest")).absoluteFilePath());
    }
    if (p.isSet("same-folder"))
        settings.SameFolder = true;
    if (p.isSet("quality"))
        settings.Quality = intOption(p, "quality", 1, 100);
    if (p.isSet("progressive"))
        settings.Progressive = true;
    if (p.isSet("png-level"))
        settings.PngLevel = intOption(p, "png-level", 0, 2);
    for (const FormatOption& option : formatOptions()) {
        if (!p.isSet(option.flag))
            continue;
        // Through member pointers: an on/off option can only switch a choice on, never off, and a
        // number option is range-checked with that option's own limits.
        if (option.onOff)
            settings.Choices.*option.onOff = true;
        else
            settings.Choices.*option.number = intOption(p, option.flag, option.minimum, option.maximum);
    }
    if (p.isSet("delete-source"))
        settings.DeleteSource = true;
    if (p.isSet("keep-metadata"))
        settings.KeepMetadata = true;
    if (p.isSet("trim") && !p.isSet("lossless-turn"))
        throw UsageError{QStringLiteral("--trim goes with --lossless-turn")};
    // Set from the options alone, whatever earlier layers held; the settings header says only
    // these options ever set them.
    settings.LosslessTurn = p.isSet("lossless-turn");
    settings.TrimPartialBlocks = p.isSet("trim");
    if (p.isSet("resize")) {
        QString error;
        const std::optional<std::vector<ResizeSettings>> sizes = parseResizeList(p.value("resize"), kMaxOutputSizes, &error);
        if (!sizes)
            throw UsageError{QStringLiteral("--resize %1").arg(error)};
        // The first size becomes Resize and the rest become MoreSizes; for example, 1600,800,320
        // gives Resize 1600 and MoreSizes 800 and 320.
        settings.Resize = sizes->front();
        settings.MoreSizes.assign(sizes->begin() + 1, sizes->end());
    }
    if (p.isSet("enlarge")) {
        // --enlarge must come with --resize on the same command line; a size that comes from
        // quirn.ini alone does not satisfy it.
        if (!p.isSet("resize"))
            throw UsageError{QStringLiteral("--enlarge needs --resize")};
        settings.Resize.shrinkOnly = false;
    }
    if (p.isSet("fill"))
        settings.Resize.fill = true;
    if (p.isSet("anchor")) {
        if (!p.isSet("fill"))
            throw UsageError{QStringLiteral("--anchor goes with --fill")};
        // Besides every anchor word mapped to itself, center is taken as a spelling of centre.
        std::map<QString, QString> words{{QStringLiteral("center"), QStringLiteral("centre")}};
        for (const auto& [anchor, word] : kAnchorWords)
            words[QString::fromLatin1(word)] = QString::fromLatin1(word);
        const QString word = choice(p, "anchor", words);
        for (const auto& [anchor, name] : kAnchorWords)
            if (word == QLatin1String(name))
                settings.Resize.anchor = anchor;
    }
    // Checked after every resize option, so the box may come from --resize or from the size
    // already held by the layers read earlier.
    if (p.isSet("fill") && settings.Resize.mode != ResizeMode::Box)
        throw UsageError{QStringLiteral("--fill needs a box to fill, such as --resize 800x800")};
    if (p.isSet("no-auto-orient"))
        settings.AutoOrient = false;
    if (p.isSet("colour")) {
        const QString mode = choice(p, "colour", {{"auto", "auto"}, {"srgb", "srgb"}, {"keep", "keep"}});
        settings.Colour = mode == QLatin1String("srgb")   ? ColourMode::Srgb
                          : mode == QLatin1String("keep") ? ColourMode::Keep
                                                          : ColourMode::Auto;
    }
    if (p.isSet("strip-location"))
        settings.StripLocation = true;
    if (p.isSet("keep-dates"))
        settings.KeepDates = true;
    if (p.isSet("name")) {
        const QString text = p.value("name");
        // "none" in any letter case clears a template from quirn.ini or a preset; any other text
        // must pass checkNameTemplate.
        if (text.trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
            settings.NameTemplate.clear();
        } else {
            const NameTemplateCheck check = checkNameTemplate(text);
            if (!check.ok())
                throw UsageError{QStringLiteral("--name: ") + check.error};
            settings.NameTemplate = text;
        }
    }
    if (p.isSet("start")) {
        // The template may come from any layer, not only from --name on this command line.
        if (settings.NameTemplate.isEmpty())
            throw UsageError{QStringLiteral("--start goes with --name")};
        settings.StartNumber = intOption(p, "start", 0, kMaxStartNumber);
    }
    if (p.isSet("max-size")) {
        if (p.value("max-size").trimmed().compare(QLatin1String("none"), Qt::CaseInsensitive) == 0) {
            // Only the on flag is cleared; the stored byte count stays.
            settings.MaxSize.on = false;
        } else {
            const std::optional<qint64> bytes = parseByteSize(p.value("max-size"));
            // parseByteSize decides the accepted forms; the message names the range of 1 byte to
            // 1024M.
            if (!bytes)
                throw UsageError{QStringLiteral("--max-size takes a size from 1 byte to 1024M such as 500K, 2M or "
                                                "300000, or none, not \"%1\"").arg(p.value("max-size"))};
            settings.MaxSize = {true, *bytes};
        }
    }
    if (p.isSet("edge-threshold"))
        options.EdgeThreshold = intOption(p, "edge-threshold", 10, 900);
    if (p.isSet("edge-line"))
        options.EdgeLineColor = colourOption(p, "edge-line");
    if (p.isSet("edge-back"))
        options.EdgeBackColor = colourOption(p, "edge-back");
    if (p.isSet("mosaic-size"))
        options.MosaicSize = intOption(p, "mosaic-size", 2, 24);
    if (p.isSet("mosaic-style"))
        options.MosaicStyle = intOption(p, "mosaic-style", 1, 3);
    if (p.isSet("bright-amount"))
        options.BrightAmount = intOption(p, "bright-amount", 3, 255);
    if (p.isSet("darker"))
        options.BrightDarker = true;
    // hardware_concurrency may report 0, so at least one job is always used.
    job.jobs = p.isSet("jobs") ? intOption(p, "jobs", 1, 256) : int(std::max(1u, std::thread::hardware_concurrency()));
    // Checked last, so a destination that came from config.ini or a preset is checked as well as
    // one given by --dest.
    if (!settings.SameFolder && !folderExists(settings.DestFolder))
        throw UsageError{QStringLiteral("the destination folder %1 does not exist").arg(settings.DestFolder)};
}

using TakeEntry = std::function<void(const ConversionEntry& entry)>;

// The picture files of a folder and, walking down, of its subfolders (not through links), each
// with its folder relative to `top`. Folders in name order, a folder's files before its subfolders.
void walkFolder(const QString& top, const QString& relative, const TakeEntry& take)
{
    const QString folder = relative.isEmpty() ? top : inFolder(top, relative);
    for (const QString& name : pictureFilesIn(folder))
        take({inFolder(folder, name), name, relative});
    const QStringList subfolders = QDir(folder).entryList(QDir::Dirs | QDir::NoDotAndDotDot | QDir::NoSymLinks,
                                                          QDir::Name | QDir::IgnoreCase);
    for (const QString& sub : subfolders)
        walkFolder(top, relative.isEmpty() ? sub : inFolder(relative, sub), take);
}

// A PATH as the run shows it: absolute, with the system's separators.
QString fullPath(const QString& arg)
{
    return QDir::toNativeSeparators(QFileInfo(arg).absoluteFilePath());
}

enum class PathKind { File, Folder, ListFile };

// What a full path names. A path-list line that names a picture by its extension is that file,
// without a look at the disk (`look` false): a shard of a list of millions must not look at the
// files of the other shards.
PathKind kindOf(const QString& path, bool look)
{
    if (!look && formatOfName(path))
        return PathKind::File;
    if (folderExists(path))
        return PathKind::Folder;
    return path.endsWith(QLatin1String(".qlf"), Qt::CaseInsensitive) ? PathKind::ListFile : PathKind::File;
}

// Whether a PATH may name a list file: it ends in ".qlf", or in something that making it absolute
// cleans away ("x.qlf/", "x.qlf/."). Saves making millions of path-list lines absolute in vain.
bool mayNameListFile(const QString& arg)
{
    // A cheap text test made before fullPath; for example, "x.qlf/" becomes "x.qlf" once made
    // absolute, so it has to pass here.
    return arg.endsWith(QLatin1String(".qlf"), Qt::CaseInsensitive) || arg.endsWith(QLatin1Char('/'))
           || arg.endsWith(QLatin1Char('.')) || arg.endsWith(QDir::separator());
}

// Each entry of a list file, read as a stream.
void forEachListEntry(const QString& path, const QString& arg, const std::function<void(const ListEntry&)>& take)
{
    // Entries are handed on as they are read. If reading fails part-way, the entries already taken
    // stay taken, and a usage error is thrown.
    QFile file;
    if (!openRegularFile(file, path))
        throw UsageError{QStringLiteral("cannot read the list file %1").arg(arg)};
    ListFileReader reader(file);
    while (const std::optional<ListEntry> entry = reader.next())
        take(*entry);
    if (reader.failed())
        throw UsageError{QStringLiteral("cannot read the list file %1").arg(arg)};
}

// The entries a PATH names: a folder's pictures, a list file's entries, or the file itself.
void forEachEntryOf(const QString& arg, bool recursive, bool look, const TakeEntry& take)
{
    // Entries from a non-recursive folder walk, a list file or a single file carry no relative
    // folder.
    const QString path = fullPath(arg);
    switch (kindOf(path, look)) {
    case PathKind::Folder:
        if (recursive)
            walkFolder(path, {}, take);
        else
            for (const QString& name : pictureFilesIn(path))
                take({inFolder(path, name), name});
        return;
    case PathKind::ListFile:
        forEachListEntry(path, arg, [&](const ListEntry& e) { take({e.path, e.title}); });
        return;
    case PathKind::File:
        take({path, fileTitle(path)});
        return;
    }
}

// The PATHs of the command line, then those of --files-from: lines (CR LF or LF) or NUL-separated,
// empty ones skipped, read as a stream. The list may be read twice; standard input is kept in a
// temporary file for that.
class PathSource {
public:
    // A file named with --files-from can be rewound for a second reading. Standard input cannot,
    // so when it must be read twice it is copied whole into a temporary file first, which is then
    // read instead. Every failure throws a usage error.
    PathSource(const QCommandLineParser& p, bool readTwice)
        : arguments_(p.positionalArguments()), listName_(p.value("files-from")), nulSeparated_(p.isSet("0"))
    {
        if (!p.isSet("files-from"))
            return;
        if (listName_ != QLatin1String("-")) {
            if (!openRegularFile(file_, listName_))
                throw UsageError{QStringLiteral("cannot read the path list %1").arg(listName_)};
            list_ = &file_;
            return;
        }
        if (!file_.open(stdin, QIODevice::ReadOnly))
            throw UsageError{QStringLiteral("cannot read the path list %1").arg(listName_)};
        list_ = &file_;
        if (readTwice) {
            if (!copy_.open())
                throw UsageError{QStringLiteral("cannot keep the path list from standard input: %1").arg(copy_.errorString())};
            // Copied in 64 KiB chunks; read returns 0 at the end of input and a negative number on
            // error, which the check below turns into a usage error.
            char chunk[1 << 16];
            qint64 got = 0;
            while ((got = file_.read(chunk, sizeof chunk)) > 0)
                if (copy_.write(chunk, got) != got)
                    throw UsageError{QStringLiteral("cannot keep the path list from standard input: %1").arg(copy_.errorString())};
            if (got < 0)
                throw UsageError{QStringLiteral("cannot read the path list %1").arg(listName_)};
            // The copy is left at its end after writing; forEach seeks back to 0, which works
            // because a temporary file is not sequential.
            list_ = &copy_;
        }
    }

    // Calls `take` with each PATH and whether it comes from the command line (and may be looked at).
    void forEach(const std::function<void(const QString& arg, bool fromCommandLine)>& take)
    {
        for (const QString& arg : arguments_)
            take(arg, true);
        if (!list_)
            return;
        // Rewinds before each reading so a second pass starts from the top; standard input read
        // without a copy is sequential and is read only once.
        if (!list_->isSequential() && !list_->seek(0))
            throw UsageError{QStringLiteral("cannot read the path list %1").arg(listName_)};
        LineReader lines(*list_, nulSeparated_ ? LineReader::Ends::Nul : LineReader::Ends::Lf);
        // Empty lines are skipped, so a trailing line end or a blank line yields no PATH; each
        // line's bytes are decoded as a local file name.
        while (const std::optional<QByteArrayView> line = lines.next())
            if (!line->isEmpty())
                take(QFile::decodeName(line->toByteArray()), false);
        if (lines.failed())
            throw UsageError{QStringLiteral("cannot read the path list %1").arg(listName_)};
    }

private:
    QStringList arguments_;
    QString listName_;
    bool nulSeparated_;
    QFile file_;
    QTemporaryFile copy_;
    // Stays null without --files-from; it then points to either file_ or copy_.
    QIODevice* list_ = nullptr;
};

// The run's entries in list order, or with a shard only that shard's. Every machine reads the same
// list: the first reading links the names that list files' titles give their outputs, the second
// keeps this shard's entries and looks at their files only.
void gatherEntries(const QCommandLineParser& p, std::optional<std::pair<int, int>> shard, ConversionJob& job)
{
    // Without a shard, every entry is kept and the list is read once.
    std::optional<ShardChooser> chooser;
    if (shard)
        chooser.emplace(job.settings, shard->second);
    // The list is read twice only when the shard chooser says titles matter: the first reading
    // links every title to its path, so entries whose outputs may clash land in one shard on every
    // machine.
    const bool linking = chooser && chooser->titlesMatter();
    const bool recursive = p.isSet("recursive");
    // With a name template every entry's output name differs from its source's: each is linked.
    const bool linkingAll = linking && !job.settings.NameTemplate.isEmpty();
    PathSource paths(p, linking);
    if (linking)
        paths.forEach([&](const QString& arg, bool fromCommandLine) {
            if (linkingAll) {
                forEachEntryOf(arg, recursive, fromCommandLine,
                               [&](const ConversionEntry& e) { chooser->link(e.path, e.title); });
                return;
            }
            // Without a template, only list-file entries carry titles of their own to link, so
            // other PATHs are passed over in the first reading.
            if (!mayNameListFile(arg))
                return;
            const QString path = fullPath(arg);
            if (kindOf(path, fromCommandLine) == PathKind::ListFile)
                forEachListEntry(path, arg, [&](const ListEntry& e) { chooser->link(e.path, e.title); });
        });
    bool anyPath = false;
    // Counted across every shard, so {n} numbers each entry the same way whichever shard converts
    // it.
    qint64 ordinal = 0; // each entry's place in the whole list, the other shards' entries counted too
    paths.forEach([&](const QString& arg, bool fromCommandLine) {
        anyPath = true;
        // Most lines of a long path list belong to other shards. A line that names a picture is one
        // entry under its own file name (which making it absolute keeps, short of a drive letter),
        // so it is passed over on that name alone.
        if (chooser && !fromCommandLine && formatOfName(arg) && !arg.contains(QLatin1Char(':'))
            && chooser->shardOf(arg, fileTitle(arg)) != shard->first) {
            ++ordinal;
            return;
        }
        forEachEntryOf(arg, recursive, fromCommandLine, [&](const ConversionEntry& entry) {
            // The place is taken before the shard test, so entries kept by other shards still move
            // the count on.
            const qint64 place = ordinal++;
            if (!chooser || chooser->shardOf(entry.path, entry.title) == shard->first) {
                ConversionEntry numbered = entry;
                numbered.ordinal = place;
                job.entries.push_back(numbered);
            }
        });
    });
    // Also catches a --files-from list that holds only empty lines.
    if (!anyPath)
        throw UsageError{QStringLiteral("no PATH given")};
}

// A size limit is met by lowering the quality: an entry whose output has none makes the run a usage error.
void checkSizeLimit(const ConversionJob& job)
{
    if (!job.settings.MaxSize.on)
        return;
    for (std::size_t i = 0; i < job.entries.size(); ++i) {
        const ConversionEntry entry = job.entries[i];
        const Route route = routeFor(entry.path, job.settings);
        const FormatRow* written = formatOfWriter(route.writer);
        if (written && !writesAtQuality(*written, job.settings.Choices)) {
            QStringList coded;
            for (const FormatRow& row : formatTable())
                if (row.quality && row.newWriter)
                    coded << (row.lossless ? QStringLiteral("lossy ") + row.name : row.name);
            throw UsageError{QStringLiteral("--max-size needs outputs coded at a quality (%1): %2 would be written as %3, "
                                            "which is lossless")
                                 .arg(coded.join(QStringLiteral(", ")), QFileInfo(entry.path).fileName(), written->name)};
        }
    }
}

// Which shard this run converts: --shard K/N, else the scheduler's environment; nullopt for all.
std::optional<std::pair<int, int>> shardWanted(const QCommandLineParser& p)
{
    auto number = [](const QString& text, const QString& what) {
        bool ok = false;
        const int v = text.trimmed().toInt(&ok);
        if (!ok || v < 0)
            throw UsageError{QStringLiteral("%1 must be a whole number, not \"%2\"").arg(what, text)};
        return v;
    };
    auto checked = [](int k, int n) {
        // Refuses a count below 1 or an index outside 0 to n - 1; the message shows the index
        // counting from 1, as the user wrote it.
        if (n < 1 || k < 0 || k >= n)
            throw UsageError{QStringLiteral("shard %1 of %2 does not exist").arg(k + 1).arg(n)};
        return std::optional<std::pair<int, int>>({k, n});
    };
    if (p.isSet("shard")) {
        const QStringList parts = p.value("shard").split(QLatin1Char('/'));
        if (parts.size() != 2)
            throw UsageError{QStringLiteral("--shard takes K/N, not \"%1\"").arg(p.value("shard"))};
        return checked(number(parts[0], "--shard's K") - 1, number(parts[1], "--shard's N"));
    }
    if (qEnvironmentVariableIsSet("SLURM_ARRAY_TASK_ID") && qEnvironmentVariableIsSet("SLURM_ARRAY_TASK_COUNT")) {
        // Array indices may start anywhere (--array=1-4): the shard counts from the first.
        const int id = number(qEnvironmentVariable("SLURM_ARRAY_TASK_ID"), "SLURM_ARRAY_TASK_ID");
        // For example, task ID 3 with TASK_MIN 1 and a count of 4 gives shard index 2 of 4;
        // without TASK_MIN, indices are taken to start at 0.
        const int first = qEnvironmentVariableIsSet("SLURM_ARRAY_TASK_MIN")
                              ? number(qEnvironmentVariable("SLURM_ARRAY_TASK_MIN"), "SLURM_ARRAY_TASK_MIN")
                              : 0;
        return checked(id - first, number(qEnvironmentVariable("SLURM_ARRAY_TASK_COUNT"), "SLURM_ARRAY_TASK_COUNT"));
    }
    if (qEnvironmentVariableIsSet("JOB_COMPLETION_INDEX")) {
        if (!p.isSet("shard-count"))
            throw UsageError{QStringLiteral("JOB_COMPLETION_INDEX is set: give the number of shards with --shard-count")};
        return checked(number(qEnvironmentVariable("JOB_COMPLETION_INDEX"), "JOB_COMPLETION_INDEX"),
                       number(p.value("shard-count"), "--shard-count"));
    }
    // --shard-count is meaningful only beside JOB_COMPLETION_INDEX.
    if (p.isSet("shard-count"))
        throw UsageError{QStringLiteral("--shard-count goes with JOB_COMPLETION_INDEX")};
    return std::nullopt;
}

} // namespace

// The parser treats its first argument as the program, so a fixed name is put in front. --help,
// --version and --list-presets are answered before any settings are read; after that come the
// settings, the path checks, the shard's entries and the size-limit check. Any usage error becomes
// an answer with the usage exit status and its message on standard error.
std::variant<ConvertCommand, CliAnswer> parseConvertOptions(const QStringList& arguments, const QString& programFolder)
{
    QCommandLineParser p;
    declareOptions(p);
    ConvertCommand command;
    ConversionJob& job = command.job;
    try {
        if (!p.parse(QStringList{QStringLiteral("quirn-convert")} + arguments))
            throw UsageError{p.errorText()};
        if (p.isSet("help"))
            return CliAnswer{exitstatus::Done, helpWithOwnName(p.helpText()) + QString::fromLatin1(kReportHelp), {}};
        if (p.isSet("version"))
            return CliAnswer{exitstatus::Done, QStringLiteral("quirn-convert " QUIRN_VERSION "\n"), {}};
        if (p.isSet("list-presets"))
            return CliAnswer{exitstatus::Done, presetList(extraSettingsFile(p, programFolder)), {}};
        readSettings(p, programFolder, job);
        if (p.isSet("0") && !p.isSet("files-from"))
            throw UsageError{QStringLiteral("-0 goes with --files-from")};
        if (p.positionalArguments().isEmpty() && !p.isSet("files-from"))
            throw UsageError{QStringLiteral("no PATH given")};
        gatherEntries(p, shardWanted(p), job);
        checkSizeLimit(job);
        command.json = p.isSet("json");
        command.quiet = p.isSet("quiet");
    } catch (const UsageError& e) {
        return CliAnswer{exitstatus::Usage, {},
                         QStringLiteral("quirn-convert: ") + e.message
                             + QStringLiteral("\nTry 'quirn-convert --help' for more information.\n")};
    }
    return command;
}

namespace {

// Why an entry was not written. What a picture library said about the file tells the user more
// than "cannot be read" alone.
QString reasonFor(const ConversionResult& result)
{
    QString reason = result.reason;
    if (result.failed() && !result.warnings.isEmpty()) {
        QString said = result.warnings.join(QStringLiteral("; "));
        // "Corrupt JPEG data" reads on as "corrupt JPEG data"; a name in capitals ("JPEG datastream") stays.
        if (said.size() > 1 && said[1].isLower())
            said[0] = said[0].toLower();
        reason += QStringLiteral(": ") + said;
    }
    return reason;
}

} // namespace

QString reportLine(const ConversionEntry& entry, const ConversionResult& result)
{
    // A written entry lists every output joined by ", ", with any note in parentheses; every other
    // outcome reads FAIL if the result failed and SKIP otherwise.
    if (result.outcome == Outcome::Written)
        return QStringLiteral("OK ") + entry.path + QStringLiteral(" -> ") + result.outputs.join(QStringLiteral(", "))
               + (result.note.isEmpty() ? QString() : QStringLiteral(" (") + result.note + QLatin1Char(')'));
    return (result.failed() ? QStringLiteral("FAIL ") : QStringLiteral("SKIP ")) + entry.path + QStringLiteral(" (")
           + reasonFor(result) + QLatin1Char(')');
}

// output holds the result's outputPath; outputs appears only for more than one size, and note only
// when one was given. outputBytes is summed from the files' sizes on disk at report time and
// written as a JSON number (a double); it is 0 unless the entry was written.
QString reportJson(const ConversionEntry& entry, const TimedResult& timed)
{
    const ConversionResult& result = timed.result;
    const bool written = result.outcome == Outcome::Written;
    QJsonObject line;
    line.insert(QStringLiteral("source"), entry.path);
    line.insert(QStringLiteral("status"), written ? QStringLiteral("OK") : result.failed() ? QStringLiteral("FAIL") : QStringLiteral("SKIP"));
    line.insert(QStringLiteral("output"), written ? QJsonValue(result.outputPath) : QJsonValue());
    // Every output, where the entry was written at several sizes.
    if (result.outputs.size() > 1)
        line.insert(QStringLiteral("outputs"), QJsonArray::fromStringList(result.outputs));
    line.insert(QStringLiteral("reason"), written ? QJsonValue() : QJsonValue(reasonFor(result)));
    if (!result.note.isEmpty())
        line.insert(QStringLiteral("note"), result.note);
    qint64 bytes = 0;
    for (const QString& output : result.outputs)
        bytes += QFileInfo(output).size();
    line.insert(QStringLiteral("outputBytes"), written ? double(bytes) : 0.0);
    line.insert(QStringLiteral("milliseconds"), double(timed.milliseconds));
    return QString::fromUtf8(QJsonDocument(line).toJson(QJsonDocument::Compact));
}

int runConvertCli(const QStringList& arguments, const QString& programFolder, CliStreams io)
{
    // A usage error or an early answer is printed and its status returned before the codec library
    // is touched.
    std::variant<ConvertCommand, CliAnswer> parsed = parseConvertOptions(arguments, programFolder);
    if (const CliAnswer* answer = std::get_if<CliAnswer>(&parsed)) {
        io.out << answer->out << Qt::flush;
        io.err << answer->err << Qt::flush;
        return answer->status;
    }
    const ConvertCommand& command = std::get<ConvertCommand>(parsed);
    const ConversionJob& job = command.job;

    // The library is loaded once per process; a failure to load is a setup error, reported as
    // either the wrong version or a missing file.
    if (!CodecLibrary::instance().isLoaded() && !CodecLibrary::instance().load(programFolder)) {
        if (CodecLibrary::instance().wrongVersion())
            io.err << "quirn-convert: the codec library " << CodecLibrary::fileName() << " in " << programFolder
                   << " belongs to another version of Quirn; the one built with quirn-convert must lie beside it."
                   << " Nothing was converted." << Qt::endl;
        else
            io.err << "quirn-convert: the codec library " << CodecLibrary::fileName() << " is missing from "
                   << programFolder << "; it must lie beside quirn-convert. Nothing was converted." << Qt::endl;
        return exitstatus::Setup;
    }

    const int count = int(job.entries.size());
    RunHooks hooks;
    hooks.step = io.step;
    // Without an interruption hook, a run is never stopped early.
    if (io.interruptedBy)
        hooks.stop = [&] { return io.interruptedBy() != 0; };
    // The progress line talks to a person: not for a JSON reader, not when asked to be quiet.
    const bool progress = io.progress && !command.json && !command.quiet;
    ProgressFigures figures;
    figures.total = count;
    QElapsedTimer clock;
    clock.start();
    // Called with each entry's index, one entry at a time; the help text says it runs in list
    // order once every earlier entry is done. The report line goes to standard output, while the
    // colour problem and the progress line go to standard error.
    hooks.reported = [&](int index, const TimedResult& timed) {
        const ConversionEntry& entry = job.entries[std::size_t(index)];
        // The line is cleared first, so a report line on the same terminal does not run into it.
        if (progress)
            io.err << "\r\x1b[K" << Qt::flush;
        io.out << (command.json ? reportJson(entry, timed) : reportLine(entry, timed.result)) << '\n' << Qt::flush;
        if (!timed.result.colourProblem.isEmpty())
            io.err << "quirn-convert: " << entry.path << ": " << timed.result.colourProblem << Qt::endl;
        if (progress) {
            figures.done = index + 1;
            figures.failed += timed.result.failed() ? 1 : 0;
            figures.elapsedMs = clock.elapsed();
            const int width = io.terminalWidth ? io.terminalWidth() : 80;
            // The progress line is redrawn in place with a carriage return and ends with a newline
            // only after the last entry.
            io.err << '\r' << progressLine(figures, width) << (index + 1 == count ? "\n" : "") << Qt::flush;
        }
    };
    const RunOutcome outcome = runConversions(job, hooks);
    if (outcome.stopped) {
        const int signal = io.interruptedBy ? io.interruptedBy() : 0;
        // A newline first moves off a progress line already drawn. The exit status is
        // exitstatus::Interrupted plus whatever interruptedBy reports, or plus 0 when there is no
        // such hook.
        io.err << (progress && outcome.reported > 0 ? "\n" : "") << "quirn-convert: interrupted after " << outcome.reported << " of " << count
               << " entries; the rest were not started" << Qt::endl;
        return exitstatus::Interrupted + signal;
    }
    // Any failed entry makes the status SomeFailed; skips alone still count as Done.
    return outcome.failed > 0 ? exitstatus::SomeFailed : exitstatus::Done;
}

} // namespace quirn
