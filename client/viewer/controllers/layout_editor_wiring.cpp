// TCtrlLayout's wiring of the layout editor: the handlers of the layout manager's and the new-layout dialog's
// callbacks, the loading of a selected panel into the manager, new panels and their defaults, the manager's
// placement over the selected monitor's screen, the layout-name rules, the resolution choice and the layout
// templates.
#include "client/viewer/controllers/layout_controller.h"

#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/maps/map_panel_controller.h"
#include "client/viewer/panels/viewer_panel.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_counter.h"
#include "client/viewer/panels/viewer_panel_dewarping.h"
#include "client/viewer/panels/viewer_panel_event_history.h"
#include "client/viewer/panels/viewer_panel_html.h"
#include "client/viewer/panels/viewer_panel_map.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/device_settings_list.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QScreen>
#include <QWidget>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

namespace {

constexpr int kWiringCopyTemplate = 31;
constexpr int kWiringLivePanel = 1;

// The layout-level settings of the layout manager (rows 6 to 10 of the editor's handlers).
enum class WiringSetting { FullResolution, TargetMode, ShowGrid, GridSize, Resolution };

QString wiringTr(const char* text)
{
    return QCoreApplication::translate("CtrlLayout", text);
}

// The alignment list's rows "Left", "Center", "Right" give the button alignments 0, 2 and 1.
int wiringAlignmentOfRow(int row)
{
    switch (row) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

int wiringRowOfAlignment(int alignment)
{
    switch (alignment) {
    case 2:
        return 1;
    case 1:
        return 2;
    default:
        return 0;
    }
}

// The current panel of the active layout as a panel of that kind; null for another kind or none.
template <typename Panel>
Panel* wiringCurrent(TLayout* layout)
{
    return layout != nullptr ? qobject_cast<Panel*>(layout->selectedPanel) : nullptr;
}

}  // namespace

// ---------------------------------------------------------------------------------------------------------
// Initialisation and the handlers

void TCtrlLayout::init()
{
    if (layoutManager) {
        layoutManager->offerPanelKinds(audioPanelsEnabled, timelinePanelEnabled);
        moveLayoutManagerToMonitor(0);
        layoutManager->widget()->hide();
    }
    setViewCallbacks();
    setResolutionList(clientResolutions);
    if (remoteLayout) {
        remoteLayout->mediaService = mediaService;
    }
    if (osdStyleCtrl) {
        osdStyleCtrl->init();
    }
    if (osmCtrl) {
        osmCtrl->init();
    }
    if (auto* maps = dynamic_cast<MapPanelController*>(mapPanelCtrl.get())) {
        initMapPanelController(*maps);
    }
    if (mapPanelCtrl) {
        mapPanelCtrl->setMacroRequests(
            [this](const std::string& itemKey, const QString& currentUid) {
                QString uid = currentUid;
                vms_common::logger::guardedCall("TCtrlLayout map item macro",
                                                [&] { uid = mapItemMacro(itemKey, currentUid); });
                return uid;
            },
            [this](const QString& macroUid) {
                if (onButtonMacroRemoved) {
                    onButtonMacroRemoved(macroUid);
                }
            });
    }
}

void TCtrlLayout::initMapPanelController(MapPanelController& maps)
{
    // Copies of the owner's sends as they are now, as for the layout editor.
    maps.imageFileRequested = sendUserServerText1;
    maps.macroUidLookup = findButtonMacro;
    maps.uploadImageData = [send = sendUserServerData](const std::string& fileName, TRyxMemoryStream* data) {
        if (!send || data == nullptr) {
            return;
        }
        if (data->size() > static_cast<uint64_t>(std::numeric_limits<int>::max())) {
            vms_common::logger::Logger::instance().errorf("Map image %s too large to store: %llu bytes",
                                                          fileName.c_str(),
                                                          static_cast<unsigned long long>(data->size()));
            return;
        }
        send(fileName, data->memory(), static_cast<int>(data->size()));
    };
    maps.deviceOpenRequested = [this](std::uint64_t serverId, int deviceId) {
        vms_common::logger::guardedCall("TCtrlLayout map device", [&] { showMapDevice(serverId, deviceId); });
    };
    maps.polygonClicked = [this](TfoViewerPanel* panel, const std::string& itemKey) {
        vms_common::logger::guardedCall("TCtrlLayout map polygon", [&] { mapPolygonClicked(panel, itemKey); });
    };
    maps.init(layoutManager ? layoutManager->mapSettingsContainer() : nullptr,
              layoutManager ? layoutManager->mapItemFontDialog() : nullptr);
}

void TCtrlLayout::setViewCallbacks()
{
    if (layoutManager) {
        TfoLayoutManager& manager = *layoutManager;
        const auto guarded = [](const char* name, std::function<void()> work) {
            return [name, work = std::move(work)] { vms_common::logger::guardedCall(name, work); };
        };
        const auto setting = [this](WiringSetting which) {
            return [this, which] {
                vms_common::logger::guardedCall("TCtrlLayout layout setting", [&] {
                    TLayout* layout = activeLayout();
                    if (layout == nullptr || !layoutManager) {
                        return;
                    }
                    LayoutInfo* record = layoutModel.getSelectedLayout();
                    switch (which) {
                    case WiringSetting::FullResolution:
                        layout->setFixedResolution(layoutManager->isFullResolution());
                        if (record != nullptr) {
                            record->fixedResolution = layout->fixedResolution;
                        }
                        break;
                    case WiringSetting::TargetMode:
                        layout->hasTargetMode = layoutManager->hasTargetMode();
                        if (record != nullptr) {
                            record->hasTargetMode = layout->hasTargetMode;
                        }
                        break;
                    case WiringSetting::ShowGrid:
                        layout->setSnapToGrid(layoutManager->isShowGrid());
                        if (record != nullptr) {
                            record->snapToGrid = layout->snapToGrid;
                        }
                        break;
                    case WiringSetting::GridSize:
                        layout->setGridSize(layoutManager->getGridSize());
                        if (record != nullptr) {
                            record->gridSize = layout->gridSize;
                        }
                        break;
                    case WiringSetting::Resolution: {
                        const int index = layoutManager->getResolutionIndex();
                        const Resolution* resolution = layoutModel.getResolution(index);
                        if (resolution == nullptr) {
                            return;
                        }
                        layout->setResolution(QSize(resolution->width, resolution->height));
                        if (record != nullptr) {
                            record->width = resolution->width;
                            record->height = resolution->height;
                            record->resolutionIndex = index;
                        }
                        break;
                    }
                    }
                    if (record != nullptr) {
                        layoutModel.notifyViews();
                    }
                    setModified();
                });
            };
        };
        manager.onNewLayout = guarded("TCtrlLayout new layout", [this] { createNewLayout(); });
        manager.onEditLayout = guarded("TCtrlLayout edit layout", [this] { editLayout(); });
        manager.onDeleteLayout = [this](bool silent) {
            vms_common::logger::guardedCall("TCtrlLayout delete layout", [&] { deleteCurrentLayout(silent); });
        };
        manager.onLayoutSelected = guarded("TCtrlLayout layout chosen", [this] { layoutChoiceChanged(); });
        manager.onLayoutDeselected = guarded("TCtrlLayout no layout", [this] {
            layoutModel.selectedIndex = -1;
            layoutModel.notifyViews();
            clearAllMonitors();
            layoutManager->clearAll();
            layoutManager->setLayoutControlsEnabled(false);
            layoutManager->setPanelControlsEnabled(false);
        });
        manager.onFullResolutionChanged = setting(WiringSetting::FullResolution);
        manager.onTargetModeChanged = setting(WiringSetting::TargetMode);
        manager.onShowGridChanged = setting(WiringSetting::ShowGrid);
        manager.onGridSizeChanged = setting(WiringSetting::GridSize);
        manager.onResolutionChanged = setting(WiringSetting::Resolution);
        manager.onNewPanel = guarded("TCtrlLayout new panel", [this] { addPanel(); });
        manager.onDeletePanel = guarded("TCtrlLayout delete panel", [this] { deletePanel(); });
        manager.onPanelTypeChanged = guarded("TCtrlLayout panel type", [this] { changePanelType(); });
        manager.onPanelNameChanged = guarded("TCtrlLayout panel name", [this] {
            ILayoutMonitorView* monitor = selectedMonitor();
            TLayout* layout = monitor != nullptr ? monitor->layout() : nullptr;
            if (layout == nullptr || layout->selectedPanel == nullptr) {
                return;
            }
            layout->selectedPanel->setName(layoutManager->getPanelName());
            setModified();
        });
        manager.onPanelGeometryChanged = guarded("TCtrlLayout panel geometry", [this] { panelGeometryEdited(); });
        manager.onDeviceChanged = guarded("TCtrlLayout panel device", [this] {
            if (auto* video = wiringCurrent<TfoViewerPanelVideo>(activeLayout())) {
                video->setDeviceId(layoutManager->getServerId(), layoutManager->getDeviceId());
                setModified();
            }
        });
        manager.onVideoFitChanged = guarded("TCtrlLayout video fit", [this] {
            if (auto* video = wiringCurrent<TfoViewerPanelVideo>(activeLayout())) {
                video->fitToWindow = layoutManager->getVideoFit();
                video->applyViewerSettings();
                setModified();
            }
        });
        manager.onEventHistorySettings = guarded("TCtrlLayout event history", [this] {
            auto* panel = wiringCurrent<TfoViewerPanelEventHistory>(lastLayout);
            if (panel == nullptr || !eventHistorySettings) {
                return;
            }
            eventHistorySettings->setSettings(panel->settings);
            eventHistorySettings->setDeviceList(servers != nullptr ? deviceList : nullptr);
            std::vector<std::string> targets;
            for (TfoViewerPanel* other : lastLayout->panels) {
                if (other != panel && qobject_cast<TfoViewerPanelEventHistory*>(other) != nullptr) {
                    targets.push_back(std::to_string(other->id));
                }
            }
            eventHistorySettings->setLinkTargets(targets);
            if (eventHistorySettings->execute()) {
                panel->setSettings(eventHistorySettings->settings());
                setModified();
            }
        });
        manager.onHtmlFolderChanged = guarded("TCtrlLayout html folder", [this] {
            if (auto* html = wiringCurrent<TfoViewerPanelHTML>(activeLayout())) {
                html->setUrl(std::string());
                html->setFolder(layoutManager->getHtmlFolder());
                setModified();
            }
        });
        manager.onReloadTimeoutChanged = guarded("TCtrlLayout html reload", [this] {
            if (auto* html = wiringCurrent<TfoViewerPanelHTML>(activeLayout())) {
                html->setReloadInterval(static_cast<int32_t>(layoutManager->getReloadTimeout()));
                setModified();
            }
        });
        manager.onReloadActiveChanged = guarded("TCtrlLayout html reload active", [this] {
            if (auto* html = wiringCurrent<TfoViewerPanelHTML>(activeLayout())) {
                html->reloadActive = layoutManager->isReloadActive();
                setModified();
            }
        });
        manager.onHtmlUrlChanged = guarded("TCtrlLayout html address", [this] {
            if (auto* html = wiringCurrent<TfoViewerPanelHTML>(activeLayout())) {
                html->setFolder(std::string());
                html->setUrl(layoutManager->getHtmlUrl());
                setModified();
            }
        });
        manager.onSetupMenusToggled = guarded("TCtrlLayout setup menus", [this] {
            if (onSetupTabsVisible) {
                onSetupTabsVisible(layoutManager->isSetupMenusChecked());
            }
        });
        manager.onButtonTypeChanged = guarded("TCtrlLayout button type", [this] {
            if (auto* button = wiringCurrent<TfoViewerPanelButton>(activeLayout())) {
                button->setButtonType(layoutManager->getButtonType());
                setModified();
            }
        });
        manager.onButtonCaptionChanged = guarded("TCtrlLayout button caption", [this] {
            if (auto* button = wiringCurrent<TfoViewerPanelButton>(activeLayout())) {
                button->setSubCaption(layoutManager->getButtonSubCaption());
                button->setCaption(layoutManager->getButtonCaption());
                setModified();
            }
        });
        manager.onButtonFontChanged = guarded("TCtrlLayout button font", [this] {
            if (auto* button = wiringCurrent<TfoViewerPanelButton>(activeLayout())) {
                applyManagerButtonStyle(button);
                setModified();
            }
        });
        manager.onButtonColourChanged = guarded("TCtrlLayout button colour", [this] {
            if (auto* button = wiringCurrent<TfoViewerPanelButton>(activeLayout())) {
                button->setFontColor(layoutManager->buttonFontColour());
                setModified();
            }
        });
        manager.onButtonAlignmentChanged = guarded("TCtrlLayout button alignment", [this] {
            if (auto* button = wiringCurrent<TfoViewerPanelButton>(activeLayout())) {
                button->setAlignment(wiringAlignmentOfRow(layoutManager->getButtonAlignmentIndex()));
                setModified();
            }
        });
        manager.onEditOsdStyles = guarded("TCtrlLayout osd styles", [this] {
            if (!osdStyleCtrl) {
                return;
            }
            osdStyleCtrl->selectStyleById(layoutManager->getOsdStyle());
            osdStyleCtrl->edit();
            // "Apply to Layout": every panel of the layout last shown takes the chosen style.
            const int32_t applied = osdStyleCtrl->appliedStyleId;
            osdStyleCtrl->appliedStyleId = 0;
            if (lastLayout != nullptr && applied != 0) {
                if (const auto style = osdStyleCtrl->findById(applied)) {
                    lastLayout->setOsdStyle(*style);
                }
            }
            if (osdStyleCtrl->modified && layoutManager->onOsdStyleChanged) {
                layoutManager->onOsdStyleChanged();
            }
        });
        manager.onOsdStyleChanged = guarded("TCtrlLayout osd style", [this] {
            auto* video = wiringCurrent<TfoViewerPanelVideo>(activeLayout());
            if (video == nullptr || !osdStyleCtrl) {
                return;
            }
            if (const auto style = osdStyleCtrl->findById(layoutManager->getOsdStyle())) {
                video->osdStyleId = style->id;
                video->setOsdStyle(*style);
                setModified();
            }
        });
        manager.onEditOsm = guarded("TCtrlLayout on-screen messages", [this] { onScreenMessagesEdited(); });
        manager.onOsmChanged = guarded("TCtrlLayout on-screen message", [this] { applyManagerOnScreenMessage(); });
        manager.onEditMacro = guarded("TCtrlLayout button macro", [this] {
            TfoViewerPanelButton* button = nullptr;
            for (ILayoutMonitorView* monitor : monitors) {
                TLayout* layout = monitor != nullptr ? monitor->layout() : nullptr;
                if (layout != nullptr && layout->selectedPanel != nullptr) {
                    button = qobject_cast<TfoViewerPanelButton*>(layout->selectedPanel);
                    break;
                }
            }
            if (button == nullptr || !editButtonMacro) {
                return;
            }
            const std::string key = layoutManager->getSelectedLayoutName() + "." + button->name;
            button->setMacroUid(editButtonMacro(key, button->macroUid));
        });
        manager.onDewarpTypeChanged = guarded("TCtrlLayout dewarp type", [this] {
            if (auto* dewarp = wiringCurrent<TfoViewerPanelDewarping>(activeLayout())) {
                dewarp->dewarpType = layoutManager->getDewarpType();
                dewarp->applyViewerSettings();
                setModified();
            }
        });
        manager.onDewarpVisualizationChanged = guarded("TCtrlLayout dewarp visualization", [this] {
            if (auto* dewarp = wiringCurrent<TfoViewerPanelDewarping>(activeLayout())) {
                dewarp->dewarpVisualization = layoutManager->isDewarpVisualization();
                dewarp->applyViewerSettings();
                setModified();
            }
        });
        manager.onScreenChanged = [this](int screen) {
            vms_common::logger::guardedCall("TCtrlLayout manager screen", [&] { moveLayoutManagerToMonitor(screen); });
        };
        manager.onCounterSettingsChanged = [this](const CounterConfigInfo& info) {
            vms_common::logger::guardedCall("TCtrlLayout counter settings", [&] {
                if (auto* counter = wiringCurrent<TfoViewerPanelCounter>(activeLayout())) {
                    counter->setConfigInfo(info);
                    setModified();
                }
            });
        };
    }
    if (newLayoutDialog) {
        newLayoutDialog->onCheckName = [this](const std::string& name) {
            vms_common::logger::guardedCall("TCtrlLayout new layout name", [&] {
                if (name.empty()) {
                    setNameDialogAccept(false);
                    return;
                }
                checkLayoutName(name);
            });
        };
        newLayoutDialog->onMonitorActivated = [this] {
            vms_common::logger::guardedCall("TCtrlLayout new layout monitor", [this] { showMonitorResolution(); });
        };
        newLayoutDialog->onResolutionChanged = [this] {
            vms_common::logger::guardedCall("TCtrlLayout new layout resolution", [this] { applyChosenResolution(); });
        };
        // Row 41: the same handler as the layout manager's full-resolution box, which it reads.
        newLayoutDialog->onFullResolutionChanged = [this] {
            if (layoutManager && layoutManager->onFullResolutionChanged) {
                layoutManager->onFullResolutionChanged();
            }
        };
    }
}

void TCtrlLayout::clearViewCallbacks()
{
    if (osdStyleCtrl) {
        osdStyleCtrl->detachView();
    }
    if (layoutManager) {
        // Back from the monitor window it was shown in, which may go before this controller does.
        layoutManager->widget()->hide();
        layoutManager->widget()->setParent(nullptr);
        layoutManager->onNewLayout = nullptr;
        layoutManager->onEditLayout = nullptr;
        layoutManager->onDeleteLayout = nullptr;
        layoutManager->onNewPanel = nullptr;
        layoutManager->onDeletePanel = nullptr;
        layoutManager->onShowGridChanged = nullptr;
        layoutManager->onGridSizeChanged = nullptr;
        layoutManager->onTargetModeChanged = nullptr;
    }
    if (newLayoutDialog) {
        newLayoutDialog->onCheckName = nullptr;
        newLayoutDialog->onMonitorActivated = nullptr;
        newLayoutDialog->onResolutionChanged = nullptr;
        newLayoutDialog->onFullResolutionChanged = nullptr;
    }
    for (TLayout* layout : layouts) {
        layout->onPlaybackControlsAttach = nullptr;
        layout->onPlaybackControlsDetach = nullptr;
        layout->onLiveControlsAttach = nullptr;
        layout->onLiveControlsDetach = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Panels and the manager

void TCtrlLayout::loadPanelIntoManager(TfoViewerPanel* panel)
{
    if (!layoutManager || panel == nullptr) {
        return;
    }
    TfoLayoutManager& manager = *layoutManager;
    manager.clearPanelFields();
    manager.setLayoutControlsEnabled(true);
    manager.setPanelControlsEnabled(true);
    const QRect place = panel->geometry();
    manager.setPosition(place.topLeft());
    manager.setSize(QSize(place.right() - place.left() + 1, place.bottom() - place.top() + 1));
    manager.setPanelType(panel->getPanelType());
    manager.setPanelName(panel->name);
    if (qobject_cast<TfoViewerPanelMap*>(panel) != nullptr && mapPanelCtrl) {
        mapPanelCtrl->editPanel(panel);
    }
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
        manager.setOsdStyle(video->osdStyleId);
        manager.setOsm(video->osmId);
        manager.setVideoFit(video->fitToWindow);
        manager.setDevice(video->serverId, video->deviceId);
    }
    if (auto* html = qobject_cast<TfoViewerPanelHTML*>(panel)) {
        if (!html->url().empty()) {
            manager.setHtmlUrl(html->url());
        } else if (!html->folder().empty()) {
            manager.setHtmlFolder(html->folder());
        }
        manager.setReloadTimeout(html->reloadInterval());
        manager.setReloadActive(html->reloadActive);
    }
    if (auto* button = qobject_cast<TfoViewerPanelButton*>(panel)) {
        manager.setButtonType(button->buttonType);
        manager.setButtonSubCaption(button->subCaption);
        manager.setButtonCaption(button->caption);
        manager.setButtonFont(button->font);
        manager.setButtonFontColour(button->fontColor);
        manager.setButtonAlignmentIndex(wiringRowOfAlignment(button->alignment));
    }
    if (auto* dewarp = qobject_cast<TfoViewerPanelDewarping*>(panel)) {
        manager.setDewarpType(dewarp->dewarpType);
        manager.setDewarpVisualization(dewarp->dewarpVisualization);
    }
    if (auto* counter = qobject_cast<TfoViewerPanelCounter*>(panel)) {
        manager.setCounterSettings(counter->getConfigInfo());
    }
}

void TCtrlLayout::addPanel()
{
    TLayout* layout = activeLayout();
    if (layout == nullptr) {
        return;
    }
    const TfoViewerPanel* selected = layout->selectedPanel;
    const int type = selected != nullptr && selected->allowsMultiple ? selected->getPanelType() : kWiringLivePanel;
    if (TfoViewerPanel* panel = createPanel(type)) {
        loadPanelIntoManager(panel);
        layout->registerPanelConfig(panel);
    }
}

TfoViewerPanel* TCtrlLayout::createPanel(int type)
{
    TLayout* layout = activeLayout();
    if (layout == nullptr) {
        return nullptr;
    }
    TfoViewerPanel* panel = layout->createPanel(static_cast<vms_common::kova_core_types::TDisplayType>(type));
    panel->setGeometry(layout->newPanelRect());
    if (!layout->addPanel(panel)) {
        delete panel;
        panel = nullptr;
    } else {
        applyNewPanelDefaults(layout, panel, type);
        panel->setSelected(true);
    }
    if (mapPanelCtrl && panel != nullptr) {
        mapPanelCtrl->setMapPanelShown(panel, true);
    }
    setModified();
    return panel;
}

void TCtrlLayout::applyNewPanelDefaults(TLayout* /*layout*/, TfoViewerPanel* panel, int type)
{
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
        if (osdStyleCtrl && osdStyleCtrl->styles.current != -1 &&
            osdStyleCtrl->styles.current < static_cast<int>(osdStyleCtrl->styles.items.size())) {
            osdStyleCtrl->styles.current = 0;
            const vms_common::kova_core_client::osd::Style& style = osdStyleCtrl->styles.items.front();
            video->osdStyleId = style.id;
            video->setOsdStyle(style);
        }
        switch (type) {
        case 1:
        case 2:
        case 21:
        case 22:
        case 25:
            if (layoutManager) {
                video->setDeviceId(layoutManager->getServerId(), layoutManager->getDeviceId());
            }
            break;
        case 4:
        case 5:
        case 6:
            video->deactivate();
            break;
        default:
            break;
        }
    }
    if (auto* button = qobject_cast<TfoViewerPanelButton*>(panel)) {
        applyManagerButtonStyle(button);
        button->setCaption(button->name);
    }
}

void TCtrlLayout::applyManagerButtonStyle(TfoViewerPanelButton* button)
{
    if (button == nullptr || !layoutManager) {
        return;
    }
    button->setButtonFont(layoutManager->buttonFont());
    button->setFontColor(layoutManager->buttonFontColour());
}

void TCtrlLayout::showLayoutManager(bool show)
{
    if (!layoutManager) {
        return;
    }
    QWidget* manager = layoutManager->widget();
    ILayoutMonitorView* monitor = selectedMonitor();
    QWidget* window = monitor != nullptr ? monitor->window() : nullptr;
    if (!show || window == nullptr) {
        manager->hide();
        return;
    }
    QScreen* screen = window->screen();
    const int screenNumber = screen != nullptr ? QGuiApplication::screens().indexOf(screen) : -1;
    moveLayoutManagerToMonitor(screenNumber);
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        const int x = area.left() + area.width() / 2 - manager->width();
        const int y = area.top() + static_cast<int>(std::trunc(area.height() * 0.1));
        manager->move(x, y);
    }
    manager->show();
    prepareNewLayout();
}

