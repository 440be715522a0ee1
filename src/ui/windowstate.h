// windowstate.h — the windows' shared placement: topmost on and off, centring on the screen.
#pragma once

#include <QRect>

class QWidget;

namespace quirn {

struct Services;

// Puts the window above (or back among) the others without moving it or changing whether it shows.
void setTopmost(QWidget* window, bool on);
bool isTopmost(const QWidget* window);
// Moves the window so its frame is centred in `area`.
void centreIn(QWidget* window, const QRect& area);
// Centres the window in the screen's available area (Services::availableArea, else the primary
// screen's); a window with no screen to go by stays where it is.
void centreOnScreen(QWidget* window, const Services& services);
// Shows a dialog topmost and active, centred in `area` the first time (`centred` remembers it).
void showTopmost(QWidget* window, bool& centred, const QRect& area);

} // namespace quirn
