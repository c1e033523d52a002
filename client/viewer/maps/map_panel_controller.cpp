#include "client/viewer/maps/map_panel_controller.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/maps/editor/map_panel_detail_view.h"
#include "client/maps/editor/map_panel_image_detail_view.h"
#include "client/maps/editor/map_panel_image_list_view.h"
#include "client/maps/editor/map_panel_image_view.h"
#include "client/maps/editor/map_panel_item_detail_view.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_map.h"
#include "client/views/generic/client_combobox_view.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QFrame>
#include <QImage>
#include <QLabel>
#include <QLayout>
#include <QPointer>

namespace {

constexpr int kControllerMapImageKind = 10;
constexpr int kControllerMapItemKind = 11;
const QString kControllerNone = QStringLiteral("-");

// Holds the device list's shared lock for a scope (a list without a lock takes none).
class ControllerDeviceListLock {
public:
    explicit ControllerDeviceListLock(vms_common::kova_core_client::TDeviceSettingsList& list) : list_(list)
    {
        list_.lockShared();
    }
    ~ControllerDeviceListLock() { list_.unlockShared(); }
    ControllerDeviceListLock(const ControllerDeviceListLock&) = delete;
    ControllerDeviceListLock& operator=(const ControllerDeviceListLock&) = delete;

private:
    vms_common::kova_core_client::TDeviceSettingsList& list_;
};

TfoViewerPanelMap* asMapPanel(TfoViewerPanel* panel)
{
    return qobject_cast<TfoViewerPanelMap*>(panel);
}

bool controllerInSetupMode()
{
    return vms_common::kova_core_client::ClientEnvironment::instance().setupMode;
}

}  // namespace

// Deleted item view first, then the list, then the image view that held both. A panel destroyed while it
// still held them took them with it.
struct MapPanelController::PanelViews {
    ~PanelViews()
    {
        delete itemView.data();
        delete mapCombobox.data();
        delete imageView.data();
    }
    QPointer<MapPanelItemView> itemView;
    QPointer<MapPanelImageView> imageView;
    QPointer<ClientComboboxView> mapCombobox;
    // The map panel the views are for; not owned (it may go before its views).
    QPointer<TfoViewerPanelMap> panel;
};

MapPanelController::MapPanelController() = default;

MapPanelController::~MapPanelController()
{
    // The views hold callbacks into each other and into this controller: the panels' views go first, then
    // the shared ones in the reverse order of their making, each out of the one that holds it before that
    // goes. A view its container already took with it is gone and is not deleted again.
    panels.clear();
    if (hooksInstalled_) {
        ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
        if (auto* images = dynamic_cast<QMapImageConfigCtrl*>(registry.controller(kControllerMapImageKind))) {
            images->imageUploadHook = nullptr;
            images->macroRemovedHook = nullptr;
        }
        if (auto* items = dynamic_cast<QMapItemConfigCtrl*>(registry.controller(kControllerMapItemKind))) {
            items->macroRemovedHook = nullptr;
            items->legacyMacroHook = nullptr;
        }
    }
    delete targetList_.data();
    delete imageListView_.data();
    delete itemDetailView_.data();
    delete imageDetailView_.data();
    delete detailView_.data();
}

MapPanelDetailView& MapPanelController::detailView()
{
    makeEditorViews();
    return *detailView_;
}

MapPanelImageListView& MapPanelController::imageListView()
{
    makeEditorViews();
    return *imageListView_;
}

MapPanelImageDetailView& MapPanelController::imageDetailView()
{
    makeEditorViews();
    return *imageDetailView_;
}

MapPanelItemDetailView& MapPanelController::itemDetailView()
{
    makeEditorViews();
    return *itemDetailView_;
}

MapPanelItemTargetList& MapPanelController::targetList()
{
    makeEditorViews();
    return *targetList_;
}

void MapPanelController::addCallback(ClientMasterView& view, std::function<void(const QString&)> callback)
{
    const ClientMasterView* owner = &view;
    const bool imageList = owner == imageListView_.data();
    const int generation = imageListGeneration_;
    view.addCurrentUidCallback([this, owner, imageList, generation, callback](const QString& uid) {
        if (blockedViews_.count(owner) != 0 || (imageList && generation != imageListGeneration_)) {
            return;
        }
        callback(uid);
    });
}

void MapPanelController::placeEditor(QWidget* container, MapItemFontDialog* fontDialog)
{
    editorContainer_ = container;
    fontDialog_ = fontDialog;
    if (editorViewsMade_) {
        placeEditorViews();
    } else {
        makeEditorViews();
    }
}

