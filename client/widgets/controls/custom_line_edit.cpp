#include "client/widgets/controls/custom_line_edit.h"

#include <QColor>
#include <QKeyEvent>

QString textColorStyleSheet(const QColor& color)
{
    return QStringLiteral("color: stylesheet").replace(QStringLiteral("stylesheet"), color.name());
}

QCustomLineEdit::QCustomLineEdit(QWidget* parent) : QLineEdit(parent)
{
}

void QCustomLineEdit::setTextColor(const QColor& color)
{
    setStyleSheet(textColorStyleSheet(color));
}

void QCustomLineEdit::setTextColor(const QString& colorName)
{
    QColor color;
    color.setNamedColor(colorName);
    setTextColor(color);
}

void QCustomLineEdit::setTextColor(QRgb color)
{
    setTextColor(QColor(color));
}

void QCustomLineEdit::mousePressEvent(QMouseEvent* event)
{
    emit pressed(event);
    QLineEdit::mousePressEvent(event);
}

void QCustomLineEdit::keyPressEvent(QKeyEvent* event)
{
    emit keyDown(event->key());
    QLineEdit::keyPressEvent(event);
}

void QCustomLineEdit::keyReleaseEvent(QKeyEvent* event)
{
    emit keyUp(event->key());
    emit keyPress(event->key());
    QWidget::keyReleaseEvent(event);
}

void QCustomLineEdit::focusInEvent(QFocusEvent* event)
{
    emit enterFocus(event);
    QLineEdit::focusInEvent(event);
}

void QCustomLineEdit::focusOutEvent(QFocusEvent* event)
{
    emit leaveFocus(event);
    QLineEdit::focusOutEvent(event);
}
