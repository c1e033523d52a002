#include "client/export/video/video_export_layout.h"

#include <QGridLayout>
#include <QWidget>

void videoExportAddInCellOf(QWidget* widget, QWidget* place, int columns)
{
    auto* grid = qobject_cast<QGridLayout*>(place->parentWidget()->layout());
    if (grid == nullptr) {
        return;
    }
    int row = 0;
    int column = 0;
    int rows = 1;
    int span = 1;
    grid->getItemPosition(grid->indexOf(place), &row, &column, &rows, &span);
    grid->addWidget(widget, row, column, rows, columns > 0 ? columns : span);
}
