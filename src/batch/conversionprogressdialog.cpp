// conversionprogressdialog.cpp — The progress dialog of a conversion run: its controls, abort question, close box, caption animation.
#include "conversionprogressdialog.h"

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

QLabel* hiddenLabel(QWidget* parent, const QString& text)
{
    auto* label = new QLabel(text, parent);
    label->hide();
    return label;
}
} // namespace

ConversionProgressDialog::ConversionProgressDialog(Services& services, QWidget* parent) : QWidget(parent), services_(services)
{
    // A fixed window with a single border, a minimise button and no maximise button.
    setWindowFlags(Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowMinimizeButtonHint
                   | Qt::WindowCloseButtonHint);
    setWindowTitle(kCaption + kDots);
    setFixedSize(281, 79);

    Label1 = new QLabel(this);
    Label1->setGeometry(4, 4, 273, 25);
    Label1->setAutoFillBackground(false);

    ProgressBar1 = new QProgressBar(this);
    ProgressBar1->setGeometry(0, 32, 281, 9);
    ProgressBar1->setRange(0, 100);
    ProgressBar1->setValue(0);
    ProgressBar1->setTextVisible(false);
    ProgressBar1->setToolTip(QStringLiteral("0%"));

    Check1 = new QCheckBox(QStringLiteral("変換処理優先"), this);
    Check1->setGeometry(10, 53, 97, 17);
    Check1->setChecked(true);
    Check1->setToolTip(QStringLiteral("変換処理を優先します。重い場合はチェックを外してください。"));
    // Never cut the caption off where the font is wider than designed.
    if (Check1->sizeHint().width() > Check1->width())
        Check1->resize(std::min(Check1->sizeHint().width(), 118 - Check1->x()), Check1->height());

    Check2 = new QPushButton(QStringLiteral("一時停止"), this);
    Check2->setCheckable(true);
    Check2->setGeometry(120, 48, 73, 25);

    Command1 = new QPushButton(QStringLiteral("中止"), this);
    Command1->setGeometry(200, 48, 65, 25);

    Timer1 = new QTimer(this);
    Timer1->setInterval(500);

    Label2 = hiddenLabel(this, QStringLiteral("0"));
    Label3 = hiddenLabel(this, QStringLiteral("0"));
    Label4 = hiddenLabel(this, QStringLiteral("0"));

    connect(Command1, &QPushButton::clicked, this, [this] { Command1_Click(); });
    connect(Timer1, &QTimer::timeout, this, [this] { Timer1_Timer(); });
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

bool ConversionProgressDialog::abortRequested() const
{
    return Label2->text().toInt() == 1;
}

void ConversionProgressDialog::clearAbort()
{
    Label2->setText(QStringLiteral("0"));
    Command1->setEnabled(true);
}

int ConversionProgressDialog::savedWindowState() const
{
    return Label4->text().toInt();
}

void ConversionProgressDialog::setSavedWindowState(int state)
{
    Label4->setText(QString::number(state));
}

void ConversionProgressDialog::Command1_Click()
{
    if (services_.prompts->message(this, QStringLiteral("中止しますか？"), Icon::Question, Buttons::YesNo,
                                 QStringLiteral("確認"))
        != Answer::Yes)
        return;
    Label2->setText(QStringLiteral("1"));
    Command1->setEnabled(false);
}

void ConversionProgressDialog::Timer1_Timer()
{
    const int n = Label3->text().toInt();
    setWindowTitle(kCaption + kDots.left(std::clamp(n, 0, 5)));
    Label3->setText(QString::number(n + 1 >= 6 ? 0 : n + 1));
}

void ConversionProgressDialog::closeEvent(QCloseEvent* event)
{
    // The dialog is never closed: the close box asks the abort question, as the abort button does.
    // Once an abort is confirmed the button is disabled and the close box asks nothing more.
    event->ignore();
    if (host_)
        Command1->click();
}

void ConversionProgressDialog::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::WindowStateChange)
        Form_Resize();
}

void ConversionProgressDialog::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    Form_Resize();
}

void ConversionProgressDialog::Form_Resize()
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
