// tst_run.cpp — the conversion run and its progress dialog: progress, end messages, abort, pause, throttle, window coupling.
#include <QtTest>

#include <QCheckBox>
#include <QFile>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QThread>

#include <atomic>
#include <chrono>
#include <mutex>
#include <new>
#include <optional>
#include <stdexcept>
#include <thread>
#include <vector>

#include "batch/conversionrun.h"
#include "batch/conversionprogressdialog.h"
#include "testenv.h"
#include "app/application.h"

using namespace quirn;

namespace {

// The batch window as the run sees it: a list, a converter standing in for the real one, and a
// delete-all button asking its question as the real one does.
struct FakeBatch : BatchRunHost {
    // Holds a reference, so the Prompts passed in must outlive this object; Program declares
    // `folder` before `batch` so that its prompts exist first.
    explicit FakeBatch(Prompts& p) : prompts(p) {}

    // clearList asks its question through these prompts, so a test scripts the delete-all answer
    // by queuing it on the folder's prompts.
    Prompts& prompts;
    // A bare widget handed to the run as the batch window; tests read its enabled and visible
    // state to see how the run treats the window.
    QWidget window;
    QStringList entries;
    QStringList titles;
    // Per-entry behaviour; when empty, convertEntry gives every entry a Written result at
    // /out/<index>.bmp.
    std::function<ConversionResult(const QString&, int)> convert;
    // One (path, index) pair per convertEntry call, appended before conversion so throwing entries
    // count too; convertOnWorkers calls `convert` directly and adds nothing here.
    QList<QPair<QString, int>> calls;
    // Appended by each setLastOutputPath call; endMessages expects one path per entry, empty
    // exactly where nothing was written.
    QStringList outPaths;
    bool converted = false;
    // Returned by deleteSource; when true, the tests expect the delete-all question after the end
    // message.
    bool deleteSourceSetting = false;
    int clearListCalls = 0;
    // Converts on a thread of its own, as the batch window does, calling the hooks from there.
    bool onWorkerThread = false;
    // Converts on this many threads at once, as the engine does: each asks the stop hook before it
    // takes the next entry, and results are reported in list order.
    int workers = 1;

    // Appends rather than replaces: fill(2) adds titles pic0.jpg and pic1.jpg with entries
    // /in/pic0.jpg and /in/pic1.jpg.
    void fill(int count)
    {
        for (int i = 0; i < count; ++i) {
            titles << QStringLiteral("pic%1.jpg").arg(i);
            entries << QStringLiteral("/in/") + titles.last();
        }
    }

