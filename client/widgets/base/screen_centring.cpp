/*
 * Picks the active window's screen, else the primary one, and moves the widget to its middle; with
 * no screen at all the widget stays put.
 */
#include "client/widgets/base/screen_centring.h"

#include <QApplication>
#include <QGuiApplication>
#include <QRect>
#include <QScreen>
#include <QSize>
#include <QWidget>

void centerOnActiveScreen(QWidget* widget)
{
    if (!widget) {
        return;
    }
    QScreen* screen = nullptr;
    if (QWidget* active = QApplication::activeWindow()) {
        screen = active->screen();
    }
    if (!screen) {
        screen = QGuiApplication::primaryScreen();
    }
    if (!screen) {
        return;
    }
    widget->move(centeredPosition(screen->geometry(), widget->size()));
}

QPoint centeredPosition(const QRect& screen, const QSize& size)
{
    // Each half is cut to an integer: a screen at left 1920, width 1920 and a widget 801 wide give
    // 1920 + 960 - 400 = 2480.
    return QPoint(screen.left() + screen.width() / 2 - size.width() / 2,
                  screen.top() + screen.height() / 2 - size.height() / 2);
}
