// Showing a map of 1,000 items (700 device icons, 100 targets, 100 polygons, 100 texts): a map panel's
// image view takes the map's picture, which clears the scene, and its item editor adds every row of the map
// again (setImage, then reloadItems) — against the item factory alone making the same rows' items into a
// bare QGraphicsScene over the same picture. Both outside setup mode, so the icons follow their states.
#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/map_records.h"
#include "client/maps/editor/map_panel_image_view.h"
#include "client/maps/editor/map_panel_item_view.h"
#include "client/maps/maps_resources.h"
#include "client/maps/scene/graphics_map_view.h"
#include "client/maps/scene/graphics_svg_item.h"
#include "client/maps/scene/graphics_text_item.h"
#include "client/maps/scene/map_item_factory.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/graphics/polygon_item.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/model/environment/client_environment.h"

#include "bench/bench_offscreen_app.h"

#include <QGraphicsPixmapItem>
#include <QGraphicsScene>
#include <QImage>
#include <QLayout>
#include <QPixmap>

#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// The count fits the grid in mapShowFill: at 40 items a row it fills 25 rows, and y is divided by
// 25. With a larger count the later rows would lie below the picture, at fractions of 1 or more.
constexpr int kMapShowItems = 1000;
constexpr int kMapShowWidth = 1600;
constexpr int kMapShowHeight = 1200;
// Both views filter by parent, so these two uids tie the records together: the panel uid is the
// map's parent, and the map uid is the parent of each item.
const char* const kMapShowMap = "bWFwLXNob3ctbWFwLTAwMDE=";
const char* const kMapShowPanel = "bWFwLXNob3ctcGFuZWwtMDE=";

// The map image and its 1,000 items in the controllers of kinds 10 and 11.
void mapShowFill()
{
    benchOffscreenApplication("maps_bench");
    // Comes before either benchmark asks for an icon file, which they do only after this function
    // has returned.
    maps::ensureResources();
    vms_common::kova_core_client::ClientEnvironment::instance().setupMode = false;
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    auto map = std::make_shared<vms_common::config::MapImageConfig>();
    map->uid.value = kMapShowMap;
    map->parentUid.value = kMapShowPanel;
    map->name.value = "Plant";
    map->file.value = "plant.png";
    registry.setConfigs(10, {map});
    std::vector<std::shared_ptr<vms_common::config::BaseConfig>> records;
    for (int i = 0; i < kMapShowItems; ++i) {
        auto record = std::make_shared<vms_common::config::MapItemConfig>();
        record->uid.value = "show-item-" + std::to_string(i);
        record->parentUid.value = kMapShowMap;
        // The four ranges give the item mix: 0 to 699 are device icons, 700 to 799 targets, 800 to
        // 899 polygons and 900 to 999 texts. The switch in BM_MapShowFactoryOnly reads the same
        // numbers back from the SubType column.
        record->subType.value = i < 700 ? 1 : i < 800 ? 2 : i < 900 ? 3 : 4;
        record->iconType.value = "camera";
        record->name.value = "item " + std::to_string(i);
        record->text.value = "T" + std::to_string(i);
        // Positions are fractions of the picture, not pixels. The last item, 999, has x = 39/40 =
        // 0.975 and y = 24/25 = 0.96, so its far corner at 0.995 and 0.99 still lies inside the
        // picture.
        const double x = (i % 40) / 40.0;
        const int row = i / 40;  // 40 items a row
        const double y = row / 25.0;
        // Four corners, going round from the top left. Item 41 gets x = 0.025 and y = 0.04, so its
        // text begins 0.025000;0.040000;0.045000;0.040000 and goes on with the two lower corners
        // at y = 0.070000.
        record->points.value = std::to_string(x) + ";" + std::to_string(y) + ";" + std::to_string(x + 0.02) + ";" +
                               std::to_string(y) + ";" + std::to_string(x + 0.02) + ";" + std::to_string(y + 0.03) +
                               ";" + std::to_string(x) + ";" + std::to_string(y + 0.03);
        // Server 78 keeps these icons apart from those of server 77, whose state
        // BM_MapsIconsRecolouredByServer switches.
        record->serverId.value = "78";
        record->deviceUid.value = "show-camera-" + std::to_string(i);
        record->idleColor.value = "#00ff00";
        record->disconnectColor.value = "#ff0000";
        record->fontSize.value = 10;
        records.push_back(record);
    }
    registry.setConfigs(11, records);
}