    QWidget* batchWindow() override { return &window; }
    // The count is read again on each loop pass, so clearing the list while a run is going would
    // end the loops early.
    int entryCount() const override { return int(entries.size()); }
    QString entryPath(int i) const override { return entries.at(i); }
    QString entryTitle(int i) const override { return titles.at(i); }
    // One entry after the other on this thread, each through `convert`, with the hooks called and
    // throws caught as the engine's run calls and catches them.
    RunOutcome convertEntries(const RunHooks& hooks) override
    {
        // More than one worker takes precedence over onWorkerThread; both threaded paths go
        // through runWhileHandlingEvents.
        if (workers > 1)
            return runWhileHandlingEvents([&] { return convertOnWorkers(hooks); });
        if (onWorkerThread)
            return runWhileHandlingEvents([&] { return convertInOrder(hooks); });
        // With neither set, every hook and conversion runs on the caller's thread.
        return convertInOrder(hooks);
    }
    // Workers share `next` and `results` under one mutex: each claims the next index, converts
    // unlocked, stores its result, then reports every consecutive finished entry from
    // outcome.reported on. If entry 1 finishes before entry 0, nothing is reported until 0 is
    // stored; then 0 and 1 are reported together.
    RunOutcome convertOnWorkers(const RunHooks& hooks)
    {
        RunOutcome outcome;
        std::mutex mutex;
        int next = 0;
        // One empty slot per entry; a filled optional marks an entry as finished but not yet
        // necessarily reported.
        std::vector<std::optional<TimedResult>> results(static_cast<std::size_t>(entryCount()));
        auto worker = [&] {
            for (;;) {
                // The stop hook runs before the lock is taken, so whatever it waits on does not
                // hold up the other workers.
                const bool stop = hooks.stop();
                std::unique_lock lock(mutex);
                if (stop || next >= entryCount()) {
                    // OR-ed so a worker that leaves because the list is exhausted cannot clear a
                    // stop another worker saw.
                    outcome.stopped = outcome.stopped || stop;
                    return;
                }
                // The index is claimed under the lock, so no two workers ever take the same entry.
                const int i = next++;
                // Unlocked while converting so other workers can start their own entries in the
                // meantime.
                lock.unlock();
                hooks.started(i);
                TimedResult timed;
                // Called directly rather than through convertEntry: no call is recorded and
                // exceptions are not caught here.
                timed.result = convert(entries.at(i), i);
                lock.lock();
                results[std::size_t(i)] = timed;
                // Reporting happens under the lock, so reported calls never overlap and always run
                // in list order.
                while (outcome.reported < entryCount() && results[std::size_t(outcome.reported)]) {
                    hooks.reported(outcome.reported, *results[std::size_t(outcome.reported)]);
                    ++outcome.reported;
                }
            }
        };
        std::vector<std::thread> threads;
        for (int t = 0; t < workers; ++t)
            threads.emplace_back(worker);
        // Every thread is joined before returning because the workers capture the local mutex,
        // results and outcome by reference.
        for (std::thread& t : threads)
            t.join();
        return outcome;
    }
    RunOutcome convertInOrder(const RunHooks& hooks)
    {
        RunOutcome outcome;
        for (int i = 0; i < entryCount(); ++i) {
            // A missing stop hook is treated as never stopping; it is checked before `started`, so
            // a stop requested during entry i ends the run before entry i+1.
            if (hooks.stop && hooks.stop()) {
                outcome.stopped = true;
                break;
            }
            hooks.started(i);
            TimedResult timed;
            try {
                timed.result = convertEntry(entries.at(i), i);
            } catch (const std::bad_alloc&) {
                timed.result.outcome = Outcome::Unreadable;
                timed.result.thrown = Thrown::OutOfMemory;
            } catch (const std::exception&) {
                timed.result.outcome = Outcome::Unreadable;
                timed.result.thrown = Thrown::Error;
            }
            // Reported for every entry, failures and throws included, so the end message can count
            // and name them.
            hooks.reported(i, timed);
            ++outcome.reported;
        }
        return outcome;
    }
    ConversionResult convertEntry(const QString& path, int index)
    {
        calls << qMakePair(path, index);
        if (convert)
            return convert(path, index);
        // Default used when `convert` is empty, as in the abort test's second run and in
        // deleteAllOffer without an abort.
        ConversionResult r;
        r.outcome = Outcome::Written;
        r.outputPath = QStringLiteral("/out/%1.bmp").arg(index);
        return r;
    }
    void setLastOutputPath(const QString& path) override { outPaths << path; }
    void markConverted() override { converted = true; }
    bool deleteSource() override { return deleteSourceSetting; }
    // The call is counted whatever the answer; only Yes empties both entries and titles, keeping
    // them in step.
    void clearList() override
    {
        ++clearListCalls;
        if (prompts.message(&window, QStringLiteral("全削除しますか？"), Icon::Question, Buttons::YesNo,
                            QStringLiteral("確認"))
            == Answer::Yes) {
            entries.clear();
            titles.clear();
        }
    }
};

// The progress dialog's controls, found by their object names.
template <typename T>
T* control(ConversionProgressDialog& dialog, const char* name)
{
    // Looked up by object name; a missing or renamed control stops the whole test program through
    // qFatal instead of failing later on a null pointer.
    T* child = dialog.findChild<T*>(QLatin1String(name));
    if (!child)
        qFatal("the progress dialog has no %s named \"%s\"", T::staticMetaObject.className(), name);
    return child;
}

// Members are built in declaration order: the folder first, then the Application on its services,
// then the batch host on its prompts.
struct Program {
    test::ProgramFolder folder;
    Application forms{folder.services()};
    FakeBatch batch{folder.prompts};