// The editor views are a thousand widgets: they are made when the editor starts, a map panel is shown or the
// layout manager takes them, not with the controller.
void MapPanelController::makeEditorViews()
{
    if (editorViewsMade_) {
        return;
    }
    editorViewsMade_ = true;
    detailView_ = new MapPanelDetailView;
    imageDetailView_ = new MapPanelImageDetailView;
    itemDetailView_ = new MapPanelItemDetailView;
    imageListView_ = new MapPanelImageListView;
    targetList_ = new MapPanelItemTargetList;
    itemDetailView_->filterByParent = true;
    itemDetailView_->targetListFrame()->layout()->addWidget(targetList_);
    itemDetailView_->polygonMacroRequested = [this](const std::string& name, const QString& uid) {
        return polygonMacroRequested ? polygonMacroRequested(name, uid) : uid;
    };
    detailView_->imageListFrame()->layout()->addWidget(imageListView_);
    detailView_->imageDetailFrame()->layout()->addWidget(imageDetailView_);
    detailView_->itemDetailFrame()->layout()->addWidget(itemDetailView_);
    imageDetailView_->filterByParent = true;
    imageListView_->filterByParent = true;
    imageListView_->setEditMode(false, false, QString(), QCompleter::UnfilteredPopupCompletion);
    addCallback(*imageListView_, [this](const QString& uid) { targetList_->excludeUid(uid); });
    addCallback(*imageListView_, [this](const QString& uid) { itemDetailView_->setParentUid(uid); });
    targetList_->filterByParent = true;
    if (QWidget* buttons = targetList_->buttonFrame()) {
        buttons->hide();
    }
    targetList_->setEditMode(false, false, QString(), QCompleter::UnfilteredPopupCompletion);
    placeEditorViews();
}

void MapPanelController::placeEditorViews()
{
    if (editorContainer_ && editorContainer_->layout() != nullptr) {
        editorContainer_->layout()->addWidget(detailView_);
    }
    itemDetailView_->setFontDialog(fontDialog_);
    itemDetailView_->init();
}

void MapPanelController::init(QWidget* container, MapItemFontDialog* fontDialog)
{
    editorContainer_ = container;
    fontDialog_ = fontDialog;
    // A layout manager given at once shows the editor's side: it is made now.
    if (container != nullptr) {
        makeEditorViews();
    }
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    hooksInstalled_ = true;
    if (auto* images = dynamic_cast<QMapImageConfigCtrl*>(registry.controller(kControllerMapImageKind))) {
        images->imageUploadHook = [this](const std::string& file, TRyxMemoryStream* data) {
            if (uploadImageData) {
                uploadImageData(std::string(file), data);
            }
        };
        images->macroRemovedHook = [this](const QString& macro) {
            if (macroRemoved) {
                macroRemoved(macro);
            }
        };
    }
    if (auto* items = dynamic_cast<QMapItemConfigCtrl*>(registry.controller(kControllerMapItemKind))) {
        items->macroRemovedHook = [this](const QString& macro) {
            if (macroRemoved) {
                macroRemoved(macro);
            }
        };
        items->legacyMacroHook = [this](const std::string& key) {
            return macroUidLookup ? macroUidLookup(key) : QString();
        };
    }
}

void MapPanelController::bindConfigCtrls()
{
    makeEditorViews();
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    itemDetailView_->setConfigCtrl(registry.controller(kControllerMapItemKind));
    imageListView_->setConfigCtrl(registry.controller(kControllerMapImageKind));
    imageDetailView_->setConfigCtrl(registry.controller(kControllerMapImageKind));
    targetList_->setConfigCtrl(registry.controller(kControllerMapImageKind));
    imageListView_->sortBy("Name");
}

void MapPanelController::reset()
{
    dropImageListCallbacks();
    resetEditorViews();
}

void MapPanelController::resetEditorViews()
{
    // Views not made yet show nothing.
    if (!editorViewsMade_) {
        return;
    }
    imageListView_->clearCurrent();
    imageDetailView_->clearCurrent();
    itemDetailView_->clearCurrent();
    targetList_->clearCurrent();
    targetList_->excludeUid(kControllerNone);
    detailView_->showItemDetail(false);
}

void MapPanelController::setMapPanelVisible(TfoViewerPanel* panel, bool visible)
{
    TfoViewerPanelMap* map = asMapPanel(panel);
    if (map == nullptr) {
        return;
    }
    if (visible) {
        addPanelViews(map);
        selectPanel(map->getTagText(), true);
    } else {
        removePanelViews(map);
    }
}

