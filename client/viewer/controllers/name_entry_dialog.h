// The name-entry dialog: a frameless modal dialog with a title bar (the handle to drag it by), a "Name"
// field, a message line and Ok and Cancel. The dialog itself judges only whether the name is empty or
// unchanged; whether a changed name is acceptable, and why not, is the caller's check (onCheckName), which
// also words why an emptied name is refused.
//
//   TfoAddItemDialog dialog;
//   dialog.setLabel("Add rule set");
//   dialog.onCheckName = [&](const std::string& name, std::string& message) { ... };
//   dialog.setValidator("^[\\w_ -]+$");
//   dialog.setName("");
//   if (dialog.execute()) { use(dialog.name()); }
//
// UI thread only.
#pragma once

#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/widgets/base/custom_dialog.h"

#include <memory>
#include <string>

class QEvent;
class Ui_foAddItem;

class TfoAddItemDialog : public QCustomDialog, public TfoAddItem {
    Q_OBJECT

public:
    explicit TfoAddItemDialog(QWidget* parent = nullptr);
    ~TfoAddItemDialog() override;
    TfoAddItemDialog(const TfoAddItemDialog&) = delete;
    TfoAddItemDialog& operator=(const TfoAddItemDialog&) = delete;

    QWidget* widget() override { return this; }
    void setLabel(const std::string& caption) override;
    // Fills the field without validating, then arms validation of the operator's edits.
    void setName(const std::string& name) override;
    void setValidator(const std::string& pattern) override;
    // Remembers the field's text as the initial name, validates, runs modally; true on Ok.
    bool execute() override;
    std::string name() const override;
    // A later verdict of the caller: clears the message or shows "Layout name already exists"; Ok follows.
    void showNameValidity(bool valid) override;

    // Whether the shown name may be accepted; sets the field's colour, the message and Ok to match.
    // typed: the operator edited the field, so an empty name is refused with the caller's reason (an
    // empty name the dialog opened with only keeps Ok grey).
    bool validate(bool typed = false);

    Ui_foAddItem& form() { return *form_; }

private slots:
    void on_btOk_clicked();
    void on_btCancel_clicked();
    void on_nameField_textEdited(const QString& text);
    void on_nameField_editingFinished();

protected:
    void changeEvent(QEvent* event) override;

private:
    std::unique_ptr<Ui_foAddItem> form_;
    std::string initialName_;
    bool validationArmed_ = false;
};
