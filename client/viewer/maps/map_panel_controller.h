// MapPanelController: puts the floor-plan maps into the map panels of the visible layouts and runs the map
// editor of the layout manager. For every map panel (display type 11) of a visible layout it owns the
// panel's map image view, its list of maps and its map item editor; besides those it owns one set of
// editor views that work on the selected panel: the detail container with the map image list, the map
// image detail, the map item detail and the target list. All views read and write only the map image
// (kind 10) and map item (kind 11) controllers; they are chained by their current-uid callbacks, and the
// controller relays the views' requests to its owner.
//
//   MapPanelController maps;
//   maps.imageFileRequested = [&](const std::string& file) { fetch(file); };
//   maps.init(layoutManager.mapContainer());
//   maps.setMapPanelVisible(panel, true);       // the panel's layout is shown
//   maps.bindConfigCtrls();                     // the editor starts
//   maps.setMapPanelSelected(panel, true);      // the editor works on this panel
//
// A panel is known by its tag text; its map images have that text as "ParentUid". The map shown last in a
// panel is kept in the panel state cache and shown again outside setup mode. UI thread only.
#pragma once

#include "client/maps/editor/map_panel_item_view.h"
#include "client/viewer/maps/map_panel_ctrl.h"

#include <QPointer>
#include <QString>

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>

class ClientComboboxView;
class ClientMasterView;
class MapPanelDetailView;
class MapPanelImageDetailView;
class MapPanelImageListView;
class MapPanelImageView;
class MapItemFontDialog;
class MapPanelItemDetailView;
class MapPanelItemTargetList;
class QWidget;
class TRyxMemoryStream;

class MapPanelController : public MapPanelCtrl {
public:
    MapPanelController();
    ~MapPanelController() override;
    MapPanelController(const MapPanelController&) = delete;
    MapPanelController& operator=(const MapPanelController&) = delete;

    // Once, with the layout manager's map container (null: the detail side waits for placeEditor) and the font
    // dialog of the item detail (not owned; null: its font button changes nothing); the configuration
    // registry must exist. The container may go before the controller: the views it took are not deleted
    // twice.
    void init(QWidget* container, MapItemFontDialog* fontDialog = nullptr);
    // After an init without them: the layout manager made later takes the detail side into its map container
    // and gives the item detail its font dialog (either may be null, as for init).
    void placeEditor(QWidget* container, MapItemFontDialog* fontDialog);
    // The editor views follow the map controllers (edit mode starts).
    void bindConfigCtrls();
    // The editor views show nothing and lose the selected panel's callbacks.
    void reset();
    // Only map panels count; other panels and null are ignored.
    void setMapPanelVisible(TfoViewerPanel* panel, bool visible);
    void setMapPanelSelected(TfoViewerPanel* panel, bool selected);
    // The panel's views go, and with them every map image of the panel (from the model and the server),
    // whether or not its layout is shown.
    void removeMapPanel(TfoViewerPanel* panel);

    // Null for a panel key without views.
    MapPanelItemView* itemView(const QString& panelKey) const override;
    MapPanelImageView* imageView(const QString& panelKey) const override;
    ClientComboboxView* mapList(const QString& panelKey) const;
    bool hasPanel(const QString& panelKey) const;
    void clearItemSelection(const QString& panelKey);
    void setSharedParentUid(const QString& panelKey);

    // The shared editor views, made when first asked for; while the container that took them exists.
    MapPanelDetailView& detailView();
    MapPanelImageListView& imageListView();
    MapPanelImageDetailView& imageDetailView();
    MapPanelItemDetailView& itemDetailView();
    MapPanelItemTargetList& targetList();

    // The device icon's tool tip: its device's name, "No device selected" or "No access", with that state.
    MapPanelItemView::ToolTip deviceToolTip(const QString& itemUid) const;
    // "DeviceId" and "ServerId" of the item from the device of that uid (0 and "" without one), quietly.
    void syncDeviceIds(const QString& itemUid, const QString& deviceUid);

