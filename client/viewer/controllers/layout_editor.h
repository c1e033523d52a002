// LayoutEditor: the layout editor of the setup mode. The layout manager and its dialogs (the new-layout dialog,
// the name dialog, the event-history settings) ask it for new, renamed and deleted layouts and for panels
// added, retyped, named, moved and deleted; it applies each edit to the layouts, their configuration records
// (kinds 1 layout and 2 panel) and the layout model, with the operator's audit line, and keeps the manager's
// fields in step with the selected panel.
//
//   LayoutEditor editor(context, steps);
//   editor.setViewCallbacks();     // once: the forms' handlers
//   editor.createNewLayout();      // the new-layout dialog runs; the layout is made from its choices
//
// Showing a layout, making and wiring one and the selection are the layout controller's: the steps given at
// construction. The forms, lists and owner's callbacks are the controller's members, read through the
// references of the context, so a member the owner or a test replaces is the one used. UI thread only.
#pragma once

#include "client/viewer/layouts/layout_lists.h"

#include <QString>

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class ILayoutMonitorView;
class LayoutModel;
class MapPanelCtrl;
class OSMCtrl;
class OSMModel;
class TfoAddItem;
class TfoEventHistorySettings;
class TfoLayoutManager;
class TfoNewLayout;
class TfoViewerPanel;
class TfoViewerPanelButton;
class TLayout;
struct Resolution;

namespace ryx::osd {
class StyleCtrl;
}

namespace kova {
class StringList;
}

namespace vms_common::kova_core_client {
class ICounterStatus;
class IMediaService;
class OperatorRights;
class TDeviceSettingsList;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class LayoutEditor {
public:
    // What the layout controller holds and the editor reads or changes.
    struct Context {
        // The forms (each may be null: its steps are skipped).
        std::unique_ptr<TfoLayoutManager>& layoutManager;
        std::unique_ptr<TfoNewLayout>& newLayoutDialog;
        std::unique_ptr<TfoAddItem>& nameDialog;
        std::unique_ptr<TfoEventHistorySettings>& eventHistorySettings;
        // The layouts' records the forms show, with the offered resolutions.
        LayoutModel& layoutModel;
        // The layouts of the layouts text (edited here) and the external ones (whose names are taken).
        LayoutList& layouts;
        const LayoutList& externalLayouts;
        const std::vector<ILayoutMonitorView*>& monitors;
        TLayout*& lastLayout;
        bool& layoutsChanged;
        bool& layoutManagerMode;
        // The operator, first field of every audit line.
        const std::string& userName;
        // Given to a layout made from devices.
        const std::shared_ptr<const vms_common::kova_core_client::OperatorRights>& settings;
        const std::string& userSchemeId;
        const std::weak_ptr<vms_common::kova_core_client::IMediaService>& mediaService;
        const std::weak_ptr<vms_common::kova_core_client::ICounterStatus>& sharedService;
        std::unique_ptr<ryx::osd::StyleCtrl>& osdStyleCtrl;
        std::unique_ptr<OSMCtrl>& osmCtrl;
        std::unique_ptr<MapPanelCtrl>& mapPanelCtrl;
        vms_common::kova_core_client::TKovaServerList* const& servers;
        vms_common::kova_core_client::TDeviceSettingsList* const& deviceList;
        // The owner's callbacks (each may be empty).
        const std::function<void(const QString& text)>& showWarning;
        const std::function<bool(const QString& text)>& askQuestion;
        const std::function<kova::StringList(const std::string& name)>& macrosUsingLayout;
        const std::function<bool(const std::string& name)>& isLayoutInMultiLayout;
        const std::function<void(const QString& macroUid)>& onButtonMacroRemoved;
        const std::function<void(const std::string& oldName, const std::string& newName)>& onLayoutRenamed;
        const std::function<void(const std::string& name)>& onLayoutDeleted;
        const std::function<void(bool visible)>& onSetupTabsVisible;
        const std::function<QString(const std::string& key, const QString& current)>& editButtonMacro;
        const std::function<void(const std::string& name)>& onLayoutNameAccepted;
    };
    // The layout controller's own steps.
    struct Steps {
        std::function<TLayout*()> activeLayout;
        std::function<ILayoutMonitorView*()> selectedMonitor;
        // A new layout of that name (the controller's kind of layout, wired with its events); may be null.
        std::function<TLayout*(const std::string& name)> createLayout;
        // The controller's layout events into a layout made here.
        std::function<void(TLayout* layout)> wireLayout;
        // The one way a monitor gets a layout, and the way without its rules.
        std::function<void(TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify)> showLayout;
        std::function<void(TLayout* layout, ILayoutMonitorView* monitor, bool notify)> setMonitorLayout;
        std::function<void(TLayout* layout)> setLastLayout;
        std::function<bool(const std::string& name)> selectLayout;
        std::function<void()> resetMonitors;
        std::function<void()> clearAllMonitors;
        // Marks the layouts changed (and tells the owner).
        std::function<void()> setModified;
        // The layouts read again from the layouts ini; then the records of a kind are handed on.
        std::function<void()> reloadLayouts;
        std::function<void(int kind)> publishLayoutConfigs;
        std::function<std::optional<OSMModel>(const std::string& nameOrId)> findOsmStyle;
    };

