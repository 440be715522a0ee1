// zoomview.cpp — the main window's picture view: zoom steps, fitting, scroll bars, full screen, the window sized to the picture.
#include "viewer/zoomview.h"

#include <QEvent>
#include <QLabel>
#include <QLayout>
#include <QMainWindow>
#include <QMenuBar>
#include <QScrollBar>

#include <algorithm>
#include <array>
#include <cmath>

namespace quirn {

namespace {

constexpr ColorValue kGrey = 0x808080;
constexpr int kBar = 17;          // scroll bar thickness and corner box size
constexpr int kMinClientW = 320;  // narrowest client area a picture is shown in
constexpr int kMinResizeW = 260;  // narrowest client width the window may be resized to

// The zooms that 拡大 and 縮小 step through: halves and thirds below 100 %, whole numbers above, so
// each picture pixel above 100 % is a square of whole screen pixels.
constexpr std::array<double, 18> kZoomSteps = {1.0 / 32, 1.0 / 24, 1.0 / 16, 1.0 / 12, 1.0 / 8, 1.0 / 6,
                                              1.0 / 4,  1.0 / 3,  1.0 / 2,  2.0 / 3,  1,        2,
                                              3,        4,        6,        8,        12,       16};

// The step after `zoom` upwards (`up`) or downwards; `zoom` itself when there is none.
double nextZoom(double zoom, bool up)
{
    constexpr double slack = 1e-6;
    if (up) {
        for (double step : kZoomSteps)
            if (step > zoom * (1 + slack))
                return step;
    } else {
        for (auto it = kZoomSteps.rbegin(); it != kZoomSteps.rend(); ++it)
            if (*it < zoom * (1 - slack))
                return *it;
    }
    return zoom;
}

void paintGrey(QWidget* w)
{
    QPalette pal = w->palette();
    pal.setColor(QPalette::Window, QColor::fromRgb(toPixel(kGrey)));
    w->setPalette(pal);
    w->setAutoFillBackground(true);
}

} // namespace

ZoomView::ZoomView(QMainWindow& window, Services& services) : QObject(&window), window_(window), services_(services)
{
    client_ = new QWidget(&window);
    client_->setObjectName(QStringLiteral("client"));
    client_->setMinimumSize(0, 0);
    client_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Ignored);
    paintGrey(client_);
    window.setCentralWidget(client_);

    // The picture scrolls inside a frame that the scroll bars do not cover, so that a scroll moves
    // the pixels already shown and repaints only the ones it uncovers; the frame itself draws
    // nothing, the client's background shows through it.
    viewport_ = new QWidget(client_);
    viewport_->setObjectName(QStringLiteral("viewport"));
    viewport_->setGeometry(client_->rect());
    client_->installEventFilter(this);

    pictureView_ = new CanvasView(viewport_, kGrey);
    pictureView_->setObjectName(QStringLiteral("Picture1"));
    pictureView_->canvas().setAutoSize(true);
    pictureView_->setCanvasSize(320, 240);
    pictureView_->setAcceptsFiles(true);
    pictureView_->move(0, 0);

    scrollCorner_ = new QLabel(pictureView_);
    scrollCorner_->setObjectName(QStringLiteral("Label1"));
    scrollCorner_->setAccessibleName(QStringLiteral("Label1"));
    paintGrey(scrollCorner_);
    scrollCorner_->setGeometry(0, 0, kBar, kBar);
    scrollCorner_->hide();

    horizontalScrollBar_ = new QScrollBar(Qt::Horizontal, client_);
    horizontalScrollBar_->setObjectName(QStringLiteral("HS1"));
    verticalScrollBar_ = new QScrollBar(Qt::Vertical, client_);
    verticalScrollBar_->setObjectName(QStringLiteral("VS1"));
    for (QScrollBar* bar : {horizontalScrollBar_, verticalScrollBar_}) {
        bar->setSingleStep(10);
        bar->setPageStep(50);
        bar->setRange(0, 0);
        bar->hide();
        connect(bar, &QScrollBar::valueChanged, this, &ZoomView::followScrollBars);
    }

    connect(pictureView_, &CanvasView::zoomWheeled, this, [this](int steps, QPointF anchor) {
        if (!pictureShown_)
            return;
        double zoom = pictureView_->zoom();
        for (int n = 0; n < std::abs(steps); ++n)
            zoom = nextZoom(zoom, steps > 0);
        zoomAround(zoom, anchor, pictureView_->mapTo(client_, pictureView_->toView(anchor).toPoint()));
    });
}

