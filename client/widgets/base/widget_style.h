// Style-sheet state: widgets tell the application style sheet their state through dynamic properties
// ("type", "level", "state", "selected", "evenRow"...). Qt does not re-evaluate property selectors by itself:
// a property that selects a style is set with setStyleProperty, which polishes the widget again, and a
// property a widget sets through its own Q_PROPERTY setter is followed by refreshStyle.
//
//   setStyleProperty(ui->hostError, "type", QStringLiteral("error"));   // now styled as an error
#pragma once

#include <QVariant>

class QWidget;

// Unpolishes and polishes the widget with its style, then schedules a repaint; a widget never polished yet
// (not shown) is left to its first polish, which reads the properties it has then. Nothing for null.
void refreshStyle(QWidget* widget);

// Sets the dynamic property (an invalid value removes it) and refreshes the style, also when the value is the
// one it had: a widget polished before the property was first given (by a form's setup) sees it only then.
// Nothing for null.
void setStyleProperty(QWidget* widget, const char* name, const QVariant& value);
