// Which Qt events count as operator activity for the automatic logout: mouse moves, key presses and the
// program events posted with codes 8-11, 20, 38, 45, 69, 70, 74, 86 and 87 (Qt type 1000 + code). The
// widgets' activity test and the application's event filter both read this one list; it needs QtCore
// only, so the application can use it without linking the widgets.
#pragma once

#include <QEvent>

inline bool isActivityEventType(int type)
{
    switch (type) {
    case QEvent::MouseMove:
    case QEvent::KeyPress:
    case 1008:
    case 1009:
    case 1010:
    case 1011:
    case 1020:
    case 1038:
    case 1045:
    case 1069:
    case 1070:
    case 1074:
    case 1086:
    case 1087:
        return true;
    default:
        return false;
    }
}
