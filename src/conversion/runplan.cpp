// runplan.cpp — which entries must wait for which, and the threads that convert them.
#include "conversion/runplan.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QHash>
#include <QRegularExpression>

#include <algorithm>
#include <cstdint>
#include <condition_variable>
#include <exception>
#include <map>
#include <mutex>
#include <new>
#include <numeric>
#include <optional>
#include <set>
#include <thread>

#include "conversion/nametemplate.h"
#include "effects/orientation.h"
#include "imagefiles/picturefiles.h"
#include "imagefiles/picturesource.h"
#include "platform/files.h"


namespace quirn {

namespace {

// Comparable forms of paths: absolute, the folder's links resolved, letter case folded.
class PathKeys {
public:
    // The keys a path may be known by: its own, and the file it links to when it is a link
    // (reading follows the link, deleting and renaming act on the link itself).
    std::vector<QString> keysOf(const QString& path)
    {
        const QFileInfo info(path);
        std::vector<QString> keys{(folderKey(info.absolutePath()) + QLatin1Char('/') + info.fileName()).toCaseFolded()};
        if (info.isSymLink()) {
            const QString target = info.canonicalFilePath();
            if (!target.isEmpty())
                keys.push_back(target.toCaseFolded());
        }
        return keys;
    }

    // The key of a base name (folder and name without extension).
    QString baseKey(const QString& base)
    {
        const QFileInfo info(base);
        return (folderKey(info.absolutePath()) + QLatin1Char('/') + info.fileName()).toCaseFolded();
    }

private:
    QString folderKey(const QString& folder)
    {
        auto it = folders_.constFind(folder);
        if (it == folders_.constEnd()) {
            QString resolved = QFileInfo(folder).canonicalFilePath();
            if (resolved.isEmpty())
                resolved = QDir::cleanPath(folder);
            if (resolved.endsWith(QLatin1Char('/')))
                resolved.chop(1); // a root: the separator comes with the name
            it = folders_.insert(folder, resolved);
        }
        return *it;
    }

