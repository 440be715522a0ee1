// runplan.h — a list of conversions run side by side, with exactly the results of running them in order.
#pragma once

#include <QString>

#include <cstdint>
#include <functional>
#include <span>
#include <utility>
#include <vector>

#include "conversion/batchsettings.h"
#include "conversion/conversion.h"
#include "conversion/entrylist.h"
#include "effects/effectoptions.h"

namespace quirn {

// The settings one entry converts with: the job's, with the destination folder of its subfolder.
BatchSettings settingsFor(const ConversionEntry& entry, const BatchSettings& settings);

// Everything a run needs: the entries in list order and the settings that apply to all of them.
struct ConversionJob {
    EntryList entries;
    BatchSettings settings;
    EffectOptions options;
    int jobs = 1; // entries converted at once
};

// For each entry, the earlier entries it must wait for (list positions, ascending).
class WaitPlan {
public:
    std::span<const int> operator[](std::size_t entry) const
    {
        return {waits_.data() + starts_[entry], waits_.data() + starts_[entry + 1]};
    }
    std::size_t size() const { return starts_.size() - 1; }

private:
    friend WaitPlan planWaits(const EntryList& entries, const BatchSettings& settings, const std::vector<QString>& names);
    std::vector<std::uint32_t> starts_{0}; // entry i waits for waits_[starts_[i] .. starts_[i + 1])
    std::vector<int> waits_;
};

// For each entry, the earlier entries whose files meet its own. An entry's files are its source (read,
// and deleted with the delete-sources flag) and every output name it may check or write (the plain name,
// and each "_quirnNNN" name under the rename policy). Two entries meet when one's source is a
// possible output of the other, when they share a source, or when their output names can coincide.
// Paths are compared after making them absolute and resolving links in their folder, ignoring letter
// case (a case-insensitive file system takes "A.jpg" and "a.jpg" as one file). Entries that do not
// meet touch disjoint files, so the order in which they run changes nothing.
// `names`: the planned names (planNames), empty without a name template.
WaitPlan planWaits(const EntryList& entries, const BatchSettings& settings, const std::vector<QString>& names = {});

// The file names without extension that each entry's outputs take under the settings' name template,
// in list order, one per output size (outputSizes): entry i's for size k at i * sizes + k; empty without a
// template. Planned before the run, so that the names do not depend on the order entries finish in. {n}
// is the entry's place in the whole list (EntryList::ordinalOf) plus settings.StartNumber. A template
// with {date}, {w} or {h} opens each source once before the run and reads its metadata (for the date
// taken and the orientation) and, for {w} and {h}, its header's size (pictureSize; a file whose header
// tells none is decoded).
std::vector<QString> planNames(const EntryList& entries, const BatchSettings& settings);
// One entry's planned names, one per output size, {n} being `number`; empty without a template or for a
// title that names no file.
QStringList plannedNamesFor(const ConversionEntry& entry, qint64 number, const BatchSettings& settings);
// Entry `entry`'s part of planNames' list (empty when the list is).
QStringList plannedNamesOf(const std::vector<QString>& names, std::size_t entry, const BatchSettings& settings);

// Which of n shards (0 .. n - 1) an entry falls into, for n machines sharing one list. Entries whose
// files could meet share a clash name: the file name of their source or output, letter case folded,
// without extension and "_quirnNNN" numbers. An entry whose title names its output otherwise than
// its source links the two names, and linked names fall into one shard. So the shards never write
// the same file and together give exactly what one run of the whole list gives. The choice rests on
// names alone, never on the file system: every machine decides alike and looks at its own entries
// only. (A source that is a link to a file of another name is judged by its own name.)
// With several output sizes, the endings of the later sizes' names ("_800") are left out as well.
// With a name template, clash names also leave out digits, and an output's is its template's text
// without {n}, {date}, {w} and {h}: an output name can then be told from the source's name alone,
// so every entry is linked, and names that differ only in their digits share a shard.
class ShardChooser {
public:
    ShardChooser(const BatchSettings& settings, int shards);
    // Whether titles can change an entry's shard: when outputs go to a destination folder, and with a
    // name template (then every entry's output name differs from its source's, and each must be linked).
    bool titlesMatter() const { return !settings_.SameFolder || !settings_.NameTemplate.isEmpty(); }
    // Every entry whose title is not its source's file name must be linked before the first shardOf.
    void link(const QString& path, const QString& title);
    int shardOf(const QString& path, const QString& title);

private:
    struct Names {
        QString source;
        QStringList outputs; // one per output size, or one that stands for them all
    };
    Names clashNames(const QString& path, const QString& title) const;
    std::uint64_t linkedRoot(std::uint64_t name);

    BatchSettings settings_;
    int shards_;
    std::vector<ResizeSettings> sizes_; // outputSizes(settings_)
    QStringList sizeEndings_;           // "_800" and the like: the later sizes' name endings, case folded
    std::vector<std::pair<std::uint64_t, std::uint64_t>> links_; // until the first shardOf
    bool linksJoined_ = false;
    std::vector<std::uint64_t> linkedNames_; // sorted
    std::vector<std::uint64_t> rootOfLinked_; // the name that stands for each one's linked group
};

struct TimedResult {
    ConversionResult result;
    qint64 milliseconds = 0; // the entry's own conversion time, waits excluded
};

struct RunHooks {
    // Receives each entry's result in list order, as soon as it and every earlier entry are done.
    std::function<void(int index, const TimedResult& timed)> reported;
    // Asked before each entry starts, from any worker and without the run's lock, so it may wait
    // (a pause). Once it answers true, no further entry starts; entries under way finish and are
    // reported.
    std::function<bool()> stop;
    // Entry `index` starts converting now (called from the worker that converts it).
    std::function<void(int index)> started;
    // Called between an entry's steps (tests widen the windows between read, write and delete with it).
    StepHook step;
};


struct RunOutcome {
    int reported = 0; // entries converted and reported, from the start of the list
    int failed = 0;
    bool stopped = false; // the stop flag ended the run before the last entry
};

// Converts the job's entries on job.jobs threads. An entry waits only for the earlier entries
// planWaits names, so files, names, deleted sources and the reported results equal those of
// converting the entries one by one in list order.
RunOutcome runConversions(const ConversionJob& job, const RunHooks& hooks);

} // namespace quirn
