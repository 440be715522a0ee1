// conversionrun.h — the conversion run: the list's entries on the engine's planned run, with the progress dialog, throttle, pause and abort.
#pragma once

#include <cstdint>

#include <QCoreApplication>
#include <QString>
#include <QStringList>

#include <functional>
#include <vector>

#include "conversion/conversion.h"
#include "conversion/runplan.h"

class QWidget;

namespace quirn {

class ConversionProgressDialog;
struct Services;

// Window states as the run stores them.
enum BatchWindowState { kStateNormal = 0, kStateMinimized = 1, kStateMaximized = 2 };

// What the run needs from the batch window. The window operations have defaults working on
// batchWindow(); the rest is the batch window's list, state and commands. Everything but
// convertEntries is called on the thread the run was started on.
class BatchRunHost {
public:
    virtual ~BatchRunHost() = default;

    // The batch window (parent of the end messages); may be null.
    virtual QWidget* batchWindow() = 0;
    // The list: entry count, entry i's full path and its title (the file name it is saved under).
    virtual int entryCount() const = 0;
    virtual QString entryPath(int i) const = 0;
    virtual QString entryTitle(int i) const = 0;
    // Converts the list's entries with the settings as they are now, as runConversions does: each
    // entry in list order as far as files, names and results go, the hooks called for each (from
    // any thread; the run passes them on to its own).
    virtual RunOutcome convertEntries(const RunHooks& hooks) = 0;
    // The path the entry just converted wrote, empty when it wrote nothing.
    virtual void setLastOutputPath(const QString& path) = 0;
    // The run has ended, aborted or not: nothing in the list awaits conversion.
    virtual void markConverted() = 0;
    // The batch settings' delete-sources flag, read when the run ends.
    virtual bool deleteSource() = 0;
    // The batch window's "全削除", which asks its own question.
    virtual void clearList() = 0;

    virtual void setBatchEnabled(bool enabled);
    virtual void showBatchWindow();
    virtual int batchWindowState();          // a BatchWindowState
    virtual void setBatchWindowState(int state);
};

// One entry that could not be converted.
struct RunFailure {
    int index = 0;
    QString entry;  // the entry's text
    QString reason; // short Japanese reason
};

struct RunReport {
    int count = 0;     // entries when the run began
    int processed = 0; // entries started
    bool aborted = false;
    std::vector<RunFailure> failures;
};

// The end message's account of failed entries: the number, the first ten entries, then the rest as a count.
QString failureSummary(const std::vector<RunFailure>& failures);

// Runs `work` on a thread of its own while this thread goes on handling events (the windows stay
// responsive, and what the work asks of this thread through blocking calls is answered); returns
// its result once it is done. An exception it throws is thrown again here.
RunOutcome runWhileHandlingEvents(const std::function<RunOutcome()>& work);

// The Convert button's run. Construct and call run() once per click.
class ConversionRun {
    Q_DECLARE_TR_FUNCTIONS(quirn::ConversionRun)
public:
    ConversionRun(Services& services, ConversionProgressDialog& dialog, BatchRunHost& host);

    RunReport run();

private:
    void showProgress();
    // The hooks the host's conversion calls; whatever thread calls them, they run on this one.
    RunHooks hooks(RunReport& report);
    // Before each entry, one look: go, stop (an abort was confirmed), or wait a turn (paused, or
    // throttled) and ask again. The asking worker repeats the question, so this thread never waits
    // inside the question: a wait here would answer other workers' questions inside it, and those
    // waits would nest.
    enum class Admission { Go, Stop, Wait };
    Admission admission();
    void entryStarted(int index, RunReport& report);
    void entryReported(int index, const ConversionResult& result, RunReport& report);
    void hideProgress();
    void processEvents();
    // Whether the throttle's wait since throttleStart_ is over: a second, and a millisecond more for
    // every KiB of the output written last (measured anew each time).
    bool throttleOver() const;
    void idle(); // one turn of a wait: events handled, then a millisecond's sleep
    void finish(const RunReport& report);

    Services& services_;
    BatchRunHost& host_;
    ConversionProgressDialog& dialog_;
    int count_ = 0;
    int admitted_ = 0;      // entries workers were let go for
    int throttledAfter_ = -1; // the count of entries done when the throttle's last wait ended
    int throttling_ = -1;     // the count of entries done when the throttle's wait under way began, or -1
    std::uint32_t throttleStart_ = 0; // the clock when it began
    int done_ = 0;          // entries reported
    int lastStarted_ = -1;  // the entry started last (the highest index)
    QString lastOutput_;    // what the entry reported last wrote, empty when nothing
};

} // namespace quirn
