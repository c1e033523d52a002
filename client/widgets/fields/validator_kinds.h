// The kinds of validated field, one per kind of edit widget. They differ in how they read and write the
// widget's value, which signal commits a change (onChanged), which signal revalidates live, and a few rules
// noted per kind; everything else is ValidatorWidget's.
//
// Loading a record (setValue) never reports a change: the kinds that keep a reference value show the loaded
// value with the widget's signals blocked. Each kind's edit widget is not owned (the form owns it) and is
// null in a default-constructed or moved-from field.
#pragma once

#include "client/widgets/fields/validator_widget.h"

#include <QPointer>

#include <utility>

class QAbstractButton;
class QComboBox;
class QCustomColorButton;
class QDateTimeEdit;
class QLineEdit;
class QSpinBox;

// The shape every single-widget kind shares: the edit widget (not owned; null in a default-constructed or
// moved-from field), its "field" property, no model, enabling the widget, and copies and moves that carry
// the widget and reconnect. Defined for the kinds' widget types only (validator_kinds.cpp). A kind with a
// live connection of its own calls reset again in its copy and move constructors, where the call reaches
// its override.
template <typename Widget>
class ValidatorKind : public ValidatorWidget {
public:
    Widget* widget() const;
    std::string field() const override;
    // Ignored: only the combo-box kinds take a model.
    void setModel(QAbstractItemModel* model) override;
    void setEnabled(bool on) override;
    // True: only the line-edit and date-time kinds ask their widget.
    bool hasAcceptableInput() const override;

protected:
    ValidatorKind() = default;
    ValidatorKind(Widget* widget, QLabel* errorLabel, QLabel* statusLabel, bool required, UniqueCheck uniqueCheck,
                  int32_t mode);
    ValidatorKind(const ValidatorKind& other);
    ValidatorKind(ValidatorKind&& other);
    ValidatorKind& operator=(const ValidatorKind& other);
    ValidatorKind& operator=(ValidatorKind&& other);
    ~ValidatorKind() override = default;

    QPointer<Widget> widget_;
};

extern template class ValidatorKind<QAbstractButton>;
extern template class ValidatorKind<QComboBox>;
extern template class ValidatorKind<QCustomColorButton>;
extern template class ValidatorKind<QDateTimeEdit>;
extern template class ValidatorKind<QLabel>;
extern template class ValidatorKind<QLineEdit>;
extern template class ValidatorKind<QSpinBox>;

// A check box: the check state as bool; a click commits.
class ValidatorCheckBox : public ValidatorKind<QAbstractButton> {
public:
    ValidatorCheckBox() = default;
    ValidatorCheckBox(QAbstractButton* checkBox, QLabel* errorLabel, QLabel* statusLabel);

    QVariant value() const override;
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
};

// A combo box by its current text; a change of the current item commits.
class ValidatorComboBox : public ValidatorKind<QComboBox> {
public:
    ValidatorComboBox() = default;
    ValidatorComboBox(QComboBox* comboBox, QLabel* errorLabel, QLabel* statusLabel);

    QVariant value() const override;
    // Keeps the value as the reference value and makes it the current text, silently.
    void setValue(const QVariant& value) override;
    // No current item (silently), then the base's clear.
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    void setModel(QAbstractItemModel* model) override;
};

// A combo box by the current item's user-role data; a change of the current item commits.
class ValidatorComboBoxData : public ValidatorKind<QComboBox> {
public:
    ValidatorComboBoxData() = default;
    ValidatorComboBoxData(QComboBox* comboBox, QLabel* errorLabel, QLabel* statusLabel);

    QVariant value() const override;
    // Keeps the value as the reference value and selects, silently, the item whose user-role data equals it
    // exactly (none when no item holds it).
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    void setModel(QAbstractItemModel* model) override;
};

// A date-time edit. Values are UTC texts "yyyy-MM-dd hh:mm:ss"; the widget shows local time. Editing
// revalidates; the end of an edit commits. The live connection is made by reset, that is when the field
// is assigned into its member.
class ValidatorDateTimeEdit : public ValidatorKind<QDateTimeEdit> {
public:
    static constexpr const char* kFormat = "yyyy-MM-dd hh:mm:ss";

    ValidatorDateTimeEdit() = default;
    ValidatorDateTimeEdit(QDateTimeEdit* edit, QLabel* errorLabel, QLabel* statusLabel);
    ValidatorDateTimeEdit(const ValidatorDateTimeEdit& other) : ValidatorKind(other) { reset(); }
    ValidatorDateTimeEdit(ValidatorDateTimeEdit&& other) : ValidatorKind(std::move(other)) { reset(); }
    ValidatorDateTimeEdit& operator=(const ValidatorDateTimeEdit& other) = default;
    ValidatorDateTimeEdit& operator=(ValidatorDateTimeEdit&& other) = default;
    ~ValidatorDateTimeEdit() override = default;

    // The edited date-time, taken as local time, in UTC.
    QVariant value() const override;
    // Keeps the text as the reference value and shows it in local time, silently; a text in another format
    // leaves the edit's date-time as it was. The text is read as UTC, so a time inside the local
    // spring-forward gap is shown too.
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    void reset() override;
    bool hasAcceptableInput() const override;
};

// A folder chosen with a browse button and shown in a line edit. A click opens the folder chooser in the
// Documents folder; a chosen folder below the home folder is stored as "%userprofile%/..." and reported
// without the valid-change guard.
class ValidatorFileSelector : public ValidatorWidget {
public:
    static constexpr const char* kProfileToken = "%userprofile%/";