void MapPanelController::addPanelViews(TfoViewerPanel* panel)
{
    auto* map = asMapPanel(panel);
    const QString key = map->getTagText();
    // The panel's views call into the editor views.
    makeEditorViews();
    if (hasPanel(key)) {
        // Shown twice without being hidden: the views are made once.
        return;
    }
    MapPanelImageView* images = createPanelViews(key);
    map->canvas()->layout()->addWidget(images);
    images->show();
    PanelViews& views = *panels.at(key);
    views.panel = map;
    views.itemView->graphicsViewPressed = [map](QMouseEvent* event) { map->mousePressed(event); };
    views.itemView->panelName = QString::fromStdString(map->name);
    itemDetailView_->panelName = QString::fromStdString(map->name);
}

MapPanelImageView* MapPanelController::createPanelViews(const QString& key)
{
    ConfigCtrlRegistry& registry = ConfigCtrlRegistry::instance();
    QBaseConfigCtrl* items = registry.controller(kControllerMapItemKind);
    QBaseConfigCtrl* images = registry.controller(kControllerMapImageKind);
    auto views = std::make_unique<PanelViews>();

    auto* itemView = new MapPanelItemView;
    views->itemView = itemView;
    itemView->selectedChanged = [this](bool item) { detailView_->showItemDetail(item); };
    itemView->deviceOpenRequested = [this](std::uint64_t server, int device) {
        if (deviceOpenRequested) {
            deviceOpenRequested(server, device);
        }
    };
    itemView->polygonMacroRequested = [this, key](const std::string& name, const QString& uid) {
        return polygonDoubleClicked(key, name, uid);
    };
    itemView->itemToolTipRequested = [this](const QString& uid) { return deviceToolTip(uid); };
    itemView->deviceUidChanged = [this](const QString& item, const QString& device) { syncDeviceIds(item, device); };
    itemView->filterByParent = true;
    itemView->init();

    auto* imageView = new MapPanelImageView;
    views->imageView = imageView;
    imageView->imageFileRequested = [this](const std::string& file) {
        if (imageFileRequested) {
            imageFileRequested(file);
        }
    };
    imageView->shownMapChanged = [](const QString& panel, const QString& map) {
        PanelStateCache::instance().mapPanels[panel.toStdString()] = map.toStdString();
    };
    imageView->filterByParent = true;

    auto* combobox = new ClientComboboxView;
    views->mapCombobox = combobox;
    combobox->filterByParent = true;
    combobox->setLabelVisible(false);
    if (QWidget* buttons = combobox->buttonFrame()) {
        buttons->hide();
    }
    combobox->setEditMode(false, false, QString(), QCompleter::UnfilteredPopupCompletion);

    imageView->imageListFrame()->layout()->addWidget(combobox);
    imageView->canvas()->layout()->addWidget(itemView);
    imageView->init();
    itemView->show();

    imageView->setConfigCtrl(images);
    combobox->setConfigCtrl(images);
    itemView->setConfigCtrl(items);
    combobox->sortBy("Name");
    panels[key] = std::move(views);

    blockPanelCallbacks(key, true);
    setPanelParents(key);
    blockPanelCallbacks(key, false);

    itemView->targetRequested = [combobox](const QString& uid) { combobox->setCurrentUid(uid); };
    addCallback(*itemView, [this](const QString& uid) { itemDetailView_->setCurrentUid(uid); });
    addCallback(*combobox, [imageView](const QString& uid) { imageView->setCurrentUid(uid); });
    addCallback(*combobox, [itemView](const QString& uid) { itemView->setParentUid(uid); });
    addCallback(*imageView, [combobox](const QString& uid) { combobox->setCurrentUid(uid); });
    addCallback(*imageView, [itemView](const QString& uid) { itemView->setParentUid(uid); });
    addCallback(*imageView, [this](const QString& uid) { itemDetailView_->setParentUid(uid); });
    return imageView;
}

QString MapPanelController::polygonDoubleClicked(const QString& key, const std::string& itemKey,
                                                 const QString& macroUid)
{
    const auto found = panels.find(key);
    if (polygonClicked && found != panels.end() && found->second->panel) {
        polygonClicked(found->second->panel, itemKey);
    }
    return polygonMacroRequested ? polygonMacroRequested(itemKey, macroUid) : macroUid;
}

void MapPanelController::setPanelParents(const QString& key)
{
    const PanelViews& views = *panels.at(key);
    views.imageView->setParentUid(key);
    views.mapCombobox->setParentUid(key);
    views.itemView->setParentUid(kControllerNone);
}