    ConversionProgressDialog& dialog() { return *forms.conversionProgressDialog(); }
    QLabel* statusLabel() { return control<QLabel>(dialog(), "status"); }
    QProgressBar* progressBar() { return control<QProgressBar>(dialog(), "progress"); }
    QCheckBox* priorityBox() { return control<QCheckBox>(dialog(), "priority"); }
    QPushButton* pauseButton() { return control<QPushButton>(dialog(), "pause"); }
    QPushButton* abortButton() { return control<QPushButton>(dialog(), "abort"); }
    QTimer* captionTimer() { return control<QTimer>(dialog(), "captionTimer"); }
    // Each call builds a new ConversionRun over the same dialog and batch host, so dialog state
    // left by one run is what the next one starts from.
    RunReport run() { return ConversionRun(forms.services(), *forms.conversionProgressDialog(), batch).run(); }
    // Runs `action` at the run's next event point, as a user's click would be handled.
    void later(std::function<void()> action) { QTimer::singleShot(0, &dialog(), std::move(action)); }
};

// The path is kept only for Written, so any other outcome carries an empty output path even if one
// is passed.
ConversionResult resultOf(Outcome outcome, const QString& path = {})
{
    ConversionResult r;
    r.outcome = outcome;
    if (outcome == Outcome::Written)
        r.outputPath = path;
    return r;
}

// Truncate makes a later, larger write replace the content, which the growing-file throttle row
// relies on; a failed QVERIFY here leaves only this helper, though the failure is still recorded.
void writeBytes(const QString& path, qint64 size)
{
    QFile f(path);
    QVERIFY(f.open(QIODevice::WriteOnly | QIODevice::Truncate));
    QVERIFY(f.write(QByteArray(size, 'x')) == size);
}

} // namespace

class TestRun : public QObject {
    Q_OBJECT
private slots:
    // Bars are the value shown while entry i converts; with three entries 1*100/3 = 33.3 and
    // 2*100/3 = 66.7 become 33 and 66.
    void progress_data()
    {
        QTest::addColumn<int>("count");
        QTest::addColumn<QList<int>>("bars");
        QTest::newRow("one entry") << 1 << QList<int>{0};
        QTest::newRow("three entries") << 3 << QList<int>{0, 33, 66};
        // i / 100 * 100 in doubles falls just short of i for these three.
        QList<int> hundred;
        for (int i = 0; i < 100; ++i)
            hundred << (i == 29 ? 28 : i == 57 ? 56 : i == 58 ? 57 : i);
        QTest::newRow("hundred entries") << 100 << hundred;
    }
    void progress()
    {
        QFETCH(int, count);
        QFETCH(QList<int>, bars);
        Program p;
        p.batch.fill(count);
        QList<int> seenBars;
        QStringList tips, labels;
        bool dialogUp = true, batchDown = true, animating = true;
        // Samples the dialog at the moment each entry converts, after the run has updated it for
        // that entry.
        p.batch.convert = [&](const QString&, int i) {
            seenBars << p.progressBar()->value();
            tips << p.progressBar()->toolTip();
            labels << p.statusLabel()->text();
            // AND-ed over all entries, so a single conversion without the dialog on top fails the
            // check.
            dialogUp = dialogUp && p.dialog().isVisible() && p.dialog().windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            batchDown = batchDown && !p.batch.window.isEnabled();
            animating = animating && p.captionTimer()->isActive();
            return resultOf(Outcome::Written, QStringLiteral("/out/%1.bmp").arg(i));
        };
        const RunReport report = p.run();

        QCOMPARE(seenBars, bars);
        for (int i = 0; i < count; ++i) {
            QCOMPARE(tips[i], QString::number(bars[i]) + "%");
            // For three entries the first label reads "1/3： pic0.jpgを変換中...".
            QCOMPARE(labels[i], QStringLiteral("%1/%2： pic%3.jpgを変換中...").arg(i + 1).arg(count).arg(i));
            QCOMPARE(p.batch.calls[i], qMakePair(p.batch.entries[i], i));
            QCOMPARE(p.batch.outPaths[i], QStringLiteral("/out/%1.bmp").arg(i));
        }
        // After the last entry the label names it as done: with three entries, "3/3：
        // pic2.jpgの変換完了.".
        QCOMPARE(p.statusLabel()->text(), QStringLiteral("%1/%1： pic%2.jpgの変換完了.").arg(count).arg(count - 1));
        QVERIFY(dialogUp && batchDown && animating);
        QVERIFY(!report.aborted && report.failures.empty());
        QCOMPARE(p.folder.prompts.messages(), QStringList{"変換は正常に終了しました。"});
        QCOMPARE(p.folder.prompts.records().front().title, QStringLiteral("完了"));
        QCOMPARE(p.folder.prompts.records().front().icon, Icon::Information);
        QVERIFY(p.batch.converted);
        QVERIFY(p.dialog().isHidden() && !p.captionTimer()->isActive());
        QVERIFY(!p.dialog().windowFlags().testFlag(Qt::WindowStaysOnTopHint));
        QVERIFY(p.batch.window.isEnabled() && p.batch.window.isVisible());
        // With the throttle on, only the 1 ms pause before each file.
        QCOMPARE(p.folder.now, qint64(count));
        // No delete-all question, since deleteSourceSetting stays false.
        QCOMPARE(p.batch.clearListCalls, 0);
    }

