// A graphics view that reports presses, releases, clicks (a release at the press position), moves, drag
// moves and drops as signals before the view's own handling.
#pragma once

#include "client/widgets/controls/click_reports.h"

#include <QGraphicsView>

class QCustomGraphicsView : public QGraphicsView {
    Q_OBJECT

public:
    explicit QCustomGraphicsView(QWidget* parent = nullptr);

signals:
    void clicked();
    void pressed();
    void released();
    void mouseMove(Qt::MouseButton button, int x, int y);
    void mouseDown(Qt::MouseButton button, int x, int y);
    void mouseUp(Qt::MouseButton button, int x, int y);
    void dragMove(QDragMoveEvent* event);
    void dragDrop(QDropEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

    ClickState clicks;
};
