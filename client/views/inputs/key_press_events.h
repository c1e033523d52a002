// Attaches handlers for single keys to a widget without subclassing it: fill the table, install the object
// as the widget's event filter. A key press whose key has a handler runs it and goes no further; every other
// event (key releases included) reaches the widget.
//
//   KeyPressEvents keys;                                         // a member of the dialog
//   keys.handlers[Qt::Key_Return] = [this](int) { openSelected(); };
//   ui->lvUsers->installEventFilter(&keys);
//
// Modifiers are not looked at (Shift+Return runs the Return handler); Enter on the keypad is another key.
// Every handler must be set. UI thread only.
#pragma once

#include <QObject>

#include <functional>
#include <map>

class KeyPressEvents : public QObject {
    Q_OBJECT

public:
    explicit KeyPressEvents(QObject* parent = nullptr);

    bool eventFilter(QObject* watched, QEvent* event) override;

    // Qt key code (QKeyEvent::key) to the function run with it.
    std::map<int, std::function<void(int)>> handlers;
};
