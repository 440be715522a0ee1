// rectshape.h — a rectangle outline drawn over a picture box, never part of its persistent image.
#pragma once

#include <QWidget>

#include "platform/canvas.h"
#include "ui/canvasview.h"

namespace quirn {

// Outline-only rectangle control: a child widget over the canvas, so the canvas image, snapshots and
// saved files never contain it. Mouse events pass through to the canvas below. The rectangle is
// held in picture pixels; the widget covers the view's pixels that show them, at any zoom.
class RectShape : public QWidget {
    Q_OBJECT
public:
    // Border styles: 0 none, 1 solid, 2 dashes, 3 dots, 4 dash-dot, 5 dash-dot-dot, 6 solid inside.
    explicit RectShape(CanvasView* view);

    // The rectangle in picture pixels; it may reach outside the picture.
    QRect pictureRect() const { return pictureRect_; }
    void setPictureRect(const QRect& rect);

    int borderStyle() const { return borderStyle_; }
    void setBorderStyle(int style);
    ColorValue borderColor() const { return borderColor_; }
    void setBorderColor(ColorValue colour);

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    void place();

    CanvasView* view_;
    QRect pictureRect_{0, 0, 1, 1};
    int borderStyle_ = 3;
    ColorValue borderColor_ = 0;
};

} // namespace quirn