void MapPanelController::blockPanelCallbacks(const QString& key, bool block)
{
    const PanelViews& views = *panels.at(key);
    for (const ClientMasterView* view :
         {static_cast<const ClientMasterView*>(imageListView_.data()),
          static_cast<const ClientMasterView*>(views.itemView), static_cast<const ClientMasterView*>(views.imageView),
          static_cast<const ClientMasterView*>(views.mapCombobox)}) {
        if (block) {
            blockedViews_.insert(view);
        } else {
            blockedViews_.erase(view);
        }
    }
}

void MapPanelController::selectPanel(const QString& key, bool useRemembered)
{
    if (!hasPanel(key)) {
        return;
    }
    blockPanelCallbacks(key, true);
    setSharedParentUid(key);
    setPanelParents(key);
    chooseMap(key, useRemembered);
    blockPanelCallbacks(key, false);
}

void MapPanelController::chooseMap(const QString& key, bool useRemembered)
{
    const PanelViews& views = *panels.at(key);
    const QString current = views.imageView->currentUid();
    const QString first = views.imageView->firstUid();
    const QString home = views.imageView->homeMapUid();
    const bool setup = controllerInSetupMode();
    if (!setup && useRemembered) {
        const auto& remembered = PanelStateCache::instance().mapPanels;
        const auto found = remembered.find(key.toStdString());
        if (found != remembered.end() && found->second != "-") {
            showMap(key, QString::fromStdString(found->second));
            return;
        }
    }
    if (!current.isEmpty() && current != kControllerNone) {
        showMap(key, current);
    } else if (home != kControllerNone && !setup) {
        showMap(key, home);
    } else if (first != kControllerNone) {
        showMap(key, first);
    } else {
        targetList_->excludeUid(kControllerNone);
    }
}

void MapPanelController::showMap(const QString& key, const QString& mapUid)
{
    const PanelViews& views = *panels.at(key);
    views.itemView->setParentUid(mapUid);
    itemDetailView_->setParentUid(mapUid);
    views.imageView->setCurrentUid(mapUid);
    views.mapCombobox->setCurrentUid(mapUid);
    imageListView_->setCurrentUid(mapUid);
    imageDetailView_->setCurrentUid(mapUid);
    targetList_->excludeUid(mapUid);
}

void MapPanelController::setMapPanelSelected(TfoViewerPanel* panel, bool selected)
{
    TfoViewerPanelMap* map = asMapPanel(panel);
    if (map == nullptr || !hasPanel(map->getTagText())) {
        return;
    }
    const QString key = map->getTagText();
    PanelViews& views = *panels.at(key);
    if (selected) {
        MapPanelItemView* itemView = views.itemView;
        MapPanelImageView* imageView = views.imageView;
        addCallback(*imageListView_, [this](const QString& uid) { targetList_->excludeUid(uid); });
        addCallback(*imageListView_, [this](const QString& uid) { itemDetailView_->setParentUid(uid); });
        addCallback(*imageListView_, [this](const QString& uid) { imageDetailView_->setCurrentUid(uid); });
        addCallback(*imageListView_, [itemView](const QString& uid) { itemView->setParentUid(uid); });
        addCallback(*imageListView_, [imageView](const QString& uid) { imageView->setCurrentUid(uid); });
        selectPanel(key, false);
        return;
    }
    dropImageListCallbacks();
    blockPanelCallbacks(key, true);
    resetEditorViews();
    views.itemView->clearCurrentUid();
    blockPanelCallbacks(key, false);
}

void MapPanelController::removePanelViews(TfoViewerPanel* panel)
{
    dropImageListCallbacks();
    TfoViewerPanelMap* map = asMapPanel(panel);
    if (map == nullptr) {
        return;
    }
    const auto found = panels.find(map->getTagText());
    if (found == panels.end()) {
        return;
    }
    if (QLayout* layout = map->canvas()->layout(); layout != nullptr && found->second->imageView) {
        layout->removeWidget(found->second->imageView);
    }
    panels.erase(found);
}

void MapPanelController::removeMapPanel(TfoViewerPanel* panel)
{
    TfoViewerPanelMap* map = asMapPanel(panel);
    if (map == nullptr) {
        return;
    }
    removePanelViews(map);
    QBaseConfigCtrl* images = ConfigCtrlRegistry::instance().controller(kControllerMapImageKind);
    if (images == nullptr) {
        return;
    }
    QStringList uids;
    for (const QModelIndex& uid : images->childIndexes(map->getTagText(), false)) {
        uids.append(uid.data().toString());
    }
    for (int i = uids.size() - 1; i >= 0; --i) {
        images->remove(uids[i], true, true);
    }
}

