/*
 * Creates, loads, copies and removes the items placed on maps, which "SubType" divides into icons,
 * targets, polygons and texts. The add methods differ in what they hand to addItem, which builds
 * the record and appends it. Loading data of an older map version adds a pass that replaces map
 * names in targets by uids, so the map images must be loaded before the items. A macro belongs to
 * one item: copies start without one, and removing a polygon reports its macro to the hook.
 */
#include "client/config/controllers/map_item_config_ctrl.h"

#include "client/config/layout_config_set.h"
#include "client/config/map_records.h"
#include "client/views/config/abstract_base_model.h"
#include "client/widgets/helpers/ui_helpers.h"

#include <QPolygonF>

#include <unordered_map>

using vms_common::config::MapItemConfig;

namespace {

// Loaded records are compared with these numbers as well as new ones, so renumbering them would
// change what existing items are.
constexpr int kMapItemIcon = 1;
constexpr int kMapItemTarget = 2;
constexpr int kMapItemPolygon = 3;
constexpr int kMapItemText = 4;
// Generations of the map keys from which a target holds its map's uid rather than its name.
constexpr int kMapItemTargetUidVersion = 2;
// How far a copy on the same map moves, so that it does not cover its source.
constexpr double kMapItemCopyOffset = 0.01;

}  // namespace

QMapItemConfigCtrl::QMapItemConfigCtrl() : QBaseConfigCtrl(MapItemConfig())
{
}

QMapItemConfigCtrl::~QMapItemConfigCtrl() = default;

QBaseConfigCtrl::Record QMapItemConfigCtrl::createConfig()
{
    return std::make_shared<MapItemConfig>();
}

// The name is made unique among the items of the same map. The finish callback may be empty; it
// runs before the append, so the kind-specific fields are set by the time the row appears.
void QMapItemConfigCtrl::addItem(const QString& parentUid, const QString& base, int subType, const QString& points,
                                 const std::function<void(MapItemConfig&)>& finish)
{
    auto item = std::make_shared<MapItemConfig>();
    item->parentUid.value = parentUid.toStdString();
    item->uid.value = vms_common::config::randomUid();
    item->name.value = uniqueName(base, QString(), "Name", parentUid).toStdString();
    item->subType.value = subType;
    item->points.value = points.toStdString();
    if (finish) {
        finish(*item);
    }
    configModel()->append(item);
}

void QMapItemConfigCtrl::addIcon(const QString& parentUid, const QString& iconKind, const QString& points)
{
    // An icon kind "door" gives the base name "new door" and the icon type "door". Capturing by
    // reference is fine because addItem calls the callback before it returns.
    addItem(parentUid, QStringLiteral("new %1").arg(iconKind), kMapItemIcon, points,
            [&iconKind](MapItemConfig& item) { item.iconType.value = iconKind.toStdString(); });
}

void QMapItemConfigCtrl::addPolygon(const QString& parentUid, const QString& points)
{
    addItem(parentUid, QStringLiteral("new polygon"), kMapItemPolygon, points, nullptr);
}

void QMapItemConfigCtrl::addTarget(const QString& parentUid, const QString& points)
{
    addItem(parentUid, QStringLiteral("new target"), kMapItemTarget, points, nullptr);
}

void QMapItemConfigCtrl::addText(const QString& parentUid, const QString& points)
{
    addItem(parentUid, QStringLiteral("new text"), kMapItemText, points,
            [](MapItemConfig& item) { item.text.value = "Text"; });
}

void QMapItemConfigCtrl::setMapItems(vms_common::config::ILayoutConfigSet& set)
{
    // Installed before the items are requested, so that it is available while the set produces
    // them. The lambda holds this, so the set must not use it after the controller is gone.
    set.setMacroUidLookup([this](const std::string& key) { return legacyMacroUid(key); });
    setConfigs(set.objectsOfType(11));
    // Version 1 data runs the pass; from version 2 on the targets already hold uids, and looking
    // those up as names would clear them.
    if (set.mapVersion() < kMapItemTargetUidVersion) {
        resolveTargetNames();
    }
}

