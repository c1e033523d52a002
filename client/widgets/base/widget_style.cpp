#include "client/widgets/base/widget_style.h"

#include <QStyle>
#include <QWidget>

void refreshStyle(QWidget* widget)
{
    if (!widget) {
        return;
    }
    widget->style()->unpolish(widget);
    widget->style()->polish(widget);
    widget->update();
}

void setStyleProperty(QWidget* widget, const char* name, const QVariant& value)
{
    if (!widget) {
        return;
    }
    widget->setProperty(name, value);
    refreshStyle(widget);
}
