// What the layout controller needs of the forms of the layout editor: the layout manager (the floating panel
// of setup mode over the selected monitor), the new-layout dialog, the name-entry dialog and the event-history
// settings dialog. The forms only report the operator's choices through their callbacks and answer through
// their getters; the controller applies every edit. The layout editor's forms implement them.
//
//   manager.onNewPanel = [&] { controller.addPanel(); };
//   manager.setPosition(panel->pos());
//   if (newLayout.execute()) { ...newLayout.layoutName()... }
//
// UI thread only.
#pragma once

#include "client/viewer/controllers/layout_panel_settings_forms.h"
#include "client/viewer/event_history_settings.h"

#include <QPoint>
#include <QSize>
#include <QString>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

class MapItemFontDialog;
class QWidget;

namespace kova {
class StringList;
}
namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

// The settings of the layout chosen in the layout manager: its resolution, grid and target mode.
class TfoLayoutSettings {
public:
    virtual ~TfoLayoutSettings() = default;

    // The resolution slider: an index into the layout model's resolution list.
    virtual int getResolutionIndex() const = 0;
    virtual void setResolutionMaximum(int maximum) = 0;
    // Pixels (the slider's position times 10).
    virtual int getGridSize() const = 0;
    virtual bool isShowGrid() const = 0;
    virtual bool isFullResolution() const = 0;
    virtual bool hasTargetMode() const = 0;
    virtual void clearLayoutFields() = 0;

    std::function<void()> onFullResolutionChanged;
    std::function<void()> onTargetModeChanged;
    std::function<void()> onShowGridChanged;
    std::function<void()> onGridSizeChanged;
    std::function<void()> onResolutionChanged;
};

// The layout manager: the layout list and the layout's settings, the panel list and the settings of the
// selected panel's kind.
class TfoLayoutManager {
public:
    virtual ~TfoLayoutManager() = default;

    // The frameless window itself; the controller places it and makes it a child of a monitor's window.
    virtual QWidget* widget() = 0;
    // Whether the panel type list offers the two audio panel kinds and the timeline panel kind (fills the list).
    virtual void offerPanelKinds(bool audioPanels, bool timelinePanel) = 0;
    // The monitor (and screen) whose window holds the manager.
    virtual int screenIndex() const = 0;
    virtual void setScreenIndex(int index) = 0;
    // At most that tall on the screen: below the title bar its panels scroll where they need more.
    virtual void fitHeight(int height) = 0;

    // ---- The layout section
    virtual std::string getSelectedLayoutName() const = 0;
    virtual TfoLayoutSettings& layoutSettings() = 0;
    virtual bool isSetupMenusChecked() const = 0;
    // The setup-menus toggle takes the state without reporting it.
    virtual void setSetupMenusChecked(bool checked) = 0;
    virtual void setLayoutControlsEnabled(bool on) = 0;
    // The layout fields, then the panel fields.
    virtual void clearAll() = 0;
    // Refills the layout list and the layout section from the layout model.
    virtual void refillLists() = 0;

    // ---- The panel section
    virtual void setPanelControlsEnabled(bool on) = 0;
    virtual void clearPanelFields() = 0;
    virtual void setPosition(const QPoint& position) = 0;
    virtual QPoint getPosition() const = 0;
    virtual void setSize(const QSize& size) = 0;
    virtual QSize getSize() const = 0;
    virtual void setPanelName(const std::string& name) = 0;
    virtual std::string getPanelName() const = 0;
    // The type code of the panel type list's current row; 0 (no panel) without one.
    virtual void setPanelType(int code) = 0;
    virtual int getPanelType() const = 0;

    // ---- The settings of the panel kinds, one group a form
    virtual TfoLayoutDeviceSettings& deviceSettings() = 0;
    virtual TfoLayoutVideoFitSettings& videoFitSettings() = 0;
    virtual TfoLayoutDewarpSettings& dewarpSettings() = 0;
    virtual TfoLayoutButtonSettings& buttonSettings() = 0;
    virtual TfoLayoutHtmlSettings& htmlSettings() = 0;
    virtual TfoLayoutCounterSettings& counterSettings() = 0;

