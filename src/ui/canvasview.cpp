// canvasview.cpp — painting and input forwarding of the picture box.
#include "ui/canvasview.h"

#include <QDir>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QUrl>

namespace quirn {

QStringList droppedFiles(const QMimeData* mime)
{
    QStringList paths;
    if (!mime || !mime->hasUrls())
        return paths;
    for (const QUrl& url : mime->urls())
        if (url.isLocalFile())
            paths << QDir::toNativeSeparators(url.toLocalFile());
    return paths;
}

void acceptFileDrag(QDragMoveEvent* event)
{
    if (!droppedFiles(event->mimeData()).isEmpty())
        event->acceptProposedAction();
    else
        event->ignore();
}

QStringList acceptDroppedFiles(QDropEvent* event)
{
    const QStringList paths = droppedFiles(event->mimeData());
    if (paths.isEmpty())
        event->ignore();
    else
        event->acceptProposedAction();
    return paths;
}

CanvasView::CanvasView(QWidget* parent, ColorValue backColor) : QWidget(parent), canvas_(1, 1, backColor)
{
    setAttribute(Qt::WA_OpaquePaintEvent);
    canvas_.setChangedHandler([this](bool refresh) {
        if (refresh)
            repaint();
        else
            update();
    });
    resize(1, 1);
}

bool CanvasView::setCanvasSize(int width, int height)
{
    if (!canvas_.resize(width, height))
        return false;
    syncSize();
    return true;
}

void CanvasView::syncSize()
{
    resize(canvas_.ScaleWidth(), canvas_.ScaleHeight());
}

void CanvasView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QImage& image = canvas_.Image();
    const QRect area = event->rect();
    painter.drawImage(area.topLeft(), image, area.intersected(image.rect()));
    // Whatever lies past the persistent image (a view larger than its canvas) shows BackColor.
    const QRegion rest = QRegion(area).subtracted(QRegion(image.rect()));
    for (const QRect& r : rest)
        painter.fillRect(r, QColor::fromRgb(toPixel(canvas_.BackColor())));
}

void CanvasView::mousePressEvent(QMouseEvent* event)
{
    emit mousePressed(event->button(), event->modifiers(), event->position());
}

void CanvasView::mouseMoveEvent(QMouseEvent* event)
{
    emit mouseMoved(event->buttons(), event->modifiers(), event->position());
}

void CanvasView::mouseReleaseEvent(QMouseEvent* event)
{
    emit mouseReleased(event->button(), event->modifiers(), event->position());
}

void CanvasView::dragEnterEvent(QDragEnterEvent* event)
{
    acceptFileDrag(event);
}

void CanvasView::dropEvent(QDropEvent* event)
{
    const QStringList paths = acceptDroppedFiles(event);
    if (!paths.isEmpty())
        emit filesDropped(paths);
}

} // namespace quirn
