#include "client/widgets/base/widget_style.h"

#include <QStyle>
#include <QWidget>

void refreshStyle(QWidget* widget)
{
    if (!widget) {
        return;
    }
    // A widget not polished yet takes its properties and style sheet when it is first shown; polishing it
    // now would only be done again then.
    if (!widget->testAttribute(Qt::WA_WState_Polished)) {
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