    // The engine calls the hooks from its workers: the dialog, the clock and the window are still only
    // touched on the thread the run started on, and the run ends as it would in order.
    void hooksFromAWorkerThread()
    {
        Program p;
        p.batch.onWorkerThread = true;
        p.batch.fill(4);
        // The run's own thread, against which both the converting threads and the pausing thread
        // are compared.
        QThread* const ui = QThread::currentThread();
        QList<QThread*> converting, waiting;
        p.batch.convert = [&](const QString&, int i) {
            converting << QThread::currentThread();
            return resultOf(Outcome::Written, QStringLiteral("/out/%1.bmp").arg(i));
        };
        // Each pause is recorded with its thread and advances the test clock instead of sleeping.
        p.forms.services().sleepMs = [&](int ms) {
            waiting << QThread::currentThread();
            p.folder.now += ms;
        };
        const RunReport report = p.run();
        QCOMPARE(converting.size(), 4);
        QVERIFY(!converting.contains(ui));
        QCOMPARE(waiting, QList<QThread*>(4, ui)); // the pause before each file
        QCOMPARE(p.batch.outPaths, (QStringList{"/out/0.bmp", "/out/1.bmp", "/out/2.bmp", "/out/3.bmp"}));
        QCOMPARE(p.statusLabel()->text(), QStringLiteral("4/4： pic3.jpgの変換完了."));
        QCOMPARE(p.progressBar()->value(), 100);
        QCOMPARE(report.processed, 4);
        QCOMPARE(p.folder.prompts.messages(), QStringList{"変換は正常に終了しました。"});
        QVERIFY(p.batch.window.isEnabled() && p.dialog().isHidden());
    }

    // The caption starts with five dots; once the run has reset it to none, each animateCaption
    // tick adds a dot up to five, and the sixth tick wraps back to none, so ticks six and seven
    // give "変換中" and "変換中.".
    void captionAnimation()
    {
        Program p;
        QCOMPARE(p.dialog().windowTitle(), QStringLiteral("変換中....."));
        p.batch.fill(1);
        QStringList captions;
        p.batch.convert = [&](const QString&, int) {
            captions << p.dialog().windowTitle();
            for (int tick = 0; tick < 7; ++tick) {
                p.dialog().animateCaption();
                captions << p.dialog().windowTitle();
            }
            return resultOf(Outcome::Written, "/out/a.bmp");
        };
        p.run();
        QCOMPARE(captions, (QStringList{"変換中", "変換中.", "変換中..", "変換中...", "変換中....", "変換中.....",
                                        "変換中", "変換中."}));
    }

