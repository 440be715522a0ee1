// windowstate.h — the batch windows' shared window handling: topmost on and off, centring.
#pragma once

#include <QRect>

class QWidget;

namespace quirn {

// Puts the window above (or back among) the others without moving it or changing whether it shows.
void setTopmost(QWidget* window, bool on);
bool isTopmost(const QWidget* window);
// Moves the window so its frame is centred in `area`.
void centreIn(QWidget* window, const QRect& area);
// Shows a dialog topmost and active, centred in `area` the first time (`centred` remembers it).
void showTopmost(QWidget* window, bool& centred, const QRect& area);

} // namespace quirn