// ---- Sizes ------------------------------------------------------------------------------------

void ZoomView::measureClientFrame()
{
    window_.ensurePolished();
    if (QLayout* l = window_.layout()) {
        l->invalidate();
        l->activate();
    }
    // A panel already shown beside the client area is laid out in the window: its width is not frame.
    clientFrame_ = window_.size() - client_->size() - QSize(sideWidth_, 0);
    measured_ = true;
}

QSize ZoomView::clientSize() const
{
    return window_.size() - clientFrame();
}

QSize ZoomView::largestWindow() const
{
    QRect area = services_.availableArea ? services_.availableArea() : QRect();
    if (!area.isValid())
        area = QRect(0, 0, 32767, 32767);
    // What the window manager adds around the window (title bar, borders) once it is shown.
    const QSize decoration = window_.frameGeometry().size() - window_.geometry().size();
    return area.size() - decoration.expandedTo(QSize(0, 0));
}

void ZoomView::setOuterSize(int w, int h)
{
    const QSize limit = largestWindow();
    w = std::max(std::min(w, limit.width()), 1);
    h = std::max(std::min(h, limit.height()), 1);
    window_.setFixedSize(w, h);
}

void ZoomView::keepOnScreen()
{
    // A window grown past the screen's edge moves back so all of it can be seen.
    QRect area = services_.availableArea ? services_.availableArea() : QRect();
    if (!area.isValid())
        return;
    const QRect frame = window_.frameGeometry();
    int x = frame.x();
    int y = frame.y();
    if (frame.right() > area.right())
        x = std::max(area.left(), area.right() - frame.width() + 1);
    if (frame.bottom() > area.bottom())
        y = std::max(area.top(), area.bottom() - frame.height() + 1);
    if (x != frame.x() || y != frame.y())
        window_.move(x, y);
}

void ZoomView::setSidePanel(int width, int height)
{
    if (width == sideWidth_ && height == sideHeight_)
        return;
    sideWidth_ = width;
    sideHeight_ = height;
    if (!measured_)
        return; // the window is sized when it is first shown
    if (QLayout* l = window_.layout())
        l->activate();
    if (fullScreen_) {
        refit();
        return;
    }
    if (pictureShown_ && fitting_)
        pictureView_->setZoom(fitZoom(largestWindow() - clientFrame()));
    arrangeWindow();
    if (pictureShown_ && fitting_)
        refit();
    keepOnScreen();
    emit viewChanged();
}

void ZoomView::windowResized()
{
    if (fullScreen_ || (window_.windowState() & Qt::WindowFullScreen)) {
        refit();
        return;
    }
    // A window is never narrower than a client area of 260 pixels.
    const int narrowest = clientFrame().width() + kMinResizeW;
    if (!(window_.windowState() & (Qt::WindowMinimized | Qt::WindowMaximized)) && window_.width() < narrowest) {
        if (fitting_)
            window_.resize(narrowest, window_.height());
        else
            window_.setFixedSize(narrowest, window_.height());
    }
    if (fitting_ && !arranging_)
        refit();
}

// ---- Showing a picture --------------------------------------------------------------------------

void ZoomView::showPicture(bool fit)
{
    pictureShown_ = true;
    if (fullScreen_) {
        fitting_ = true;
        refit();
    } else {
        fitting_ = fit;
        const QSize room = largestWindow() - clientFrame();
        pictureView_->setZoom(fitting_ ? fitZoom(room) : 1.0);
        arrangeWindow();
        window_.show();
        keepOnScreen();
        if (fitting_)
            refit(); // centred where the client area is wider than the picture
    }
    emit viewChanged();
}

void ZoomView::showNoPixels()
{
    pictureShown_ = false;
    emit viewChanged();
}

void ZoomView::showEmpty()
{
    pictureShown_ = false;
    fitting_ = false;
    canvas().setPicture(QImage());
    pictureView_->setZoom(1.0);
    pictureView_->setCanvasSize(320, 240);
    canvas().clear();
    if (fullScreen_) {
        resetScrolling();
        pictureView_->resize(0, 0);
    } else {
        arrangeWindow();
    }
    emit viewChanged();
}

void ZoomView::pictureResized()
{
    pictureView_->syncSize();
    if (fullScreen_) {
        refit();
        return;
    }
    if (fitting_)
        pictureView_->setZoom(fitZoom(largestWindow() - clientFrame()));
    arrangeWindow();
    if (fitting_)
        refit();
    keepOnScreen();
    emit viewChanged();
}

