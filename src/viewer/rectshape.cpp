// rectshape.cpp — places the outline over the view and paints it with the pen of the current border style and colour.
#include "viewer/rectshape.h"

#include <QPainter>
#include <QPen>

namespace quirn {

RectShape::RectShape(CanvasView* view) : QWidget(view), view_(view)
{
    setAttribute(Qt::WA_TransparentForMouseEvents);
    setAttribute(Qt::WA_NoSystemBackground);
    // Each zoom change places the widget again, so the outline keeps covering the same picture
    // pixels at the new scale.
    connect(view_, &CanvasView::zoomChanged, this, &RectShape::place);
    place();
}

void RectShape::setPictureRect(const QRect& rect)
{
    pictureRect_ = rect;
    place();
}

void RectShape::place()
{
    setGeometry(view_->toView(pictureRect_));
}

void RectShape::setBorderStyle(int style)
{
    // An unchanged style or colour causes no repaint; blink() sets the colour on every tick, and a
    // repeated colour costs nothing.
    if (style == borderStyle_)
        return;
    borderStyle_ = style;
    update();
}

void RectShape::setBorderColor(ColorValue colour)
{
    if (colour == borderColor_)
        return;
    borderColor_ = colour;
    update();
}

void RectShape::paintEvent(QPaintEvent*)
{
    static const Qt::PenStyle styles[] = {Qt::NoPen,         Qt::SolidLine,      Qt::DashLine, Qt::DotLine,
                                          Qt::DashDotLine,   Qt::DashDotDotLine, Qt::SolidLine};
    // Styles outside 0..6 draw solid; 0 maps to NoPen and returns before any painting, so the
    // outline vanishes while the widget stays placed.
    const Qt::PenStyle style = borderStyle_ >= 0 && borderStyle_ <= 6 ? styles[borderStyle_] : Qt::SolidLine;
    if (style == Qt::NoPen)
        return;
    QPainter painter(this);
    QPen pen(QColor::fromRgb(toPixel(borderColor_)));
    pen.setWidth(0); // one device pixel whatever the scale
    pen.setStyle(style);
    painter.setPen(pen);
    painter.setBrush(Qt::NoBrush);
    // The rectangle ends one pixel short of the size, so a widget 10 pixels wide draws columns 0
    // to 9 and its right and bottom edges stay inside the widget.
    painter.drawRect(0, 0, width() - 1, height() - 1);
}

} // namespace quirn
