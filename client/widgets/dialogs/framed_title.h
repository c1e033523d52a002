// A dialog of the window manager's, with its title bar and close button, so that it can be moved and closed as
// any window. Its own title label names the window, and stands in for a title bar only where nobody draws a
// frame around it (no window manager runs): where the window has a frame, the label is hidden, so that the
// title shows once.
//
//   useFramedTitle(*this, *form_->laTitleBar);   // in the constructor, once the label holds the title
//
// UI thread only.
#pragma once

class QDialog;
class QLabel;
class QWidget;

// Gives the dialog the window manager's title bar and its label's text as the window's title; from then on
// the label shows only while the window has no frame (read again as the window shows, moves, is activated and
// painted).
void useFramedTitle(QDialog& dialog, QLabel& titleLabel);
// Whether something drew a frame around the top-level window (its native window has frame margins).
bool windowHasFrame(const QWidget& window);
