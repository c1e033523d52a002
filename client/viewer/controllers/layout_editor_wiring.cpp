// LayoutEditor's wiring: the handlers of the layout manager's and the new-layout dialog's
// callbacks, the loading of a selected panel into the manager, new panels and their defaults, the manager's
// placement over the selected monitor's screen, the layout-name rules, the resolution choice and the layout
// templates.
#include "client/viewer/controllers/layout_editor.h"

#include "client/viewer/controllers/layout_editor_forms.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_model.h"
#include "client/viewer/maps/map_panel_ctrl.h"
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
#include "client/widgets/fields/field_rules.h"
#include "common/base/text/text_conversions.h"
#include "common/model/devices/device_settings_list.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QGuiApplication>
#include <QPoint>
#include <QScreen>
#include <QWidget>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <string>
#include <vector>

namespace {

// Together with a non-empty source name, this template number makes applyLayoutTemplate copy
// another layout. Any other number, or 31 with an empty name, goes to createFromTemplate.
constexpr int kWiringCopyTemplate = 31;
// addPanel falls back to this panel type when no panel is selected or the selected one does not
// allow multiples. It is also among the types to which applyNewPanelDefaults gives the device
// shown in the manager.
constexpr int kWiringLivePanel = 1;

// The layout-level settings of the layout manager (rows 6 to 10 of the editor's handlers).
enum class WiringSetting { FullResolution, TargetMode, ShowGrid, GridSize, Resolution };

// The context string is part of the lookup key: a text is found only if it was catalogued under
// "CtrlLayout". With no translation, Qt hands back the source text itself, so the result is still
// usable.
QString wiringTr(const char* text)
{
    return QCoreApplication::translate("CtrlLayout", text);
}

// The alignment list's rows "Left", "Center", "Right" give the button alignments 0, 2 and 1.
int wiringAlignmentOfRow(int row)
{
    // Row 0 and anything out of range, such as the -1 a list without a current row reports, fall
    // to the default and give alignment 0.
    switch (row) {
    case 1:
        return 2;
    case 2:
        return 1;
    default:
        return 0;
    }
}

// Inverse of wiringAlignmentOfRow, used when a button is loaded into the manager. The two must
// change together: alignment 2 shows as row 1, and picking row 1 stores 2 again. An unknown
// alignment such as 7 shows as row 0.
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
    // qobject_cast returns null for a null pointer as well as for another class, so a layout
    // without a selected panel needs no test of its own. It also accepts subclasses of Panel, so a
    // handler written for one kind serves the kinds derived from it.
    return layout != nullptr ? qobject_cast<Panel*>(layout->selectedPanel) : nullptr;
}

}  // namespace

