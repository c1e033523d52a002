// Accessible names for the inputs the forms leave unnamed. Most inputs of the screens are drawn by their forms
// with the label beside them, or as a picture button with a tool tip, and no accessible name of their own: a
// screen reader then says "edit text" or "check box" and nothing more, or the value of a combo box as if it
// were its name. The filter, installed once on the application, names such an input when it is first polished
// and again when the language changes, by what a person sees as its name:
//   1. its tool tip (as plain text);
//   2. the label whose buddy it is;
//   3. the label beside it: the label of its row in a form layout, the label left of it in a grid layout, or
//      the label just before it in a box layout;
//   4. the place-holder text of a line edit.
// The line edit of an editable combo box takes the name of its box. An input that stands first in a column
// marked with kColumnProperty (the input and what belongs to it, such as a reason under it) is named as that
// column stands in its layout.
// An input that has an accessible name of its own keeps it; a name given here is marked and follows the
// label or tool tip when the language changes.
//
//   AccessibleNameFilter names;
//   application.installEventFilter(&names);
//
// UI thread only.
#pragma once

#include <QObject>
#include <QString>

class QWidget;

class AccessibleNameFilter : public QObject {
    Q_OBJECT

public:
    // The dynamic property (true) of a widget whose first item is named as the widget stands in its layout.
    static constexpr const char* kColumnProperty = "vexorAccessibleNameColumn";

    explicit AccessibleNameFilter(QObject* parent = nullptr);

    // The inputs named: line and text edits, spin and date-time boxes, combo boxes, sliders and buttons.
    static bool isNamedInput(const QWidget* widget);
    // The name a person sees for the input, by the rules above; empty when it has none.
    static QString derivedName(const QWidget* widget);
    // Names the input when it has no name of its own; renew: also when its name is one this filter gave.
    // True when it has a name after.
    static bool nameInput(QWidget* widget, bool renew = false);

protected:
    bool eventFilter(QObject* watched, QEvent* event) override;
};