    // ---- MapPanelCtrl (the layout controller's calls)
    void setMapPanelShown(TfoViewerPanel* panel, bool shown) override;
    void panelDeselected(TfoViewerPanel* panel) override;
    void clearViews() override;
    void reloadMapItems() override;
    void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) override;
    bool setMapImage(TfoViewerPanel* panel, const std::string& imageName, const QByteArray& data) override;
    void startEditing() override;
    void editPanel(TfoViewerPanel* panel) override;
    void forgetPanel(TfoViewerPanel* panel) override;
    void setMacroRequests(std::function<QString(const std::string& itemKey, const QString& currentUid)> request,
                          std::function<void(const QString& macroUid)> removed) override;

    // Not owned; may be null. A thread-safe list is read under its shared lock.
    vms_common::kova_core_client::TDeviceSettingsList* deviceList = nullptr;

    // The owner's; each is called only when set.
    std::function<QString(const std::string& macroName, const QString& macroUid)> polygonMacroRequested;
    // A polygon of a shown map panel was double-clicked: the panel and the polygon's key (the panel's name,
    // ".", the polygon's "Name"). Called before the macro request that the same double-click makes.
    std::function<void(TfoViewerPanel* panel, const std::string& itemKey)> polygonClicked;
    std::function<void(std::uint64_t serverId, int deviceId)> deviceOpenRequested;
    std::function<void(const std::string& fileName)> imageFileRequested;
    std::function<void(const std::string& fileName, TRyxMemoryStream* data)> uploadImageData;
    std::function<void(const QString& macroUid)> macroRemoved;
    std::function<QString(const std::string& key)> macroUidLookup;

private:
    struct PanelViews;

    void addPanelViews(TfoViewerPanel* panel);
    MapPanelImageView* createPanelViews(const QString& key);
    // The double-click on a polygon of the panel with that key: the click to polygonClicked, then the macro
    // request to polygonMacroRequested (the given uid stays without it).
    QString polygonDoubleClicked(const QString& key, const std::string& itemKey, const QString& macroUid);
    void removePanelViews(TfoViewerPanel* panel);
    void setPanelParents(const QString& key);
    void blockPanelCallbacks(const QString& key, bool block);
    void selectPanel(const QString& key, bool useRemembered);
    void chooseMap(const QString& key, bool useRemembered);
    void showMap(const QString& key, const QString& mapUid);
    void resetEditorViews();
    // The shared editor views made and tied together once, then placed.
    void makeEditorViews();
    // Into the layout manager's map container and with its font dialog, where given.
    void placeEditorViews();
    // Registers the callback on the view so that it is skipped while the view's callbacks are blocked, and,
    // on the image list, once its callbacks were dropped.
    void addCallback(ClientMasterView& view, std::function<void(const QString&)> callback);
    void dropImageListCallbacks() { ++imageListGeneration_; }

    std::map<QString, std::unique_ptr<PanelViews>> panels;
    // Owned, made without a parent when first needed and placed into the container (and into each other),
    // whose destruction takes them with it: they are deleted only while they still exist.
    QPointer<MapPanelDetailView> detailView_;
    QPointer<MapPanelImageDetailView> imageDetailView_;
    QPointer<MapPanelItemDetailView> itemDetailView_;
    QPointer<MapPanelImageListView> imageListView_;
    QPointer<MapPanelItemTargetList> targetList_;
    // Whether init put this controller's hooks into the map controllers: only then does it take them out (a
    // controller that never ran leaves another's hooks alone).
    bool hooksInstalled_ = false;
    bool editorViewsMade_ = false;
    // The layout manager's map container and font dialog the editor views go into; either may be null.
    QPointer<QWidget> editorContainer_;
    MapItemFontDialog* fontDialog_ = nullptr;
    // Views whose current-uid callbacks are not to run.
    std::set<const ClientMasterView*> blockedViews_;
    // Callbacks of the image list registered before the last drop are dead.
    int imageListGeneration_ = 0;
};
