// conversionrun.h — the conversion run: every list entry in order, with the progress dialog, throttle, pause and abort.
#pragma once

#include <QString>
#include <QStringList>

#include <vector>

#include "conversion/conversion.h"

class QWidget;

namespace quirn {

class ConversionProgressDialog;
struct Services;

// Window states as the run stores them.
enum BatchWindowState { kStateNormal = 0, kStateMinimized = 1, kStateMaximized = 2 };

// What the run needs from the batch window. The window operations have defaults working on
// batchWindow(); the rest is the batch window's list, state and commands.
class BatchRunHost {
public:
    virtual ~BatchRunHost() = default;

    // The batch window (parent of the end messages); may be null.
    virtual QWidget* batchWindow() = 0;
    // The list: entry count, entry i's full path and its title (the file name it is saved under).
    virtual int entryCount() const = 0;
    virtual QString entryPath(int i) const = 0;
    virtual QString entryTitle(int i) const = 0;
    // Converts entry `index` (its full path `path`) with the settings as they are now.
    virtual ConversionResult convertEntry(const QString& path, int index) = 0;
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
    int processed = 0; // entries handed to convertEntry
    bool aborted = false;
    std::vector<RunFailure> failures;
};

// The end message's account of failed entries: the number, the first ten entries, then the rest as a count.
QString failureSummary(const std::vector<RunFailure>& failures);

// The Convert button's run. Construct and call run() once per click.
class ConversionRun {
public:
    ConversionRun(Services& services, ConversionProgressDialog& dialog, BatchRunHost& host);

    RunReport run();

private:
    void showProgress();
    // Converts entry i of count, recording a failure; returns the path written, empty if none.
    QString convertOne(int i, int count, RunReport& report);
    void hideProgress();
    void processEvents();
    void throttle(const QString& outPath);
    void pause();
    void finish(const RunReport& report);

    Services& services_;
    BatchRunHost& host_;
    ConversionProgressDialog& dialog_;
};

} // namespace quirn
