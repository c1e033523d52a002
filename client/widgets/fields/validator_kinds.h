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

// A check box: the check state as bool; a click commits.
class ValidatorCheckBox : public ValidatorWidget {
public:
    ValidatorCheckBox() = default;
    ValidatorCheckBox(QAbstractButton* checkBox, QLabel* errorLabel, QLabel* statusLabel);
    ValidatorCheckBox(const ValidatorCheckBox& other);
    ValidatorCheckBox(ValidatorCheckBox&& other);
    ValidatorCheckBox& operator=(const ValidatorCheckBox& other);
    ValidatorCheckBox& operator=(ValidatorCheckBox&& other);

    QVariant value() const override;
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    std::string field() const override;
    void setModel(QAbstractItemModel* model) override;
    void setEnabled(bool on) override;
    bool hasAcceptableInput() const override;

    QAbstractButton* widget() const;

private:
    QPointer<QAbstractButton> checkBox_;
};

// A combo box by its current text; a change of the current item commits.
class ValidatorComboBox : public ValidatorWidget {
public:
    ValidatorComboBox() = default;
    ValidatorComboBox(QComboBox* comboBox, QLabel* errorLabel, QLabel* statusLabel);
    ValidatorComboBox(const ValidatorComboBox& other);
    ValidatorComboBox(ValidatorComboBox&& other);
    ValidatorComboBox& operator=(const ValidatorComboBox& other);
    ValidatorComboBox& operator=(ValidatorComboBox&& other);

    QVariant value() const override;
    // Keeps the value as the reference value and makes it the current text, silently.
    void setValue(const QVariant& value) override;
    // No current item (silently), then the base's clear.
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    std::string field() const override;
    void setModel(QAbstractItemModel* model) override;
    void setEnabled(bool on) override;
    bool hasAcceptableInput() const override;

    QComboBox* widget() const;

private:
    QPointer<QComboBox> comboBox_;
};

// A combo box by the current item's user-role data; a change of the current item commits.
class ValidatorComboBoxData : public ValidatorWidget {
public:
    ValidatorComboBoxData() = default;
    ValidatorComboBoxData(QComboBox* comboBox, QLabel* errorLabel, QLabel* statusLabel);
    ValidatorComboBoxData(const ValidatorComboBoxData& other);
    ValidatorComboBoxData(ValidatorComboBoxData&& other);
    ValidatorComboBoxData& operator=(const ValidatorComboBoxData& other);
    ValidatorComboBoxData& operator=(ValidatorComboBoxData&& other);

    QVariant value() const override;
    // Keeps the value as the reference value and selects, silently, the item whose user-role data equals it
    // exactly (none when no item holds it).
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    std::string field() const override;
    void setModel(QAbstractItemModel* model) override;
    void setEnabled(bool on) override;
    bool hasAcceptableInput() const override;

    QComboBox* widget() const;

private:
    QPointer<QComboBox> comboBox_;
};

// A date-time edit. Values are UTC texts "yyyy-MM-dd hh:mm:ss"; the widget shows local time. Editing
// revalidates; the end of an edit commits. The live connection is made by reset, that is when the field
// is assigned into its member.
class ValidatorDateTimeEdit : public ValidatorWidget {
public:
    static constexpr const char* kFormat = "yyyy-MM-dd hh:mm:ss";

    ValidatorDateTimeEdit() = default;
    ValidatorDateTimeEdit(QDateTimeEdit* edit, QLabel* errorLabel, QLabel* statusLabel);
    ValidatorDateTimeEdit(const ValidatorDateTimeEdit& other);
    ValidatorDateTimeEdit(ValidatorDateTimeEdit&& other);
    ValidatorDateTimeEdit& operator=(const ValidatorDateTimeEdit& other);
    ValidatorDateTimeEdit& operator=(ValidatorDateTimeEdit&& other);

    // The edited date-time, taken as local time, in UTC.
    QVariant value() const override;
    // Keeps the text as the reference value and shows it in local time, silently; a text in another format
    // leaves the edit's date-time as it was.
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    std::string field() const override;
    void setModel(QAbstractItemModel* model) override;
    void setEnabled(bool on) override;
    void reset() override;
    bool hasAcceptableInput() const override;

    QDateTimeEdit* widget() const;

private:
    QPointer<QDateTimeEdit> edit_;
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
class ValidatorLabel : public ValidatorWidget {
public:
    ValidatorLabel() = default;
    ValidatorLabel(QLabel* label, QLabel* errorLabel, QLabel* statusLabel);
    ValidatorLabel(const ValidatorLabel& other);
    ValidatorLabel(ValidatorLabel&& other);
    ValidatorLabel& operator=(const ValidatorLabel& other);
    ValidatorLabel& operator=(ValidatorLabel&& other);

