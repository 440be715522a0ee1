// conversionprogressdialog.cpp — The progress dialog of a conversion run: its controls, abort question, close box, caption animation.
#include "batch/conversionprogressdialog.h"

#include <QCheckBox>
#include <QCloseEvent>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QTimer>

#include <algorithm>

#include "batch/conversionrun.h"
#include "ui/services.h"

namespace quirn {

namespace {
const QString kCaption = QStringLiteral("変換中");
const QString kDots = QStringLiteral(".....");
} // namespace

ConversionProgressDialog::ConversionProgressDialog(Services& services, QWidget* parent) : QWidget(parent), services_(services)
{
    // A fixed window with a single border, a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(kCaption + kDots);
    setFixedSize(281, 79);

    statusLabel = new QLabel(this);
    statusLabel->setGeometry(4, 4, 273, 25);
    statusLabel->setAutoFillBackground(false);

    progressBar = new QProgressBar(this);
    progressBar->setGeometry(0, 32, 281, 9);
    progressBar->setRange(0, 100);
    progressBar->setValue(0);
    progressBar->setTextVisible(false);
    progressBar->setToolTip(QStringLiteral("0%"));

    priorityBox = new QCheckBox(QStringLiteral("変換処理優先"), this);
    priorityBox->setGeometry(10, 53, 97, 17);
    priorityBox->setChecked(true);
    priorityBox->setToolTip(QStringLiteral("変換処理を優先します。重い場合はチェックを外してください。"));
    // Never cut the caption off where the font is wider than designed.
    if (priorityBox->sizeHint().width() > priorityBox->width())
        priorityBox->resize(std::min(priorityBox->sizeHint().width(), 118 - priorityBox->x()), priorityBox->height());

    pauseButton = new QPushButton(QStringLiteral("一時停止"), this);
    pauseButton->setCheckable(true);
    pauseButton->setGeometry(120, 48, 73, 25);

    abortButton = new QPushButton(QStringLiteral("中止"), this);
    abortButton->setGeometry(200, 48, 65, 25);

    captionTimer = new QTimer(this);
    captionTimer->setInterval(500);

    connect(abortButton, &QPushButton::clicked, this, [this] { askAbort(); });
    connect(captionTimer, &QTimer::timeout, this, [this] { animateCaption(); });
}

void ConversionProgressDialog::showForRun()
{
    if (!placed_) {
        const Services& services = services_;
        const QRect area = services.availableArea ? services.availableArea() : QRect();
        if (area.isValid())
            move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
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

void ConversionProgressDialog::clearAbort()
{
    abortRequested_ = false;
    abortButton->setEnabled(true);
}

void ConversionProgressDialog::askAbort()
{
    if (services_.prompts->message(this, QStringLiteral("中止しますか？"), Icon::Question, Buttons::YesNo,
                                   QStringLiteral("確認"))
        != Answer::Yes)
        return;
    abortRequested_ = true;
    abortButton->setEnabled(false);
}

void ConversionProgressDialog::startCaptionAnimation()
{
    captionDots_ = 1;
    setWindowTitle(kCaption);
    captionTimer->start();
}

void ConversionProgressDialog::stopCaptionAnimation()
{
    captionTimer->stop();
}

void ConversionProgressDialog::animateCaption()
{
    setWindowTitle(kCaption + kDots.left(std::clamp(captionDots_, 0, 5)));
    captionDots_ = captionDots_ + 1 >= 6 ? 0 : captionDots_ + 1;
}

void ConversionProgressDialog::closeEvent(QCloseEvent* event)
{
    // The dialog is never closed: the close box asks the abort question, as the abort button does.
    // Once an abort is confirmed the button is disabled and the close box asks nothing more.
    event->ignore();
    if (host_)
        abortButton->click();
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
