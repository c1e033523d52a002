// Where the window system has a top-level window: asked of the X server itself, since a window that the window
// manager placed may not have told Qt its place yet (Qt's geometry of it is then where it was asked to be).
//
//   const std::optional<QPoint> at = windowSystemPlace(dialog);   // the client area's top left, in Qt's pixels
//
// UI thread only.
#pragma once

#include <optional>

class QPoint;
class QWidget;

// The top left of the window's client area on the screen, in the device-independent pixels of Qt; none off the
// X11 platform, before the window exists natively, or when the server does not answer.
std::optional<QPoint> windowSystemPlace(const QWidget& window);