void TCtrlLayout::moveLayoutManagerToMonitor(int index)
{
    if (!layoutManager || index < 0 || index >= static_cast<int>(monitors.size())) {
        return;
    }
    ILayoutMonitorView* monitor = monitors[static_cast<size_t>(index)];
    if (monitor == nullptr || !monitor->isActive() || monitor->window() == nullptr) {
        return;
    }
    layoutManager->setScreenIndex(index);
    QWidget* manager = layoutManager->widget();
    manager->setParent(monitor->window(), Qt::Window | Qt::FramelessWindowHint);
    manager->show();
}

void TCtrlLayout::prepareNewLayout()
{
    if (layoutManager) {
        layoutManager->refillLists();
        layoutManager->setLayoutControlsEnabled(false);
        layoutManager->setPanelControlsEnabled(false);
    }
    if (mapPanelCtrl) {
        mapPanelCtrl->startEditing();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Names, resolutions, templates

bool TCtrlLayout::checkLayoutName(const std::string& name)
{
    const auto taken = [&name](const LayoutList& list) {
        for (const TLayout* layout : list) {
            if (layout != nullptr && kova::sameText(layout->sectionName, name)) {
                return true;
            }
        }
        return false;
    };
    if (!taken(layouts) && !taken(externalLayouts)) {
        if (onLayoutNameAccepted) {
            onLayoutNameAccepted(name);
        } else {
            setNameDialogAccept(true);
        }
        return true;
    }
    setNameDialogAccept(false);
    return false;
}

bool TCtrlLayout::validateLayoutName(const std::string& name, std::string& error)
{
    if (name.empty()) {
        error = wiringTr("Layout name is empty").toStdString();
        return false;
    }
    error.clear();
    return checkLayoutName(name);
}

void TCtrlLayout::setNameDialogAccept(bool on)
{
    if (newLayoutDialog && newLayoutDialog->widget() != nullptr && newLayoutDialog->widget()->isVisible()) {
        newLayoutDialog->showNameValidity(on);
    } else if (nameDialog && nameDialog->widget() != nullptr && nameDialog->widget()->isVisible()) {
        nameDialog->showNameValidity(on);
    }
}

void TCtrlLayout::setResolutionList(const std::vector<Resolution>& resolutions)
{
    layoutModel.resolutions.items = resolutions;
    const int maximum = static_cast<int>(resolutions.size()) - 1;
    if (newLayoutDialog) {
        newLayoutDialog->setResolutionMaximum(maximum);
    }
    if (layoutManager) {
        layoutManager->setResolutionMaximum(maximum);
    }
}

void TCtrlLayout::showMonitorResolution()
{
    if (!newLayoutDialog) {
        return;
    }
    const std::string name = newLayoutDialog->monitorName();
    ILayoutMonitorView* monitor = nullptr;
    if (name.empty()) {
        monitor = selectedMonitor();
    } else {
        for (ILayoutMonitorView* candidate : monitors) {
            if (candidate != nullptr && candidate->name() == name) {
                monitor = candidate;
                break;
            }
        }
    }
    QWidget* window = monitor != nullptr ? monitor->window() : nullptr;
    if (window == nullptr) {
        return;
    }
    QScreen* screen = window->screen();
    const QSize size = screen != nullptr ? screen->geometry().size() : window->size();
    newLayoutDialog->setResolutionIndex(layoutModel.indexOfResolution(size.width(), size.height()));
    newLayoutDialog->showResolution(size.width(), size.height());
}

void TCtrlLayout::applyChosenResolution()
{
    if (!newLayoutDialog) {
        return;
    }
    if (const Resolution* resolution = layoutModel.getResolution(newLayoutDialog->resolutionIndex())) {
        newLayoutDialog->showResolution(resolution->width, resolution->height);
    }
}

TLayout* TCtrlLayout::applyLayoutTemplate(TLayout* layout, int templateNumber, const std::string& name)
{
    if (layout == nullptr) {
        return layout;
    }
    if (templateNumber == kWiringCopyTemplate && !name.empty()) {
        if (TLayout* source = layouts.findByName(name)) {
            layout->copyFrom(*source);
        }
        return layout;
    }
    layout->createFromTemplate(templateNumber);
    return layout;
}

// ---------------------------------------------------------------------------------------------------------
// On-screen messages and configuration records

void TCtrlLayout::applyManagerOnScreenMessage()
{
    auto* video = wiringCurrent<TfoViewerPanelVideo>(activeLayout());
    if (video == nullptr || !layoutManager) {
        return;
    }
    video->setOsmConfig(osmCtrl ? osmCtrl->findByName(layoutManager->getOsm()) : std::nullopt);
    setModified();
}

void TCtrlLayout::onScreenMessagesEdited()
{
    if (!osmCtrl || !layoutManager) {
        return;
    }
    // The editor opens on the style the manager shows for the selected panel.
    if (const std::optional<OSMModel> shown = findOsmStyle(layoutManager->getOsm())) {
        osmCtrl->selectStyleById(shown->id);
    }
    osmCtrl->edit();
    // "Apply to Layout": every video panel of the layout last shown takes the chosen style (or none when it
    // was deleted meanwhile).
    const std::string applied = osmCtrl->appliedStyleId;
    osmCtrl->appliedStyleId.clear();
    if (lastLayout != nullptr && !applied.empty()) {
        lastLayout->setOnScreenMessage(osmCtrl->findStyle(applied));
    }
    if (osmCtrl->modified) {
        applyManagerOnScreenMessage();
    }
}
