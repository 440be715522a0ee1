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

    // The flags the run reads, kept in the hidden labels as decimal text.
    bool abortRequested() const;  // Label2 is "1"
    void clearAbort();            // Label2 "0", abort button enabled again
    int savedWindowState() const; // Label4
    void setSavedWindowState(int state);

    // The abort button's handler: asks "中止しますか？"; Yes sets the abort flag.
    void Command1_Click();
    // One tick of the caption animation.
    void Timer1_Timer();

    QLabel* Label1 = nullptr;             // status line of the current entry
    QProgressBar* ProgressBar1 = nullptr; // per cent of the entries finished
    QCheckBox* Check1 = nullptr;          // 変換処理優先: cleared = wait after each file
    QPushButton* Check2 = nullptr;        // 一時停止, a push button that stays down
    QPushButton* Command1 = nullptr;      // 中止
    QTimer* Timer1 = nullptr;             // caption animation, 500 ms
    QLabel* Label2 = nullptr;             // hidden: abort flag
    QLabel* Label3 = nullptr;             // hidden: dots in the next caption, 0..5
    QLabel* Label4 = nullptr;             // hidden: the batch window's saved state (0 normal, 1 min, 2 max)

protected:
    void closeEvent(QCloseEvent* event) override;
    void changeEvent(QEvent* event) override;
    void showEvent(QShowEvent* event) override;

private:
    void Form_Resize();

    Services& services_;
    BatchRunHost* host_ = nullptr;
    bool placed_ = false;
};

} // namespace quirn
