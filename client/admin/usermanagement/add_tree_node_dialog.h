// The dialog that names a new top-level node of a user-management tree (a device group, a user group). The
// name rule (fieldNameRule: not blank, at most 256 characters, not taken as the caller's check tells) shows
// its reason under the field; OK is enabled exactly while the rule takes the name:
//
//   AddTreeNodeDialog dialog(QObject::tr("Add Device Group"), [&](const std::string& value,
//                            const std::string& field, bool flag) { return model.isUnique(value, field, flag); });
//   if (dialog.exec() == QDialog::Accepted) { post(dialog.text()); }
//
// Modal, with the window manager's title bar. UI thread only.
#pragma once

#include "client/widgets/base/function_event_receiver.h"
#include "client/widgets/fields/validator_kinds.h"

#include <QDialog>

#include <functional>
#include <string>

class QPushButton;
class Ui_AddTreeNodeDialog;

class AddTreeNodeDialog : public FunctionEventReceiver<QDialog> {
public:
    // value, field name ("name"), flag (false): whether the name may be used.
    using CheckFunction = std::function<bool(const std::string&, const std::string&, bool)>;

    AddTreeNodeDialog(const QString& caption, CheckFunction check);
    ~AddTreeNodeDialog() override;
    AddTreeNodeDialog(const AddTreeNodeDialog&) = delete;
    AddTreeNodeDialog& operator=(const AddTreeNodeDialog&) = delete;

    // The name without the blanks around it.
    std::string text() const;
    QPushButton* okButton() const;

protected:
    void showEvent(QShowEvent* event) override;

private:
    // The caller's check of a non-empty name; its verdict also becomes the okay mark, posted so that the
    // validation pass running now does not clear it again.
    bool checkName(const std::string& value);
    void nameEdited(const QString& text);

    Ui_AddTreeNodeDialog* ui;
    CheckFunction check_;
    ValidatorLineEdit nameValidator;
};