// ---- Layout -------------------------------------------------------------------------------------

void ZoomView::arrangeWindow()
{
    arranging_ = true;
    const QSize shown = pictureView_->shownSize();
    resetScrolling();
    // The client area asked for is max(shown width, 320) x shown height, and as high as a panel beside it needs.
    setOuterSize(std::max(shown.width(), kMinClientW) + clientFrame().width(),
                 std::max(shown.height(), sideHeight_) + clientFrame().height());
    const QSize barRoom = makeRoomForScrollBars(shown);
    placeScrollBars(shown, barRoom);
    if (fitting_) {
        // The user may resize the window now; the picture follows (windowResized).
        window_.setMinimumSize(clientFrame().width() + kMinResizeW, clientFrame().height() + 1);
        window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    }
    arranging_ = false;
}

double ZoomView::fitZoom(QSize room) const
{
    const double w = pictureView_->canvas().ScaleWidth(), h = pictureView_->canvas().ScaleHeight();
    if (room.width() <= 0 || room.height() <= 0 || w <= 0 || h <= 0)
        return 1.0;
    return std::min({1.0, room.width() / w, room.height() / h});
}

void ZoomView::refit()
{
    if (!fitting_ || !pictureShown_)
        return;
    const QSize room = client_->size();
    const double zoom = fitZoom(room);
    // Within a pixel of what the zoom now gives, the zoom stays: a window sized to a fitted
    // picture gives it back, not a zoom a rounding away from it.
    const QSize now = pictureView_->shownSize();
    const double w = canvas().ScaleWidth(), h = canvas().ScaleHeight();
    const bool fits = now.width() <= room.width() && now.height() <= room.height();
    const bool full = now.width() >= room.width() - 1 || now.height() >= room.height() - 1 || pictureView_->zoom() == 1.0;
    if (!(fits && full && std::abs(w * zoom - now.width()) <= 1 && std::abs(h * zoom - now.height()) <= 1))
        pictureView_->setZoom(zoom);
    const QSize shown = pictureView_->shownSize();
    resetScrolling();
    pictureView_->move(std::max(0, (room.width() - shown.width()) / 2), std::max(0, (room.height() - shown.height()) / 2));
    emit viewChanged();
}

bool ZoomView::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == client_ && event->type() == QEvent::Resize)
        fitViewport();
    return QObject::eventFilter(watched, event);
}

void ZoomView::fitViewport()
{
    const int w = client_->width() - (verticalScrollBar_->isVisibleTo(client_) ? kBar : 0);
    const int h = client_->height() - (horizontalScrollBar_->isVisibleTo(client_) ? kBar : 0);
    viewport_->setGeometry(0, 0, std::max(0, w), std::max(0, h));
}

void ZoomView::resetScrolling()
{
    horizontalScrollBar_->hide();
    verticalScrollBar_->hide();
    scrollCorner_->hide();
    horizontalScrollBar_->setValue(0);
    verticalScrollBar_->setValue(0);
    pictureView_->move(0, 0);
    fitViewport();
}

QSize ZoomView::makeRoomForScrollBars(QSize picture)
{
    // Room for a scroll bar when the screen kept the client area smaller than the picture: a
    // horizontal bar needs more height, a vertical one more width.
    QSize room(0, 0);
    if (picture.width() > clientSize().width()) {
        setOuterSize(window_.width(), window_.height() + kBar);
        room.setHeight(kBar);
    }
    if (picture.height() > clientSize().height()) {
        setOuterSize(window_.width() + kBar, window_.height());
        room.setWidth(kBar);
    }
    return room;
}

void ZoomView::placeScrollBars(QSize picture, QSize barRoom)
{
    const int sw = clientSize().width();
    const int sh = clientSize().height();
    if (!barRoom.isNull()) {
        scrollCorner_->move(sw - kBar, sh - kBar);
        scrollCorner_->show();
        scrollCorner_->raise();
    }
    if (picture.width() > sw) {
        horizontalScrollBar_->setRange(0, picture.width() - sw + barRoom.width());
        horizontalScrollBar_->setValue(0);
        horizontalScrollBar_->setGeometry(0, sh - kBar, sw - barRoom.width(), kBar);
        horizontalScrollBar_->show();
        horizontalScrollBar_->raise();
    }
    if (picture.height() > sh) {
        verticalScrollBar_->setRange(0, picture.height() - sh + barRoom.height());
        verticalScrollBar_->setValue(0);
        verticalScrollBar_->setGeometry(sw - kBar, 0, kBar, sh - barRoom.height());
        verticalScrollBar_->show();
        verticalScrollBar_->raise();
    }
    fitViewport();
}

