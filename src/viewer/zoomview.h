// zoomview.h — the main window's picture view: the picture at a zoom in the client area, its scroll bars, fitting and full screen.
#pragma once

#include <QObject>
#include <QPoint>
#include <QPointF>
#include <QSize>

#include "platform/canvas.h"
#include "ui/canvasview.h"
#include "ui/services.h"

class QLabel;
class QMainWindow;
class QScrollBar;

namespace quirn {

// The zoom belongs to this view alone: the picture, its undo steps, the selection and what is saved
// are in picture pixels at every zoom. At any zoom the window is laid out as at real size for the
// picture as shown (its size at the zoom), so the view sizes the window it serves.
//
// Sizes are in pixels. The client area is the window's central widget; clientFrame() is what the
// window adds around it (the menu bar), so a client of W x H is asked for as a window of
// (W + clientFrame().width()) x (H + clientFrame().height()). The window system's limit is the
// screen's available area (Services::availableArea) less the window decoration.
//
// The scroll bars count up as Qt's do: from 0 (picture at the left/top) to the picture's width less
// the visible width (height less visible height); the picture sits at minus their values.
class ZoomView : public QObject {
    Q_OBJECT
public:
    // Builds the client area ("client") as `window`'s central widget, with the picture ("Picture1"),
    // the corner box between the scroll bars ("Label1") and the scroll bars ("HS1", "VS1").
    ZoomView(QMainWindow& window, Services& services);

    CanvasView* pictureView() const { return pictureView_; }
    QWidget* client() const { return client_; }
    Canvas& canvas() { return pictureView_->canvas(); }

    // What the window adds around the client area, measured while the window has its designed size.
    void measureClientFrame();
    // With the information panel shown, its width (and the separator before it) too.
    QSize clientFrame() const { return clientFrame_ + QSize(sideWidth_, 0); }
    // A panel beside the client area came or went: the window grows or shrinks by its width, the
    // client area keeping its size (a fitted picture is fitted again to the room left). While it is
    // there the client area is at least `height` high, so the panel beside it can be read.
    void setSidePanel(int width, int height);
    QSize clientSize() const;

    // Shown pixels per picture pixel now.
    double zoom() const { return pictureView_->zoom(); }
    // The last load showed a picture.
    bool showsPicture() const { return pictureShown_; }
    // The picture is fitted to the window (and follows its size) rather than at a zoom of its own.
    bool isFitting() const { return fitting_; }
    bool isFullScreen() const { return fullScreen_; }

    // A picture just loaded: fitted into the largest window the screen allows (never above 100 %)
    // when `fit`, else at real size; the window sized to it and the scroll bars placed where the
    // screen kept it smaller. In full screen it is fitted to the screen.
    void showPicture(bool fit);
    // A load that failed: no pixel shows, the layout stays.
    void showNoPixels();
    // No picture: the grey empty canvas, as before the first one.
    void showEmpty();
    // An edit or its undo changed the picture's size: laid out again, fitted if it was.
    void pictureResized();

    // The view menu: fitted to the window (which may then be resized), at real size, a step of
    // the zoom in or out around the client area's centre, and full screen.
    void fit();
    void showRealSize();
    void zoomIn();
    void zoomOut();
    void toggleFullScreen();
    void leaveFullScreen();

    // The window was resized: never narrower than a client of 260 pixels; a fitted picture follows.
    void windowResized();

signals:
    // The zoom, the fitting, full screen or the picture shown changed; the caption and the menu follow.
    void viewChanged();

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;

private:
    // Sizes the window to the picture as shown and places the scroll bars (at real size: the
    // layout after a load); while fitting, the window may then be resized.
    void arrangeWindow();
    // The zoom that fits the picture into `room` (client pixels), at most 1.
    double fitZoom(QSize room) const;
    // While fitting: the zoom for the client area now, the picture centred in it.
    void refit();
    // A zoom of the picture's own: the window laid out for it, the picture point `anchor` kept
    // under the client point `at` where the scroll bars allow.
    void zoomAround(double zoom, QPointF anchor, QPoint at);
    // A zoom step around the client area's centre.
    void zoomByStep(bool up);
    // No bars, the picture at the origin, the bars' positions agreeing with it.
    void resetScrolling();
    // The picture's frame: the client area less the scroll bars shown.
    void fitViewport();
    // Grows the window by a scroll bar's thickness for each way the picture still overflows the
    // client area; returns the room taken (width for a vertical bar, height for a horizontal one).
    QSize makeRoomForScrollBars(QSize picture);
    void placeScrollBars(QSize picture, QSize barRoom);
    void followScrollBars();
    // Sets the window to outer size w x h, kept within what the screen allows.
    void setOuterSize(int w, int h);
    QSize largestWindow() const;
    void keepOnScreen();

    QMainWindow& window_;
    Services& services_;

    QWidget* client_ = nullptr; // the central widget ("client")
    // The frame the picture scrolls in: the client area less the scroll bars ("viewport").
    QWidget* viewport_ = nullptr;
    // The picture at the zoom ("Picture1").
    CanvasView* pictureView_ = nullptr;
    // Grey box in the corner between the two scroll bars, inside the picture view ("Label1").
    QLabel* scrollCorner_ = nullptr;
    QScrollBar* horizontalScrollBar_ = nullptr; // "HS1"
    QScrollBar* verticalScrollBar_ = nullptr;   // "VS1"

    QSize clientFrame_;
    int sideWidth_ = 0;
    int sideHeight_ = 0;
    bool measured_ = false; // measureClientFrame has run: the window is arranged from then on
    bool pictureShown_ = false;
    bool fitting_ = false;
    bool fullScreen_ = false;
    bool arranging_ = false; // the window is being sized by arrangeWindow(), not by the user
    bool fittingBeforeFullScreen_ = false;
    double zoomBeforeFullScreen_ = 1.0;
};

} // namespace quirn
