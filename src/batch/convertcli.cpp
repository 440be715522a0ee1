// convertcli.cpp — quirn-convert: settings from config.ini and options, entries from paths, N workers.
#include "convertcli.h"

#include <QCommandLineParser>
#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <map>
#include <mutex>
#include <optional>
#include <thread>
#include <vector>

#include "conversion.h"
#include "form7.h"
#include "listfile.h"
#include "imagefiles/codeclibrary.h"
#include "platform/files.h"
#include "viewer/configfile.h"

namespace quirn {

namespace {

// Turns command-line options and a settings file into batch settings and effect options, collects
// entries from the given paths, then converts them on several threads and prints one line per
// entry in list order. Any bad option or path is thrown as a UsageError carrying its message; the
// single catch prints it with a hint and returns 2. Each worker takes the next index from a shared
// atomic counter and converts it on its own canvas. The shared NameClaims and the per-entry turn
// step keep output names chosen in list order. Results are stored under one mutex, and every
// result whose earlier entries are all done is printed at once.
struct UsageError {
    QString message;
};

// Built once, on first use. Being a sorted map, its keys appear in alphabetical order in the error
// message that choice produces.
const std::map<QString, QString>& filterNames()
{
    static const std::map<QString, QString> names{
        {"none", filter::None},         {"edge", filter::Edge},     {"emboss", filter::Emboss},
        {"grayscale", filter::Gray},    {"brightness", filter::Bright}, {"negative", filter::Negative},
        {"mosaic", filter::Mosaic},     {"sepia", filter::Sepia},   {"cobalt", filter::Cobalt}};
    return names;
}

// The value is trimmed before parsing, but the error quotes it as typed. For example, --quality 0
// with the range 1 to 100 throws.
int intOption(const QCommandLineParser& p, const QString& name, int low, int high)
{
    bool ok = false;
    const int v = p.value(name).trimmed().toInt(&ok);
    if (!ok || v < low || v > high)
        throw UsageError{QStringLiteral("--%1 takes a whole number from %2 to %3, not \"%4\"").arg(name).arg(low).arg(high).arg(p.value(name))};
    return v;
}

// The text must be exactly six characters after trimming and parse as base 16. For example,
// "FF8000" gives v = 0xFF8000, which splits into RGB(255, 128, 0).
ColorValue colourOption(const QCommandLineParser& p, const QString& name)
{
    const QString text = p.value(name).trimmed();
    bool ok = false;
    const uint v = text.toUInt(&ok, 16);
    if (!ok || text.size() != 6)
        throw UsageError{QStringLiteral("--%1 takes a colour as RRGGBB in hexadecimal, not \"%2\"").arg(name, p.value(name))};
    return RGB(int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255));
}

// The lookup is on the trimmed, lower-cased value, so "PNG" matches "png". The result is the map's
// value, not the key the user typed.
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

} // namespace

