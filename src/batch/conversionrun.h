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
// batchWindow(); the rest is the batch window's list, variables and commands.
class BatchRunHost {
public:
    virtual ~BatchRunHost() = default;

    // The batch window (parent of the end messages); may be null.
    virtual QWidget* batchWindow() = 0;
    // The list: entry count, entry i's text (full path) and its title (file name).
    virtual int entryCount() const = 0;
    virtual QString entryText(int i) const = 0;
    virtual QString entryTitle(int i) const = 0;
    // Converts one entry (fnam = entry text, flg = index) with the settings as they are now.
    virtual ConversionResult henkan(const QString& fnam, int flg) = 0;
    // OutPath: the path the last conversion wrote, empty when it wrote nothing.
    virtual void setOutPath(const QString& path) = 0;
    // Finished: 1 once the run has ended, aborted or not.
    virtual void setFinished(int value) = 0;
    // The batch settings' delete-sources flag, read when the run ends.
    virtual bool deleteSource() = 0;
    // Presses the delete-all button (it asks its own question while Quiet is 0).
    virtual void pressDeleteAll() = 0;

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
    int processed = 0; // entries handed to henkan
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
    void processEvents();
    void throttle(const QString& outPath);
    void pause();
    void finish(const RunReport& report);

    Services& services_;
    BatchRunHost& host_;
    ConversionProgressDialog& dialog_;
};

} // namespace quirn
