// Dialogs open in the middle of the monitor the operator works on: the screen that holds the application's
// active window, or the primary screen when no window is active.
#pragma once

#include <QPoint>

class QRect;
class QSize;
class QWidget;

// Moves the widget so that it is centred on the active window's screen, keeping its size. A widget larger
// than the screen is placed above and left of the screen's corner; the position is never clamped.
void centerOnActiveScreen(QWidget* widget);

// The top-left corner that centres a widget of the given size on the screen geometry: left + width / 2 -
// size.width / 2 (and the same for y), each division truncating toward zero.
QPoint centeredPosition(const QRect& screen, const QSize& size);
