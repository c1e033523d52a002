#include "client/widgets/controls/custom_color_button.h"

#include <QColorDialog>
#include <QMouseEvent>
#include <QPointer>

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
    // The dialog runs its own event loop, in which the button may be destroyed; the dialog goes with it.
    QPointer<QCustomColorButton> self(this);
    QPointer<QColorDialog> dialog = new QColorDialog(color_, this);
    dialog->setWindowFlags(Qt::Dialog | Qt::FramelessWindowHint);
    const int result = dialog->exec();
    if (!self) {
        return;
    }
    QColor chosen = color_;
    if (dialog && result == QDialog::Accepted) {
        const QColor selected = dialog->selectedColor();
        chosen = QColor(selected.red(), selected.green(), selected.blue());
    }
    delete dialog.data();
    if (chosen.rgba() != color_.rgba() || !color_.isValid()) {
        color_ = chosen;
        applyStyle();
        emit colorChanged(color_);
        emit colorCodeChanged(color_.name());
    }
    QCustomPushButton::mousePressEvent(event);
}