    QVariant value() const override;
    void setValue(const QVariant& value) override;
    void clear() override;
    // Connects the label's linkActivated to nothing; the callback is discarded.
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    std::string field() const override;
    void setModel(QAbstractItemModel* model) override;
    void setEnabled(bool on) override;
    bool hasAcceptableInput() const override;

    QLabel* widget() const;

private:
    QPointer<QLabel> label_;
};

// A line edit: its text. Typing revalidates; the end of an edit commits.
class ValidatorLineEdit : public ValidatorWidget {
public:
    ValidatorLineEdit() = default;
    // Connects the live validation at once.
    ValidatorLineEdit(QLineEdit* lineEdit, QLabel* errorLabel, QLabel* statusLabel, bool required,
                      UniqueCheck uniqueCheck, int32_t mode);
    ValidatorLineEdit(const ValidatorLineEdit& other);
    ValidatorLineEdit(ValidatorLineEdit&& other);
    ValidatorLineEdit& operator=(const ValidatorLineEdit& other);
    ValidatorLineEdit& operator=(ValidatorLineEdit&& other);

    QVariant value() const override;
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    // Every text change, with the text, unchecked.
    QMetaObject::Connection onTextChanged(ChangeCallback callback) override;
    std::string field() const override;
    void setModel(QAbstractItemModel* model) override;
    void setEnabled(bool on) override;
    void reset() override;
    bool hasAcceptableInput() const override;

    QLineEdit* widget() const;

private:
    QPointer<QLineEdit> lineEdit_;
};

// A button without a value: every click is reported with the check state.
class ValidatorPushButton : public ValidatorWidget {
public:
    ValidatorPushButton() = default;
    ValidatorPushButton(QAbstractButton* button, QLabel* errorLabel, QLabel* statusLabel);
    ValidatorPushButton(const ValidatorPushButton& other);
    ValidatorPushButton(ValidatorPushButton&& other);
    ValidatorPushButton& operator=(const ValidatorPushButton& other);
    ValidatorPushButton& operator=(ValidatorPushButton&& other);

    // Always invalid.
    QVariant value() const override;
    // Does nothing.
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    std::string field() const override;
    void setModel(QAbstractItemModel* model) override;
    void setEnabled(bool on) override;
    bool hasAcceptableInput() const override;

    void setChecked(bool checked);
    QAbstractButton* widget() const;

private:
    QPointer<QAbstractButton> button_;
};

// A spin box. Its value reads as the displayed text (prefix and suffix included); a value change commits. A
// spin box whose "type" property is "hidden" keeps its enabled state.
class ValidatorSpinBox : public ValidatorWidget {
public:
    ValidatorSpinBox() = default;
    ValidatorSpinBox(QSpinBox* spinBox, QLabel* errorLabel, QLabel* statusLabel);
    ValidatorSpinBox(const ValidatorSpinBox& other);
    ValidatorSpinBox(ValidatorSpinBox&& other);
    ValidatorSpinBox& operator=(const ValidatorSpinBox& other);
    ValidatorSpinBox& operator=(ValidatorSpinBox&& other);

    QVariant value() const override;
    // The value as an integer (0 when it is not a number, then limited to the range), silently.
    void setValue(const QVariant& value) override;
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    std::string field() const override;
    void setModel(QAbstractItemModel* model) override;
    void setEnabled(bool on) override;
    bool hasAcceptableInput() const override;

    // Minimum, then maximum.
    void setRange(const std::pair<int32_t, int32_t>& range);
    QSpinBox* widget() const;

private:
    QPointer<QSpinBox> spinBox_;
};

// A colour button by its colour's "#rrggbb". A colour chosen by the operator revalidates and commits.
class ValidatorCustomColorButton : public ValidatorWidget {
public:
    ValidatorCustomColorButton() = default;
    // Connects the live validation at once.
    ValidatorCustomColorButton(QCustomColorButton* button, QLabel* errorLabel, QLabel* statusLabel, bool required,
                               UniqueCheck uniqueCheck, int32_t mode);
    ValidatorCustomColorButton(const ValidatorCustomColorButton& other);
    ValidatorCustomColorButton(ValidatorCustomColorButton&& other);
    ValidatorCustomColorButton& operator=(const ValidatorCustomColorButton& other);
    ValidatorCustomColorButton& operator=(ValidatorCustomColorButton&& other);

    QVariant value() const override;
    void setValue(const QVariant& value) override;
    // The neutral grey #bbbbbb (silently), then the base's clear.
    void clear() override;
    QMetaObject::Connection onChanged(ChangeCallback callback) override;
    std::string field() const override;
    void setModel(QAbstractItemModel* model) override;
    void setEnabled(bool on) override;
    void reset() override;
    bool hasAcceptableInput() const override;

    QCustomColorButton* widget() const;

private:
    QPointer<QCustomColorButton> button_;
};
