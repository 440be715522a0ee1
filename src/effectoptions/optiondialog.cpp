// optiondialog.cpp — shared behaviour of the effect option dialogs: modes, OK, Cancel, closing.
#include "optiondialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>


namespace quirn {

ColorSwatch::ColorSwatch(QWidget* parent, ColorValue backColor) : QLabel(parent), backColor_(backColor)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
    setBackColor(backColor);
}

void ColorSwatch::setBackColor(ColorValue colour)
{
    backColor_ = colour;
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(toPixel(colour)));
    setPalette(p);
}

void ColorSwatch::mouseReleaseEvent(QMouseEvent* event)
{
    QLabel::mouseReleaseEvent(event);
    // A click is a left press and release over the swatch.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()))
        emit clicked();
}

namespace {
// Space left between the lowest row of controls and the dialog's lower edge, as on the left.
constexpr int kMargin = 8;
// Space between two option buttons of a row.
constexpr int kRowGap = 7;
} // namespace

OptionDialog::OptionDialog(Services& services, const QString& caption, int clientWidth, int okLeft, int okBatchLeft)
    : QWidget(nullptr, Qt::Tool | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      services_(services), okLeft_(okLeft), okBatchLeft_(okBatchLeft)
{
    setWindowTitle(caption);
    setFixedWidth(clientWidth);
    // Every place and size is in pixels, so the captions are sized in pixels too.
    QFont f = font();
    f.setPixelSize(12);
    setFont(f);
}

QLabel* OptionDialog::addLabel(const QString& text, const QRect& place)
{
    auto* label = new QLabel(text, this);
    label->setGeometry(place);
    fitCaption(label, place.width());
    return label;
}

QScrollBar* OptionDialog::addScrollBar(const QRect& place, int minimum, int maximum, int smallStep, int largeStep,
                                       int value)
{
    auto* bar = new QScrollBar(Qt::Horizontal, this);
    bar->setGeometry(place);
    bar->setRange(minimum, maximum);
    bar->setSingleStep(smallStep);
    bar->setPageStep(largeStep);
    bar->setValue(value);
    // The value (and any caption that shows it) changes when the thumb is let go, not while dragged.
    bar->setTracking(false);
    return bar;
}

void OptionDialog::addButtons(int top, QSize size, int cancelLeft)
{
    Command1 = new QPushButton(QStringLiteral("OK"), this);
    Command1->setGeometry(QRect(QPoint(okLeft_, top), size));
    Command2 = new QPushButton(QStringLiteral("キャンセル"), this);
    Command2->setGeometry(QRect(QPoint(cancelLeft, top), size));
    connect(Command1, &QPushButton::clicked, this, &OptionDialog::Command1_Click);
    connect(Command2, &QPushButton::clicked, this, &OptionDialog::closeDialog);
    setFixedHeight(top + size.height() + kMargin);
}

void OptionDialog::fitCaption(QWidget* control, int designedWidth)
{
    control->resize(std::max(designedWidth, control->sizeHint().width()), control->height());
}

void OptionDialog::fitRow(std::initializer_list<QWidget*> row)
{
    int nextFree = 0;
    for (QWidget* button : row) {
        fitCaption(button, button->width());
        // Clicks go to the button whose rectangle they hit, so the rectangles must not overlap.
        if (button->x() < nextFree)
            button->move(nextFree, button->y());
        nextFree = button->x() + button->width() + kRowGap;
    }
}

void OptionDialog::setCallers(QWidget* mainWindow, QWidget* batchSettings)
{
    mainWindow_ = mainWindow;
    batchSettings_ = batchSettings;
}

bool OptionDialog::batchSettingsShown() const
{
    return batchSettings_ && batchSettings_->isVisible();
}

void OptionDialog::openFromMainWindow()
{
    QWidget* main = mainWindow_;
    if (main)
        main->setEnabled(false);
    showDialog(main);
}

void OptionDialog::showForBatch()
{
    QWidget* settings = batchSettings_;
    if (settings)
        settings->setEnabled(false);
    Command1->move(okBatchLeft_, Command1->y());
    Command2->hide();
    // Staying on top outlives this use: closing leaves it alone.
    if (!windowFlags().testFlag(Qt::WindowStaysOnTopHint)) {
        const QPoint place = pos();
        setWindowFlag(Qt::WindowStaysOnTopHint, true); // re-creates the window, hidden
        if (shownBefore_)
            move(place);
    }
    showDialog(settings);
}

void OptionDialog::showDialog(QWidget* caller)
{
    if (!shownBefore_) {
        const Services& services = services_;
        QRect area;
        if (services.availableArea)
            area = services.availableArea();
        else if (QScreen* s = QGuiApplication::primaryScreen())
            area = s->availableGeometry();
        move(area.x() + (area.width() - width()) / 2, area.y() + (area.height() - height()) / 2);
        shownBefore_ = true;
    }
    // Keep the dialog above the window it serves, which is disabled while the dialog is up.
    if (caller && caller->isVisible() && caller->windowHandle()) {
        winId();
        windowHandle()->setTransientParent(caller->windowHandle());
    }
    show();
    raise();
    activateWindow();
}

void OptionDialog::Command1_Click()
{
    if (batchSettingsShown()) {
        // The values stay in the controls for the batch conversion.
        closeDialog();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    closeDialog();
    if (onAccepted)
        onAccepted();
}

void OptionDialog::closeDialog()
{
    Command1->move(okLeft_, Command1->y());
    Command2->show();
    hide();
    QWidget* caller = batchSettingsShown() ? batchSettings_ : mainWindow_;
    if (!caller)
        return;
    caller->setEnabled(true);
    caller->show();
    caller->raise();
    caller->activateWindow();
}

void OptionDialog::closeEvent(QCloseEvent* event)
{
    // The dialog is never destroyed by its close box: it is Cancel (in batch mode, plain closing).
    event->ignore();
    if (isVisible())
        closeDialog();
}

void OptionDialog::keyPressEvent(QKeyEvent* event)
{
    // Escape does what the close box does.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

} // namespace quirn
