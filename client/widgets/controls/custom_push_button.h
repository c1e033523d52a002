// A push button that reports the pointer entering and leaving, presses, releases, moves, double clicks and
// showing and hiding as signals, before Qt's normal handling.
#pragma once

#include <QPushButton>

class QCustomPushButton : public QPushButton {
    Q_OBJECT

public:
    explicit QCustomPushButton(QWidget* parent = nullptr);

signals:
    void mouseEnter(QEvent* event);
    void mouseLeave(QEvent* event);
    void mouseUp(Qt::MouseButton button, int x, int y);
    void mouseDown(Qt::MouseButton button, int x, int y);
    void mouseMove(Qt::MouseButton button, Qt::MouseButtons buttons, int x, int y);
    void doubleClicked(Qt::MouseButton button, int x, int y);
    void shown(QShowEvent* event);
    void hidden(QHideEvent* event);

protected:
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
};
