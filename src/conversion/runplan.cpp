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
#include <mutex>
#include <new>
#include <optional>
#include <set>
#include <thread>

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
std::set<QString> tokensOf(const ConversionEntry& entry, const BatchSettings& jobSettings, PathKeys& keys)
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
    const QString base = baseNameFor(entry.path, entry.title, settings);
    if (route.writer == Writer::None || base.isEmpty())
        return tokens; // writes nothing
    addPath(base + route.extension);
    if (settings.OnExisting == ExistingPolicy::Rename)
        tokens.insert(QStringLiteral("f:") + keys.baseKey(base) + QLatin1Char('|') + route.extension.toCaseFolded());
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

// Finds the group an entry belongs to, entries that meet being one group.
struct Groups {
    explicit Groups(std::size_t count) : parent(count)
    {
        for (std::size_t i = 0; i < count; ++i)
            parent[i] = i;
    }
    std::size_t find(std::size_t i)
    {
        while (parent[i] != i)
            i = parent[i] = parent[parent[i]];
        return i;
    }
    void join(std::size_t a, std::size_t b)
    {
        a = find(a);
        b = find(b);
        if (a != b)
            parent[std::max(a, b)] = std::min(a, b); // the group's root is its first entry
    }
    std::vector<std::size_t> parent;
};

// The same number for the same text on every machine (FNV-1a over UTF-8).
std::uint32_t stableHash(const QString& text)
{
    std::uint32_t hash = 2166136261u;
    for (const char c : text.toUtf8()) {
        hash ^= std::uint8_t(c);
        hash *= 16777619u;
    }
    return hash;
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

std::vector<ConversionEntry> shardOf(const std::vector<ConversionEntry>& entries, const BatchSettings& settings, int k,
                                     int n)
{
    PathKeys keys;
    Groups groups(entries.size());
    QHash<QString, std::size_t> firstWith;
    for (std::size_t i = 0; i < entries.size(); ++i)
        for (const QString& token : tokensOf(entries[i], settings, keys)) {
            auto it = firstWith.constFind(token);
            if (it == firstWith.constEnd())
                firstWith.insert(token, i);
            else
                groups.join(*it, i);
        }
    auto shardOfGroup = [&](std::size_t first) {
        const ConversionEntry& entry = entries[first];
        const QString base = baseNameFor(entry.path, entry.title, settingsFor(entry, settings));
        const QString name = fileTitle(base.isEmpty() ? entry.path : base);
        return int(stableHash(name.toCaseFolded()) % std::uint32_t(n));
    };
    std::vector<ConversionEntry> shard;
    for (std::size_t i = 0; i < entries.size(); ++i)
        if (shardOfGroup(groups.find(i)) == k)
            shard.push_back(entries[i]);
    return shard;
}

std::vector<std::vector<int>> planWaits(const std::vector<ConversionEntry>& entries, const BatchSettings& settings)
{
    // Every token's entries form a chain, each waiting for the one before; so waiting for the last
    // entry of each token is waiting for all of them.
    PathKeys keys;
    QHash<QString, int> lastWith;
    std::vector<std::vector<int>> waits(entries.size());
    for (std::size_t i = 0; i < entries.size(); ++i) {
        for (const QString& token : tokensOf(entries[i], settings, keys)) {
            auto it = lastWith.find(token);
            if (it == lastWith.end()) {
                lastWith.insert(token, int(i));
                continue;
            }
            if (std::find(waits[i].begin(), waits[i].end(), *it) == waits[i].end())
                waits[i].push_back(*it);
            *it = int(i);
        }
    }
    return waits;
}

RunOutcome runConversions(const ConversionJob& job, const RunHooks& hooks)
{
    const int count = int(job.entries.size());
    const std::vector<std::vector<int>> waits = planWaits(job.entries, job.settings);
    std::vector<std::optional<TimedResult>> results(std::size_t(count), std::nullopt);
    std::mutex mutex;
    std::condition_variable changed;
    int next = 0;
    RunOutcome outcome;

    auto ready = [&](int i) {
        return std::all_of(waits[std::size_t(i)].begin(), waits[std::size_t(i)].end(),
                           [&](int earlier) { return results[std::size_t(earlier)].has_value(); });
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
            const ConversionEntry& entry = job.entries[std::size_t(i)];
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
                result = convertFile(canvas, entry.path, entry.title, settings, job.options, hooks.step);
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
            results[std::size_t(i)] = std::move(timed);
            while (outcome.reported < count && results[std::size_t(outcome.reported)]) {
                const TimedResult& r = *results[std::size_t(outcome.reported)];
                outcome.failed += r.result.failed() ? 1 : 0;
                if (hooks.reported)
                    hooks.reported(outcome.reported, r);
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
