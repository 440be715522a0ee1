// conversionrun.cpp — the Convert button's run over the batch list on the engine, reporting to the progress dialog.
#include "batch/conversionrun.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QFileInfo>
#include <QGuiApplication>
#include <QThread>
#include <QWidget>

#include <exception>
#include <thread>

#include "batch/conversionprogressdialog.h"
#include "ui/services.h"

namespace quirn {

void BatchRunHost::setBatchEnabled(bool enabled)
{
    if (QWidget* w = batchWindow())
        w->setEnabled(enabled);
}

void BatchRunHost::showBatchWindow()
{
    if (QWidget* w = batchWindow())
        w->show();
}

int BatchRunHost::batchWindowState()
{
    QWidget* w = batchWindow();
    if (!w)
        return kStateNormal;
    const Qt::WindowStates state = w->windowState();
    if (state & Qt::WindowMinimized)
        return kStateMinimized;
    if (state & Qt::WindowMaximized)
        return kStateMaximized;
    return kStateNormal;
}

void BatchRunHost::setBatchWindowState(int state)
{
    QWidget* w = batchWindow();
    if (!w)
        return;
    const Qt::WindowStates wanted = state == kStateMinimized   ? Qt::WindowStates(Qt::WindowMinimized)
                                    : state == kStateMaximized ? Qt::WindowStates(Qt::WindowMaximized)
                                                               : Qt::WindowStates(Qt::WindowNoState);
    if (w->windowState() != wanted)
        w->setWindowState(wanted);
}

namespace {

QString reasonFor(const ConversionResult& result)
{
    if (result.thrown == Thrown::OutOfMemory)
        return ConversionRun::tr("メモリが足りません");
    if (result.thrown == Thrown::Error)
        return ConversionRun::tr("変換中にエラーが発生しました");
    switch (result.outcome) {
    case Outcome::Missing: return ConversionRun::tr("ファイルが見つかりません");
    case Outcome::Unreadable: return ConversionRun::tr("画像として読み込めません");
    case Outcome::WriteFailed: return ConversionRun::tr("書き込めません");
    case Outcome::BadTitle: return ConversionRun::tr("出力先のファイル名に使えない名前です");
    default: return ConversionRun::tr("変換できません");
    }
}

// Restores the default pointer however the run ends.
struct BusyPointer {
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
};

// Runs `f` on `context`'s thread and waits for it; at once when called there.
void onThreadOf(QObject* context, const std::function<void()>& f)
{
    if (QThread::currentThread() == context->thread())
        f();
    else
        QMetaObject::invokeMethod(context, f, Qt::BlockingQueuedConnection);
}

// Runs `f` on `context`'s thread without waiting for it (at once when called there). Calls posted
// from the workers run in the order they were posted, and all of them before the run's end, which
// is posted after the last.
void onThreadOfLater(QObject* context, std::function<void()> f)
{
    if (QThread::currentThread() == context->thread())
        f();
    else
        QMetaObject::invokeMethod(context, std::move(f), Qt::QueuedConnection);
}

} // namespace

RunOutcome runWhileHandlingEvents(const std::function<RunOutcome()>& work)
{
    RunOutcome outcome;
    std::exception_ptr thrown;
    QEventLoop loop;
    std::thread worker([&] {
        try {
            outcome = work();
        } catch (...) {
            thrown = std::current_exception();
        }
        // Queued: delivered once the loop runs, however soon the work ends.
        QMetaObject::invokeMethod(&loop, [&loop] { loop.quit(); }, Qt::QueuedConnection);
    });
    loop.exec();
    worker.join();
    if (thrown)
        std::rethrow_exception(thrown);
    return outcome;
}

QString failureSummary(const std::vector<RunFailure>& failures)
{
    constexpr std::size_t kNamed = 10;
    QString text = ConversionRun::tr("%1個のファイルを変換できませんでした。").arg(failures.size());
    for (std::size_t i = 0; i < failures.size() && i < kNamed; ++i)
        text += QLatin1Char('\n') + ConversionRun::tr("%1（%2）").arg(failures[i].entry, failures[i].reason);
    if (failures.size() > kNamed)
        text += QLatin1Char('\n') + ConversionRun::tr("ほか%1個").arg(failures.size() - kNamed);
    return text;
}

ConversionRun::ConversionRun(Services& services, ConversionProgressDialog& dialog, BatchRunHost& host)
    : services_(services), host_(host), dialog_(dialog)
{
}

void ConversionRun::processEvents()
{
    QCoreApplication::processEvents();
}

RunReport ConversionRun::run()
{
    RunReport report;
    showProgress();
    {
        BusyPointer pointer;
        processEvents();
        dialog_.startCaptionAnimation();
        host_.setBatchWindowState(dialog_.savedWindowState());

        report.count = count_ = host_.entryCount();
        admitted_ = done_ = 0;
        throttledAfter_ = throttling_ = -1;
        lastStarted_ = -1;
        lastOutput_.clear();
        host_.convertEntries(hooks(report));

        processEvents();
        // An abort confirmed during these last events counts too, so the flag never outlives the run.
        report.aborted = dialog_.abortRequested();
        hideProgress();
    }
    finish(report);
    return report;
}

// The batch window goes down and the progress dialog comes up, at 0 %, on top of every window.
void ConversionRun::showProgress()
{
    host_.setBatchEnabled(false);
    dialog_.setSavedWindowState(host_.batchWindowState());
    dialog_.showDone(0, 1);
    dialog_.setBatchWindow(&host_);
    dialog_.showForRun();
}

RunHooks ConversionRun::hooks(RunReport& report)
{
    QObject* ui = &dialog_;
    RunHooks hooks;
    hooks.stop = [this, ui] {
        for (;;) {
            Admission answer = Admission::Wait;
            onThreadOf(ui, [&] { answer = admission(); });
            if (answer != Admission::Wait)
                return answer == Admission::Stop;
        }
    };
    // The progress is told without holding up the workers: a worker waiting for this thread to
    // repaint the dialog would leave its core idle (and the engine reports under its lock).
    hooks.started = [this, ui, &report](int index) {
        onThreadOfLater(ui, [this, index, &report] { entryStarted(index, report); });
    };
    hooks.reported = [this, ui, &report](int index, const TimedResult& timed) {
        onThreadOfLater(ui, [this, index, result = timed.result, &report] { entryReported(index, result, report); });
    };
    return hooks;
}

ConversionRun::Admission ConversionRun::admission()
{
    if (dialog_.abortRequested())
        return Admission::Stop;
    // Every entry has a worker let go for it: this one will find the list at its end, and must not
    // wait for an entry that never starts.
    if (admitted_ >= count_)
        return Admission::Go;
    // With the throttle on, one entry at a time, each after the wait that follows the one before.
    // Entries count as they are let go here, not when their start is told: another worker may ask
    // before that news arrives.
    if (dialog_.throttled() && admitted_ > 0) {
        if (admitted_ > done_) {
            idle();
            return Admission::Wait;
        }
        if (throttledAfter_ != done_) {
            if (throttling_ != done_) {
                throttling_ = done_;
                throttleStart_ = std::uint32_t(services_.clockMs());
            }
            if (!throttleOver()) {
                idle();
                return Admission::Wait;
            }
            throttledAfter_ = done_;
            throttling_ = -1;
        }
    }
    if (dialog_.paused()) {
        idle();
        return Admission::Wait;
    }
    ++admitted_;
    return Admission::Go;
}

void ConversionRun::entryStarted(int index, RunReport& report)
{
    ++report.processed;
    // Entries start in list order, but two workers may tell of theirs the other way round.
    if (index > lastStarted_) {
        lastStarted_ = index;
        dialog_.showEntry(index + 1, count_, host_.entryTitle(index), false);
    }
    processEvents();
    services_.sleepMs(1);
}

void ConversionRun::entryReported(int index, const ConversionResult& result, RunReport& report)
{
    ++done_;
    lastOutput_ = result.outcome == Outcome::Written ? result.outputPath : QString();
    if (result.failed() || result.thrown != Thrown::Nothing)
        report.failures.push_back({index, host_.entryPath(index), reasonFor(result)});
    host_.setLastOutputPath(lastOutput_);
    dialog_.showDone(done_, count_);
    if (index == lastStarted_)
        dialog_.showEntry(index + 1, count_, host_.entryTitle(index), true);
}

// The progress dialog goes away, unpaused and no longer on top; the batch window is usable again.
void ConversionRun::hideProgress()
{
    dialog_.stopCaptionAnimation();
    dialog_.releasePause();
    // Back to normal first, so a minimised batch window comes back as it was.
    if (dialog_.isMinimized())
        dialog_.setWindowState(dialog_.windowState() & ~Qt::WindowMinimized);
    dialog_.hide();
    dialog_.dropTopmost();
    dialog_.setBatchWindow(nullptr);
    host_.setBatchEnabled(true);
    host_.showBatchWindow();
}

bool ConversionRun::throttleOver() const
{
    const qint64 length = lastOutput_.isEmpty() ? 0 : QFileInfo(lastOutput_).size();
    const qint64 wait = 1000 + length / 1024;
    // The counter may wrap at 32 bits: elapsed time is the unsigned 32-bit difference.
    const auto elapsed = std::uint32_t(std::uint32_t(services_.clockMs()) - throttleStart_);
    return qint64(elapsed) >= wait;
}

void ConversionRun::idle()
{
    processEvents();
    services_.sleepMs(1);
}

void ConversionRun::finish(const RunReport& report)
{
    Prompts& prompts = *services_.prompts;
    QWidget* owner = host_.batchWindow();
    if (report.aborted) {
        QString text = tr("変換を中止しました。");
        if (!report.failures.empty())
            text += QLatin1Char('\n') + failureSummary(report.failures);
        prompts.message(owner, text, Icon::Information, Buttons::Ok, tr("中止"));
        dialog_.clearAbort();
    } else if (report.failures.empty()) {
        prompts.message(owner, tr("変換は正常に終了しました。"), Icon::Information, Buttons::Ok,
                        tr("完了"));
    } else {
        prompts.message(owner, tr("変換は終了しましたが、%1").arg(failureSummary(report.failures)),
                        Icon::Warning, Buttons::Ok, tr("完了"));
    }
    host_.markConverted();
    if (host_.deleteSource())
        host_.clearList();
}

} // namespace quirn
