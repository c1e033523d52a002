/*
 * Either branch leaves the widget a child of the container, since adding to an installed layout
 * reparents it.
 */
#include "client/widgets/base/container_placement.h"

#include <QLayout>
#include <QWidget>

void placeInContainer(QWidget* widget, QWidget* container)
{
    if (widget == nullptr || container == nullptr) {
        return;
    }
    if (container->layout() != nullptr) {
        container->layout()->addWidget(widget);
    } else {
        widget->setParent(container);
    }
}
