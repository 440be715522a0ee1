// conversionrun.cpp — the Convert button's run over the batch list, driving the progress dialog.
#include "batch/conversionrun.h"

#include <QCheckBox>
#include <QCoreApplication>
#include <QFileInfo>
#include <QGuiApplication>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>
#include <QWidget>

#include <cmath>
#include <exception>
#include <new>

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

QString reasonFor(Outcome outcome)
{
    switch (outcome) {
    case Outcome::Missing: return QStringLiteral("ファイルが見つかりません");
    case Outcome::Unreadable: return QStringLiteral("画像として読み込めません");
    case Outcome::WriteFailed: return QStringLiteral("書き込めません");
    case Outcome::BadTitle: return QStringLiteral("出力先のファイル名に使えない名前です");
    default: return QStringLiteral("変換できません");
    }
}

// Restores the default pointer however the run ends.
struct BusyPointer {
    BusyPointer() { QGuiApplication::setOverrideCursor(Qt::BusyCursor); }
    ~BusyPointer() { QGuiApplication::restoreOverrideCursor(); }
};

} // namespace

QString failureSummary(const std::vector<RunFailure>& failures)
{
    constexpr std::size_t kNamed = 10;
    QString text = QString::number(failures.size()) + QStringLiteral("個のファイルを変換できませんでした。");
    for (std::size_t i = 0; i < failures.size() && i < kNamed; ++i)
        text += QLatin1Char('\n') + failures[i].entry + QStringLiteral("（") + failures[i].reason + QStringLiteral("）");
    if (failures.size() > kNamed)
        text += QStringLiteral("\nほか") + QString::number(failures.size() - kNamed) + QStringLiteral("個");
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

        report.count = host_.entryCount();
        for (int i = 0; i < report.count; ++i) {
            const QString outPath = convertOne(i, report.count, report);
            if (!dialog_.priorityBox->isChecked())
                throttle(outPath);
            pause();
            if (dialog_.abortRequested())
                break;
        }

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
    dialog_.progressBar->setValue(0);
    dialog_.progressBar->setToolTip(QStringLiteral("0%"));
    dialog_.setBatchWindow(&host_);
    dialog_.showForRun();
}

QString ConversionRun::convertOne(int i, int count, RunReport& report)
{
    // Division first, in double precision, then cut: entry 29 of 100 shows 28.
    const int percent = int(std::floor(double(i) / double(count) * 100.0));
    dialog_.progressBar->setValue(percent);
    dialog_.progressBar->setToolTip(QString::number(percent) + QStringLiteral("%"));
    const QString prefix = QString::number(i + 1) + QStringLiteral("/") + QString::number(count)
                           + QStringLiteral("： ") + host_.entryTitle(i);
    dialog_.statusLabel->setText(prefix + QStringLiteral("を変換中..."));
    processEvents();
    services_.sleepMs(1);

    const QString entry = host_.entryPath(i);
    QString outPath;
    ++report.processed;
    // Whatever goes wrong with one entry, the run goes on with the next.
    try {
        const ConversionResult result = host_.convertEntry(entry, i);
        if (result.outcome == Outcome::Written)
            outPath = result.outputPath;
        if (result.failed())
            report.failures.push_back({i, entry, reasonFor(result.outcome)});
    } catch (const std::bad_alloc&) {
        report.failures.push_back({i, entry, QStringLiteral("メモリが足りません")});
    } catch (...) {
        report.failures.push_back({i, entry, QStringLiteral("変換中にエラーが発生しました")});
    }
    host_.setLastOutputPath(outPath);
    dialog_.statusLabel->setText(prefix + QStringLiteral("の変換完了."));
    return outPath;
}

// The progress dialog goes away, unpaused and no longer on top; the batch window is usable again.
void ConversionRun::hideProgress()
{
    dialog_.stopCaptionAnimation();
    dialog_.pauseButton->setChecked(false);
    // Back to normal first, so a minimised batch window comes back as it was.
    if (dialog_.isMinimized())
        dialog_.setWindowState(dialog_.windowState() & ~Qt::WindowMinimized);
    dialog_.hide();
    dialog_.dropTopmost();
    dialog_.setBatchWindow(nullptr);
    host_.setBatchEnabled(true);
    host_.showBatchWindow();
}

void ConversionRun::throttle(const QString& outPath)
{
    Services& services = services_;
    // The counter may wrap at 32 bits: elapsed time is the unsigned 32-bit difference.
    const auto t0 = std::uint32_t(services.clockMs());
    for (;;) {
        // The output is measured anew on every pass; nothing written means the plain second.
        const qint64 length = outPath.isEmpty() ? 0 : QFileInfo(outPath).size();
        const qint64 wait = 1000 + length / 1024;
        const auto elapsed = std::uint32_t(std::uint32_t(services.clockMs()) - t0);
        if (qint64(elapsed) >= wait)
            return;
        processEvents();
        services.sleepMs(1);
    }
}

void ConversionRun::pause()
{
    while (dialog_.pauseButton->isChecked() && !dialog_.abortRequested()) {
        processEvents();
        services_.sleepMs(1);
    }
}

void ConversionRun::finish(const RunReport& report)
{
    Prompts& prompts = *services_.prompts;
    QWidget* owner = host_.batchWindow();
    if (report.aborted) {
        QString text = QStringLiteral("変換を中止しました。");
        if (!report.failures.empty())
            text += QLatin1Char('\n') + failureSummary(report.failures);
        prompts.message(owner, text, Icon::Information, Buttons::Ok, QStringLiteral("中止"));
        dialog_.clearAbort();
    } else if (report.failures.empty()) {
        prompts.message(owner, QStringLiteral("変換は正常に終了しました。"), Icon::Information, Buttons::Ok,
                        QStringLiteral("完了"));
    } else {
        prompts.message(owner, QStringLiteral("変換は終了しましたが、") + failureSummary(report.failures),
                        Icon::Warning, Buttons::Ok, QStringLiteral("完了"));
    }
    host_.markConverted();
    if (host_.deleteSource())
        host_.clearList();
}

} // namespace quirn
