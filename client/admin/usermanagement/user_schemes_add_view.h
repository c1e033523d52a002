// The dialog that names a new user scheme. It only hands the name back; the user-scheme screens post the
// scheme. Ok is enabled exactly while the name rule takes the name (not blank, at most 256 characters, no
// other scheme's as `isUnique` tells), whose reason shows under the field:
//
//   UserSchemesAddView view(nullptr, [&](const std::string& name) { return model.isUnique(name, "name", false); });
//   if (view.exec() == QDialog::Accepted) { postScheme(view.name()); }
//
// Modal to its parent window, with the window manager's title bar. UI thread only.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_kinds.h"

#include <QDialog>

#include <string>

class QPushButton;
class Ui_UserSchemesAddView;

class UserSchemesAddView : public FunctionEventReceiver<QDialog> {
public:
    // isUnique: whether no scheme holds the name; empty: every name is free.
    explicit UserSchemesAddView(QWidget* parent, ValidatorWidget::UniqueCheck isUnique = {});
    ~UserSchemesAddView() override;
    UserSchemesAddView(const UserSchemesAddView&) = delete;
    UserSchemesAddView& operator=(const UserSchemesAddView&) = delete;

    // The name as typed (UTF-8), without the blanks around it.
    std::string name() const;
    QPushButton* okButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    void nameEdited(const QString& text);

    Ui_UserSchemesAddView* form;
    ValidatorWidget::UniqueCheck isUnique_;
    ValidatorLineEdit nameField;
};
