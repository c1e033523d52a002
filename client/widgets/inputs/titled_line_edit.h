// Titled input fields that Designer forms use as promoted widgets: a title with a required mark, the input
// below, an error label below the input. The field validates on every change, turns title and error red
// while the input is invalid and reports validity through its signals. It remembers the value last loaded
// into it (inputValue): an edit that returns to that value counts as unchanged and valid, and ending an edit
// without a change emits nothing.
//
// A field named N renames its input and error label to N followed by their names ("host" gives "hostinput"
// and "hosterror"), so that a form's slots can still be connected by name. UI thread only.
#pragma once

#include <QLineEdit>
#include <QWidget>

#include <functional>

namespace Ui {
class LineEdit;
}

class QLabel;
class QValidator;

// A titled line edit with a required check, a uniqueness check and a placeholder.
class LineEdit : public QWidget {
    Q_OBJECT
    Q_PROPERTY(QString inputValue READ inputValue WRITE setInputValue)
    Q_PROPERTY(QString title READ title WRITE setTitle)
    Q_PROPERTY(QString placeholder READ placeholder WRITE setPlaceholder)
    Q_PROPERTY(bool required READ isRequired WRITE setRequired)

public:
    using UniqueCheck = std::function<bool(const QString&)>;
    // Why a text the validator does not accept is refused; an empty answer leaves it to invalidText.
    using InvalidReason = std::function<QString(const QString& text)>;

    explicit LineEdit(QWidget* parent = nullptr);
    ~LineEdit() override;

    // The message for text the input's validator does not accept: "Invalid input".
    virtual QString invalidText() const;

    // First match: "Input can't be empty" (required and empty), nothing (the remembered value), "Input
    // should be unique", nothing (acceptable input), the invalid reason's text, invalidText.
    QString errorText() const;
    bool isValid() const;
    // Forgets the remembered value and empties input and error silently.
    void clear();
    QLineEdit* input() const;
    // Replaces the uniqueness check and shows the required mark.
    void setUniqueCheck(UniqueCheck check);
    void setEchoMode(QLineEdit::EchoMode mode);
    // Not owned.
    void setValidator(const QValidator* validator);
    void setInvalidReason(InvalidReason reason) { invalidReason_ = std::move(reason); }
    void focusInput();

    QString inputValue() const;
    // Clears, remembers the value and shows it without validating or emitting.
    void setInputValue(const QString& value);
    QString title() const;
    void setTitle(const QString& title);
    QString placeholder() const;
    void setPlaceholder(const QString& placeholder);
    bool isRequired() const { return required_; }
    // Stores the flag and shows the required mark "*" (either value; nothing removes the mark).
    void setRequired(bool required);

signals:
    void inputValueChanged(bool valid);
    void editingFinished(bool valid);

private slots:
    void on_input_textChanged(const QString& text);
    void on_input_editingFinished();

private:
    void showRequiredMark();

    Ui::LineEdit* ui_;  // Owned; the widgets are children of the field.
    QString rememberedValue_;
    bool required_ = false;
    UniqueCheck uniqueCheck_;
    InvalidReason invalidReason_;
};

// A titled IPv4 address: four decimal parts from 0 to 255 (leading zeros allowed).
class IpEdit : public LineEdit {
    Q_OBJECT

public:
    explicit IpEdit(QWidget* parent = nullptr);
    // "Invalid ip address".
    QString invalidText() const override;
};

// A titled e-mail address: local part, "@", a domain and a last label of two to four letters, in any case.
class EmailEdit : public LineEdit {
    Q_OBJECT

public:
    explicit EmailEdit(QWidget* parent = nullptr);
    // "Invalid email".
    QString invalidText() const override;
};
