/*
 * Wraps a generated form whose canvas frame others fill; the constructor sets the panel's options,
 * and the destructor frees the form object created there.
 */
#include "client/viewer/panels/viewer_panel_map.h"

#include "ui_viewer_panel_map.h"

TfoViewerPanelMap::TfoViewerPanelMap(QWidget* parent) : TfoViewerPanel(parent)
{
    mapUi = new Ui_foViewerPanelMap();
    mapUi->setupUi(this);
    setIcon("map.png");
    selectOnChildClick = false;
    allowsMultiple = true;
    skipRaise = true;
    positioning.minimumSize = QSize(400, 300);
}

TfoViewerPanelMap::~TfoViewerPanelMap()
{
    delete mapUi;
}

QFrame* TfoViewerPanelMap::canvas() const
{
    return mapUi->canvas;
}
