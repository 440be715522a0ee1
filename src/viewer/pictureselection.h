// pictureselection.h — the rectangle dragged over the main window's picture: its outline, blinking once made.
#pragma once

#include <QObject>
#include <QPoint>

#include <functional>

#include "effects/effects.h"
#include "ui/canvasview.h"
#include "viewer/rectshape.h"

class QTimer;

namespace quirn {

// A drag with the left button from a pixel makes the rectangle from there to the pointer; the right
// button takes it away. Positions are in picture pixels at every zoom.
class PictureSelection : public QObject {
    Q_OBJECT
public:
    // The outline ("Shape1") goes over `view`; its blinking timer is "mTim".
    PictureSelection(CanvasView* view, QObject* parent);

    // The selection as the effects see it, in canvas pixels.
    Selection selection() const;
    // A dragged selection stands (its clearing offered).
    bool isMade() const { return made_; }
    // A drag with the left button is under way from dragAnchor().
    bool isDragging() const { return dragging_; }
    QPoint dragAnchor() const { return dragAnchor_; }

    // The pointer on the picture; the caller lets a left press through only while a picture is shown.
    void press(Qt::MouseButton button, QPoint pixel);
    void move(Qt::MouseButtons buttons, QPoint pixel);
    void release(Qt::MouseButton button);

    // One step of the outline's blinking (the timer's tick).
    void blink();
    void clear();

    // Picks the blinking outline's colour: 0..5, an index into the palette (a seam for tests).
    void setBlinkColourPicker(std::function<int()> pick) { pickBlinkColour_ = std::move(pick); }

signals:
    // A selection was made or cleared; the menu follows.
    void changed();

private:
    RectShape* frame_ = nullptr;
    QTimer* blinkTimer_ = nullptr; // every 100 ms
    bool made_ = false;
    bool dragging_ = false;
    QPoint dragAnchor_;
    std::function<int()> pickBlinkColour_;
};

} // namespace quirn
