// conversionprogressdialog.cpp — The progress dialog of a conversion run: its controls, abort question, close box, caption animation.
#include "batch/conversionprogressdialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>
#include <cmath>

#include "batch/conversionrun.h"
#include "ui/services.h"
#include "ui/windowstate.h"

namespace quirn {

namespace {
const QString kDots = QStringLiteral(".....");
} // namespace

ConversionProgressDialog::ConversionProgressDialog(Services& services, QWidget* parent) : QWidget(parent), services_(services)
{
    // A fixed window with a single border, a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(tr("変換中") + kDots);
    setFixedSize(281, 79);

    statusLabel_ = new QLabel(this);
    statusLabel_->setGeometry(4, 4, 273, 25);
    statusLabel_->setAutoFillBackground(false);

    progressBar_ = new QProgressBar(this);
    progressBar_->setGeometry(0, 32, 281, 9);
    progressBar_->setRange(0, 100);
    progressBar_->setValue(0);
    progressBar_->setTextVisible(false);
    progressBar_->setToolTip(QStringLiteral("0%"));

    priorityBox_ = new QCheckBox(tr("変換処理優先"), this);
    priorityBox_->setGeometry(10, 53, 97, 17);
    priorityBox_->setChecked(true);
    priorityBox_->setToolTip(tr("変換処理を優先します。重い場合はチェックを外してください。"));
    // Never cut the caption off where the font is wider than designed.
    if (priorityBox_->sizeHint().width() > priorityBox_->width())
        priorityBox_->resize(std::min(priorityBox_->sizeHint().width(), 118 - priorityBox_->x()), priorityBox_->height());

    pauseButton_ = new QPushButton(tr("一時停止"), this);
    pauseButton_->setCheckable(true);
    pauseButton_->setGeometry(120, 48, 73, 25);

    abortButton_ = new QPushButton(tr("中止"), this);
    abortButton_->setGeometry(200, 48, 65, 25);

    captionTimer_ = new QTimer(this);
    captionTimer_->setInterval(500);

    statusLabel_->setObjectName(QStringLiteral("status"));
    progressBar_->setObjectName(QStringLiteral("progress"));
    priorityBox_->setObjectName(QStringLiteral("priority"));
    pauseButton_->setObjectName(QStringLiteral("pause"));
    abortButton_->setObjectName(QStringLiteral("abort"));
    captionTimer_->setObjectName(QStringLiteral("captionTimer"));

    connect(abortButton_, &QPushButton::clicked, this, [this] { askAbort(); });
    connect(captionTimer_, &QTimer::timeout, this, [this] { animateCaption(); });
}

void ConversionProgressDialog::showForRun()
{
    if (!placed_) {
        centreOnScreen(this, services_);
        placed_ = true;
    }
    // Set while hidden: changing it on a shown window would re-create and hide it.
    if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        const QPoint place = pos();
        setWindowFlag(Qt::WindowStaysOnTopHint, true);
        move(place);
    }
    show();
    raise();
}

void ConversionProgressDialog::dropTopmost()
{
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        const QPoint place = pos();
        const bool shown = isVisible();
        setWindowFlag(Qt::WindowStaysOnTopHint, false);
        move(place);
        if (shown)
            show();
    }
}

void ConversionProgressDialog::showDone(int done, int count)
{
    // Division first, in double precision, then cut: 29 of 100 shows 28.
    const int percent = count > 0 ? int(std::floor(double(done) / double(count) * 100.0)) : 0;
    progressBar_->setValue(percent);
    progressBar_->setToolTip(QString::number(percent) + QStringLiteral("%"));
}

void ConversionProgressDialog::showEntry(int ordinal, int count, const QString& title, bool finished)
{
    const QString place = QString::number(ordinal) + QStringLiteral("/") + QString::number(count);
    statusLabel_->setText(finished ? tr("%1： %2の変換完了.").arg(place, title) : tr("%1： %2を変換中...").arg(place, title));
}

bool ConversionProgressDialog::throttled() const
{
    return !priorityBox_->isChecked();
}

bool ConversionProgressDialog::paused() const
{
    return pauseButton_->isChecked();
}

void ConversionProgressDialog::releasePause()
{
    pauseButton_->setChecked(false);
}

void ConversionProgressDialog::clearAbort()
{
    abortRequested_ = false;
    abortButton_->setEnabled(true);
}

void ConversionProgressDialog::askAbort()
{
    if (services_.prompts->message(this, tr("中止しますか？"), Icon::Question, Buttons::YesNo,
                                   tr("確認"))
        != Answer::Yes)
        return;
    abortRequested_ = true;
    abortButton_->setEnabled(false);
}

void ConversionProgressDialog::startCaptionAnimation()
{
    captionDots_ = 1;
    setWindowTitle(tr("変換中"));
    captionTimer_->start();
}

void ConversionProgressDialog::stopCaptionAnimation()
{
    captionTimer_->stop();
}

void ConversionProgressDialog::animateCaption()
{
    setWindowTitle(tr("変換中") + kDots.left(std::clamp(captionDots_, 0, 5)));
    captionDots_ = captionDots_ + 1 >= 6 ? 0 : captionDots_ + 1;
}

void ConversionProgressDialog::closeEvent(QCloseEvent* event)
{
    // The dialog is never closed: the close box asks the abort question, as the abort button does.
    // Once an abort is confirmed the button is disabled and the close box asks nothing more.
    event->ignore();
    if (host_)
        abortButton_->click();
}

void ConversionProgressDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        followMinimise();
}

void ConversionProgressDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    followMinimise();
}

// Minimised, the dialog takes the batch window down with it; restored, it brings it back as it was.
void ConversionProgressDialog::followMinimise()
{
    if (!host_)
        return;
    if (isMinimized()) {
        // The batch window goes down with the dialog; its state is kept for the restore (a repeated
        // notice must not overwrite it with the minimised state itself).
        const int state = host_->batchWindowState();
        if (state != kStateMinimized)
            setSavedWindowState(state);
        host_->setBatchWindowState(kStateMinimized);
    } else {
        host_->setBatchWindowState(savedWindowState());
    }
}

} // namespace quirn