// The picture moves under the client area; the corner box, a child of the picture, moves against
// it so it stays in the window's corner.
void ZoomView::followScrollBars()
{
    const int h = horizontalScrollBar_->value();
    const int v = verticalScrollBar_->value();
    pictureView_->move(-h, -v);
    scrollCorner_->move(clientSize().width() - kBar + h, clientSize().height() - kBar + v);
}

// ---- Zoom and full screen -----------------------------------------------------------------------

void ZoomView::fit()
{
    if (!pictureShown_ || fullScreen_)
        return;
    fitting_ = true;
    pictureView_->setZoom(fitZoom(largestWindow() - clientFrame()));
    arrangeWindow();
    refit();
    keepOnScreen();
}

void ZoomView::showRealSize()
{
    if (!pictureShown_ || fullScreen_)
        return;
    const QPoint centre(client_->width() / 2, client_->height() / 2);
    zoomAround(1.0, pictureView_->mapFrom(client_, centre) / pictureView_->zoom(), centre);
}

void ZoomView::zoomIn()
{
    zoomByStep(true);
}

void ZoomView::zoomOut()
{
    zoomByStep(false);
}

void ZoomView::zoomByStep(bool up)
{
    const QPoint centre(client_->width() / 2, client_->height() / 2);
    zoomAround(nextZoom(pictureView_->zoom(), up), QPointF(pictureView_->mapFrom(client_, centre)) / pictureView_->zoom(),
               centre);
}

void ZoomView::zoomAround(double zoom, QPointF anchor, QPoint at)
{
    if (!pictureShown_ || fullScreen_)
        return;
    // No zoom makes the picture smaller than a pixel, nor larger than the 32767 pixels a window
    // system's coordinates are sure to reach.
    const double w = canvas().ScaleWidth(), h = canvas().ScaleHeight();
    zoom = std::min(std::max(zoom, 1.0 / std::min(w, h)), std::max(1.0, 32767 / std::max(w, h)));
    const bool wasFitting = fitting_;
    fitting_ = false;
    if (zoom == pictureView_->zoom() && !wasFitting) {
        emit viewChanged();
        return;
    }
    pictureView_->setZoom(zoom);
    arrangeWindow();
    keepOnScreen();
    // The anchor back under `at` as far as the scroll bars reach.
    const QPointF shownAnchor = pictureView_->toView(anchor);
    if (horizontalScrollBar_->isVisible())
        horizontalScrollBar_->setValue(int(std::lround(shownAnchor.x() - at.x())));
    if (verticalScrollBar_->isVisible())
        verticalScrollBar_->setValue(int(std::lround(shownAnchor.y() - at.y())));
    emit viewChanged();
}

void ZoomView::toggleFullScreen()
{
    if (fullScreen_) {
        leaveFullScreen();
        return;
    }
    if (!pictureShown_)
        return;
    fullScreen_ = true;
    fittingBeforeFullScreen_ = fitting_;
    zoomBeforeFullScreen_ = pictureView_->zoom();
    fitting_ = true;
    window_.menuBar()->hide();
    QPalette black = client_->palette();
    black.setColor(QPalette::Window, Qt::black);
    client_->setPalette(black);
    resetScrolling();
    window_.setMinimumSize(0, 0);
    window_.setMaximumSize(QWIDGETSIZE_MAX, QWIDGETSIZE_MAX);
    window_.showFullScreen();
    refit();
    emit viewChanged();
}

void ZoomView::leaveFullScreen()
{
    if (!fullScreen_)
        return;
    fullScreen_ = false;
    window_.showNormal();
    window_.menuBar()->show();
    paintGrey(client_);
    // The zoom the window had, unless another picture was shown meanwhile: that one takes the mode.
    if (pictureShown_) {
        fitting_ = fittingBeforeFullScreen_;
        if (fitting_)
            pictureView_->setZoom(fitZoom(largestWindow() - clientFrame()));
        else
            pictureView_->setZoom(zoomBeforeFullScreen_);
        arrangeWindow();
        keepOnScreen();
    } else {
        arrangeWindow();
    }
    emit viewChanged();
}

} // namespace quirn
