// canvasview.h — the on-screen picture box: shows a Canvas it owns and passes on mouse and drops.
#pragma once

#include <QMimeData>
#include <QWidget>

#include <memory>

#include "platform/canvas.h"

namespace quirn {

class CanvasView : public QWidget {
    Q_OBJECT
public:
    explicit CanvasView(QWidget* parent = nullptr, ColorValue backColor = RGB(255, 255, 255));

    Canvas& canvas() { return canvas_; }
    const Canvas& canvas() const { return canvas_; }

    // Resizes the canvas and the widget together (the picture box without a border).
    bool setCanvasSize(int width, int height);
    // Makes the widget follow the canvas's size after a load.
    void syncSize();
    void setAcceptsFiles(bool on) { setAcceptDrops(on); }

signals:
    void mousePressed(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF pos);
    void mouseMoved(Qt::MouseButtons buttons, Qt::KeyboardModifiers modifiers, QPointF pos);
    void mouseReleased(Qt::MouseButton button, Qt::KeyboardModifiers modifiers, QPointF pos);
    void filesDropped(const QStringList& paths);

protected:
    void paintEvent(QPaintEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    Canvas canvas_;
};

// Local file paths carried by a drop, in order; empty when it carries none.
QStringList droppedFiles(const QMimeData* mime);
// Every window that takes files dragged from the shell judges a drag and a drop alike: a drag
// (entering or moving; QDragEnterEvent is a QDragMoveEvent) is accepted when it carries a local
// file and ignored otherwise; a drop gives its local files, accepted when there are any.
void acceptFileDrag(QDragMoveEvent* event);
QStringList acceptDroppedFiles(QDropEvent* event);

} // namespace quirn
