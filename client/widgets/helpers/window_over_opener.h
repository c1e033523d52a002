// A dialog or tool window over the window it was opened from: transient for that window (a window manager
// keeps it above it, and a click on that window never buries it) and inside the available area of the
// screen, at any scale, also when it grows while it shows (a message that appears in it).
//
//   keepOverOpener(dialog, this);   // before exec() or show(); again for another opener
//   dialog.exec();
//   keepCentredOverOpener(question, &dialog);   // centred over its opener too
//
// UI thread only.
#pragma once

class QRect;
class QWidget;

// Makes `window` transient for the top-level window of `opener` (none: the active window), and from its
// next show on keeps it inside that screen's available area.
void keepOverOpener(QWidget& window, const QWidget* opener);
// As keepOverOpener, and its frame centred over the opener's window at each show and change of size (a
// question over the dialog that asks it), still inside the area.
void keepCentredOverOpener(QWidget& window, const QWidget* opener);
// The area a window over the opener may take: its screen's available area (the active window's, else the
// primary screen's, without an opener).
QRect availableAreaFor(const QWidget* opener);
// Shrinks the window to the area (not below its least size) and moves its frame inside it.
void fitIntoArea(QWidget& window, const QRect& area);
