// Keeps a widget at the tallest height its layout gave it: a message label whose lines come and go as a
// person types (the rules a new password still misses) then moves what lies below it once, when its lines
// first show, and not again with each key.
//
//   vexor::ui::keepGrownHeight(*form->passwordErr);
//
// The widget's minimum height follows its height upwards; nothing else of it changes. UI thread only.
#pragma once

class QWidget;

namespace vexor::ui {

void keepGrownHeight(QWidget& widget);

}  // namespace vexor::ui