MapPanelItemView* MapPanelController::itemView(const QString& panelKey) const
{
    const auto found = panels.find(panelKey);
    return found != panels.end() ? found->second->itemView : nullptr;
}

MapPanelImageView* MapPanelController::imageView(const QString& panelKey) const
{
    const auto found = panels.find(panelKey);
    return found != panels.end() ? found->second->imageView : nullptr;
}

ClientComboboxView* MapPanelController::mapList(const QString& panelKey) const
{
    const auto found = panels.find(panelKey);
    return found != panels.end() ? found->second->mapCombobox : nullptr;
}

bool MapPanelController::hasPanel(const QString& panelKey) const
{
    return panels.count(panelKey) != 0;
}

void MapPanelController::clearItemSelection(const QString& panelKey)
{
    if (MapPanelItemView* items = itemView(panelKey)) {
        items->clearCurrentUid();
    }
}

void MapPanelController::setSharedParentUid(const QString& panelKey)
{
    makeEditorViews();
    imageListView_->setParentUid(panelKey);
    imageDetailView_->setParentUid(panelKey);
    targetList_->setParentUid(panelKey);
}

MapPanelItemView::ToolTip MapPanelController::deviceToolTip(const QString& itemUid) const
{
    using DeviceState = MapPanelItemView::DeviceState;
    QBaseConfigCtrl* items = ConfigCtrlRegistry::instance().controller(kControllerMapItemKind);
    if (items == nullptr) {
        return {QCoreApplication::translate("QObject", "No device selected"), DeviceState::NoDevice};
    }
    const QString deviceUid = items->data(itemUid, "DeviceUid", false).toString();
    const int deviceId = items->data(itemUid, "DeviceId", false).toInt();
    const QString serverId = items->data(itemUid, "ServerId", false).toString();
    if (deviceId == 0 && deviceUid.isEmpty() && serverId.isEmpty()) {
        return {QCoreApplication::translate("QObject", "No device selected"), DeviceState::NoDevice};
    }
    if (deviceList != nullptr) {
        ControllerDeviceListLock lock(*deviceList);
        if (const auto* device = deviceList->findByUid(deviceUid.toUtf8().toStdString())) {
            return {QString::fromStdString(device->getDisplayName()), DeviceState::Found};
        }
    }
    return {QCoreApplication::translate("QObject", "No access"), DeviceState::NoAccess};
}

void MapPanelController::syncDeviceIds(const QString& itemUid, const QString& deviceUid)
{
    QBaseConfigCtrl* items = ConfigCtrlRegistry::instance().controller(kControllerMapItemKind);
    if (items == nullptr) {
        return;
    }
    int deviceId = 0;
    QString serverId;
    if (!itemUid.isEmpty() && !deviceUid.isEmpty() && deviceList != nullptr) {
        ControllerDeviceListLock lock(*deviceList);
        if (const auto* device = deviceList->findByUid(deviceUid.toUtf8().toStdString())) {
            deviceId = device->id->getInteger();
            serverId = QString::number(device->serverId);
        }
    }
    items->setData(itemUid, "DeviceId", deviceId, false, true);
    items->setData(itemUid, "ServerId", serverId, false, true);
}

void MapPanelController::setMapPanelShown(TfoViewerPanel* panel, bool shown)
{
    setMapPanelVisible(panel, shown);
}

void MapPanelController::panelDeselected(TfoViewerPanel* panel)
{
    setMapPanelSelected(panel, false);
}

void MapPanelController::clearViews()
{
    reset();
}

void MapPanelController::reloadMapItems()
{
    reset();
}

void MapPanelController::setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices)
{
    deviceList = devices;
}

bool MapPanelController::setMapImage(TfoViewerPanel* panel, const std::string& imageName, const QByteArray& data)
{
    TfoViewerPanelMap* map = asMapPanel(panel);
    MapPanelImageView* images = map != nullptr ? imageView(map->getTagText()) : nullptr;
    if (images == nullptr || images->currentImageFile != QString::fromStdString(imageName)) {
        return false;
    }
    images->setImage(QImage::fromData(data));
    return true;
}

void MapPanelController::startEditing()
{
    bindConfigCtrls();
}

void MapPanelController::editPanel(TfoViewerPanel* panel)
{
    setMapPanelSelected(panel, true);
}

void MapPanelController::forgetPanel(TfoViewerPanel* panel)
{
    removeMapPanel(panel);
}

void MapPanelController::setMacroRequests(
    std::function<QString(const std::string& itemKey, const QString& currentUid)> request,
    std::function<void(const QString& macroUid)> removed)
{
    polygonMacroRequested = std::move(request);
    macroRemoved = std::move(removed);
}