    // Missing, Unreadable and WriteFailed count as failures, while Skipped and NoRule do not: W,
    // M, U, F, S gives three failures, named by entry path at indices 1 to 3.
    void endMessages_data()
    {
        // Outcome per entry; -1 throws an exception, -2 runs out of memory.
        QTest::addColumn<QList<int>>("outcomes");
        QTest::addColumn<QString>("message");
        QTest::addColumn<int>("icon");
        // The table holds plain ints so that the sentinels -1 and -2 can sit beside real outcomes.
        const int W = int(Outcome::Written), S = int(Outcome::Skipped), N = int(Outcome::NoRule),
                  M = int(Outcome::Missing), U = int(Outcome::Unreadable), F = int(Outcome::WriteFailed);
        const QString ok = QStringLiteral("変換は正常に終了しました。");
        QTest::newRow("all written") << QList<int>{W, W} << ok << int(Icon::Information);
        QTest::newRow("skipped by policy or without rule") << QList<int>{S, N, W} << ok << int(Icon::Information);
        QTest::newRow("each kind of failure")
            << QList<int>{W, M, U, F, S}
            << QStringLiteral("変換は終了しましたが、3個のファイルを変換できませんでした。\n"
                              "/in/pic1.jpg（ファイルが見つかりません）\n/in/pic2.jpg（画像として読み込めません）\n"
                              "/in/pic3.jpg（書き込めません）")
            << int(Icon::Warning);
        QTest::newRow("exceptions count as failures and the run goes on")
            << QList<int>{-1, W, -2, W}
            << QStringLiteral("変換は終了しましたが、2個のファイルを変換できませんでした。\n"
                              "/in/pic0.jpg（変換中にエラーが発生しました）\n/in/pic2.jpg（メモリが足りません）")
            << int(Icon::Warning);
        QList<int> twelve(12, M);
        QString named = QStringLiteral("変換は終了しましたが、12個のファイルを変換できませんでした。");
        for (int i = 0; i < 10; ++i)
            named += QStringLiteral("\n/in/pic%1.jpg（ファイルが見つかりません）").arg(i);
        // Twelve failures list the first ten and count the remaining 12 − 10 = 2.
        QTest::newRow("ten named, the rest counted") << twelve << named + "\nほか2個" << int(Icon::Warning);
    }
    void endMessages()
    {
        QFETCH(QList<int>, outcomes);
        QFETCH(QString, message);
        QFETCH(int, icon);
        Program p;
        p.batch.fill(int(outcomes.size()));
        // These throws run on the in-order path and are caught in convertInOrder, so the run goes
        // on to the next entry.
        p.batch.convert = [&](const QString&, int i) -> ConversionResult {
            if (outcomes[i] == -1)
                throw std::runtime_error("broken picture");
            if (outcomes[i] == -2)
                throw std::bad_alloc();
            return resultOf(Outcome(outcomes[i]), QStringLiteral("/out/%1.bmp").arg(i));
        };
        p.run();
        // Every entry was attempted, the throwing ones included.
        QCOMPARE(p.batch.calls.size(), outcomes.size());
        for (int i = 0; i < outcomes.size(); ++i)
            QCOMPARE(p.batch.outPaths[i].isEmpty(), outcomes[i] != int(Outcome::Written));
        QCOMPARE(p.folder.prompts.messages(), QStringList{message});
        QCOMPARE(int(p.folder.prompts.records().front().icon), icon);
        QCOMPARE(p.folder.prompts.records().front().title, QStringLiteral("完了"));
        QVERIFY(p.batch.converted);
        QVERIFY(p.batch.window.isEnabled());
    }

