// Where the video export dialog's steps put the labels they add to the form: in the cell of a widget the
// form places, which the added label shares.
#pragma once

class QWidget;

// Adds the widget to the grid layout of place's parent, in place's cell: over place's own span, or from its
// column over `columns` columns when above 0. Nothing when that parent has no grid layout.
void videoExportAddInCellOf(QWidget* widget, QWidget* place, int columns = 0);
