// A frame that reports presses, releases, clicks (a release at the press position), moves, resizes and
// showing and hiding as signals, and announces setEnabled.
#pragma once

#include "client/widgets/controls/click_reports.h"

#include <QFrame>

class QCustomFrame : public QFrame {
    Q_OBJECT

public:
    explicit QCustomFrame(QWidget* parent = nullptr);

signals:
    void clicked();
    void pressed();
    void released();
    void mouseMove(Qt::MouseButton button, int x, int y);
    void mouseDown(Qt::MouseButton button, int x, int y);
    void mouseUp(Qt::MouseButton button, int x, int y);
    void resized(QResizeEvent* event);
    void enabled(bool value);
    void shown(QShowEvent* event);
    void hidden(QHideEvent* event);

public slots:
    // QWidget::setEnabled, then enabled(value).
    void setEnabled(bool value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

    ClickState clicks;
};