    void abort_data()
    {
        // At entry `at` the action is queued; it runs at the next point where the run lets events through.
        QTest::addColumn<QString>("action");
        QTest::addColumn<int>("at");
        QTest::addColumn<QList<Answer>>("answers");
        QTest::addColumn<int>("converted");
        QTest::addColumn<QStringList>("messages");
        const QString ask = QStringLiteral("中止しますか？"), aborted = QStringLiteral("変換を中止しました。"),
                      done = QStringLiteral("変換は正常に終了しました。");
        // The click is handled before entry 2 converts; the run stops after that file.
        QTest::newRow("abort, Yes") << "abort" << 1 << QList<Answer>{Answer::Yes} << 3 << QStringList{ask, aborted};
        // Answering No lets all five entries convert and ends with the normal completion message.
        QTest::newRow("abort, No") << "abort" << 1 << QList<Answer>{Answer::No} << 5 << QStringList{ask, done};
        QTest::newRow("close box, Yes") << "close" << 1 << QList<Answer>{Answer::Yes} << 3 << QStringList{ask, aborted};
        QTest::newRow("close box, No") << "close" << 1 << QList<Answer>{Answer::No} << 5 << QStringList{ask, done};
        // Once confirmed, the close box does not ask again.
        QTest::newRow("close box after abort") << "abort+close" << 1 << QList<Answer>{Answer::Yes} << 3
                                               << QStringList{ask, aborted};
        // Paused after entry 1: the abort ends the wait at once.
        QTest::newRow("abort while paused") << "pause+abort" << 1 << QList<Answer>{Answer::Yes} << 2
                                            << QStringList{ask, aborted};
        // Handled among the last events after the loop: still reported as an abort.
        QTest::newRow("abort during the last file") << "abort" << 4 << QList<Answer>{Answer::Yes} << 5
                                                    << QStringList{ask, aborted};
    }
    // Runs five entries, triggers the row's action at entry `at`, checks what the run asked and
    // reported, then runs again to prove no abort or pause state leaks into the next run.
    void abort()
    {
        QFETCH(QString, action);
        QFETCH(int, at);
        QFETCH(QList<Answer>, answers);
        QFETCH(int, converted);
        QFETCH(QStringList, messages);
        Program p;
        // Answers are consumed in the order questions are asked; the abort rows queue only the
        // answer to the abort question.
        for (Answer a : answers)
            p.folder.prompts.answer(a);
        p.batch.fill(5);
        // Stays -1 unless the row pauses.
        qint64 pausedAt = -1;
        p.batch.convert = [&](const QString&, int i) {
            // The pause is set at once inside the conversion, while the abort or close is deferred
            // to the run's next event point.
            if (i == at) {
                if (action.startsWith("pause")) {
                    p.pauseButton()->setChecked(true);
                    pausedAt = p.folder.now;
                }
                p.later([&] {
                    if (action == "close")
                        p.dialog().close();
                    else
                        p.abortButton()->click();
                    // Closing after a confirmed abort must not ask again: the expected messages
                    // hold a single question and no prompt goes unanswered.
                    if (action == "abort+close")
                        p.dialog().close();
                });
            }
            return resultOf(Outcome::Written, QStringLiteral("/out/%1.bmp").arg(i));
        };
        const RunReport report = p.run();
        QCOMPARE(p.batch.calls.size(), converted);
        QCOMPARE(p.folder.prompts.messages(), messages);
        QVERIFY(p.folder.prompts.unexpected().isEmpty());
        // A run counts as aborted exactly when its last message is not the completion message.
        QCOMPARE(report.aborted, messages.last() != "変換は正常に終了しました。");
        if (report.aborted)
            QCOMPARE(p.folder.prompts.records().back().title, QStringLiteral("中止"));
        if (pausedAt >= 0)
            QVERIFY(p.folder.now - pausedAt <= 1); // at most one pass of the pause wait
        QVERIFY(p.dialog().isHidden());
        QVERIFY(p.batch.converted);

        // Whatever happened, the next run starts unpaused, with the abort button usable, and completes.
        QVERIFY(!p.pauseButton()->isChecked());
        QVERIFY(p.abortButton()->isEnabled());
        QVERIFY(!p.dialog().abortRequested());
        p.folder.prompts.clearRecords();
        p.batch.calls.clear();
        // Clearing `convert` makes every entry take convertEntry's default Written result.
        p.batch.convert = {};
        const RunReport again = p.run();
        QVERIFY(!again.aborted);
        QCOMPARE(p.batch.calls.size(), 5);
        QCOMPARE(p.folder.prompts.messages(), QStringList{"変換は正常に終了しました。"});
    }

    // The button is pressed during entry 0; the replaced sleep advances the clock and, on the
    // 300th sleep while paused, queues the release. Getting exactly 300 requires the run to handle
    // events between one sleep and the next, so the release lands before another paused sleep.
    void pauseWaitsUntilReleased()
    {
        Program p;
        p.batch.fill(2);
        int sleepsWhilePaused = 0;
        p.batch.convert = [&](const QString&, int i) {
            if (i == 0)
                p.pauseButton()->setChecked(true);
            return resultOf(Outcome::Written, "/out/a.bmp");
        };
        // The user releases the button after 300 ms of waiting.
        p.forms.services().sleepMs = [&](int ms) {
            p.folder.now += ms;
            if (p.pauseButton()->isChecked() && ++sleepsWhilePaused == 300)
                p.later([&] { p.pauseButton()->setChecked(false); });
        };
        p.run();
        QCOMPARE(sleepsWhilePaused, 300);
        QCOMPARE(p.batch.calls.size(), 2);
        QCOMPARE(p.folder.prompts.messages(), QStringList{"変換は正常に終了しました。"});
    }

