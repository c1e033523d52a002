// A table widget that reports its raw input events as signals. With handleMouseEvents cleared the mouse
// signals still come but the table no longer selects or edits cells by mouse. mouseEnter and mouseLeave are
// declared for forms that connect them but are never emitted.
#pragma once

#include <QTableWidget>

class QCustomTableWidget : public QTableWidget {
    Q_OBJECT

public:
    explicit QCustomTableWidget(QWidget* parent = nullptr);

    bool handleMouseEvents = true;

signals:
    void keyPress(QKeyEvent* event);
    void keyRelease(QKeyEvent* event);
    void focusIn(QFocusEvent* event);
    void focusOut(QFocusEvent* event);
    void mouseMove(QMouseEvent* event);
    void mousePress(QMouseEvent* event);
    void mouseRelease(QMouseEvent* event);
    void mouseDoubleClick(QMouseEvent* event);
    void mouseEnter(QEvent* event);
    void mouseLeave(QEvent* event);
    void mouseWheel(QWheelEvent* event);

public slots:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
};