// Both views are optional, and each block is skipped when its view is absent. The handlers capture
// this and look up the active layout and its panel when they run, not when they are wired, so a
// changed selection needs no rewiring. A handler that finds no layout, or a panel of another kind,
// returns without marking anything modified. Because of the captured pointer, the editor has to be
// alive whenever a view calls back.
void LayoutEditor::setViewCallbacks()
{
    if (context_.layoutManager) {
        TfoLayoutManager& manager = *context_.layoutManager;
        // Wraps a handler without arguments so that its work runs inside guardedCall under the
        // given name. The name is kept as a bare pointer, so it has to be a string literal or
        // something else that outlives the callback. Handlers that take an argument cannot use
        // this wrapper and call guardedCall themselves.
        const auto guarded = [](const char* name, std::function<void()> work) {
            return [name, work = std::move(work)] { vms_common::logger::guardedCall(name, work); };
        };
        // Builds the handler for one layout-level setting. The five share the same frame: read the
        // value from the manager, give it to the live layout, mirror it into the selected record,
        // notify the views and mark the layout modified. A new setting needs a WiringSetting
        // value, a case here and an assignment below.
        const auto setting = [this](WiringSetting which) {
            return [this, which] {
                // The work captures by reference, which holds only because guardedCall runs it
                // before returning. It must not be stored or queued from here.
                vms_common::logger::guardedCall("TCtrlLayout layout setting", [&] {
                    TLayout* layout = steps_.activeLayout();
                    if (layout == nullptr || !context_.layoutManager) {
                        return;
                    }
                    // The record is the layout model's entry for the selected layout, while the
                    // layout is the live object on the monitor. It may be null, in which case just
                    // the live layout changes. When present it has to receive the same value, or
                    // the model's views would go on showing the old one.
                    LayoutInfo* record = context_.layoutModel.getSelectedLayout();
                    switch (which) {
                    case WiringSetting::FullResolution:
                        layout->sizing().setFixedResolution(
                            context_.layoutManager->layoutSettings().isFullResolution());
                        if (record != nullptr) {
                            // The value is read back from the layout after the setter has run, not
                            // taken from the manager again, so the record holds what the layout
                            // actually has.
                            record->fixedResolution = layout->fixedResolution;
                        }
                        break;
                    case WiringSetting::TargetMode:
                        layout->hasTargetMode = context_.layoutManager->layoutSettings().hasTargetMode();
                        if (record != nullptr) {
                            record->hasTargetMode = layout->hasTargetMode;
                        }
                        break;
                    case WiringSetting::ShowGrid:
                        layout->setSnapToGrid(context_.layoutManager->layoutSettings().isShowGrid());
                        if (record != nullptr) {
                            record->snapToGrid = layout->snapToGrid;
                        }
                        break;
                    case WiringSetting::GridSize:
                        layout->setGridSize(context_.layoutManager->layoutSettings().getGridSize());
                        if (record != nullptr) {
                            record->gridSize = layout->gridSize;
                        }
                        break;
                    case WiringSetting::Resolution: {
                        const int index = context_.layoutManager->layoutSettings().getResolutionIndex();
                        const Resolution* resolution = context_.layoutModel.getResolution(index);
                        if (resolution == nullptr) {
                            // An index that names no resolution leaves the whole handler, not just
                            // the switch: the layout, the record and the modified state stay as
                            // they were, and the views are not notified.
                            return;
                        }
                        layout->sizing().setResolution(QSize(resolution->width, resolution->height));
                        if (record != nullptr) {
                            record->width = resolution->width;
                            record->height = resolution->height;
                            // The index is stored beside the width and height, so the three must
                            // be written together to keep describing the same entry of the
                            // resolution list.
                            record->resolutionIndex = index;
                        }
                        break;
                    }
                    }
                    if (record != nullptr) {
                        // Comes after the switch so that the views, when they read the model
                        // again, find the new value in the record.
                        context_.layoutModel.notifyViews();
                    }
                    steps_.setModified();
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
            // The selection is dropped before the views are notified, so they already see -1,
            // meaning no layout. Only then are the monitors and the manager's fields emptied and
            // the layout and panel controls disabled, which leaves nothing to edit until a panel
            // is loaded again through loadPanelIntoManager.
            context_.layoutModel.selectedIndex = -1;
            context_.layoutModel.notifyViews();
            steps_.clearAllMonitors();
            context_.layoutManager->clearAll();
            context_.layoutManager->setLayoutControlsEnabled(false);
            context_.layoutManager->setPanelControlsEnabled(false);
        });
        manager.layoutSettings().onFullResolutionChanged = setting(WiringSetting::FullResolution);
        manager.layoutSettings().onTargetModeChanged = setting(WiringSetting::TargetMode);
        manager.layoutSettings().onShowGridChanged = setting(WiringSetting::ShowGrid);
        manager.layoutSettings().onGridSizeChanged = setting(WiringSetting::GridSize);
        manager.layoutSettings().onResolutionChanged = setting(WiringSetting::Resolution);
        manager.onNewPanel = guarded("TCtrlLayout new panel", [this] { addPanel(); });
        manager.onDeletePanel = guarded("TCtrlLayout delete panel", [this] { deletePanel(); });
        manager.onPanelTypeChanged = guarded("TCtrlLayout panel type", [this] { changePanelType(); });
        manager.onPanelNameChanged = guarded("TCtrlLayout panel name", [this] {
            // A name applies to any kind of panel, so the panel is taken as it is here, without
            // the cast to a particular class that the handlers below make.
            TfoViewerPanel* panel = activeLayoutPanel().second;
            if (panel == nullptr) {
                return;
            }
            panel->setName(context_.layoutManager->getPanelName());
            steps_.setModified();
        });
        manager.onPanelGeometryChanged = guarded("TCtrlLayout panel geometry", [this] { panelGeometryEdited(); });
        manager.deviceSettings().onDeviceChanged = guarded("TCtrlLayout panel device", [this] {
            if (auto* video = wiringCurrent<TfoViewerPanelVideo>(steps_.activeLayout())) {
                video->setDeviceId(context_.layoutManager->deviceSettings().getServerId(),
                                   context_.layoutManager->deviceSettings().getDeviceId());
                steps_.setModified();
            }
        });
        manager.videoFitSettings().onVideoFitChanged = guarded("TCtrlLayout video fit", [this] {
            if (auto* video = wiringCurrent<TfoViewerPanelVideo>(steps_.activeLayout())) {
                // fitToWindow is a plain field, and assigning it tells the panel nothing. The call
                // to applyViewerSettings after it makes the panel act on the new value. The dewarp
                // handlers below follow the same order.
                video->fitToWindow = context_.layoutManager->videoFitSettings().getVideoFit();
                video->applyViewerSettings();
                steps_.setModified();
            }
        });
        manager.onEventHistorySettings = guarded("TCtrlLayout event history", [this] {
            // Works on the layout last shown, where most handlers here use the active one. A
            // non-null panel also proves that lastLayout is not null, which is why the loop below
            // can use it without a test.
            auto* panel = wiringCurrent<TfoViewerPanelEventHistory>(context_.lastLayout);
            if (panel == nullptr || !context_.eventHistorySettings) {
                return;
            }
            context_.eventHistorySettings->setSettings(panel->settings);
            context_.eventHistorySettings->setDeviceList(context_.servers != nullptr ? context_.deviceList : nullptr);
            // Link targets are the ids, as text, of the other event history panels in the same
            // layout. The panel being edited is left out so that it cannot be linked to itself.
            // With event history panels 3, 5 and 8 and panel 5 selected, the dialog is offered "3"
            // and "8"; with no others, the list is empty.
            std::vector<std::string> targets;
            for (TfoViewerPanel* other : context_.lastLayout->panels) {
                if (other != panel && qobject_cast<TfoViewerPanelEventHistory*>(other) != nullptr) {
                    targets.push_back(std::to_string(other->id));
                }
            }
            context_.eventHistorySettings->setLinkTargets(targets);
            // The dialog works on the settings handed to it above. They return to the panel only
            // when execute reports true; otherwise the panel and the modified state stay
            // untouched.
            if (context_.eventHistorySettings->execute()) {
                panel->setSettings(context_.eventHistorySettings->settings());
                steps_.setModified();
            }
        });
        manager.htmlSettings().onHtmlFolderChanged = guarded("TCtrlLayout html folder", [this] {
            if (auto* html = wiringCurrent<TfoViewerPanelHTML>(steps_.activeLayout())) {
                // Folder and address exclude each other. The address is emptied here because
                // loadPanelIntoManager shows a non-empty address first, so one left behind would
                // hide the folder just chosen. The address handler below empties the folder in the
                // same way.
                html->setUrl(std::string());
                html->setFolder(context_.layoutManager->htmlSettings().getHtmlFolder());
                steps_.setModified();
            }
        });
        manager.htmlSettings().onReloadTimeoutChanged = guarded("TCtrlLayout html reload", [this] {
            if (auto* html = wiringCurrent<TfoViewerPanelHTML>(steps_.activeLayout())) {
                html->setReloadInterval(
                    static_cast<int32_t>(context_.layoutManager->htmlSettings().getReloadTimeout()));
                steps_.setModified();
            }
        });
        manager.htmlSettings().onReloadActiveChanged = guarded("TCtrlLayout html reload active", [this] {
            if (auto* html = wiringCurrent<TfoViewerPanelHTML>(steps_.activeLayout())) {
                html->reloadActive = context_.layoutManager->htmlSettings().isReloadActive();
                steps_.setModified();
            }
        });
        manager.htmlSettings().onHtmlUrlChanged = guarded("TCtrlLayout html address", [this] {
            if (auto* html = wiringCurrent<TfoViewerPanelHTML>(steps_.activeLayout())) {
                html->setFolder(std::string());
                html->setUrl(context_.layoutManager->htmlSettings().getHtmlUrl());
                steps_.setModified();
            }
        });
        manager.onSetupMenusToggled = guarded("TCtrlLayout setup menus", [this] {
            if (context_.onSetupTabsVisible) {
                context_.onSetupTabsVisible(context_.layoutManager->isSetupMenusChecked());
            }
        });
        manager.buttonSettings().onButtonTypeChanged = guarded("TCtrlLayout button type", [this] {
            if (auto* button = wiringCurrent<TfoViewerPanelButton>(steps_.activeLayout())) {
                button->setButtonType(context_.layoutManager->buttonSettings().getButtonType());
                steps_.setModified();
            }
        });
        manager.buttonSettings().onButtonCaptionChanged = guarded("TCtrlLayout button caption", [this] {
            if (auto* button = wiringCurrent<TfoViewerPanelButton>(steps_.activeLayout())) {
                button->setSubCaption(context_.layoutManager->buttonSettings().getButtonSubCaption());
                button->setCaption(context_.layoutManager->buttonSettings().getButtonCaption());
                steps_.setModified();
            }
        });
        manager.buttonSettings().onButtonFontChanged = guarded("TCtrlLayout button font", [this] {
            if (auto* button = wiringCurrent<TfoViewerPanelButton>(steps_.activeLayout())) {
                applyManagerButtonStyle(button);
                steps_.setModified();
            }
        });
        manager.buttonSettings().onButtonColourChanged = guarded("TCtrlLayout button colour", [this] {
            if (auto* button = wiringCurrent<TfoViewerPanelButton>(steps_.activeLayout())) {
                button->setFontColor(context_.layoutManager->buttonSettings().buttonFontColour());
                steps_.setModified();
            }
        });
        manager.buttonSettings().onButtonAlignmentChanged = guarded("TCtrlLayout button alignment", [this] {
            if (auto* button = wiringCurrent<TfoViewerPanelButton>(steps_.activeLayout())) {
                // The manager speaks in list rows and the button in alignment values, so the row
                // is converted first. Passing the row directly would swap centre and right.
                button->setAlignment(
                    wiringAlignmentOfRow(context_.layoutManager->buttonSettings().getButtonAlignmentIndex()));
                steps_.setModified();
            }
        });
        manager.deviceSettings().onEditOsdStyles = guarded("TCtrlLayout osd styles", [this] {
            if (!context_.osdStyleCtrl) {
                return;
            }
            // The style editor opens on the style the manager currently shows.
            context_.osdStyleCtrl->selectStyleById(context_.layoutManager->deviceSettings().getOsdStyle());
            context_.osdStyleCtrl->edit();
            // "Apply to Layout": every panel of the layout last shown takes the chosen style.
            const int32_t applied = context_.osdStyleCtrl->appliedStyleId;
            // Zero means that no style was applied. The id is copied first and then reset, so a
            // later visit to the editor that ends without applying does not apply this style
            // again.
            context_.osdStyleCtrl->appliedStyleId = 0;
            if (context_.lastLayout != nullptr && applied != 0) {
                if (const auto style = context_.osdStyleCtrl->findById(applied)) {
                    context_.lastLayout->panelOperations().setOsdStyle(*style);
                }
            }
            // A modified style may be the one the selected panel uses, so the panel is given it
            // afresh through the normal change handler. That handler is assigned further down,
            // which is fine because it is looked up only when this one runs.
            if (context_.osdStyleCtrl->modified && context_.layoutManager->deviceSettings().onOsdStyleChanged) {
                context_.layoutManager->deviceSettings().onOsdStyleChanged();
            }
        });
        manager.deviceSettings().onOsdStyleChanged = guarded("TCtrlLayout osd style", [this] {
            auto* video = wiringCurrent<TfoViewerPanelVideo>(steps_.activeLayout());
            if (video == nullptr || !context_.osdStyleCtrl) {
                return;
            }
            // An id that matches no style leaves the panel with its present style and does not
            // mark the layout modified. On a match the id and the style are both stored: the id is
            // what loadPanelIntoManager later shows, while setOsdStyle receives the style itself.
            if (const auto style =
                    context_.osdStyleCtrl->findById(context_.layoutManager->deviceSettings().getOsdStyle())) {
                video->osdStyleId = style->id;
                video->setOsdStyle(*style);
                steps_.setModified();
            }
        });
        manager.deviceSettings().onEditOsm =
            guarded("TCtrlLayout on-screen messages", [this] { onScreenMessagesEdited(); });
        manager.deviceSettings().onOsmChanged =
            guarded("TCtrlLayout on-screen message", [this] { applyManagerOnScreenMessage(); });
        manager.buttonSettings().onEditMacro = guarded("TCtrlLayout button macro", [this] {
            TfoViewerPanelButton* button = nullptr;
            // Searches the monitors in order and stops at the first one whose layout has a
            // selected panel, whatever its kind. If that panel is not a button, the cast gives
            // null and nothing is edited, even when a later monitor has a button selected.
            for (ILayoutMonitorView* monitor : context_.monitors) {
                TLayout* layout = monitor != nullptr ? monitor->layout() : nullptr;
                if (layout != nullptr && layout->selectedPanel != nullptr) {
                    button = qobject_cast<TfoViewerPanelButton*>(layout->selectedPanel);
                    break;
                }
            }
            if (button == nullptr || !context_.editButtonMacro) {
                return;
            }
            // The macro is keyed by layout name and button name joined by a dot: button "Gate" in
            // layout "Entrance" gives "Entrance.Gate". The present uid goes in with the key, and
            // whatever the editor returns replaces it.
            const std::string key = context_.layoutManager->getSelectedLayoutName() + "." + button->name;
            button->setMacroUid(context_.editButtonMacro(key, button->macroUid));
        });
        manager.dewarpSettings().onDewarpTypeChanged = guarded("TCtrlLayout dewarp type", [this] {
            if (auto* dewarp = wiringCurrent<TfoViewerPanelDewarping>(steps_.activeLayout())) {
                dewarp->dewarpType = context_.layoutManager->dewarpSettings().getDewarpType();
                dewarp->applyViewerSettings();
                steps_.setModified();
            }
        });
        manager.dewarpSettings().onDewarpVisualizationChanged = guarded("TCtrlLayout dewarp visualization", [this] {
            if (auto* dewarp = wiringCurrent<TfoViewerPanelDewarping>(steps_.activeLayout())) {
                dewarp->dewarpVisualization = context_.layoutManager->dewarpSettings().isDewarpVisualization();
                dewarp->applyViewerSettings();
                steps_.setModified();
            }
        });
        manager.onScreenChanged = [this](int screen) {
            vms_common::logger::guardedCall("TCtrlLayout manager screen", [&] { moveLayoutManagerToMonitor(screen); });
        };
        manager.counterSettings().onCounterSettingsChanged = [this](const CounterConfigInfo& info) {
            vms_common::logger::guardedCall("TCtrlLayout counter settings", [&] {
                if (auto* counter = wiringCurrent<TfoViewerPanelCounter>(steps_.activeLayout())) {
                    counter->setConfigInfo(info);
                    steps_.setModified();
                }
            });
        };
    }
    if (context_.newLayoutDialog) {
        context_.newLayoutDialog->onCheckName = [this](const std::string& name) {
            vms_common::logger::guardedCall("TCtrlLayout new layout name", [&] {
                // An empty name has to be refused here, because checkLayoutName tests only whether
                // a name is already in use and would let an empty one through whenever no layout
                // has it.
                if (name.empty()) {
                    setNameDialogAccept(false);
                    return;
                }
                checkLayoutName(name);
            });
        };
        context_.newLayoutDialog->onMonitorActivated = [this] {
            vms_common::logger::guardedCall("TCtrlLayout new layout monitor", [this] { showMonitorResolution(); });
        };
        context_.newLayoutDialog->onResolutionChanged = [this] {
            vms_common::logger::guardedCall("TCtrlLayout new layout resolution", [this] { applyChosenResolution(); });
        };
        // Row 41: the same handler as the layout manager's full-resolution box, which it reads.
        context_.newLayoutDialog->onFullResolutionChanged = [this] {
            if (context_.layoutManager && context_.layoutManager->layoutSettings().onFullResolutionChanged) {
                context_.layoutManager->layoutSettings().onFullResolutionChanged();
            }
        };
    }
}

// Detaches the editor from its views, so that the callbacks cleared here no longer reach it. The
// views may already be gone, hence the tests.
void LayoutEditor::clearViewCallbacks()
{
    if (context_.osdStyleCtrl) {
        context_.osdStyleCtrl->detachView();
    }
    if (context_.layoutManager) {
        // Back from the monitor window it was shown in, which may go before this controller does.
        context_.layoutManager->widget()->hide();
        // Qt destroys child widgets together with their parent. Without this step, closing the
        // monitor window would also delete the manager's widget, which context_ still refers to.
        context_.layoutManager->widget()->setParent(nullptr);
        context_.layoutManager->onNewLayout = nullptr;
        context_.layoutManager->onEditLayout = nullptr;
        context_.layoutManager->onDeleteLayout = nullptr;
        context_.layoutManager->onNewPanel = nullptr;
        context_.layoutManager->onDeletePanel = nullptr;
        context_.layoutManager->layoutSettings().onShowGridChanged = nullptr;
        context_.layoutManager->layoutSettings().onGridSizeChanged = nullptr;
        context_.layoutManager->layoutSettings().onTargetModeChanged = nullptr;
    }
    if (context_.newLayoutDialog) {
        context_.newLayoutDialog->onCheckName = nullptr;
        context_.newLayoutDialog->onMonitorActivated = nullptr;
        context_.newLayoutDialog->onResolutionChanged = nullptr;
        context_.newLayoutDialog->onFullResolutionChanged = nullptr;
    }
    for (TLayout* layout : context_.layouts) {
        layout->callbacks().onPlaybackControlsAttach = nullptr;
        layout->callbacks().onPlaybackControlsDetach = nullptr;
        layout->callbacks().onLiveControlsAttach = nullptr;
        layout->callbacks().onLiveControlsDetach = nullptr;
    }
}

// ---------------------------------------------------------------------------------------------------------
// Panels and the manager

void LayoutEditor::loadPanelIntoManager(TfoViewerPanel* panel)
{
    // Runs when a panel is to be shown for editing, including one just made by addPanel. Without a
    // panel it returns before clearing anything, so the manager keeps what it showed.
    if (!context_.layoutManager || panel == nullptr) {
        return;
    }
    TfoLayoutManager& manager = *context_.layoutManager;
    // The fields are emptied first because the code below fills only the sections that belong to
    // this panel's kind. Without it, a button loaded after a video panel would still show the
    // video panel's device.
    manager.clearPanelFields();
    manager.setLayoutControlsEnabled(true);
    manager.setPanelControlsEnabled(true);
    const QRect place = panel->geometry();
    manager.setPosition(place.topLeft());
    // QRect::right and bottom are the last pixel inside the rectangle, so one is added to get the
    // size. A panel at left 100 and 320 wide has right 419, and 419 - 100 + 1 gives 320.
    manager.setSize(QSize(place.right() - place.left() + 1, place.bottom() - place.top() + 1));
    manager.setPanelType(panel->getPanelType());
    manager.setPanelName(panel->name);
    if (qobject_cast<TfoViewerPanelMap*>(panel) != nullptr && context_.mapPanelCtrl) {
        context_.mapPanelCtrl->editPanel(panel);
    }
    // The kind tests from here on are separate ifs, not a chain. A panel whose class derives from
    // another kind therefore fills both sections.
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
        manager.deviceSettings().setOsdStyle(video->osdStyleId);
        manager.deviceSettings().setOsm(video->osmId);
        manager.videoFitSettings().setVideoFit(video->fitToWindow);
        manager.deviceSettings().setDevice(video->serverId, video->deviceId);
    }
    if (auto* html = qobject_cast<TfoViewerPanelHTML*>(panel)) {
        // Only one source is shown, and the address wins over the folder. When both are empty
        // neither setter is called, and the fields stay as clearPanelFields left them.
        if (!html->url().empty()) {
            manager.htmlSettings().setHtmlUrl(html->url());
        } else if (!html->folder().empty()) {
            manager.htmlSettings().setHtmlFolder(html->folder());
        }
        manager.htmlSettings().setReloadTimeout(html->reloadInterval());
        manager.htmlSettings().setReloadActive(html->reloadActive);
    }
    if (auto* button = qobject_cast<TfoViewerPanelButton*>(panel)) {
        manager.buttonSettings().setButtonType(button->buttonType);
        manager.buttonSettings().setButtonSubCaption(button->subCaption);
        manager.buttonSettings().setButtonCaption(button->caption);
        manager.buttonSettings().setButtonFont(button->font);
        manager.buttonSettings().setButtonFontColour(button->fontColor);
        manager.buttonSettings().setButtonAlignmentIndex(wiringRowOfAlignment(button->alignment));
    }
    if (auto* dewarp = qobject_cast<TfoViewerPanelDewarping*>(panel)) {
        manager.dewarpSettings().setDewarpType(dewarp->dewarpType);
        manager.dewarpSettings().setDewarpVisualization(dewarp->dewarpVisualization);
    }
    if (auto* counter = qobject_cast<TfoViewerPanelCounter*>(panel)) {
        manager.counterSettings().setCounterSettings(counter->getConfigInfo());
    }
}

void LayoutEditor::addPanel()
{
    TLayout* layout = steps_.activeLayout();
    if (layout == nullptr) {
        return;
    }
    const TfoViewerPanel* selected = layout->selectedPanel;
    // The selected panel's type is repeated when it allows several in one layout, so a row of like
    // panels can be added quickly. The type is settled before createPanel runs, because that call
    // selects the new panel.
    const int type = selected != nullptr && selected->allowsMultiple ? selected->getPanelType() : kWiringLivePanel;
    if (TfoViewerPanel* panel = createPanel(type)) {
        loadPanelIntoManager(panel);
        layout->templates().registerPanelConfig(panel);
    }
}

// Creates a panel of the given type on the active layout, places it, fills in the defaults and
// selects it. The result is null when there is no active layout or the layout refuses the panel,
// so callers have to test it, as addPanel does.
TfoViewerPanel* LayoutEditor::createPanel(int type)
{
    TLayout* layout = steps_.activeLayout();
    if (layout == nullptr) {
        return nullptr;
    }
    TfoViewerPanel* panel = layout->createPanel(static_cast<vms_common::kova_core_types::TDisplayType>(type));
    panel->setGeometry(layout->sizing().newPanelRect());
    if (!layout->addPanel(panel)) {
        // A refused panel still belongs to this method, so it is deleted here. The pointer is then
        // set to null so that neither the map step below nor the caller touches the freed object.
        delete panel;
        panel = nullptr;
    } else {
        // Defaults are applied only once the layout has accepted the panel, and before it is
        // selected, so it is already set up when the selection takes effect.
        applyNewPanelDefaults(layout, panel, type);
        panel->setSelected(true);
    }
    if (context_.mapPanelCtrl && panel != nullptr) {
        context_.mapPanelCtrl->setMapPanelShown(panel, true);
    }
    steps_.setModified();
    return panel;
}

void LayoutEditor::applyNewPanelDefaults(TLayout* /*layout*/, TfoViewerPanel* panel, int type)
{
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
        // The upper bound also covers an empty style list: with no items, even a current index of
        // 0 fails 0 < 0, so front() below is never called on an empty vector. When the index is
        // valid, the first style becomes current and the new panel takes it, whichever was current
        // before.
        if (context_.osdStyleCtrl && context_.osdStyleCtrl->styles.current != -1 &&
            context_.osdStyleCtrl->styles.current < static_cast<int>(context_.osdStyleCtrl->styles.items.size())) {
            context_.osdStyleCtrl->styles.current = 0;
            const vms_common::kova_core_client::osd::Style& style = context_.osdStyleCtrl->styles.items.front();
            video->osdStyleId = style.id;
            video->setOsdStyle(style);
        }
        // These types start on the device shown in the manager, types 4, 5 and 6 start
        // deactivated, and other video panels are left as created. A new video panel type that
        // needs a device from the start has to be added here.
        switch (type) {
        case 1:
        case 2:
        case 21:
        case 22:
        case 25:
            if (context_.layoutManager) {
                video->setDeviceId(context_.layoutManager->deviceSettings().getServerId(),
                                   context_.layoutManager->deviceSettings().getDeviceId());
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
        // A new button shows its own name, not the caption still standing in the manager from the
        // button edited before. Only the font and its colour are carried over.
        button->setCaption(button->name);
    }
}

// Copies the font and the colour together. It serves both the font handler and new buttons, so the
// two ways of styling a button cannot drift apart.
void LayoutEditor::applyManagerButtonStyle(TfoViewerPanelButton* button)
{
    if (button == nullptr || !context_.layoutManager) {
        return;
    }
    button->setButtonFont(context_.layoutManager->buttonSettings().buttonFont());
    button->setFontColor(context_.layoutManager->buttonSettings().buttonFontColour());
}

void LayoutEditor::showLayoutManager(bool show)
{
    if (!context_.layoutManager) {
        return;
    }
    QWidget* manager = context_.layoutManager->widget();
    ILayoutMonitorView* monitor = steps_.selectedMonitor();
    QWidget* window = monitor != nullptr ? monitor->window() : nullptr;
    // Hiding and having nowhere to show it are treated alike: with no selected monitor, or one
    // without a window, the manager is hidden even if show is true.
    if (!show || window == nullptr) {
        manager->hide();
        return;
    }
    QScreen* screen = window->screen();
    // The screen's place in Qt's list is used as an index into context_.monitors, so the two have
    // to be in the same order. With no screen the number is -1, which moveLayoutManagerToMonitor
    // ignores.
    const int screenNumber = screen != nullptr ? QGuiApplication::screens().indexOf(screen) : -1;
    // The parent has to be set before the manager is positioned: changing a widget's parent or
    // window flags makes Qt recreate its window, and a position set earlier could be lost.
    moveLayoutManagerToMonitor(screenNumber);
    if (screen != nullptr) {
        const QRect area = screen->geometry();
        // The manager's right edge lands on the middle of the screen. On a 1920 by 1080 screen
        // starting at 0, a manager 400 wide goes to x = 960 - 400 = 560, and y starts at a tenth
        // of the height, 108. On a second screen starting at 1920, x is 2480.
        const int x = area.left() + area.width() / 2 - manager->width();
        int y = area.top() + static_cast<int>(std::trunc(area.height() * 0.1));
        // bottom is exclusive, one past the last pixel row, so bottom - y below is the exact
        // height available.
        int bottom = area.bottom() + 1;
        // Never over the window's bars above and below the layout (the setup mode's tabs, which at twice the
        // size reach below a tenth of the screen, and its settings bar): the manager stands over the layout.
        const QWidget* container = monitor->layoutContainer();
        if (container != nullptr && container->isVisible()) {
            const QPoint top = container->mapToGlobal(QPoint(0, 0));
            y = std::max(y, top.y());
            // The visible area can only shrink here. With y at 108 and bottom at 1080, a container
            // whose top is at 150 and which is 800 high gives y = 150 and bottom = 950, so the
            // manager is fitted to a height of 800.
            bottom = std::min(bottom, top.y() + container->height());
        }
        manager->move(x, y);
        context_.layoutManager->fitHeight(bottom - y);
    }
    manager->show();
    prepareNewLayout();
}

// Also the handler for the manager's own screen choice, so the index may be anything. An index out
// of range, or a monitor that is missing, inactive or without a window, leaves the manager where
// it is.
void LayoutEditor::moveLayoutManagerToMonitor(int index)
{
    if (!context_.layoutManager || index < 0 || index >= static_cast<int>(context_.monitors.size())) {
        return;
    }
    ILayoutMonitorView* monitor = context_.monitors[static_cast<size_t>(index)];
    if (monitor == nullptr || !monitor->isActive() || monitor->window() == nullptr) {
        return;
    }
    context_.layoutManager->setScreenIndex(index);
    QWidget* manager = context_.layoutManager->widget();
    // A tool window of the monitor window: the window manager keeps it above that window (a plain window
    // with a parent gets no transient owner on X11, and a click on the monitor window buries it).
    manager->setParent(monitor->window(), Qt::Tool | Qt::FramelessWindowHint);
    // Setting a parent hides the widget, even if it was visible, so it has to be shown again.
    manager->show();
}

// Puts the manager into its state before a panel is chosen: lists refilled, layout and panel
// controls disabled. loadPanelIntoManager enables them again.
void LayoutEditor::prepareNewLayout()
{
    if (context_.layoutManager) {
        context_.layoutManager->refillLists();
        context_.layoutManager->setLayoutControlsEnabled(false);
        context_.layoutManager->setPanelControlsEnabled(false);
    }
    if (context_.mapPanelCtrl) {
        context_.mapPanelCtrl->startEditing();
    }
}

// ---------------------------------------------------------------------------------------------------------
// Names, resolutions, templates

bool LayoutEditor::checkLayoutName(const std::string& name)
{
    // Names are compared with kova::sameText, and null entries in the list are skipped.
    const auto taken = [&name](const LayoutList& list) {
        for (const TLayout* layout : list) {
            if (layout != nullptr && kova::sameText(layout->sectionName, name)) {
                return true;
            }
        }
        return false;
    };
    if (!taken(context_.layouts) && !taken(context_.externalLayouts)) {
        // A listener for accepted names replaces the dialog's own acceptance, so with one set it
        // is up to the listener to react. A taken name does not go to the listener: it is always
        // reported through setNameDialogAccept.
        if (context_.onLayoutNameAccepted) {
            context_.onLayoutNameAccepted(name);
        } else {
            setNameDialogAccept(true);
        }
        return true;
    }
    setNameDialogAccept(false);
    return false;
}

// Tests the form of the name first and its uniqueness second, so error carries the reason for the
// first rule broken and is empty on success. The second test goes through checkLayoutName and so
// also updates an open dialog or calls the listener; this is not a silent query.
bool LayoutEditor::validateLayoutName(const std::string& name, std::string& error)
{
    const QString what = wiringTr("Layout name");
    const QString text = QString::fromStdString(name);
    const QString reason = fieldNameRule(what)(text);
    if (!reason.isEmpty()) {
        error = reason.toStdString();
        return false;
    }
    error.clear();
    if (!checkLayoutName(name)) {
        error = fieldTakenReason(what, text.trimmed()).toStdString();
        return false;
    }
    return true;
}

void LayoutEditor::setNameDialogAccept(bool on)
{
    // Only a visible dialog gets the mark, and the new-layout dialog comes before the name dialog.
    // If neither is on screen the call does nothing, so names can be checked without an open
    // dialog.
    if (context_.newLayoutDialog && context_.newLayoutDialog->widget() != nullptr &&
        context_.newLayoutDialog->widget()->isVisible()) {
        context_.newLayoutDialog->showNameValidity(on);
    } else if (context_.nameDialog && context_.nameDialog->widget() != nullptr &&
               context_.nameDialog->widget()->isVisible()) {
        context_.nameDialog->showNameValidity(on);
    }
}

void LayoutEditor::setResolutionList(const std::vector<Resolution>& resolutions)
{
    context_.layoutModel.resolutions.items = resolutions;
    // The highest valid index, not the count: five resolutions give 4 and an empty list gives -1.
    // The cast comes before the subtraction because size() is unsigned and 0 - 1 would wrap round
    // to a huge number.
    const int maximum = static_cast<int>(resolutions.size()) - 1;
    if (context_.newLayoutDialog) {
        context_.newLayoutDialog->setResolutionMaximum(maximum);
    }
    if (context_.layoutManager) {
        context_.layoutManager->layoutSettings().setResolutionMaximum(maximum);
    }
}

void LayoutEditor::showMonitorResolution()
{
    if (!context_.newLayoutDialog) {
        return;
    }
    const std::string name = context_.newLayoutDialog->monitorName();
    ILayoutMonitorView* monitor = nullptr;
    // An empty name stands for the selected monitor. A name that matches no monitor leaves the
    // pointer null, and the dialog then keeps the resolution it shows.
    if (name.empty()) {
        monitor = steps_.selectedMonitor();
    } else {
        for (ILayoutMonitorView* candidate : context_.monitors) {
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
    // The full screen size is wanted, not the window's, which may be smaller. The window's size
    // serves only when Qt reports no screen for it.
    const QSize size = screen != nullptr ? screen->geometry().size() : window->size();
    context_.newLayoutDialog->setResolutionIndex(context_.layoutModel.indexOfResolution(size.width(), size.height()));
    context_.newLayoutDialog->showResolution(size.width(), size.height());
}

void LayoutEditor::applyChosenResolution()
{
    if (!context_.newLayoutDialog) {
        return;
    }
    // An index without a resolution in the list leaves the dialog's shown size as it is.
    if (const Resolution* resolution =
            context_.layoutModel.getResolution(context_.newLayoutDialog->resolutionIndex())) {
        context_.newLayoutDialog->showResolution(resolution->width, resolution->height);
    }
}

TLayout* LayoutEditor::applyLayoutTemplate(TLayout* layout, int templateNumber, const std::string& name)
{
    if (layout == nullptr) {
        return layout;
    }
    if (templateNumber == kWiringCopyTemplate && !name.empty()) {
        // A source name that is not found is not an error: the layout comes back unchanged,
        // without falling back to a numbered template. Only context_.layouts is searched, not the
        // external layouts that checkLayoutName also looks through.
        if (TLayout* source = context_.layouts.findByName(name)) {
            layout->templates().copyFrom(*source);
        }
        return layout;
    }
    layout->templates().createFromTemplate(templateNumber);
    return layout;
}

// ---------------------------------------------------------------------------------------------------------
// On-screen messages and configuration records

void LayoutEditor::applyManagerOnScreenMessage()
{
    auto* video = wiringCurrent<TfoViewerPanelVideo>(steps_.activeLayout());
    if (video == nullptr || !context_.layoutManager) {
        return;
    }
    // With no on-screen message controller the panel is given an empty optional, that is, no
    // message configuration.
    video->setOsmConfig(context_.osmCtrl
                            ? context_.osmCtrl->findByName(context_.layoutManager->deviceSettings().getOsm())
                            : std::nullopt);
    steps_.setModified();
}

void LayoutEditor::onScreenMessagesEdited()
{
    if (!context_.osmCtrl || !context_.layoutManager) {
        return;
    }
    // The editor opens on the style the manager shows for the selected panel.
    if (const std::optional<OSMModel> shown = steps_.findOsmStyle(context_.layoutManager->deviceSettings().getOsm())) {
        context_.osmCtrl->selectStyleById(shown->id);
    }
    context_.osmCtrl->edit();
    // "Apply to Layout": every video panel of the layout last shown takes the chosen style (or none when it
    // was deleted meanwhile).
    const std::string applied = context_.osmCtrl->appliedStyleId;
    // The id above is a copy, not a reference, because this line empties the original. Clearing it
    // keeps the next visit to the editor from applying the same style again.
    context_.osmCtrl->appliedStyleId.clear();
    if (context_.lastLayout != nullptr && !applied.empty()) {
        context_.lastLayout->panelOperations().setOnScreenMessage(context_.osmCtrl->findStyle(applied));
    }
    // Changed styles are given again to the selected video panel. This comes after the step for
    // the whole layout, so that panel ends up with the style the manager shows.
    if (context_.osmCtrl->modified) {
        applyManagerOnScreenMessage();
    }
}
