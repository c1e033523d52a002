/*
 * Sets up a Designer form on a custom widget and adds mouse handlers that call the base first;
 * press and release then update the press point and flag that subclasses share.
 */
#include "client/viewer/controls/utility_form.h"

#include "ui_utility_form.h"

#include <QMouseEvent>

#include <cmath>

TfoUtility::TfoUtility(QWidget* parent) : QCustomWidget(parent), utilityUi(new Ui_foUtility())
{
    utilityUi->setupUi(this);
}

TfoUtility::~TfoUtility()
{
    delete utilityUi;
}

void TfoUtility::mousePressEvent(QMouseEvent* event)
{
    QCustomWidget::mousePressEvent(event);
    // Adding 0.5 before floor rounds halves upward, also below zero: -2.5 becomes -2.
    utilityPressPoint = QPoint(static_cast<int>(std::floor(event->localPos().x() + 0.5)),
                               static_cast<int>(std::floor(event->localPos().y() + 0.5)));
    utilityPressed = true;
}

void TfoUtility::mouseReleaseEvent(QMouseEvent* event)
{
    QCustomWidget::mouseReleaseEvent(event);
    utilityPressed = false;
}

void TfoUtility::mouseMoveEvent(QMouseEvent* event)
{
    QCustomWidget::mouseMoveEvent(event);
}
