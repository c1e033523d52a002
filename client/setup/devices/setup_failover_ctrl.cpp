/*
 * Holds one widget made by a factory and places, shows or hides it; without a widget each call
 * does nothing.
 */
#include "client/setup/devices/setup_failover_ctrl.h"

#include "common/system/logger/logger.h"

#include <QLayout>
#include <QVBoxLayout>

SetupFailoverCtrl::SetupFailoverCtrl(const ViewFactory& factory)
{
    std::unique_ptr<QWidget> made = factory ? factory() : nullptr;
    if (made == nullptr) {
        vms_common::logger::Logger::instance().warningf("SetupFailoverCtrl: no failover view; the page stays empty");
        return;
    }
    made->hide();
    // From here until addToLayout gives the widget a parent, only the destructor frees it. The
    // QPointer turns null when a container deletes the widget first, which prevents a second
    // delete.
    view_ = made.release();
}

SetupFailoverCtrl::~SetupFailoverCtrl()
{
    if (view_ != nullptr) {
        view_->hide();
        delete view_.data();
    }
}

void SetupFailoverCtrl::addToLayout(QWidget* container)
{
    if (view_ == nullptr || container == nullptr) {
        return;
    }
    QLayout* layout = container->layout();
    if (layout == nullptr) {
        layout = new QVBoxLayout(container);
        layout->setContentsMargins(0, 0, 0, 0);
    }
    layout->addWidget(view_);
}

void SetupFailoverCtrl::setVisible(bool visible)
{
    if (view_ != nullptr) {
        view_->setVisible(visible);
    }
}
