// windowstate.cpp — changing a window's stay-on-top flag recreates it, so visibility and place are kept.
#include "ui/windowstate.h"

#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include "ui/services.h"

namespace quirn {

void setTopmost(QWidget* window, bool on)
{
    // Returning when the flag already matches spares the window a needless recreation.
    if (!window || isTopmost(window) == on)
        return;
    // Changing window flags hides the widget in Qt, so visibility and position are read first and
    // put back after.
    const bool visible = window->isVisible();
    const QPoint place = window->pos();
    window->setWindowFlag(Qt::WindowStaysOnTopHint, on);
    window->move(place);
    if (visible)
        window->show();
}

bool isTopmost(const QWidget* window)
{
    return window && window->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
}

void centreIn(QWidget* window, const QRect& area)
{
    // The frame includes the window decorations. For an area of 0,0 1920×1080 and a frame of
    // 800×600, the window moves to (560, 240).
    const QSize frame = window->frameGeometry().size();
    window->move(area.x() + (area.width() - frame.width()) / 2, area.y() + (area.height() - frame.height()) / 2);
}

void centreOnScreen(QWidget* window, const Services& services)
{
    // A missing callback or an invalid area falls back to the primary screen; with neither, the
    // window is not moved.
    QRect area = services.availableArea ? services.availableArea() : QRect();
    if (!area.isValid())
        if (QScreen* screen = QGuiApplication::primaryScreen())
            area = screen->availableGeometry();
    if (area.isValid())
        centreIn(window, area);
}

void showTopmost(QWidget* window, bool& centred, const QRect& area)
{
    setTopmost(window, true);
    // Only the first show centres the window, so later shows leave it where it was.
    if (!centred) {
        centreIn(window, area);
        centred = true;
    }
    window->show();
    window->raise();
    window->activateWindow();
}

} // namespace quirn
