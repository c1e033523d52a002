// A slider whose clicks, wheel steps and keys are requests rather than changes: a click reports the value at
// the clicked x (minimum + x / width * (maximum - minimum)) through clicked, a wheel step asks for one step
// through activated without moving the slider, and the arrow and page keys report the new value through
// activated and keyPress/keyRelease.
#pragma once

#include <QPoint>
#include <QSlider>

class QCustomSlider : public QSlider {
    Q_OBJECT

public:
    explicit QCustomSlider(QWidget* parent = nullptr);

    // Presses and releases stop here instead of travelling on to the parent.
    bool acceptMouseEvents = true;
    // Every value change also emits activated.
    bool emitActivatedOnChange = false;

    // A release at the position of its press.
    virtual void click(QMouseEvent* event);

signals:
    void clicked(double value);
    void mouseDown(Qt::MouseButton button, int x, int y);
    void mouseUp(Qt::MouseButton button, int x, int y);
    void activated(int value);
    void keyPress(int value);
    void keyRelease(int value);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;

    QPoint pressPos;
    bool mousePressed = false;

private slots:
    void valueChangedEmitted(int value);
};
