/*
 * Switches the map editor's side between image frames and item frame, which it only lends out for
 * others to fill, and provides a combobox that can leave one map image out of its choices. The
 * switch sets all three frames at once, so the two sides never show together.
 */
#include "client/maps/editor/map_panel_detail_view.h"

#include "client/widgets/helpers/ui_helpers.h"
#include "ui_map_panel_detail_view.h"

#include <QEvent>
#include <QFrame>

MapPanelDetailView::MapPanelDetailView(QWidget* parent) : QWidget(parent), ui(std::make_unique<Ui_MapPanelDetailView>())
{
    ui->setupUi(this);
    showItemDetail(false);
}

MapPanelDetailView::~MapPanelDetailView() = default;

QFrame* MapPanelDetailView::imageListFrame() const
{
    return ui->frMapImageList;
}

QFrame* MapPanelDetailView::imageDetailFrame() const
{
    return ui->frMapImageDetail;
}

QFrame* MapPanelDetailView::itemDetailFrame() const
{
    return ui->frMapItemDetail;
}

void MapPanelDetailView::showItemDetail(bool item)
{
    ui->frMapImageDetail->setVisible(!item);
    ui->frMapImageList->setVisible(!item);
    ui->frMapItemDetail->setVisible(item);
}

MapPanelItemTargetList::MapPanelItemTargetList(QWidget* parent) : ClientComboboxView(parent)
{
    setLabelText(tr("Target"));
}

MapPanelItemTargetList::~MapPanelItemTargetList() = default;

// The last argument inverts the filter: matching rows are hidden, not kept.
void MapPanelItemTargetList::excludeUid(const QString& text)
{
    proxyModel.setTextFilter(columnIndex(proxyModel.sourceModel(), std::string("Uid")), text, true);
}

void MapPanelItemTargetList::changeEvent(QEvent* event)
{
    // The label holds text already translated, so a new language needs it set again.
    if (event->type() == QEvent::LanguageChange) {
        setLabelText(tr("Target"));
    }
    QFrame::changeEvent(event);
}