// Returns 0 after help, after the version, or when no entry failed. It returns 2 on a usage error.
// It returns 1 when the codec library is missing or any entry failed.
int runConvertCli(const QStringList& arguments, const QString& programFolder, CliStreams io)
{
    QCommandLineParser p;
    p.setApplicationDescription(QStringLiteral(
        "Converts picture files as the batch window of Quirn does: each file is loaded, passed through the\n"
        "chosen filter and written in the format set for its type. PATH is a picture file, a folder (its\n"
        ".bmp .jpg .gif .ico .png files, not recursive) or a list file ending in .qlf. Settings start from\n"
        "the batch settings in config.ini in the program folder; the options override them."));
    p.setSingleDashWordOptionMode(QCommandLineParser::ParseAsLongOptions);
    // An option given a value name takes a value; one without is a plain flag tested with isSet.
    const auto add = [&](const QString& name, const QString& help, const QString& value = {}) {
        p.addOption(QCommandLineOption(name, help, value));
    };
    add("help", "Show this help.");
    add("version", "Show the version.");
    add("config", "Read the settings from FILE instead of config.ini in the program folder.", "FILE");
    add("filter", "none, edge, emboss, grayscale, brightness, negative, mosaic, sepia, cobalt (or the Japanese name).", "NAME");
    add("bmp-to", "Format for BMP sources: jpeg, png.", "FORMAT");
    add("jpeg-to", "Format for JPEG sources: bmp, png, recompress.", "FORMAT");
    add("png-to", "Format for PNG sources: bmp, jpeg, recompress.", "FORMAT");
    add("other-to", "Format for GIF and ICO sources: bmp, jpeg, png.", "FORMAT");
    add("on-existing", "When the output exists: overwrite, rename (numbered name), skip.", "POLICY");
    add("dest", "Write the outputs into DIR.", "DIR");
    add("same-folder", "Write each output next to its source.");
    add("quality", "JPEG quality, 1 to 100.", "N");
    add("progressive", "Write progressive JPEG files.");
    add("png-level", "PNG compression: 0 standard, 1 speed first, 2 ratio first.", "N");
    add("delete-source", "Delete each source after its output was written completely.");
    add("edge-threshold", "Edge extraction threshold, 10 to 900 (450).", "N");
    add("edge-line", "Edge line colour as RRGGBB (000000).", "RRGGBB");
    add("edge-back", "Edge background colour as RRGGBB (FFFFFF).", "RRGGBB");
    add("mosaic-size", "Mosaic size, 2 to 24 (2).", "N");
    add("mosaic-style", "Mosaic style: 1 standard, 2 block tile, 3 circle (1).", "N");
    add("bright-amount", "Brightness step, 3 to 255 (27).", "N");
    add("darker", "Make darker instead of brighter.");
    add("jobs", "Files converted at once (default: the number of cores).", "N");
    p.addPositionalArgument(QStringLiteral("PATH"), QStringLiteral("Picture files, folders or .qlf list files."), QStringLiteral("PATH..."));

    BatchSettings settings;
    // This default is set before the settings file is read, and it is copied into the file's
    // defaults below. A missing or unreadable config.ini therefore still leaves outputs going to
    // savepic.
    settings.DestFolder = inFolder(programFolder, QStringLiteral("savepic"));
    EffectOptions options;
    // hardware_concurrency may report 0; the max with 1 keeps at least one worker.
    int jobs = std::max(1u, std::thread::hardware_concurrency());
    std::vector<CliEntry> entries;
    try {
        // The parser treats the first element as the program name, so one is put in front of the
        // real arguments.
        if (!p.parse(QStringList{QStringLiteral("quirn-convert")} + arguments))
            throw UsageError{p.errorText()};
        if (p.isSet("help")) {
            io.out << p.helpText();
            io.out.flush();
            return 0;
        }
        if (p.isSet("version")) {
            io.out << "quirn-convert " << QStringLiteral(QUIRN_VERSION) << Qt::endl;
            return 0;
        }
        const QString configPath = p.isSet("config") ? p.value("config") : inFolder(programFolder, QStringLiteral("config.ini"));
        // Only a file named with --config has to exist. A missing default config.ini just leaves
        // the built-in settings, and a file that cannot be opened is passed over silently.
        if (p.isSet("config") && !fileExists(configPath))
            throw UsageError{QStringLiteral("no settings file %1").arg(configPath)};
        if (fileExists(configPath)) {
            QFile file(configPath);
            if (file.open(QIODevice::ReadOnly)) {
                StoredSettings defaults;
                defaults.DestFolder = settings.DestFolder;
                settings = batchSettingsFrom(parseConfig(file.readAll(), defaults), settings);
            }
        }

        // A name from filter::all() is taken as it stands, which is how the Japanese names get in.
        // Anything else must be one of the English words.
        if (p.isSet("filter")) {
            const QString name = p.value("filter").trimmed();
            if (filter::all().contains(name))
                settings.Filter = name;
            else
                settings.Filter = choice(p, "filter", filterNames());
        }
        const QString recompress = batchformat::Recompress;
        if (p.isSet("bmp-to"))
            settings.BmpTo = choice(p, "bmp-to", {{"jpeg", "JPEG"}, {"png", "PNG"}});
        if (p.isSet("jpeg-to"))
            settings.JpegTo = choice(p, "jpeg-to", {{"bmp", "BMP"}, {"png", "PNG"}, {"recompress", recompress}});
        if (p.isSet("png-to"))
            settings.PngTo = choice(p, "png-to", {{"bmp", "BMP"}, {"jpeg", "JPEG"}, {"recompress", recompress}});
        if (p.isSet("other-to"))
            settings.OtherTo = choice(p, "other-to", {{"bmp", "BMP"}, {"jpeg", "JPEG"}, {"png", "PNG"}});
        if (p.isSet("on-existing")) {
            // The policy word maps to itself and is then compared. Anything that is not rename or
            // skip means overwrite.
            const QString policy = choice(p, "on-existing", {{"overwrite", "overwrite"}, {"rename", "rename"}, {"skip", "skip"}});
            settings.OnExisting = policy == QLatin1String("rename") ? ExistingPolicy::Rename
                                  : policy == QLatin1String("skip") ? ExistingPolicy::Skip
                                                                    : ExistingPolicy::Overwrite;
        }
        if (p.isSet("dest") && p.isSet("same-folder"))
            throw UsageError{QStringLiteral("--dest and --same-folder exclude each other")};
        if (p.isSet("dest")) {
            settings.SameFolder = false;
            // The destination is stored absolute, with native separators. Whether it exists is
            // only checked once every option has been read.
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
        if (p.isSet("delete-source"))
            settings.DeleteSource = true;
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
        if (p.isSet("jobs"))
            jobs = intOption(p, "jobs", 1, 256);

        if (p.positionalArguments().isEmpty())
            throw UsageError{QStringLiteral("no PATH given")};
        // A folder adds its picture files, and a .qlf file adds its listed paths and titles. Any
        // other path becomes one entry even if nothing is there; convertFile then reports it as
        // missing.
        for (const QString& arg : p.positionalArguments()) {
            const QString path = QDir::toNativeSeparators(QFileInfo(arg).absoluteFilePath());
            if (folderExists(path)) {
                for (const QString& name : pictureFilesIn(path))
                    entries.push_back({inFolder(path, name), name});
            } else if (path.endsWith(QLatin1String(".qlf"), Qt::CaseInsensitive)) {
                const std::optional<ListFileData> list = readListFile(path);
                if (!list)
                    throw UsageError{QStringLiteral("cannot read the list file %1").arg(arg)};
                for (const ListEntry& e : list->entries)
                    entries.push_back({e.path, e.title});
            } else {
                entries.push_back({path, fileTitle(path)});
            }
        }
        // This is checked last, because --dest and --same-folder may both have changed where
        // outputs go.
        if (!settings.SameFolder && !folderExists(settings.DestFolder))
            throw UsageError{QStringLiteral("the destination folder %1 does not exist").arg(settings.DestFolder)};
    } catch (const UsageError& e) {
        io.err << "quirn-convert: " << e.message << Qt::endl << "Try 'quirn-convert --help' for more information." << Qt::endl;
        return 2;
    }

    // Loading happens only after the usage checks, so --help and --version work without the codec
    // library.
    if (!CodecLibrary::instance().isLoaded() && !CodecLibrary::instance().load(programFolder)) {
        io.err << "quirn-convert: the codec library " << CodecLibrary::fileName() << " is missing from " << programFolder << Qt::endl;
        return 1;
    }

    // Workers take entries in list order; names are chosen in list order through the turn counter;
    // lines are printed in list order as soon as every earlier entry is done.
    const int count = int(entries.size());
    // There is one slot per entry, empty until that entry's worker stores its result.
    std::vector<std::optional<ConversionResult>> results(static_cast<std::size_t>(count));
    // fetch_add hands each index to exactly one worker, in increasing order.
    std::atomic<int> next{0};
    std::mutex mutex;
    std::condition_variable changed;
    int turn = 0, printed = 0, failures = 0;
    NameClaims claims;
    // Builds entry index's step runner. It waits until turn equals index, runs the step without
    // holding the lock so other workers can store and print meanwhile, then advances turn and
    // wakes every waiter. Entry 3, for example, chooses its name only after entries 0 to 2 have
    // chosen theirs.
    auto inTurn = [&](int index) {
        return [&, index](const std::function<void()>& step) {
            std::unique_lock lock(mutex);
            changed.wait(lock, [&] { return turn == index; });
            lock.unlock();
            step();
            lock.lock();
            ++turn;
            changed.notify_all();
        };
    };
    // Prints the unbroken run of finished results starting at printed. If entries 0 and 2 are done
    // but 1 is not, only entry 0 is printed. When 1 arrives, both 1 and 2 are printed.
    auto printReady = [&] { // under the mutex
        while (printed < count && results[std::size_t(printed)]) {
            const CliEntry& e = entries[std::size_t(printed)];
            const ConversionResult& r = *results[std::size_t(printed)];
            // failed() covers Missing, Unreadable and WriteFailed. Skipped and NoRule are printed
            // as SKIP and do not count as failures.
            if (r.outcome == Outcome::Written)
                io.out << "OK " << e.path << " -> " << r.outputPath << '\n';
            else if (r.failed())
                io.out << "FAIL " << e.path << " (" << r.reason << ")\n";
            else
                io.out << "SKIP " << e.path << " (" << r.reason << ")\n";
            failures += r.failed() ? 1 : 0;
            ++printed;
            io.out.flush();
            // The counter rewrites one line on the error stream with a carriage return, and ends
            // it with a newline after the last entry.
            if (io.progress)
                io.err << "\r" << printed << "/" << count << (printed == count ? "\n" : "") << Qt::flush;
        }
    };
    auto worker = [&] {
        // Each worker keeps its own canvas, reused for all its entries, because convertFile
        // resizes it to each picture.
        Canvas canvas(1, 1, RGB(255, 255, 255));
        for (int i; (i = next.fetch_add(1)) < count;) {
            ConversionResult r;
            try {
                r = convertFile(canvas, entries[std::size_t(i)].path, entries[std::size_t(i)].title, settings, options,
                                &claims, inTurn(i));
            } catch (const std::exception& ex) {
                r.outcome = Outcome::Unreadable;
                r.reason = QString::fromLocal8Bit(ex.what());
            }
            // The lock is held until the end of this pass through the loop, covering both the
            // store and the printing.
            std::lock_guard lock(mutex);
            results[std::size_t(i)] = r;
            printReady();
        }
    };
    std::vector<std::thread> threads;
    // Only min(jobs, count) - 1 extra threads are started, because the calling thread works too.
    // With no entries, none start and the run returns 0.
    for (int t = 1; t < std::min(jobs, count); ++t)
        threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads)
        t.join();
    return failures > 0 ? 1 : 0;
}

} // namespace quirn
