// One layout of the live screens: a background widget on which viewer panels sit at absolute positions. The
// layout creates its panels by display type code, numbers, selects and raises them, switches the editor's
// edit mode, shows and hides itself with its panels, fits itself to its container, and binds every panel to
// its owner's callbacks. It decides nothing itself: what a selection, a drop or a button press means is the
// owner's, through its callbacks (callbacks(), each optional).
//
//   TLayout layout;
//   layout.sectionName = "Lobby";
//   layout.callbacks().onPanelSelected = [&](TfoViewerPanel* panel) { ... };  // set before the first panel
//   layout.callbacks().onLiveKey = [&](const std::string& key) { ... };        // exists: panels copy them
//   layout.setContainer(monitorWidget);
//   TfoViewerPanel* panel = layout.createPanel(kova_core_types::Live);
//   if (!layout.addPanel(panel)) delete panel;                     // numbered 1, named "Panel1"
//   layout.setLayoutVisible(true);
//
// The layout owns its panels, its grid and its background; it is not a QObject. UI thread only.
#pragma once

#include "client/viewer/layouts/layout_binding.h"
#include "client/viewer/layouts/layout_callbacks.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/layouts/layout_panel_operations.h"
#include "client/viewer/layouts/layout_sizing.h"
#include "client/viewer/layouts/layout_templates.h"
#include "client/viewer/layouts/layout_value.h"
#include "client/viewer/panels/panel_types.h"
#include "client/viewer/panels/viewer_panel_video.h"

#include <QObject>
#include <QRect>
#include <QString>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>

class LayoutConfigSet;
class LayoutGrid;
class QCustomLabel;
class QKeyEvent;
class QScrollArea;
class QWidget;

namespace kova {
class StringList;
class TDateTime;
class TIniFile;
}  // namespace kova

namespace vms_common::kova_core_client {
class ICounterStatus;
class IMediaService;
class OperatorRights;
class TDeviceSettingsList;
class TDeviceViewer;
}  // namespace vms_common::kova_core_client

namespace layout_details {
class BackgroundEvents;
}

class TLayout {
public:
    using Tag = std::array<uint8_t, 16>;
    using TargetActionInfo = TfoViewerPanelVideo::TargetActionInfo;
    using DisplayType = vms_common::kova_core_types::TDisplayType;
    using DeviceViewerPtr = std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>;

    // Draws a random tag from the system's random source and builds the background (hidden); the grid
    // waits for ensureGrid.
    TLayout();
    // The same, with the background left to ensureWidgets: a layout of a long layouts text is often never
    // shown, and its widgets are most of what it costs.
    struct DeferWidgets {};
    explicit TLayout(DeferWidgets);
    virtual ~TLayout();
    TLayout(const TLayout&) = delete;
    TLayout& operator=(const TLayout&) = delete;

    // ---- Parts
    // What the layout tells its owner and asks of it.
    LayoutCallbacks& callbacks() { return callbacks_; }
    const LayoutCallbacks& callbacks() const { return callbacks_; }
    // The binding of panels by kind.
    LayoutBinding& binding() { return binding_; }
    // Its size, scaling and scrolling.
    LayoutSizing& sizing() { return sizing_; }
    // Its filling from templates, generated grids and copies.
    LayoutTemplates& templates() { return templates_; }
    // What it does to its panels of one kind.
    LayoutPanelOperations& panelOperations() { return panelOperations_; }

    // ---- Virtual operations
    virtual void refresh() {}
    // Outside edit mode fits the layout to its container; nothing in edit mode.
    virtual void adjustToContainer();
    virtual void setSelectedPanel(TfoViewerPanel* panel);
    // Creates the panels from the ini when none are loaded, else (outside edit mode, with reloadOnShow)
    // lets every panel re-read its keys; then raises them.
    virtual void showPanels();
    virtual void setEditMode(bool on);
    virtual void setLayoutVisible(bool visible);
    // Adopts the panel into the background, places it and binds it by its kind.
    virtual void setFormProperties(TfoViewerPanel* panel, DisplayType code);

    // ---- Construction and container
    // Builds the background (hidden) of a layout made with DeferWidgets, as the other constructor would
    // have, with the geometry given since, and the grid too when edit mode is on; nothing when it exists.
    // Every operation that needs the background calls it.
    void ensureWidgets();
    // The grid, built with the background when they do not exist yet and given the grid settings and the
    // edit mode set since. It is seen only in edit mode, so a live layout never builds it: a graphics view
    // with its scene, scroll bars and style sheet is much of a live layout's own first show.
    LayoutGrid& ensureGrid();
    // Drops all panels and the four controls callbacks.
    void release();
    // Puts the background into the container's Qt layout and relays the background's mouseDown to the
    // container's signal of the same signature (the container must declare it to receive it).
    void setContainer(QWidget* widget);
    // Shows one form on the background instead of panels.
    void setContentWidget(QWidget* widget);

    // ---- Panels
    // A new, bound panel of the kind for the code (a live panel for codes without a kind); never null. Not
    // added to the panel list.
    TfoViewerPanel* createPanel(DisplayType code);
    // False for a null panel or an empty rectangle (the caller deletes it); numbers and names the panel
    // when it has neither.
    bool addPanel(TfoViewerPanel* panel);
    void clearPanels();
    TfoViewerPanel* getPanel(int index) const;
    TfoViewerPanel* findPanelByType(int code) const;
    kova::StringList& getPanelNames();
    bool hasLivePanel();
    QString getTagText() const;

