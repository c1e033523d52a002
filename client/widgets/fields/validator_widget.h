// The base of the validated form fields of the setup and administration screens. One field binds one edit
// widget of a form to one named field of the record the screen edits (the widget's dynamic property
// "field"): it loads a value and remembers it as the reference value, validates while the operator edits,
// shows a message in an error label and an okay mark in a status label, and hands committed valid changes
// to the screen's service, which writes them to the server:
//
//   // Screen constructor: build a temporary from the form's widgets and move it into the member, so the
//   // live validation is connected to the member.
//   name_ = ValidatorLineEdit(ui->name, ui->nameErr, ui->nameOk, true, isUniqueName, 1);
//   // Service:
//   name_.onChanged([this](const QVariant& value) { write(name_.field(), value); });
//   // Server reply: name_.setOkay(true), or name_.showError(message); name_.setOkay(false).
//
// A field is not a Qt object: screens hold it by value. Its live connection captures the field's
// address, so every copy or move assignment reconnects (reset). UI thread only.
//
// Labels report their state to the style sheet through the dynamic property "type": "error" on the error
// label, "okay" on the status label, nothing otherwise.
#pragma once

#include "client/widgets/fields/field_rules.h"

#include <QMetaObject>
#include <QPointer>
#include <QString>
#include <QVariant>

#include <cstdint>
#include <functional>
#include <string>

class QAbstractItemModel;
class QLabel;
class QTimer;

class ValidatorWidget {
public:
    // The validation verdict: the message to show and whether it is an error.
    struct ErrorText {
        QString message;
        bool isError = false;
    };

    using UniqueCheck = std::function<bool(const std::string&)>;
    using ChangeCallback = std::function<void(const QVariant&)>;

    // How long a server error stays on the error label.
    static constexpr int kErrorDisplayMs = 5000;

    // Null labels, not required, no uniqueness check, mode 1.
    ValidatorWidget();
    // mode 1: an okay adopts the current value as the reference value; any other value: the okay only shows
    // the mark. The labels are not touched.
    ValidatorWidget(QLabel* errorLabel, QLabel* statusLabel, bool required, UniqueCheck uniqueCheck, int32_t mode);
    ValidatorWidget(const ValidatorWidget& other);
    ValidatorWidget(ValidatorWidget&& other);
    // Copies the labels, required, the uniqueness check and the mode, then reconnects (reset). The reference
    // value, the changed flag, the error timer and stateCallback of the target stay as they were.
    ValidatorWidget& operator=(const ValidatorWidget& other);
    // As the copy; the source is left with no labels, not required, no uniqueness check, mode 0 and no live
    // connection.
    ValidatorWidget& operator=(ValidatorWidget&& other);
    virtual ~ValidatorWidget() = 0;

    virtual QVariant value() const = 0;
    // Loads a stored value (per kind: most keep it as the reference value and show it silently).
    virtual void setValue(const QVariant& value) = 0;
    // Drops the reference value and clears the error label and the okay state.
    virtual void clear();
    // Hands committed, valid changes to the callback (which must not be empty). The connection belongs to
    // the caller; its context is the edit widget. The field must outlive the connection: call it on the
    // field's final home, not on a temporary.
    virtual QMetaObject::Connection onChanged(ChangeCallback callback) = 0;
    // Every text change, unchecked; only the line-edit kinds connect it.
    virtual QMetaObject::Connection onTextChanged(ChangeCallback callback);
    // The edit widget's "field" property as UTF-8; empty when not set.
    virtual std::string field() const = 0;
    virtual void setModel(QAbstractItemModel* model) = 0;
    virtual void setEnabled(bool on);
    // Empty and no error when the value equals the reference value; else, for texts, the name rule's
    // reason (setNameRule), else "Input can't be empty" (required, where no text rule words it) and "Input
    // should be unique"; then the text rule's reason (setTextRule); then "Invalid input" unless the input
    // is acceptable.
    virtual ErrorText errorText() const;
    // Clears the error label and drops the live connection; the kinds with a live signal connect it again.
    virtual void reset();
    virtual bool hasAcceptableInput() const = 0;

    // Shows the current validation state on the error label and clears the okay state.
    void validate();
    // Sets or clears the okay mark; in mode 1 an okay also makes the current value the reference value.
    // Nothing at all without a status label.
    void setOkay(bool ok);
    // Shows a server message on the error label for kErrorDisplayMs; a later call replaces it and starts
    // the time again.
    void showError(const std::string& message);
    // Keeps the connection as the field's live connection, dropping the one held so far.
    void setConnection(QMetaObject::Connection connection);
    // Edited, different from the reference value, and without a validation error.
    bool isValidChange() const;

    // The field holds a name: its text is judged by fieldNameRule (trimmed, not empty, at most `most`
    // characters, and unique by the field's uniqueness check), which words the reasons with `what`, in
    // place of the generic required and uniqueness texts. Kept by copies and moves.
    void setNameRule(const QString& what, int most = kFieldNameMostCharacters);
    // A further rule of the field's text (a host, an optional text's length), after the name rule or the
    // generic checks; empty: none. Kept by copies and moves.
    void setTextRule(FieldRule rule);

    // Told whenever the okay state is set (true) or cleared (false); assigned by the owner.
    std::function<void(bool)> stateCallback;

    QLabel* errorLabel() const;
    QLabel* statusLabel() const;
    bool isRequired() const { return required_; }
    int32_t mode() const { return mode_; }
    const QVariant& referenceValue() const { return referenceValue_; }
    bool isChanged() const { return changed_; }
    // The timer that will clear the error message shown last; null when none was shown.
    QTimer* errorTimer() const { return errorTimer_; }

protected:
    // The kinds set it when the operator has edited the widget.
    void markChanged() { changed_ = true; }
    void setReferenceValue(const QVariant& value) { referenceValue_ = value; }
    bool hasUniqueCheck() const { return static_cast<bool>(uniqueCheck_); }

private:
    void copyFrom(const ValidatorWidget& other);

    QPointer<QLabel> errorLabel_;  // Not owned.
    QPointer<QLabel> statusLabel_;  // Not owned.
    bool required_ = false;
    UniqueCheck uniqueCheck_;
    // The name rule's words; empty: the field holds no name.
    QString nameWhat_;
    int nameMost_ = kFieldNameMostCharacters;
    FieldRule textRule_;
    QMetaObject::Connection connection_;
    QVariant referenceValue_;
    bool changed_ = false;
    int32_t mode_ = 1;
    QTimer* errorTimer_ = nullptr;  // Owned.
};
