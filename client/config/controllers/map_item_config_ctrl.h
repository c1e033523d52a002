// The controller of map items (registry kind 11), the child of the map images' controller: adds icons,
// targets, polygons and texts named uniquely on their map, copies items (moved a little when on the same
// map, never with the macro), reports the macro of a polygon removed by uid, takes a read layouts ini's items
// and turns the map names of old-format targets into map uids.
//
//   items.macroRemovedHook = [this](const QString& macro) { forgetMacro(macro); };
//   items.addPolygon(mapUid, QStringLiteral("0.25;0.5;0.75;0.5"));
//
// UI thread only; the hooks run inside the operations that call them.
#pragma once

#include "client/config/controllers/base_config_ctrl.h"

#include <functional>
#include <string>

namespace vms_common::config {
class ILayoutConfigSet;
class MapItemConfig;
}  // namespace vms_common::config

class QMapItemConfigCtrl final : public QBaseConfigCtrl {
public:
    QMapItemConfigCtrl();
    ~QMapItemConfigCtrl() override;

    Record createConfig() override;

    // An icon of the kind ("new <kind>"), a polygon, a target and a text on the map.
    void addIcon(const QString& parentUid, const QString& iconKind, const QString& points);
    void addPolygon(const QString& parentUid, const QString& points);
    void addTarget(const QString& parentUid, const QString& points);
    void addText(const QString& parentUid, const QString& points);

    // Installs legacyMacroUid as the set's macro look-up, takes the set's items and, for map formats below
    // 2, resolves the targets' map names.
    void setMapItems(vms_common::config::ILayoutConfigSet& set);
    // Targets whose "TargetUid" holds a map's name get the uid of the first map of that name on the same
    // panel (on any panel when their map is unknown), or the empty text when there is none.
    void resolveTargetNames();
    // The macro uid of an old-format polygon key from legacyMacroHook; empty without it.
    QString legacyMacroUid(const std::string& key) const;

    // A copy on the same map (empty new parent) is moved by 0.01 in x and y; every copy loses its macro.
    void copy(const QString& uid, const QString& newParentUid, bool withChildren) override;
    // A polygon's macro goes to macroRemovedHook before the removal.
    void remove(const QString& uid, bool withChildren, bool fromBackend) override;
    using QBaseConfigCtrl::remove;

    // Set by the map panel; called only when set.
    std::function<QString(const std::string& key)> legacyMacroHook;
    std::function<void(const QString& macroUid)> macroRemovedHook;

private:
    void addItem(const QString& parentUid, const QString& base, int subType, const QString& points,
                 const std::function<void(vms_common::config::MapItemConfig&)>& finish);
};
