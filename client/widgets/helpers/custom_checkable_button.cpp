#include "client/widgets/helpers/custom_checkable_button.h"

CustomCheckableButton::CustomCheckableButton(QWidget* parent) : QPushButton(parent)
{
    setCheckable(true);
}

void CustomCheckableButton::updateText(bool checked)
{
    setText(checked ? checkedText_ : uncheckedText_);
}
