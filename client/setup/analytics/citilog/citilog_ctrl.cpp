#include "client/setup/analytics/citilog/citilog_ctrl.h"

#include "client/setup/analytics/citilog/citilog_view.h"

CitilogCtrl::CitilogCtrl() : view_(new CitilogView(nullptr))
{
    view_->hide();
}

CitilogCtrl::~CitilogCtrl()
{
    delete view_.data();
}

void CitilogCtrl::setVisible(bool visible)
{
    if (view_) {
        view_->setVisible(visible);
    }
}

void CitilogCtrl::setEnabled(bool enabled)
{
    if (view_) {
        view_->setEnabled(enabled);
    }
}

// Defined here, where the page's type is complete: the guarded pointer converts only then.
CitilogView* CitilogCtrl::view() const
{
    return view_;
}
