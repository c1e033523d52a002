#include "client/macros/pages/user_schemes_ctrl.h"

namespace client_macros {

UserSchemesCtrl::UserSchemesCtrl(const std::function<QWidget*()>& makeView) : view(makeView ? makeView() : nullptr)
{
    if (view.isNull()) {
        view = new QWidget();
        view->setObjectName(QStringLiteral("UserSchemesView"));
    }
    view->setVisible(false);
}

UserSchemesCtrl::~UserSchemesCtrl()
{
    // data() is null once the widget was deleted elsewhere, and deleting null does nothing.
    delete view.data();
}

void UserSchemesCtrl::setVisible(bool visible)
{
    if (view) {
        view->setVisible(visible);
    }
}

void UserSchemesCtrl::setEnabled(bool enabled)
{
    if (view) {
        view->setEnabled(enabled);
    }
}

}  // namespace client_macros
