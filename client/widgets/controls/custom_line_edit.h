// A line edit that reports presses, keys and focus changes as signals. keyPress follows every key release.
#pragma once

#include <QLineEdit>

class QCustomLineEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit QCustomLineEdit(QWidget* parent = nullptr);

    // Replaces the style sheet with "color: <the colour's #rrggbb>".
    void setTextColor(const QColor& color);
    void setTextColor(const QString& colorName);
    void setTextColor(QRgb color);

signals:
    void pressed(QMouseEvent* event);
    void keyPress(int key);
    void keyUp(int key);
    void keyDown(int key);
    void enterFocus(QFocusEvent* event);
    void leaveFocus(QFocusEvent* event);

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
};

// The style sheet of the line edit and the date-time edit for a text colour.
QString textColorStyleSheet(const QColor& color);