    // ---- The map editor's place (a form without one: the map editor's views are placed nowhere)
    // The frame that takes the map editor's views; it has a layout.
    virtual QWidget* mapSettingsContainer() { return nullptr; }
    // The map item detail's font dialog; owned by the form; null: the detail's font button changes nothing.
    virtual MapItemFontDialog* mapItemFontDialog() { return nullptr; }

    // ---- What the operator does; each may be empty.
    std::function<void()> onSetupMenusToggled;
    std::function<void()> onNewLayout;
    std::function<void()> onEditLayout;
    std::function<void(bool silent)> onDeleteLayout;
    std::function<void()> onLayoutSelected;
    std::function<void()> onLayoutDeselected;
    std::function<void()> onNewPanel;
    std::function<void()> onDeletePanel;
    std::function<void()> onPanelTypeChanged;
    std::function<void()> onPanelNameChanged;
    std::function<void()> onPanelGeometryChanged;
    std::function<void()> onEventHistorySettings;
    // The manager was released over another screen than its own.
    std::function<void(int screen)> onScreenChanged;
};

// The new-layout dialog: name, monitor, resolution, and how the layout is filled.
class TfoNewLayout {
public:
    virtual ~TfoNewLayout() = default;
    virtual QWidget* widget() = 0;
    // Resets the form and runs it modally; true when it was accepted.
    virtual bool execute() = 0;
    // The owner's verdict on the last name: enables or disables the accept button.
    virtual void showNameValidity(bool valid) = 0;
    virtual void setResolutionMaximum(int maximum) = 0;
    virtual void setResolutionIndex(int index) = 0;
    virtual int resolutionIndex() const = 0;
    virtual void showResolution(int width, int height) = 0;
    virtual std::string layoutName() const = 0;
    virtual bool isFullResolution() const = 0;
    // The chosen monitor's tag and shown name ("" without monitors).
    virtual std::string monitorTag() const = 0;
    virtual std::string monitorName() const = 0;
    virtual bool isGenerateLayout() const = 0;
    virtual bool isFromTemplate() const = 0;
    // 31 copies the layout named templateName.
    virtual int templateId() const = 0;
    virtual std::string templateName() const = 0;
    virtual bool isLive() const = 0;
    virtual bool includeControls() const = 0;
    virtual int rowCount() const = 0;
    virtual int columnCount() const = 0;
    virtual int videoFit() const = 0;

    // Each may be empty.
    std::function<void(const std::string& name)> onCheckName;
    std::function<void()> onMonitorActivated;
    std::function<void()> onResolutionChanged;
    std::function<void()> onFullResolutionChanged;
};

// The name-entry dialog.
class TfoAddItem {
public:
    virtual ~TfoAddItem() = default;
    virtual QWidget* widget() = 0;
    virtual void setLabel(const std::string& caption) = 0;
    virtual void setName(const std::string& name) = 0;
    // Only text the regular expression matches can be typed into the name field from then on. A pattern that
    // does not compile is logged and installs nothing: a validator that can never match would refuse every
    // key.
    virtual void setValidator(const std::string& pattern) = 0;
    // True when it was accepted.
    virtual bool execute() = 0;
    // The name with surrounding spaces removed.
    virtual std::string name() const = 0;
    virtual void showNameValidity(bool valid) = 0;
    // The caller's check of a changed name: acceptable or not, and why not.
    std::function<bool(const std::string& name, std::string& message)> onCheckName;
};

// The settings of an event-history panel.
class TfoEventHistorySettings {
public:
    virtual ~TfoEventHistorySettings() = default;
    virtual void setSettings(const EventHistorySettings& settings) = 0;
    virtual EventHistorySettings settings() const = 0;
    // Not owned.
    virtual void setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* devices) = 0;
    // The panel numbers offered as link targets after the fixed first entry.
    virtual void setLinkTargets(const std::vector<std::string>& targets) = 0;
    // True when it was accepted.
    virtual bool execute() = 0;
};
