// What the titled input fields share: the red palette of their labels, the colour roles that show the input's
// validity, and the renaming of their input and error label after the field.
#pragma once

class QLabel;
class QString;
class QWidget;

namespace widgets::details {

// Gives title, required mark and error label the input's palette with a red BrightText in every group.
void setUpTitledPalette(const QWidget* input, QLabel* title, QLabel* required, QLabel* error);
// Title and error red (BrightText) while invalid, else Text; the required mark always Text.
void showTitledValidity(QLabel* title, QLabel* required, QLabel* error, bool invalid);
// From now on a new name N of the field renames its input and error label to N followed by their names.
void renameTitledPartsWithField(QWidget* field, QWidget* input, QLabel* error);

}  // namespace widgets::details
