// pictureselection.cpp — the selection dragged over the picture, its outline and its blinking.
#include "viewer/pictureselection.h"

#include <QRandomGenerator>
#include <QTimer>

#include <algorithm>
#include <array>

namespace quirn {

namespace {

// The blinking outline's colours: blue, black, red, green, yellow, white.
constexpr std::array<ColorValue, 6> kBlinkColours = {0xFF0000, 0, 0xFF, 0xFF00, 0xFFFF, 0xFFFFFF};

} // namespace

PictureSelection::PictureSelection(CanvasView* view, QObject* parent) : QObject(parent)
{
    frame_ = new RectShape(view);
    frame_->setObjectName(QStringLiteral("Shape1"));
    frame_->lower(); // under the corner box between the scroll bars
    frame_->setPictureRect(QRect(0, 0, 1, 1));
    frame_->hide();

    blinkTimer_ = new QTimer(this);
    blinkTimer_->setObjectName(QStringLiteral("mTim"));
    blinkTimer_->setInterval(100);
    connect(blinkTimer_, &QTimer::timeout, this, &PictureSelection::blink);

    pickBlinkColour_ = [] { return int(QRandomGenerator::global()->bounded(int(kBlinkColours.size()))); };
}

void PictureSelection::press(Qt::MouseButton button, QPoint p)
{
    if (button == Qt::LeftButton) {
        dragging_ = true;
        blinkTimer_->stop();
        frame_->setBorderStyle(3);
        frame_->setBorderColor(0);
        frame_->setPictureRect(QRect(p, QSize(1, 1)));
        dragAnchor_ = p;
        frame_->show();
    } else if (button == Qt::RightButton) {
        clear();
    }
}

void PictureSelection::move(Qt::MouseButtons buttons, QPoint pos)
{
    if (buttons != Qt::LeftButton || !dragging_)
        return;
    const int px = pos.x();
    const int py = pos.y();
    QRect r = frame_->pictureRect();
    // The rectangle covers the anchor up to the pointer; dragged back past the anchor it covers
    // the pointer up to the pixel before the anchor's left/upper neighbour.
    const int dx = px - dragAnchor_.x() + 1;
    if (dx >= 1) {
        r.moveLeft(dragAnchor_.x());
        r.setWidth(dx);
    } else if (dx <= -1) {
        r.setWidth(-dx);
        r.moveLeft(px);
    }
    const int dy = py - dragAnchor_.y() + 1;
    if (dy >= 1) {
        r.moveTop(dragAnchor_.y());
        r.setHeight(dy);
    } else if (dy <= -1) {
        r.setHeight(-dy);
        r.moveTop(py);
    }
    frame_->setPictureRect(r);
}

void PictureSelection::release(Qt::MouseButton button)
{
    if (button != Qt::LeftButton)
        return;
    dragging_ = false;
    made_ = true;
    emit changed();
    blinkTimer_->start();
    if (frame_->pictureRect().width() <= 1 || frame_->pictureRect().height() <= 1)
        clear();
}

void PictureSelection::blink()
{
    int style = frame_->borderStyle() + 1;
    const int colour = std::clamp(pickBlinkColour_(), 0, int(kBlinkColours.size()) - 1);
    frame_->setBorderColor(kBlinkColours[std::size_t(colour)]);
    if (style == 6)
        style = 2;
    frame_->setBorderStyle(style);
}

void PictureSelection::clear()
{
    made_ = false;
    emit changed();
    blinkTimer_->stop();
    frame_->hide();
}

Selection PictureSelection::selection() const
{
    if (frame_->isHidden())
        return Selection::none();
    const QRect r = frame_->pictureRect();
    return Selection{true, r.x(), r.y(), r.width(), r.height()};
}

} // namespace quirn