    // ---- Persistence (keys of the layouts ini section named sectionName)
    void saveToIni(const std::shared_ptr<kova::TIniFile>& ini);
    // Writes the layout's own keys (not its panels' nor their count) into its section: for a layout whose
    // panels were never loaded, whose panel keys stay as they were read.
    void saveHeaderToIni(kova::TIniFile& ini) const;
    // True when saving may keep the section's panel keys as they were read: the panels were never loaded
    // (so none changed), and loading and saving them would write the same keys.
    bool keepsSectionAsRead() const;
    // Takes the ini, drops the panels and reads the layout's keys; creates no panel.
    void loadFromIni(const std::shared_ptr<kova::TIniFile>& ini);
    void loadPanelsFromIni(bool restoreContent);
    // Before the panels are made: the source update in progress (a switch) lets go of the old viewers of
    // cameras this layout's panels do not name, rather than keep decoding them while the panels are built.
    void releaseHeldViewersOfOtherCameras();
    // The JPEG layout text of the live video panels for a remote display: one slot per such panel in list
    // order, inactive slots up to 16; context goes unchanged to serverAddressQuery.
    std::string jpegLayoutText(const std::string& context);

    // ---- Selection and keys
    void clearSelection();
    void deselectAll();
    TfoViewerPanel* selectPanelByName(const std::string& name);
    bool selectNextVideoPanel();
    bool selectPreviousVideoPanel();
    // True when the key was handled: Delete asks the owner to delete the selected panel.
    bool handleKeyPress(QKeyEvent* event);
    void raisePanels();

    // ---- Grid settings
    void setSnapToGrid(bool on);
    void setGridSize(int size);

    // ---- Rights of the logged-in user (false without a settings record)
    bool hasRight(const char* name) const;

    // ---- Fields
    // Sees every change of the values the layout's section is written from (those held as Layout*).
    LayoutChangeMark changeMark;
    LayoutValue<Tag> tag{changeMark, Tag{}};
    LayoutText id{changeMark};
    LayoutValue<int32_t> width{changeMark, 0};
    LayoutValue<int32_t> height{changeMark, 0};
    LayoutValue<int32_t> gridSize{changeMark, 0};
    int32_t monitorCount = 0;
    LayoutValue<bool> snapToGrid{changeMark, false};
    LayoutValue<bool> fixedResolution{changeMark, false};
    bool actionsDisabled = false;
    bool scaled = false;
    LayoutGrid* grid = nullptr;  // Owned; null until ensureGrid.
    LayoutPointer<kova::TIniFile> iniFile{changeMark};
    std::string userSchemeId;
    std::weak_ptr<vms_common::kova_core_client::ICounterStatus> counterStatus;
    LayoutText sectionName{changeMark};
    LayoutValue<int32_t> version{changeMark, 0};
    LayoutValue<bool> panelsLoaded{changeMark, false};
    LayoutValue<bool> hasTargetMode{changeMark, true};
    bool unloadWhenHidden = true;
    bool editMode = false;
    bool reloadOnShow = true;
    bool forceContentRestore = false;
    // The logged-in user's settings and right flags; null: no right.
    std::shared_ptr<const vms_common::kova_core_client::OperatorRights> userSettings;
    TViewerPanelList panels{true};
    std::unique_ptr<kova::StringList> panelNames;
    QWidget* container = nullptr;  // Not owned.
    QCustomLabel* background = nullptr;  // Owned.
    layout_details::BackgroundEvents* backgroundEvents = nullptr;  // Child of background.
    TfoViewerPanel* selectedPanel = nullptr;  // Not owned.
    QScrollArea* scrollArea = nullptr;  // Not owned.
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    // Writes the maps of map panels when the layout is saved: the maps library's writer from the start;
    // null: map panels are saved without maps.
    std::shared_ptr<LayoutConfigSet> mapConfig;

protected:
    // The sizing fits the layout to its container through these.
    friend class LayoutSizing;

    // The full-screen layout lays out its own panels instead of scaling them.
    virtual bool arrangesOwnPanels() const { return false; }
    virtual void arrangePanels() {}

private:
    // The tag rule of loadFromIni.
    void readTag(kova::TIniFile& ini);
    void buildWidgets();

    // What the layout was told before its widgets existed, given to them when they are built: the
    // geometry to the background, the rest to the grid.
    struct PendingWidgetState {
        std::optional<QRect> geometry;
        std::optional<bool> snapToGrid;
        std::optional<int> gridSize;
        std::optional<bool> gridEditMode;
    };
    PendingWidgetState pending_;
    QWidget* border_ = nullptr;  // Child of background.

    LayoutCallbacks callbacks_;
    LayoutBinding binding_{*this};
    LayoutSizing sizing_{*this};
    LayoutTemplates templates_{*this};
    LayoutPanelOperations panelOperations_{*this};

    QMetaObject::Connection containerRelay_;
};

// The panel kind made for a display type code (a live panel for codes without a kind of their own), a child
// of parent. Video kinds get the media service.
TfoViewerPanel* makeViewerPanel(int code,
                                const std::weak_ptr<vms_common::kova_core_client::IMediaService>& mediaService,
                                QWidget* parent = nullptr);
