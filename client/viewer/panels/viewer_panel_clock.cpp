#include "client/viewer/panels/viewer_panel_clock.h"

#include "ui_viewer_panel_clock.h"

#include "common/system/datetime/date_time.h"

TfoViewerPanelClock::TfoViewerPanelClock(QWidget* parent) : TfoViewerPanel(parent)
{
    clockUi = new Ui_foViewerPanelClock();
    clockUi->setupUi(this);
    clockUi->clock->setPercentage(100);
    clockUi->clock->setMaximumPixelSize(150);
    clockUi->clock->setTextFormat(Qt::PlainText);
    positioning.minimumSize = QSize(120, 60);
    selectOnChildClick = false;
    allowsMultiple = true;
}

TfoViewerPanelClock::~TfoViewerPanelClock()
{
    delete clockUi;
}

void TfoViewerPanelClock::setTime(const kova::TDateTime& time)
{
    clockUi->clock->setText(QString::fromStdString(time.toString(3)));
}