    // `wait` is the time from entry 0 returning to entry 1 starting, less the 1 ms pause: 1000 ms
    // plus 1 ms per whole KiB written. 500 KiB gives 1500; 1535 bytes is one whole KiB, giving
    // 1001; no file gives 1000.
    void throttle_data()
    {
        QTest::addColumn<QString>("output"); // "" when nothing was written
        QTest::addColumn<qint64>("size");    // bytes written before the wait; -1 no file
        QTest::addColumn<qint64>("growAt");  // ms into the wait when the file grows to 500 KiB; -1 never
        QTest::addColumn<qint64>("clockStart");
        QTest::addColumn<qint64>("wait");
        QTest::newRow("500 KiB output") << "out.jpg" << qint64(500 * 1024) << qint64(-1) << qint64(0) << qint64(1500);
        QTest::newRow("partial KiB is cut") << "out.jpg" << qint64(1535) << qint64(-1) << qint64(0) << qint64(1001);
        QTest::newRow("nothing written") << "" << qint64(-1) << qint64(-1) << qint64(0) << qint64(1000);
        QTest::newRow("output gone") << "out.jpg" << qint64(-1) << qint64(-1) << qint64(0) << qint64(1000);
        // The file starts empty and grows to 500 KiB at 200 ms into the wait; the expected 1500
        // shows the size is read again during the wait, not only once at its start.
        QTest::newRow("length read on every pass") << "out.jpg" << qint64(0) << qint64(200) << qint64(0) << qint64(1500);
        // The clock starts 700 ms below the 32-bit limit, so it wraps during the 1500 ms wait,
        // which must still come out at 1500.
        QTest::newRow("millisecond counter wraps")
            << "out.jpg" << qint64(500 * 1024) << qint64(-1) << qint64(0xFFFFFFFFLL - 700) << qint64(1500);
    }
    void throttle()
    {
        QFETCH(QString, output);
        QFETCH(qint64, size);
        QFETCH(qint64, growAt);
        QFETCH(qint64, clockStart);
        QFETCH(qint64, wait);
        Program p;
        p.folder.now = clockStart;
        // A 32-bit millisecond counter, as the system's.
        p.forms.services().clockMs = [&] { return p.folder.now & 0xFFFFFFFFLL; };
        // Empty only for the "nothing written" row; "output gone" has a path but never creates the
        // file.
        const QString path = output.isEmpty() ? QString() : p.folder.path(output);
        qint64 returnedAt = -1, nextStartedAt = -1;
        p.forms.services().sleepMs = [&](int ms) {
            p.folder.now += ms;
            // growAt counts milliseconds since entry 0 returned, and the file is rewritten when
            // the clock hits that value exactly.
            if (growAt >= 0 && p.folder.now - returnedAt == growAt)
                writeBytes(path, 500 * 1024);
        };
        // Unchecked, the box makes the run wait after a written file, which is the wait this test
        // measures.
        p.priorityBox()->setChecked(false);
        p.batch.fill(2);
        p.batch.convert = [&](const QString&, int i) {
            // Entry 1 only marks when the next file started; it writes nothing.
            if (i == 1) {
                nextStartedAt = p.folder.now;
                return resultOf(Outcome::Skipped);
            }
            if (size >= 0)
                writeBytes(path, size);
            returnedAt = p.folder.now;
            // With no path the entry is Skipped, so nothing written should cost only the base
            // wait.
            return path.isEmpty() ? resultOf(Outcome::Skipped) : resultOf(Outcome::Written, path);
        };
        p.run();
        // The wait, then the 1 ms pause before the next file.
        QCOMPARE(nextStartedAt - returnedAt, wait + 1);
        QCOMPARE(p.folder.prompts.messages(), QStringList{"変換は正常に終了しました。"});
        QVERIFY(!p.priorityBox()->isChecked()); // kept for the next run
    }

    // With the throttle on, entries run one at a time however many workers convert, each after the
    // wait for the one before; a worker finding every entry taken does not wait for one more.
    void throttleWithWorkers_data()
    {
        QTest::addColumn<int>("workers");
        QTest::addColumn<int>("count");
        QTest::newRow("two workers, four entries") << 2 << 4;
        QTest::newRow("three workers, two entries") << 3 << 2;
    }
    // With the box unchecked, tracks how many conversions overlap across the worker threads and
    // checks that every entry is still processed and reported.
    void throttleWithWorkers()
    {
        QFETCH(int, workers);
        QFETCH(int, count);
        Program p;
        // The waits advance the test clock instead of sleeping, so the 1000 ms waits cost no real
        // time.
        p.forms.services().sleepMs = [&](int ms) { p.folder.now += ms; };
        p.priorityBox()->setChecked(false);
        p.batch.workers = workers;
        p.batch.fill(count);
        // Atomic because `convert` runs on several worker threads at once.
        std::atomic<int> converting{0}, mostAtOnce{0};
        p.batch.convert = [&](const QString&, int i) {
            const int now = ++converting;
            mostAtOnce = std::max(mostAtOnce.load(), now);
            std::this_thread::sleep_for(std::chrono::milliseconds(20)); // time for another to start
            --converting;
            return resultOf(Outcome::Written, QStringLiteral("/out/%1.bmp").arg(i));
        };
        const RunReport report = p.run();
        // A peak of one means no two entries ever converted at the same time.
        QCOMPARE(mostAtOnce.load(), 1);
        QCOMPARE(report.processed, count);
        QCOMPARE(p.batch.outPaths.size(), count);
        QCOMPARE(p.folder.prompts.messages(), QStringList{"変換は正常に終了しました。"});
        // Each entry after the first waited its second.
        QVERIFY(p.folder.now >= qint64(count - 1) * 1000);
    }