// The views are wired up once, before the loop, so the timed part is setImage alone together with
// whatever it sets off in the item view. The benchmark library may call this function several
// times with growing iteration counts, hence the refill at the start and the clearing at the end.
void BM_MapShowInPanelViews(benchmark::State& state)
{
    mapShowFill();
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    MapPanelImageView images;
    images.filterByParent = true;
    images.setParentUid(QString::fromLatin1(kMapShowPanel));
    auto* items = new MapPanelItemView;
    items->filterByParent = true;
    items->setConfigCtrl(registry.controller(11));
    items->init();
    // Adding the item view to the canvas's layout makes it a child widget there, so Qt's parent
    // ownership deletes it and nothing here does.
    images.canvas()->layout()->addWidget(items);
    images.init();
    images.setConfigCtrl(registry.controller(10));
    // Links the two views: the map chosen in the image view becomes the parent uid the item view
    // filters by. It is registered before setCurrentUid, so that the choice of the map below can
    // reach the item view.
    images.addCurrentUidCallback([items](const QString& uid) { items->setParentUid(uid); });
    images.resize(800, 600);
    images.setCurrentUid(QString::fromLatin1(kMapShowMap));
    const QImage picture(kMapShowWidth, kMapShowHeight, QImage::Format_RGB32);
    for (auto _ : state) {
        images.setImage(picture);
    }
    // Counts the picture and any child items too, so the figure is not simply the number of rows.
    // It is there to be held against the same counter of BM_MapShowFactoryOnly.
    state.counters["items"] = static_cast<double>(items->graphicsView()->scene()->items().size());
    // The scene is emptied while the rows behind its items still exist; only then do the items and
    // their map leave the registry, which outlives this function.
    items->graphicsView()->clearMap();
    registry.clear(11);
    registry.clear(10);
}

// Walks the model without filtering by parent. That gives the same 1,000 items as the panel views,
// because mapShowFill puts each of them on the one map.
void BM_MapShowFactoryOnly(benchmark::State& state)
{
    mapShowFill();
    AbstractBaseModel* model = ConfigCtrlRegistry::instance().controller(11)->configModel();
    const QImage picture(kMapShowWidth, kMapShowHeight, QImage::Format_RGB32);
    QGraphicsScene scene;
    // The file names are looked up once outside the loop, so the reference pays for making items
    // and not for finding their icons.
    const QString iconFile = GraphicsSvgItem::iconFile(QStringLiteral("camera"));
    const QString targetFile = GraphicsSvgItem::iconFile(QStringLiteral("target"));
    for (auto _ : state) {
        // Deletes the previous round's items and picture, which the scene owns since addItem, so
        // each round builds from an empty scene.
        scene.clear();
        scene.addItem(new QGraphicsPixmapItem(QPixmap::fromImage(picture)));
        scene.setSceneRect(QRectF(picture.rect()));
        for (int row = 0; row < model->rowCount(); ++row) {
            const QModelIndex index = model->index(row, 0);
            // The factory takes the outline in scene units, so the fractions are scaled by the
            // picture size here: item 41's first corner, 0.025 and 0.04, becomes 40 and 48.
            QPolygonF outline = polygonFromText(columnData(index, std::string("Points")).toString());
            for (QPointF& point : outline) {
                point = QPointF(point.x() * kMapShowWidth, point.y() * kMapShowHeight);
            }
            switch (columnData(index, std::string("SubType")).toInt()) {
            case 1:
                scene.addItem(MapItemFactory::createSvgItem(index, outline, iconFile));
                break;
            case 2:
                scene.addItem(MapItemFactory::createSvgItem(index, outline, targetFile));
                break;
            case 3:
                scene.addItem(MapItemFactory::createPolygonItem(index, outline));
                break;
            // Sub type 4, the texts, ends up here, as would any other number.
            default:
                scene.addItem(MapItemFactory::createTextItem(index, outline));
                break;
            }
        }
    }
    state.counters["items"] = static_cast<double>(scene.items().size());
    scene.clear();
    ConfigCtrlRegistry::instance().clear(11);
    ConfigCtrlRegistry::instance().clear(10);
}

BENCHMARK(BM_MapShowInPanelViews)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();
BENCHMARK(BM_MapShowFactoryOnly)->Unit(benchmark::kMillisecond)->MeasureProcessCPUTime();

}  // namespace
