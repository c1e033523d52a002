/*
 * Drives the picture side of a map panel as a request and a later answer. A new current image, or
 * a change of its file name, leads to loadCurrentImage, which notes the name and asks the owner
 * for the data; the owner later hands the picture to setImage, which sets the background, restores
 * the view position and has the items added again. In the other direction, zooming and scrolling
 * are written back to the current image's status. The item editor is looked up in the canvas each
 * time, and a missing one turns the steps that need it into no-ops.
 */
#include "client/maps/editor/map_panel_image_view.h"

#include "client/maps/editor/map_image_file.h"
#include "client/maps/editor/map_panel_item_view.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/views/config/abstract_base_model.h"
#include "client/views/generic/config_ctrl.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/environment/client_environment.h"
#include "common/system/logger/logger.h"
#include "ui_map_panel_image_view.h"

#include <QLayout>
#include <QLayoutItem>
#include <QShowEvent>

MapPanelImageView::MapPanelImageView(QWidget* parent)
    : ClientMasterView(parent), ui(std::make_unique<Ui_MapPanelImageView>())
{
    ui->setupUi(this);
}

MapPanelImageView::~MapPanelImageView() = default;

QWidget* MapPanelImageView::imageListFrame() const
{
    return ui->imageListFrame;
}

QWidget* MapPanelImageView::canvas() const
{
    return ui->canvas;
}

// The editor is found by position, so it must be the first item in the canvas's layout. A missing
// layout, an empty one or a widget of another type gives null.
MapPanelItemView* MapPanelImageView::itemView() const
{
    QLayout* layout = ui->canvas->layout();
    QLayoutItem* first = layout != nullptr ? layout->itemAt(0) : nullptr;
    return first != nullptr ? qobject_cast<MapPanelItemView*>(first->widget()) : nullptr;
}

void MapPanelImageView::init()
{
    MapPanelItemView* items = itemView();
    GraphicsMapView* view = items != nullptr ? items->graphicsView() : nullptr;
    if (view == nullptr) {
        return;
    }
    // A second call would connect the same signals again, and each zoom or scroll would then be
    // written twice.
    connect(view, &GraphicsMapView::zoomFactorChanged, this, &MapPanelImageView::handleMapZoomed);
    connect(view, &GraphicsMapView::panChanged, this, &MapPanelImageView::handleMapMoved);
}

void MapPanelImageView::setModel(QAbstractItemModel* model)
{
    // A model that is not an AbstractBaseModel arrives here as null.
    setSourceModel(qobject_cast<AbstractBaseModel*>(model));
}

void MapPanelImageView::handleMapZoomed(int step)
{
    // The true selects the status record, so moving around the map does not alter the image's
    // configuration. restoreZoomAndPan reads with the same flag.
    setCurrentValue("ZoomFactor", step, true);
}

void MapPanelImageView::handleMapMoved(int x, int y)
{
    setCurrentValue("PanX", x, true);
    setCurrentValue("PanY", y, true);
}

void MapPanelImageView::setImage(const QImage& image)
{
    MapPanelItemView* items = itemView();
    if (items == nullptr) {
        return;
    }
    if (GraphicsMapView* view = items->graphicsView()) {
        view->setBackgroundImage(image);
        restoreZoomAndPan();
    }
    // The new background cleared the scene.
    items->reloadItems();
}

void MapPanelImageView::restoreZoomAndPan()
{
    MapPanelItemView* items = itemView();
    GraphicsMapView* view = items != nullptr ? items->graphicsView() : nullptr;
    if (view == nullptr) {
        return;
    }
    // All three values are read before the view is touched, so they stay intact even if the view
    // reports its changes back through handleMapZoomed and handleMapMoved while being set.
    const int x = currentValue("PanX", true).toInt();
    const int y = currentValue("PanY", true).toInt();
    const int step = currentValue("ZoomFactor", true).toInt();
    view->setZoomAndPan(x, y, step);
}

QString MapPanelImageView::homeMapUid() const
{
    if (configCtrl == nullptr) {
        return QStringLiteral("-");
    }
    // If several images are marked, the first in the controller's order wins.
    for (const QModelIndex& uid : configCtrl->childIndexes(parentUid(), false)) {
        if (columnData(uid, std::string("IsHome")).toBool()) {
            return columnData(uid, std::string("Uid")).toString();
        }
    }
    return QStringLiteral("-");
}

void MapPanelImageView::on_pbHome_clicked()
{
    const QString home = homeMapUid();
    if (home != QLatin1String("-")) {
        setCurrentUid(home);
    }
}

void MapPanelImageView::loadCurrentImage()
{
    const QString file = currentValue("File", false).toString();
    if (file.isEmpty()) {
        return;
    }
    // The owner joins the name to its image folder: a name that could lead out of it is never asked for.
    if (!isPlainMapImageFile(file)) {
        vms_common::logger::Logger::instance().warningf("Map image file name refused: '%s'", file.toUtf8().constData());
        return;
    }
    // The name is noted before the request goes out, so an owner that answers from within the
    // callback already finds a match.
    currentImageFile = file;
    if (imageFileRequested) {
        imageFileRequested(file.toUtf8().toStdString());
    }
}

void MapPanelImageView::updateActions()
{
    ClientMasterView::updateActions();
    setEnabled(proxyModel.rowCount() > 0);
    const QString home = homeMapUid();
    // The button works only when it leads somewhere else: it is off without a home map and while
    // the home map is showing.
    ui->pbHome->setEnabled(home != QLatin1String("-") && home != currentUid());
}

void MapPanelImageView::currentUidChanged(const QString& previous, const QString& current)
{
    // The request goes out first, then the owner learns which map is shown, and the base class
    // handles the change last.
    loadCurrentImage();
    if (shownMapChanged) {
        shownMapChanged(parentUid(), currentUid());
    }
    ClientMasterView::currentUidChanged(previous, current);
}

void MapPanelImageView::settingsChanged(const QModelIndex& topLeft, const QModelIndex& /*bottomRight*/)
{
    // Other cells, such as the name, do not call for a new picture.
    if (topLeft.isValid() && topLeft.column() == columnIndex(&proxyModel, std::string("File"))) {
        loadCurrentImage();
    }
}

void MapPanelImageView::handleRowsRemoved(const QModelIndex& /*parent*/, int /*start*/, int /*end*/)
{
    MapPanelItemView* items = itemView();
    GraphicsMapView* view = items != nullptr ? items->graphicsView() : nullptr;
    // The proxy's rows are counted, so the map is cleared when this view has no image left, even
    // if other panels still have some.
    if (view != nullptr && proxyModel.rowCount() == 0) {
        view->clearMap();
    }
    // A picture of a removed image that arrives later is not shown.
    currentImageFile.clear();
}

void MapPanelImageView::showEvent(QShowEvent* /*event*/)
{
    // The mode is read at show time; a switch while the view is visible takes effect at the next
    // show.
    ui->frame->setVisible(!vms_common::kova_core_client::ClientEnvironment::instance().setupMode);
}

void MapPanelImageView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        ui->pbHome->setToolTip(tr("Go to top-level map image"));
    }
}