    void minimiseTogether_data()
    {
        QTest::addColumn<int>("batchState");
        QTest::addColumn<bool>("restoreDuringRun");
        QTest::newRow("normal, restored") << int(kStateNormal) << true;
        QTest::newRow("maximised, restored") << int(kStateMaximized) << true;
        QTest::newRow("maximised, still minimised at the end") << int(kStateMaximized) << false;
    }
    // Minimising the dialog at entry 0 must minimise the batch window; restoring it at entry 1
    // must bring back the batch window's earlier state, maximised included; and after the run the
    // batch window is back in that state even if the dialog was never restored.
    void minimiseTogether()
    {
        QFETCH(int, batchState);
        QFETCH(bool, restoreDuringRun);
        Program p;
        // The state is set before the window is shown, so the window first appears in that state.
        p.batch.setBatchWindowState(batchState);
        p.batch.window.show();
        p.batch.fill(3);
        QList<int> seen;
        p.batch.convert = [&](const QString&, int i) {
            if (i == 0) {
                p.dialog().showMinimized();
                seen << p.batch.batchWindowState();
            } else if (i == 1 && restoreDuringRun) {
                p.dialog().showNormal();
                seen << p.batch.batchWindowState();
            }
            return resultOf(Outcome::Written, "/out/a.bmp");
        };
        p.run();
        QList<int> expected{kStateMinimized};
        if (restoreDuringRun)
            expected << batchState;
        QCOMPARE(seen, expected);
        QCOMPARE(p.batch.batchWindowState(), batchState);
        // The dialog ends hidden and no longer minimised, ready for the next run.
        QVERIFY(!p.dialog().isMinimized() && p.dialog().isHidden());
    }

    void deleteAllOffer_data()
    {
        QTest::addColumn<bool>("deleteSource");
        QTest::addColumn<bool>("abortAtFirst");
        QTest::addColumn<Answer>("answer");
        QTest::addColumn<int>("left");
        QTest::newRow("sources kept: no offer") << false << false << Answer::Yes << 4;
        QTest::newRow("completed, Yes") << true << false << Answer::Yes << 0;
        QTest::newRow("completed, No") << true << false << Answer::No << 4;
        // After an abort at the first entry, Yes empties all four entries, the three never
        // converted included.
        QTest::newRow("aborted, Yes empties unconverted entries too") << true << true << Answer::Yes << 0;
    }
    void deleteAllOffer()
    {
        QFETCH(bool, deleteSource);
        QFETCH(bool, abortAtFirst);
        QFETCH(Answer, answer);
        QFETCH(int, left);
        Program p;
        p.batch.fill(4);
        p.batch.deleteSourceSetting = deleteSource;
        // The abort answer is queued before the delete-all answer, matching the order the two
        // questions are asked.
        if (abortAtFirst) {
            p.folder.prompts.answer(Answer::Yes);
            p.batch.convert = [&](const QString&, int i) {
                if (i == 0)
                    p.abortButton()->click();
                return resultOf(Outcome::Written, "/out/a.bmp");
            };
        }
        if (deleteSource)
            p.folder.prompts.answer(answer);
        p.run();
        QCOMPARE(p.batch.calls.size(), abortAtFirst ? 1 : 4);
        QStringList expected;
        if (abortAtFirst)
            expected << "中止しますか？" << "変換を中止しました。";
        else
            expected << "変換は正常に終了しました。";
        // The delete-all question comes only with the setting on, after the end or abort message.
        if (deleteSource)
            expected << "全削除しますか？";
        QCOMPARE(p.folder.prompts.messages(), expected);
        // Entries left after clearList: zero only when it was asked and answered Yes.
        QCOMPARE(p.batch.entries.size(), left);
        QVERIFY(p.batch.converted);
    }
};

// QTEST_MAIN supplies main, running each private slot in turn and feeding every `_data` slot's
// rows to the slot of the same name.
QTEST_MAIN(TestRun)
#include "tst_run.moc"
