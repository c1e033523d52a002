// The label of the client's forms that doubles as an image button, a link and a small drawing surface.
//
// Clicks: a press starts a timer of the double-click interval. A release where the press (or the last move)
// was emits clicked and stops the timer; a timer that runs out first emits clicked too, so a long press
// clicks once from the timer and once more on its release. A double click stops the timer and marks the
// label: the press that follows a double click only clears the mark and is not counted.
//
// Horizontal wheel steps emit mouseWheelHorizontal with two points 20 pixels apart, so owners can scroll
// content sideways; from each such step until 200 ms after the last one, mouse presses, releases, moves and
// vertical wheel steps are dropped entirely.
//
// The four function objects are called where the matching signals are emitted; an exception from one is
// caught and logged. UI thread only.
#pragma once

#include <QLabel>
#include <QPoint>

#include <functional>

class QTimer;

class QCustomLabel : public QLabel {
    Q_OBJECT

public:
    explicit QCustomLabel(QWidget* parent = nullptr);
    ~QCustomLabel() override;

    // Replaces the whole style sheet: the given colour for the text, grey (#606060) while disabled.
    void setColor(const QString& color);
    void setColor(const QColor& color);
    void setColor(QRgb color);

    // The single-click timer's interval (the double-click interval at construction) and how long horizontal
    // scrolling blocks the mouse (200 ms).
    void setSingleClickInterval(int milliseconds);
    void setHorizontalScrollBlockInterval(int milliseconds);

    std::function<void(QCustomLabel*)> onClick;
    std::function<void(QCustomLabel*, int x, int y)> onMousePress;
    std::function<void(QCustomLabel*, int x, int y)> onMouseRelease;
    std::function<void(QCustomLabel*, int x, int y)> onMouseDrag;

signals:
    void clicked();
    void pressed();
    void released();
    void mouseMove(Qt::MouseButton button, int x, int y);
    void mouseDown(Qt::MouseButton button, int x, int y);
    void mouseUp(Qt::MouseButton button, int x, int y);
    void doubleClicked(QMouseEvent* event);
    void mouseEnter(QEvent* event);
    void mouseLeave(QEvent* event);
    void mouseWheel(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled);
    void mouseWheelHorizontal(QPoint from, QPoint to);
    void keyPress(int key);
    void enterFocus(QFocusEvent* event);
    void leaveFocus(QFocusEvent* event);
    void dragMove(QDragMoveEvent* event);
    void dragDrop(QDropEvent* event);
    void resized(QResizeEvent* event);
    void painted(QPaintEvent* event);
    void shown(QShowEvent* event);
    void hidden(QHideEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void enterEvent(QEvent* event) override;
    void leaveEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;

private slots:
    void singleClick();
    void horizontalScrollTimerTimeout();

protected:
    // State that subclasses (the picture label) read.
    QTimer* singleClickTimer;  // child of the label
    QTimer* horizontalScrollTimer;  // child of the label
    QPoint lastPos;  // rounded position of the last counted press or the last move
    bool mousePressed = false;  // a counted press has not been released yet
    bool afterDoubleClick = false;
    bool scrolling = false;  // a horizontal wheel gesture is in progress

private:
    void emitClicked();
};
