// optiondialog.cpp — shared behaviour of the effect option dialogs: modes, OK, Cancel, closing.
#include "effectoptions/optiondialog.h"

#include <QApplication>
#include <QCloseEvent>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPushButton>
#include <QScreen>
#include <QScrollBar>
#include <QWindow>

#include <algorithm>

#include "ui/translation.h"
#include "ui/windowstate.h"


namespace quirn {

ColorSwatch::ColorSwatch(QWidget* parent) : QLabel(parent)
{
    setFrameStyle(QFrame::Box | QFrame::Plain);
    setLineWidth(1);
    setAutoFillBackground(true);
}

void ColorSwatch::setColor(ColorValue color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, QColor::fromRgb(toPixel(color)));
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

QScrollBar* OptionDialog::addScrollBar(const QRect& place, int minimum, int maximum, int smallStep, int largeStep)
{
    auto* bar = new QScrollBar(Qt::Horizontal, this);
    bar->setGeometry(place);
    bar->setRange(minimum, maximum);
    bar->setSingleStep(smallStep);
    bar->setPageStep(largeStep);
    // The value (and any caption that shows it) changes when the thumb is let go, not while dragged.
    bar->setTracking(false);
    return bar;
}

void OptionDialog::addButtons(int top, QSize size, int cancelLeft)
{
    okButton = new QPushButton(QStringLiteral("OK"), this);
    okButton->setGeometry(QRect(QPoint(okLeft_, top), size));
    cancelButton = new QPushButton(tr("キャンセル"), this);
    cancelButton->setGeometry(QRect(QPoint(cancelLeft, top), size));
    connect(okButton, &QPushButton::clicked, this, &OptionDialog::acceptValues);
    connect(cancelButton, &QPushButton::clicked, this, &OptionDialog::returnToCaller);
    setFixedHeight(top + size.height() + kMargin);
}

void OptionDialog::fitCaption(QWidget* control, int designedWidth)
{
    control->resize(std::max(designedWidth, control->sizeHint().width()), control->height());
}

void OptionDialog::fitRow(std::initializer_list<QWidget*> row)
{
    for (QWidget* button : row)
        fitCaption(button, button->width());
    // Clicks go to the button whose rectangle they hit, so the rectangles must not overlap.
    keepApart(row, kRowGap);
}

void OptionDialog::keepApart(std::initializer_list<QWidget*> row, int gap)
{
    int nextFree = 0;
    for (QWidget* control : row) {
        if (control->x() < nextFree)
            control->move(nextFree, control->y());
        nextFree = control->x() + control->width() + gap;
    }
}

void OptionDialog::keepButtonsClearOf(QWidget* control)
{
    // Only a caption that reaches into OK moves the buttons; then OK keeps the gap of a row from it.
    if (control->x() + control->width() <= okLeft_)
        return;
    const int shift = control->x() + control->width() + kRowGap - okLeft_;
    okLeft_ += shift;
    okBatchLeft_ += shift;
    okButton->move(okLeft_, okButton->y());
    cancelButton->move(cancelButton->x() + shift, cancelButton->y());
}

void OptionDialog::fitWidthToControls()
{
    int right = 0;
    for (QWidget* child : findChildren<QWidget*>(Qt::FindDirectChildrenOnly))
        right = std::max(right, child->x() + child->width());
    // English captions push controls right, and the dialog grows to keep its margin on the right too.
    // The Japanese places are the designed ones: there the dialog only grows where a control would leave it.
    const int margin = installedInterfaceLanguage() == InterfaceLanguage::English ? kMargin : 0;
    if (right + margin > width())
        setFixedWidth(right + margin);
}

bool OptionDialog::inRange(const QScrollBar* bar, int value)
{
    return value >= bar->minimum() && value <= bar->maximum();
}

void OptionDialog::openForPicture(QWidget* caller)
{
    takeCaller(caller, Mode::Picture);
    showAbove(caller);
}

void OptionDialog::openForBatch(QWidget* caller)
{
    takeCaller(caller, Mode::Batch);
    useBatchLayout();
    stayOnTop();
    showAbove(caller);
}

void OptionDialog::takeCaller(QWidget* caller, Mode mode)
{
    caller_ = caller;
    mode_ = mode;
    if (caller)
        caller->setEnabled(false);
}

void OptionDialog::useBatchLayout()
{
    okButton->move(okBatchLeft_, okButton->y());
    cancelButton->hide();
}

void OptionDialog::usePictureLayout()
{
    okButton->move(okLeft_, okButton->y());
    cancelButton->show();
}

void OptionDialog::stayOnTop()
{
    // Staying on top outlives this use: closing leaves it alone.
    if (windowFlags().testFlag(Qt::WindowStaysOnTopHint))
        return;
    const QPoint place = pos();
    setWindowFlag(Qt::WindowStaysOnTopHint, true); // re-creates the window, hidden
    if (placed_)
        move(place);
}

void OptionDialog::showAbove(QWidget* caller)
{
    fitWidthToControls();
    // Centred the first time; later openings keep where the user left it.
    if (!placed_) {
        centreOnScreen(this, services_);
        placed_ = true;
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

void OptionDialog::acceptValues()
{
    if (mode_ == Mode::Batch) {
        // The batch conversion reads the values the dialog holds for every file.
        returnToCaller();
        return;
    }
    QApplication::setOverrideCursor(Qt::WaitCursor);
    struct RestoreCursor {
        ~RestoreCursor() { QApplication::restoreOverrideCursor(); }
    } restore;
    returnToCaller();
    if (onAccepted)
        onAccepted();
}

void OptionDialog::returnToCaller()
{
    usePictureLayout();
    hide();
    QWidget* caller = caller_;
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
        returnToCaller();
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
