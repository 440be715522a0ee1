// runplan.h — a list of conversions run side by side, with exactly the results of running them in order.
#pragma once

#include <QString>

#include <functional>
#include <vector>

#include "conversion/batchsettings.h"
#include "conversion/conversion.h"
#include "effects/effectoptions.h"

namespace quirn {

struct ConversionEntry {
    QString path;  // the source
    QString title; // the file name an output in the destination folder takes
    // A folder under the destination folder that takes this entry's output (a walked folder tree
    // mirrored there), relative, made when needed; empty for the destination folder itself.
    QString subfolder = {};
};

// The settings one entry converts with: the job's, with the destination folder of its subfolder.
BatchSettings settingsFor(const ConversionEntry& entry, const BatchSettings& settings);

// Everything a run needs: the entries in list order and the settings that apply to all of them.
struct ConversionJob {
    std::vector<ConversionEntry> entries;
    BatchSettings settings;
    EffectOptions options;
    int jobs = 1; // entries converted at once
};

// For each entry, the earlier entries it must wait for: those whose files meet its own. An entry's
// files are its source (read, and deleted with the delete-sources flag) and every output name it may
// check or write (the plain name, and each "_quirnNNN" name under the rename policy). Two entries meet
// when one's source is a possible output of the other, when they share a source, or when their output
// names can coincide. Paths are compared after making them absolute and resolving links in their
// folder, ignoring letter case (a case-insensitive file system takes "A.jpg" and "a.jpg" as one file).
// Entries that do not meet touch disjoint files, so the order in which they run changes nothing.
std::vector<std::vector<int>> planWaits(const std::vector<ConversionEntry>& entries, const BatchSettings& settings);

// Shard k (0 .. n - 1) of n: the entries one of n machines converts, in list order. Entries whose
// files meet (as planWaits judges) always fall into one shard, chosen by the file name of the first
// one's output without its extension, so the shards never write the same file and together give
// exactly what one run of the whole list gives. Every shard must see the whole list.
std::vector<ConversionEntry> shardOf(const std::vector<ConversionEntry>& entries, const BatchSettings& settings,
                                     int k, int n);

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
