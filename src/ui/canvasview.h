// canvasview.h — the on-screen picture box: shows a Canvas it owns at a zoom and passes on mouse and drops.
#pragma once

#include <QImage>
#include <QMimeData>
#include <QWidget>

#include <memory>
#include <vector>

#include "platform/canvas.h"

namespace quirn {

// The widget is the picture at the zoom: shownSize() pixels. The canvas, its undo steps and what is
// saved never see the zoom; this class alone maps between its own coordinates and picture pixels.
// Below 100 % the picture is drawn area-averaged from a chain of half-size copies, kept until the
// canvas changes, so a zoom change rescales at most twice the shown pixels; above 100 % each picture
// pixel is a sharp square.
class CanvasView : public QWidget {
    Q_OBJECT
public:
    explicit CanvasView(QWidget* parent = nullptr, ColorValue backColor = RGB(255, 255, 255));

    Canvas& canvas() { return canvas_; }
    const Canvas& canvas() const { return canvas_; }

    // Resizes the canvas and the widget together (the picture box without a border).
    bool setCanvasSize(int width, int height);
    // Makes the widget follow the canvas's size (at the zoom) after a load.
    void syncSize();
    void setAcceptsFiles(bool on) { setAcceptDrops(on); }

    // Shown pixels per picture pixel; 1 unless set.
    double zoom() const { return zoom_; }
    // Sets the zoom and resizes the widget to match; zoomChanged() follows a real change.
    void setZoom(double zoom);
    // The canvas's size at the zoom (at least 1 x 1 for a canvas of any size).
    QSize shownSize() const;

    // The picture pixel under a point of the widget (at 100 % the nearest, halves to even, as
    // pointer positions on scaled screens come as fractions).
    QPoint pictureAt(QPointF viewPos) const;
    // Where a picture point (its pixel's top-left corner) lies on the widget.
    QPointF toView(QPointF picturePoint) const { return picturePoint * zoom_; }
    // The widget pixels that show a rectangle of picture pixels (never empty for a non-empty one).
    QRect toView(const QRect& pictureRect) const;

    // Widget pixels painted since the view was made, for the benchmarks.
    qint64 paintedPixels() const { return paintedPixels_; }

signals:
    // Pointer events, positions in picture pixels (pictureAt).
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pixel);
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPoint pixel);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPoint pixel);
    // Ctrl + the wheel: `steps` notches up (positive) or down, around the picture point under the pointer.
    void zoomWheeled(int steps, QPointF picturePoint);
    void filesDropped(const QStringList& paths);
    void zoomChanged();

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    // The picture at the zoom (below 100 %), from the half-size chain, rebuilt when stale.
    const QImage& reduced();
    void pictureChanged();

    Canvas canvas_;
    double zoom_ = 1.0;
    // halves_[k] is the picture at 1 / 2^(k + 1), as far down as a zoom needed it.
    std::vector<QImage> halves_;
    QImage reduced_; // the picture at shownSize(), below 100 %
    bool reducedStale_ = true;
    int wheelRest_ = 0; // wheel angle not yet a whole notch
    qint64 paintedPixels_ = 0;
};

// Local file paths carried by a drop, in order; empty when it carries none.
QStringList droppedFiles(const QMimeData* mime);
// Every window that takes files dragged from the shell judges a drag and a drop alike: a drag
// (entering or moving; QDragEnterEvent is a QDragMoveEvent) is accepted when it carries a local
// file and ignored otherwise; a drop gives its local files, accepted when there are any.
void acceptFileDrag(QDragMoveEvent* event);
QStringList acceptDroppedFiles(QDropEvent* event);

// The picture at half its width and height (rounded up), each pixel the mean of the 2 x 2 pixels
// it covers (of those that lie in the picture, at an odd edge).
QImage halfSize(const QImage& picture);

} // namespace quirn
