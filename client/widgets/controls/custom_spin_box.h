// A spin box that reports a key's release after its press (keyPress), wheel steps with a "handled" flag that
// keeps the step from changing the value, and focus changes.
#pragma once

#include <QPoint>
#include <QSpinBox>

class QCustomSpinBox : public QSpinBox {
    Q_OBJECT

public:
    explicit QCustomSpinBox(QWidget* parent = nullptr);

signals:
    void keyPress(int key);
    void mouseWheel(Qt::KeyboardModifiers modifiers, int delta, QPoint position, bool& handled);
    void enterFocus(QFocusEvent* event);
    void leaveFocus(QFocusEvent* event);

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

    int lastKey = 0;
    bool keyPressed = false;
};
