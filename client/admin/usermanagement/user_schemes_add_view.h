// The dialog that names a new user scheme. It only hands the name back; the user-scheme screens post the
// scheme. Ok is enabled exactly while the name holds more than blanks:
//
//   UserSchemesAddView view(nullptr);
//   if (view.exec() == QDialog::Accepted) { postScheme(view.name()); }
//
// Modal to its parent window, frameless, dragged by its title bar. UI thread only.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_kinds.h"

#include <QDialog>

#include <string>

class QPushButton;
class Ui_UserSchemesAddView;

class UserSchemesAddView : public FunctionEventReceiver<QDialog> {
public:
    explicit UserSchemesAddView(QWidget* parent);
    ~UserSchemesAddView() override;
    UserSchemesAddView(const UserSchemesAddView&) = delete;
    UserSchemesAddView& operator=(const UserSchemesAddView&) = delete;

    // The name as typed (UTF-8), blanks included.
    std::string name() const;
    QPushButton* okButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    bool checkName(const std::string& value);
    void nameEdited(const QString& text);

    Ui_UserSchemesAddView* form;
    ValidatorLineEdit nameField;
};
