#include "client/widgets/controls/custom_color_button.h"

#include <QColorDialog>
#include <QMouseEvent>

QCustomColorButton::QCustomColorButton(QWidget* parent) : QCustomPushButton(parent)
{
    applyStyle();
}

QString QCustomColorButton::colorCode() const
{
    return color_.name();
}

void QCustomColorButton::setColorCode(const QString& code)
{
    color_.setNamedColor(code);
    applyStyle();
}

void QCustomColorButton::setColor(const QColor& color)
{
    color_ = color;
    applyStyle();
}

void QCustomColorButton::clear()
{
    color_ = QColor(0xbb, 0xbb, 0xbb);
    applyStyle();
}

void QCustomColorButton::applyStyle()
{
    setStyleSheet(QStringLiteral("border:1px solid #181818; background-color: stylesheet")
                      .replace(QStringLiteral("stylesheet"), color_.name()));
}

void QCustomColorButton::mousePressEvent(QMouseEvent* event)
{
    QColorDialog dialog(color_, this);
    dialog.setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    QColor chosen = color_;
    if (dialog.exec() == QDialog::Accepted) {
        const QColor selected = dialog.selectedColor();
        chosen = QColor(selected.red(), selected.green(), selected.blue());
    }
    if (chosen.rgba() != color_.rgba() || !color_.isValid()) {
        color_ = chosen;
        applyStyle();
        emit colorChanged(color_);
        emit colorCodeChanged(color_.name());
    }
    QCustomPushButton::mousePressEvent(event);
}
