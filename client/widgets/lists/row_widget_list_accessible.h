// A list view whose rows are drawn by index widgets (QAbstractItemView::setIndexWidget) as a screen reader
// needs it: Qt's own accessible list says each row as a list item but none of the widgets on it, so a check
// box on a row can be neither found nor ticked by a screen-reader user. A list marked here says its rows as
// list items (named as Qt names them: the model's accessible text, else its display text) and, inside each,
// the buttons of the row's widget (check boxes, push buttons), each the button's own accessible object:
// named, checkable and pressed as anywhere else.
//
//   QListView* list = new QListView(parent);
//   sayRowWidgets(list);    // before anything asks for the list's accessible object
//
// UI thread only.
#pragma once

class QListView;

void sayRowWidgets(QListView* list);
