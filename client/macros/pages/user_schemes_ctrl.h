// The setup page "User Schemes": the controller makes the page widget, hides it until the page is chosen,
// shows, enables and deletes it. The settings bar places the widget into its page container, which then
// is its Qt parent too; the controller therefore holds it weakly and deletes it only while it still
// lives, so whichever of the two goes first, the widget is deleted exactly once.
//
//   auto schemes = std::make_shared<UserSchemesCtrl>(makeView);   // makeView: the user schemes widget
//   container->layout()->addWidget(schemes->view);
//   schemes->setVisible(true);  schemes->setEnabled(allowed);
//
// UI thread only.
#pragma once

#include <QPointer>
#include <QWidget>

#include <functional>

namespace client_macros {

class UserSchemesCtrl {
public:
    // makeView builds the page widget without a parent; without one a plain placeholder widget stands in.
    explicit UserSchemesCtrl(const std::function<QWidget*()>& makeView = {});
    ~UserSchemesCtrl();
    UserSchemesCtrl(const UserSchemesCtrl&) = delete;
    UserSchemesCtrl& operator=(const UserSchemesCtrl&) = delete;

    void setVisible(bool visible);
    void setEnabled(bool enabled);

    // Null once whoever else owns it (the page container) has deleted it.
    QPointer<QWidget> view;
};

}  // namespace client_macros