    QHash<QString, QString> folders_;
};

// The family a numbered output name belongs to ("…/a_quirn012.jpg" is in the family of "…/a" and
// ".jpg"), or nothing when the key is not such a name.
std::optional<QString> numberedFamily(const QString& key)
{
    static const QRegularExpression numbered(QStringLiteral("^(.*)_quirn[0-9]{3,}(\\.[^./]*)$"));
    const QRegularExpressionMatch m = numbered.match(key);
    if (!m.hasMatch())
        return std::nullopt;
    return m.captured(1) + QLatin1Char('|') + m.captured(2);
}

// The tokens of an entry's files: two entries meet exactly when they share a token.
std::set<QString> tokensOf(const ConversionEntry& entry, const BatchSettings& jobSettings, PathKeys& keys,
                           const QStringList& plannedNames)
{
    const BatchSettings settings = settingsFor(entry, jobSettings);
    std::set<QString> tokens;
    auto addPath = [&](const QString& path) {
        for (const QString& key : keys.keysOf(path)) {
            tokens.insert(QStringLiteral("p:") + key);
            if (std::optional<QString> family = numberedFamily(key))
                tokens.insert(QStringLiteral("f:") + *family);
        }
    };
    addPath(entry.path);
    const Route route = routeFor(entry.path, settings);
    if (route.writer == Writer::None)
        return tokens; // writes nothing
    for (const QString& base : outputBaseNames(entry.path, entry.title, settings, plannedNames)) {
        if (base.isEmpty())
            continue; // writes nothing there
        addPath(base + route.extension);
        if (settings.OnExisting == ExistingPolicy::Rename)
            tokens.insert(QStringLiteral("f:") + keys.baseKey(base) + QLatin1Char('|') + route.extension.toCaseFolded());
    }
    return tokens;
}

// Messages Qt's picture plug-ins print while a worker converts an entry belong to that entry: they
// go into its result, not onto the terminal. A file read twice (streamed, then whole) says the same
// thing twice; it is kept once.
thread_local QStringList* entryWarnings = nullptr;
QtMessageHandler handlerBefore = nullptr;

void keepEntryWarning(QtMsgType type, const QMessageLogContext& context, const QString& text)
{
    if (entryWarnings && type != QtFatalMsg) {
        if (!entryWarnings->contains(text, Qt::CaseInsensitive))
            entryWarnings->append(text);
    } else if (handlerBefore)
        handlerBefore(type, context, text);
}

struct EntryWarnings {
    explicit EntryWarnings(QStringList& into)
    {
        static std::once_flag installed;
        std::call_once(installed, [] { handlerBefore = qInstallMessageHandler(keepEntryWarning); });
        entryWarnings = &into;
    }
    ~EntryWarnings() { entryWarnings = nullptr; }
};

// The same number for the same text on every machine (FNV-1a over the UTF-16 code units).
std::uint64_t stableHash(QStringView text)
{
    std::uint64_t hash = 14695981039346656037ull;
    for (const QChar c : text) {
        hash ^= c.unicode();
        hash *= 1099511628211ull;
    }
    return hash;
}

// Every bit of a hash stirred into the low ones, which pick a shard.
std::uint64_t stirred(std::uint64_t hash)
{
    hash ^= hash >> 33;
    hash *= 0xff51afd7ed558ccdull;
    hash ^= hash >> 33;
    hash *= 0xc4ceb9fe1a85ec53ull;
    return hash ^ (hash >> 33);
}

// The clash name of a file name without its extension: letter case folded, and without the
// "_quirnNNN" numbers that end it ("IMG_quirn000_quirn012" gives "img"), since a numbered output
// name belongs to the name it numbers.
// With several output sizes, the endings "_800" and the like that name the later sizes' outputs
// ("photo_800" belongs to "photo") go too: `sizeEndings` holds them, letter case folded.
QString clashName(QStringView stem, const QStringList& sizeEndings = {})
{
    static constexpr QLatin1StringView mark("_quirn");
    QString name = stem.toString().toCaseFolded();
    for (;;) {
        qsizetype digits = 0;
        while (digits < name.size() && name[name.size() - 1 - digits] >= QLatin1Char('0')
               && name[name.size() - 1 - digits] <= QLatin1Char('9'))
            ++digits;
        if (digits >= 3 && QStringView(name).chopped(digits).endsWith(mark)) {
            name.chop(digits + mark.size());
            continue;
        }
        const auto ending = std::find_if(sizeEndings.begin(), sizeEndings.end(),
                                         [&](const QString& e) { return name.size() > e.size() && name.endsWith(e); });
        if (ending == sizeEndings.end())
            return name;
        name.chop(ending->size());
    }
}

// A file name without its picture extension; the whole name when it has none.
QStringView withoutPictureExtension(QStringView name)
{
    return formatOfName(name.toString()) ? name.left(name.lastIndexOf(QLatin1Char('.'))) : name;
}

// A clash name without its digits, which a name template's numbers, dates and sizes are made of.
QString withoutDigits(QString name)
{
    name.removeIf([](QChar c) { return c >= QLatin1Char('0') && c <= QLatin1Char('9'); });
    return name;
}

// The name {name} stands for: the output's plain name without a template (the source's, or the title's
// in a destination folder).
QString plainName(const ConversionEntry& entry, const BatchSettings& settings)
{
    BatchSettings plain = settings;
    plain.NameTemplate.clear();
    const QString base = baseNameFor(entry.path, entry.title, plain);
    return base.isEmpty() ? QString() : fileTitle(base);
}

// The size of the picture as stored: from its header, else by decoding it.
std::optional<QSize> storedSizeOf(PictureSource& source)
{
    if (const std::optional<QSize> size = pictureSize(source))
        return size;
    if (const std::optional<QImage> picture = LoadPicture(source))
        return picture->size();
    return std::nullopt;
}

} // namespace

BatchSettings settingsFor(const ConversionEntry& entry, const BatchSettings& settings)
{
    if (entry.subfolder.isEmpty() || settings.SameFolder)
        return settings;
    BatchSettings own = settings;
    own.DestFolder = inFolder(settings.DestFolder, QDir::toNativeSeparators(entry.subfolder));
    return own;
}

ShardChooser::ShardChooser(const BatchSettings& settings, int shards)
    : settings_(settings), shards_(std::max(1, shards)), sizes_(outputSizes(settings))
{
    for (std::size_t k = 1; k < sizes_.size(); ++k)
        sizeEndings_ << (QLatin1Char('_') + resizeLabel(sizes_[k])).toCaseFolded();
}

ShardChooser::Names ShardChooser::clashNames(const QString& path, const QString& title) const
{
    const QString name = fileTitle(path);
    Names names;
    names.source = clashName(withoutPictureExtension(name), sizeEndings_);
    // Written next to its source, or under its source's own name, an output takes the source's name.
    if (!settings_.NameTemplate.isEmpty()) {
        NameFields fields;
        fields.name = plainName({path, title}, settings_);
        names.source = withoutDigits(names.source);
        for (std::size_t k = 0; k < sizes_.size(); ++k) {
            fields.sizeLabel = resizeLabel(sizes_[k]);
            const QString skeleton = sizedName(nameTemplateSkeleton(settings_.NameTemplate, fields), k, sizes_[k], settings_);
            names.outputs << withoutDigits(clashName(skeleton, sizeEndings_));
        }
        return names;
    }
    names.outputs << names.source;
    if (settings_.SameFolder || title == name)
        return names;
    const QString base = baseNameFor(path, title, settings_);
    if (routeFor(path, settings_).writer != Writer::None && !base.isEmpty())
        names.outputs = {clashName(fileTitle(base), sizeEndings_)}; // later sizes' names only add an ending to it
    return names;
}

void ShardChooser::link(const QString& path, const QString& title)
{
    Q_ASSERT(!linksJoined_);
    if (!titlesMatter())
        return;
    const Names names = clashNames(path, title);
    for (const QString& output : names.outputs)
        if (names.source != output)
            links_.emplace_back(stableHash(names.source), stableHash(output));
}

std::uint64_t ShardChooser::linkedRoot(std::uint64_t name)
{
    if (!linksJoined_) {
        // Union-find over the linked names; each group's root is its smallest name, whatever the
        // order of the links, so every machine finds the same one.
        for (const auto& [a, b] : links_) {
            linkedNames_.push_back(a);
            linkedNames_.push_back(b);
        }
        std::sort(linkedNames_.begin(), linkedNames_.end());
        linkedNames_.erase(std::unique(linkedNames_.begin(), linkedNames_.end()), linkedNames_.end());
        std::vector<std::size_t> parent(linkedNames_.size());
        std::iota(parent.begin(), parent.end(), std::size_t(0));
        auto find = [&](std::size_t i) {
            while (parent[i] != i)
                i = parent[i] = parent[parent[i]];
            return i;
        };
        auto indexOf = [&](std::uint64_t n) {
            return std::size_t(std::lower_bound(linkedNames_.begin(), linkedNames_.end(), n) - linkedNames_.begin());
        };
        for (const auto& [a, b] : links_) {
            const std::size_t ra = find(indexOf(a)), rb = find(indexOf(b));
            parent[std::max(ra, rb)] = std::min(ra, rb);
        }
        rootOfLinked_.resize(linkedNames_.size());
        for (std::size_t i = 0; i < linkedNames_.size(); ++i)
            rootOfLinked_[i] = linkedNames_[find(i)];
        std::vector<std::pair<std::uint64_t, std::uint64_t>>().swap(links_);
        linksJoined_ = true;
    }
    const auto it = std::lower_bound(linkedNames_.begin(), linkedNames_.end(), name);
    return it != linkedNames_.end() && *it == name ? rootOfLinked_[std::size_t(it - linkedNames_.begin())] : name;
}

int ShardChooser::shardOf(const QString& path, const QString& title)
{
    const Names names = clashNames(path, title);
    const std::uint64_t root = linkedRoot(stableHash(names.source));
    // Else the entry was not linked.
    Q_ASSERT(std::all_of(names.outputs.begin(), names.outputs.end(),
                         [&](const QString& output) { return linkedRoot(stableHash(output)) == root; }));
    return int(stirred(root) % std::uint64_t(shards_));
}

QStringList plannedNamesFor(const ConversionEntry& entry, qint64 number, const BatchSettings& jobSettings)
{
    if (jobSettings.NameTemplate.isEmpty())
        return {};
    const BatchSettings settings = settingsFor(entry, jobSettings);
    const NameTemplateCheck check = checkNameTemplate(settings.NameTemplate);
    if (!check.ok())
        return {};
    NameFields fields;
    fields.name = plainName(entry, settings);
    if (fields.name.isEmpty())
        return {};
    fields.number = number;
    std::optional<QSize> stored;
    int orientation = 1;
    if (check.needsDate || check.needsSize) {
        PictureSource source(entry.path);
        const PictureMetadata& metadata = source.metadata();
        if (check.needsDate) {
            const std::optional<QDateTime> taken = exifDateTaken(metadata.exif);
            fields.date = taken ? *taken : QFileInfo(entry.path).lastModified().toLocalTime();
        }
        if (check.needsSize) {
            stored = storedSizeOf(source);
            orientation = settings.AutoOrient || settings.LosslessTurn ? metadata.orientation : 1;
        }
    }
    const std::vector<ResizeSettings> sizes = outputSizes(settings);
    QStringList names;
    for (std::size_t k = 0; k < sizes.size(); ++k) {
        fields.sizeLabel = resizeLabel(sizes[k]);
        if (stored) {
            // Turned upright as the conversion turns it, and resized.
            const QSize kept = resamplePlan(*stored, orientation, sizes[k]).kept.size();
            fields.size = orientationSwapsSides(orientation) ? kept.transposed() : kept;
        }
        names << sizedName(expandNameTemplate(settings.NameTemplate, fields), k, sizes[k], settings);
    }
    return names;
}

std::vector<QString> planNames(const EntryList& entries, const BatchSettings& settings)
{
    std::vector<QString> names;
    if (settings.NameTemplate.isEmpty())
        return names;
    const std::size_t sizes = outputSizes(settings).size();
    names.reserve(entries.size() * sizes);
    for (std::size_t i = 0; i < entries.size(); ++i) {
        QStringList own = plannedNamesFor(entries[i], entries.ordinalOf(i) + settings.StartNumber, settings);
        own.resize(qsizetype(sizes));
        names.insert(names.end(), own.begin(), own.end());
    }
    return names;
}

QStringList plannedNamesOf(const std::vector<QString>& names, std::size_t entry, const BatchSettings& settings)
{
    if (names.empty())
        return {};
    const std::size_t sizes = outputSizes(settings).size();
    return QStringList(names.begin() + std::ptrdiff_t(entry * sizes), names.begin() + std::ptrdiff_t((entry + 1) * sizes));
}

WaitPlan planWaits(const EntryList& entries, const BatchSettings& settings, const std::vector<QString>& names)
{
    // Every token's entries form a chain, each waiting for the one before; so waiting for the one
    // before on each token is waiting for all of them. Tokens are kept as 64-bit hashes: a token
    // whose hash happened to be another's would add a wait, never lose one.
    PathKeys keys;
    std::vector<std::pair<std::uint64_t, int>> marks; // a token, an entry that has it
    marks.reserve(entries.size() * 3); // a source, an output and its numbered names: most entries' tokens
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (const QString& token : tokensOf(entries[i], settings, keys, plannedNamesOf(names, i, settings)))
            marks.emplace_back(stableHash(token), int(i));
    std::sort(marks.begin(), marks.end());
    std::vector<std::pair<int, int>> waits; // an entry, an earlier one it waits for
    for (std::size_t m = 1; m < marks.size(); ++m)
        if (marks[m].first == marks[m - 1].first && marks[m].second != marks[m - 1].second)
            waits.emplace_back(marks[m].second, marks[m - 1].second);
    std::vector<std::pair<std::uint64_t, int>>().swap(marks);
    std::sort(waits.begin(), waits.end());
    waits.erase(std::unique(waits.begin(), waits.end()), waits.end());

    WaitPlan plan;
    plan.starts_.assign(entries.size() + 1, 0);
    for (const auto& [entry, earlier] : waits)
        ++plan.starts_[std::size_t(entry) + 1];
    std::partial_sum(plan.starts_.begin(), plan.starts_.end(), plan.starts_.begin());
    plan.waits_.reserve(waits.size());
    for (const auto& [entry, earlier] : waits)
        plan.waits_.push_back(earlier);
    return plan;
}

RunOutcome runConversions(const ConversionJob& job, const RunHooks& hooks)
{
    const int count = int(job.entries.size());
    const std::vector<QString> names = planNames(job.entries, job.settings);
    const WaitPlan waits = planWaits(job.entries, job.settings, names);
    std::vector<char> done(std::size_t(count), 0);
    // Results held only from an entry's end until every earlier entry is reported.
    std::map<int, TimedResult> unreported;
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    RunOutcome outcome;

    auto ready = [&](int i) {
        const std::span<const int> earlier = waits[std::size_t(i)];
        return std::all_of(earlier.begin(), earlier.end(), [&](int e) { return done[std::size_t(e)] != 0; });
    };
    auto worker = [&] {
        Canvas canvas(1, 1, RGB(255, 255, 255));
        std::unique_lock lock(mutex);
        // Entries are taken in list order, so every entry waited for is already taken and under way.
        while (next < count) {
            if (hooks.stop) {
                // Asked without the lock: the answer may wait (a paused window) while other
                // workers report the entries they finish.
                lock.unlock();
                const bool stop = hooks.stop();
                lock.lock();
                if (next >= count)
                    return;
                if (stop) {
                    outcome.stopped = true;
                    return;
                }
            }
            const int i = next++;
            changed.wait(lock, [&] { return ready(i); });
            lock.unlock();
            if (hooks.started)
                hooks.started(i);
            const ConversionEntry entry = job.entries[std::size_t(i)];
            const BatchSettings settings = settingsFor(entry, job.settings);
            TimedResult timed;
            ConversionResult& result = timed.result;
            QStringList warnings;
            QElapsedTimer clock;
            clock.start();
            // Whatever goes wrong with one entry, the others go on.
            try {
                const EntryWarnings capture(warnings);
                if (!entry.subfolder.isEmpty() && !settings.SameFolder)
                    QDir().mkpath(settings.DestFolder);
                result = convertFile(canvas, entry.path, entry.title, settings, job.options, hooks.step,
                                     plannedNamesOf(names, std::size_t(i), job.settings));
            } catch (const std::bad_alloc&) {
                result.outcome = Outcome::Unreadable;
                result.reason = QStringLiteral("not enough memory");
                result.thrown = Thrown::OutOfMemory;
            } catch (const std::exception& ex) {
                result.outcome = Outcome::Unreadable;
                result.reason = QString::fromLocal8Bit(ex.what());
                result.thrown = Thrown::Error;
            }
            result.warnings = std::move(warnings);
            timed.milliseconds = clock.elapsed();
            lock.lock();
            done[std::size_t(i)] = 1;
            unreported.emplace(i, std::move(timed));
            while (!unreported.empty() && unreported.begin()->first == outcome.reported) {
                const TimedResult& r = unreported.begin()->second;
                outcome.failed += r.result.failed() ? 1 : 0;
                if (hooks.reported)
                    hooks.reported(outcome.reported, r);
                unreported.erase(unreported.begin());
                ++outcome.reported;
            }
            changed.notify_all();
        }
    };
    std::vector<std::thread> threads;
    for (int t = 1; t < std::min(job.jobs, count); ++t)
        threads.emplace_back(worker);
    worker();
    for (std::thread& t : threads)
        t.join();
    return outcome;
}

} // namespace quirn
