// Shared pieces of the panel tests: mouse and key events delivered straight to a widget, the application's
// override cursor stack, and the client's style sheet.
#pragma once

#include <QEvent>
#include <QPoint>
#include <QString>

#include <string>

class QWidget;

namespace panels_test {

// A mouse event at a local position; button is the one that changed, buttons those held afterwards.
void sendMouse(QWidget& widget, QEvent::Type type, QPoint position, Qt::MouseButton button, Qt::MouseButtons buttons);
void sendKey(QWidget& widget, int key, Qt::KeyboardModifiers modifiers);

// How many override cursors are pushed (the stack is left as it was).
int overrideCursorDepth();
void popAllOverrideCursors();

// The client's style sheet, resources/kova.css, as text.
QString styleSheetText();

// Added to a screenshot's name, so the runs of one test on other platforms and scales keep their own
// pictures: "" offscreen at ratio 1, else for example "_xcb_x2".
std::string screenshotVariant();

}  // namespace panels_test
