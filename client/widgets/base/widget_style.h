// Style-sheet state: widgets tell the application style sheet their state through dynamic properties
// ("type", "selected", "evenRow"...). Qt does not re-evaluate property selectors by itself, so every setter
// of such a property calls refreshStyle afterwards.
#pragma once

class QWidget;

// Unpolishes and polishes the widget with its style, then schedules a repaint. Nothing for null.
void refreshStyle(QWidget* widget);