// Goes from a target to its map, from there to the panel, and then searches the maps of that panel
// by name. A target "Floor 2" thus finds the map of its own panel, not a map with the same name on
// another.
void QMapItemConfigCtrl::resolveTargetNames()
{
    // Without a controller for map images there is nothing to search, and the names stay in the
    // targets.
    IConfigCtrl* maps = configCtrlOfKind(10);
    if (maps == nullptr) {
        return;
    }
    AbstractBaseModel* mapModel = maps->configurationModel();
    const int nameColumn = columnIndex(mapModel, std::string("Name"));
    // Each panel's maps, found once per panel rather than once per target.
    std::unordered_map<std::string, QModelIndexList> mapsOfPanel;
    // A copy of the list, so the writes made inside the loop cannot disturb the iteration.
    const std::vector<Record> records = configModel()->items();
    for (const Record& record : records) {
        const auto item = std::dynamic_pointer_cast<MapItemConfig>(record);
        if (!item || item->subType.value != kMapItemTarget || item->targetUid.value.empty()) {
            continue;
        }
        const QString panelUid =
            maps->data(QString::fromStdString(item->parentUid.value), "ParentUid", false).toString();
        auto found = mapsOfPanel.find(panelUid.toStdString());
        if (found == mapsOfPanel.end()) {
            found = mapsOfPanel.emplace(panelUid.toStdString(), maps->childIndexes(panelUid, false)).first;
        }
        const QString wanted = QString::fromStdString(item->targetUid.value);
        // Stays empty when no map has the name, and the write below then clears the target, so no
        // name is left where a uid is expected. Among maps of the same name the first one wins.
        QString resolved;
        for (const QModelIndex& map : found->second) {
            if (mapModel->index(map.row(), nameColumn).data().toString() == wanted) {
                resolved = map.data().toString();
                break;
            }
        }
        setData(QString::fromStdString(item->uid.value), "TargetUid", resolved, false, false);
    }
}

// The hook is read at the time of the call, so one that is set or replaced later still takes
// effect. Without a hook the result is an empty uid.
QString QMapItemConfigCtrl::legacyMacroUid(const std::string& key) const
{
    return legacyMacroHook ? legacyMacroHook(key) : QString();
}

void QMapItemConfigCtrl::copy(const QString& uid, const QString& newParentUid, bool withChildren)
{
    const auto original = std::dynamic_pointer_cast<MapItemConfig>(configModel()->find(uid));
    if (!original) {
        return;
    }
    auto item = std::make_shared<MapItemConfig>(*original);
    // An empty new parent means the copy stays on the same map, where a point at (0.25, 0.5) moves
    // to (0.26, 0.51). On another map the points are kept as they are.
    if (newParentUid.isEmpty()) {
        QPolygonF points = polygonFromText(QString::fromStdString(item->points.value));
        points.translate(kMapItemCopyOffset, kMapItemCopyOffset);
        item->points.value = polygonToText(points).toStdString();
    }
    // If the copy kept the macro uid, two items would share one macro, and removing either polygon
    // would report it to the hook while the other still refers to it.
    item->macroUid.value.clear();
    copyConfig(item, uid, newParentUid, withChildren);
}

void QMapItemConfigCtrl::remove(const QString& uid, bool withChildren, bool fromBackend)
{
    // The kind and the macro uid are read before the base call, which takes the record out of the
    // model. Other kinds go straight to the base class.
    if (data(uid, "SubType", false).toInt() == kMapItemPolygon) {
        const QString macroUid = data(uid, "MacroUid", false).toString();
        if (!macroUid.isEmpty() && macroRemovedHook) {
            macroRemovedHook(macroUid);
        }
    }
    QBaseConfigCtrl::remove(uid, withChildren, fromBackend);
}