    LayoutEditor(Context context, Steps steps);

    // ---- Layouts
    // The new-layout dialog runs; the layout is made from its choices, shown on its monitor and added.
    void createNewLayout();
    // One video panel per device, shown on the selected monitor; neither marked changed nor audited.
    void createLayoutFromDevices(vms_common::kova_core_client::TDeviceSettingsList* devices);
    // Renames the layout chosen in the layout manager through the name dialog.
    void editLayout();
    void renameLayout(const std::string& oldName, const std::string& newName);
    // Unless silent, asks first (naming the macros and multi-layouts that use it); then the layout, its
    // records and its panels' references go.
    void deleteLayout(TLayout* layout, bool silent);
    void deleteCurrentLayout(bool silent);
    void layoutChoiceChanged();
    // The layout of that name chosen as the manager's list chooses it: the manager shows its stored fields,
    // enabled, and the selected monitor shows the layout, which the manager's edits then change. False (and
    // nothing chosen) when no layout has that name.
    bool chooseLayout(const std::string& name);
    // Drops unsaved edits: the layouts are read again from the layouts ini.
    void revertLayouts(bool keepSelection);
    void setLayoutEditingEnabled(bool on);
    void setLayoutManagerMode(bool on);

    // ---- Panels
    // The selected panel of the active layout, after asking.
    void deletePanel();
    // A panel of the active layout, without asking.
    void removePanel(TfoViewerPanel* panel);
    // The selected panel becomes one of the type chosen in the layout manager, in the same place.
    void changePanelType();
    // A panel of a kind a layout holds only once already exists (7 and 8 count as 9): the operator is told.
    bool panelTypeExists(int type);
    // The selected panel was moved or resized on screen / its place was typed into the layout manager.
    void panelGeometryChanged();
    void panelGeometryEdited();
    void loadPanelIntoManager(TfoViewerPanel* panel);
    // A new panel of that type on the active layout, selected; null without an active layout.
    TfoViewerPanel* createPanel(int type);
    // A panel of the selected panel's kind when the layout may hold several, else a live panel.
    void addPanel();
    void applyNewPanelDefaults(TLayout* layout, TfoViewerPanel* panel, int type);
    void applyManagerButtonStyle(TfoViewerPanelButton* button);

    // ---- The forms
    // Installs the handlers of the layout manager and the new-layout dialog; once.
    void setViewCallbacks();
    // Empties the callbacks late signals could still reach at shutdown, and takes the manager's window back
    // from the monitor window it was shown in.
    void clearViewCallbacks();
    // The manager over the selected monitor's screen (its right edge at the screen's centre, a tenth of the
    // screen's height below its top), or hidden.
    void showLayoutManager(bool show);
    // The manager becomes a frameless window of the monitor's window at that index (a monitor in use).
    void moveLayoutManagerToMonitor(int index);
    void prepareNewLayout();

    // ---- Names, resolutions, templates, on-screen messages
    // No layout of the layouts text or the external ones has the name, ignoring case.
    bool checkLayoutName(const std::string& name);
    // checkLayoutName, and "Layout name is empty" for an empty name.
    bool validateLayoutName(const std::string& name, std::string& error);
    // The accept button of the open name dialog follows the user server's answer to the name typed: the
    // new-layout dialog's while it is visible, else the rename dialog's; nothing when neither is visible.
    void setNameDialogAccept(bool on);
    // The resolutions into the layout model and the sliders' maxima.
    void setResolutionList(const std::vector<Resolution>& resolutions);
    void showMonitorResolution();
    void applyChosenResolution();
    // Template 31 copies the layout of exactly that name (none: the layout stays empty); other numbers are the
    // layout's own arrangements. Returns the layout given.
    TLayout* applyLayoutTemplate(TLayout* layout, int templateNumber, const std::string& name);
    // The chosen on-screen-message style on the current video panel / the editor of on-screen messages.
    void applyManagerOnScreenMessage();
    void onScreenMessagesEdited();

private:
    // The layout at that index of the model (its name given) chosen, as chooseLayout says.
    void showChosenLayout(int index, const std::string& name);
    // The active layout and its selected panel; the panel is null without either.
    std::pair<TLayout*, TfoViewerPanel*> activeLayoutPanel() const;

    Context context_;
    Steps steps_;
};