    ValidatorFileSelector() = default;
    ValidatorFileSelector(QAbstractButton* button, QLineEdit* lineEdit, QLabel* errorLabel, QLabel* statusLabel,
                          bool required, UniqueCheck uniqueCheck, int32_t mode);
    ValidatorFileSelector(const ValidatorFileSelector& other);
    ValidatorFileSelector(ValidatorFileSelector&& other);
    ValidatorFileSelector& operator=(const ValidatorFileSelector& other);
    ValidatorFileSelector& operator=(ValidatorFileSelector&& other);

    QVariant value() const override;
    // Puts the text into the line edit; nothing else.
    void setValue(const QVariant& value) override;
    // Empties the line edit only: the reference value, the error and the okay state stay.
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    std::string field() const override;
    void setModel(QAbstractItemModel* model) override;
    void setEnabled(bool on) override;
    bool hasAcceptableInput() const override;

    // Shows a text without validation or report (a default such as "%userprofile%/Documents/").
    void setText(const QString& text);

    // The stored form of a chosen folder: a leading profileFolder (which ends with "/") replaced by
    // kProfileToken; any other folder unchanged.
    static QString storedFolderText(const QString& chosen, const QString& profileFolder);

    QAbstractButton* button() const;
    QLineEdit* lineEdit() const;

private:
    void chooseFolder(const ChangeCallback& callback);

    QPointer<QAbstractButton> button_;
    QPointer<QLineEdit> lineEdit_;
};

// A label that shows a value; its changes are never reported.
class ValidatorLabel : public ValidatorKind<QLabel> {
public:
    ValidatorLabel() = default;
    ValidatorLabel(QLabel* label, QLabel* errorLabel, QLabel* statusLabel);

    QVariant value() const override;
    void setValue(const QVariant& value) override;
    void clear() override;
    // Connects the label's linkActivated to nothing; the callback is discarded.
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
};

// A line edit: its text. Typing revalidates; the end of an edit commits.
class ValidatorLineEdit : public ValidatorKind<QLineEdit> {
public:
    ValidatorLineEdit() = default;
    // Connects the live validation at once.
    ValidatorLineEdit(QLineEdit* lineEdit, QLabel* errorLabel, QLabel* statusLabel, bool required,
                      UniqueCheck uniqueCheck, int32_t mode);
    ValidatorLineEdit(const ValidatorLineEdit& other) : ValidatorKind(other) { reset(); }
    ValidatorLineEdit(ValidatorLineEdit&& other) : ValidatorKind(std::move(other)) { reset(); }
    ValidatorLineEdit& operator=(const ValidatorLineEdit& other) = default;
    ValidatorLineEdit& operator=(ValidatorLineEdit&& other) = default;
    ~ValidatorLineEdit() override = default;

    QVariant value() const override;
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    // Every text change, with the text, unchecked.
    QMetaObject::Connection onTextChanged(ChangeCallback callback) override;
    void reset() override;
    bool hasAcceptableInput() const override;

protected:
    // For a kind whose live validation waits for the field's final home (the move into the screen's member).
    struct Unconnected {};
    ValidatorLineEdit(Unconnected, QLineEdit* lineEdit, QLabel* errorLabel, QLabel* statusLabel, bool required,
                      UniqueCheck uniqueCheck, int32_t mode);
};

// A button without a value: every click is reported with the check state.
class ValidatorPushButton : public ValidatorKind<QAbstractButton> {
public:
    ValidatorPushButton() = default;
    ValidatorPushButton(QAbstractButton* button, QLabel* errorLabel, QLabel* statusLabel);

    // Always invalid.
    QVariant value() const override;
    // Does nothing.
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;

    void setChecked(bool checked);
};

// A spin box. Its value reads as the displayed text (prefix and suffix included); a value change commits (a
// step at once, a typed number once the typing ends). A
// spin box whose "type" property is "hidden" keeps its enabled state.
class ValidatorSpinBox : public ValidatorKind<QSpinBox> {
public:
    ValidatorSpinBox() = default;
    ValidatorSpinBox(QSpinBox* spinBox, QLabel* errorLabel, QLabel* statusLabel);

    QVariant value() const override;
    // The value as an integer (0 when it is not a number, then limited to the range), silently.
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    void setEnabled(bool on) override;

    // Minimum, then maximum.
    void setRange(const std::pair<int32_t, int32_t>& range);
};

// A colour button by its colour's "#rrggbb". A colour chosen by the operator revalidates and commits.
class ValidatorCustomColorButton : public ValidatorKind<QCustomColorButton> {
public:
    ValidatorCustomColorButton() = default;
    // Connects the live validation at once.
    ValidatorCustomColorButton(QCustomColorButton* button, QLabel* errorLabel, QLabel* statusLabel, bool required,
                               UniqueCheck uniqueCheck, int32_t mode);
    ValidatorCustomColorButton(const ValidatorCustomColorButton& other) : ValidatorKind(other) { reset(); }
    ValidatorCustomColorButton(ValidatorCustomColorButton&& other) : ValidatorKind(std::move(other)) { reset(); }
    ValidatorCustomColorButton& operator=(const ValidatorCustomColorButton& other) = default;
    ValidatorCustomColorButton& operator=(ValidatorCustomColorButton&& other) = default;
    ~ValidatorCustomColorButton() override = default;

    QVariant value() const override;
    void setValue(const QVariant& value) override;
    // The neutral grey #bbbbbb (silently), then the base's clear.
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    void reset() override;
};
