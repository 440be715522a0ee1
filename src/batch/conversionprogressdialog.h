// conversionprogressdialog.h — The progress dialog of a conversion run: status line, per-cent bar, throttle, pause, abort.
#pragma once

#include <QWidget>

class QCheckBox;
class QLabel;
class QProgressBar;
class QPushButton;
class QTimer;

namespace quirn {

struct Services;
class BatchRunHost;

// The progress dialog "変換中" shown while the batch list converts.
class ConversionProgressDialog : public QWidget {
    Q_OBJECT
public:
    explicit ConversionProgressDialog(Services& services, QWidget* parent = nullptr);

    // The batch window that minimises and restores with this dialog; set by the run for its duration.
    void setBatchWindow(BatchRunHost* host) { host_ = host; }

    // Centres the dialog on the screen the first time, makes it stay on top and shows it.
    void showForRun();
    // Drops the stay-on-top state while hidden, so the next showing starts from a plain window.
    void dropTopmost();

    // What the run reports. The bar and its tip: `done` of `count` entries finished, in whole per
    // cent cut down.
    void showDone(int done, int count);
    // The status line: entry `ordinal` (from 1) of `count`, saved as `title`, under way or finished.
    void showEntry(int ordinal, int count, const QString& title, bool finished);

    // 変換処理優先 cleared: the run waits after each file.
    bool throttled() const;
    // 一時停止 is down: the run starts no new entry.
    bool paused() const;
    void releasePause();

    // The abort the user confirmed, read by the run before each entry.
    bool abortRequested() const { return abortRequested_; }
    void clearAbort(); // and the abort button enabled again
    // The batch window's state (a BatchWindowState) before the dialog minimised it.
    int savedWindowState() const { return savedWindowState_; }
    void setSavedWindowState(int state) { savedWindowState_ = state; }

    // The caption "変換中" with 0 to 5 dots, one more every tick of the timer.
    void startCaptionAnimation();
    void stopCaptionAnimation();
    void animateCaption(); // one tick

    // The abort button's handler: asks "中止しますか？"; Yes sets the abort flag.
    void askAbort();

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void followMinimise();

    // Controls (object names in brackets).
    QLabel* statusLabel_ = nullptr;       // the entry started last ("status")
    QProgressBar* progressBar_ = nullptr; // per cent of the entries finished ("progress")
    QCheckBox* priorityBox_ = nullptr;    // 変換処理優先: cleared = wait after each file ("priority")
    QPushButton* pauseButton_ = nullptr;  // 一時停止, a push button that stays down ("pause")
    QPushButton* abortButton_ = nullptr;  // 中止 ("abort")
    QTimer* captionTimer_ = nullptr;      // caption animation, 500 ms ("captionTimer")

    Services& services_;
    BatchRunHost* host_ = nullptr;
    bool placed_ = false;
    bool abortRequested_ = false;
    int captionDots_ = 0;      // dots in the next caption, 0..5
    int savedWindowState_ = 0; // kStateNormal
};

} // namespace quirn
