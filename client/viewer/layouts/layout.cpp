/*
 * Runs one screen layout of viewer panels: it builds the background they sit on, creates and
 * places them, tracks the selection, and shows, hides and unloads the whole. Widgets can be built
 * late; until then grid settings wait in a pending state that is replayed once the grid exists.
 * Panels are loaded from the layout's ini data on first need and can be dropped again on hiding,
 * after which the next need reloads them. Selection and visibility changes are reported through
 * optional callbacks, so each is tested before it is called. Everything here touches Qt widgets
 * and belongs on the UI thread.
 */
#include "client/viewer/layouts/layout.h"

#include "client/viewer/controls/live_controls_form.h"
#include "client/viewer/controls/playback_form.h"
#include "client/viewer/layouts/details/layout_background_events.h"
#include "client/viewer/layouts/layout_grid.h"
#include "client/viewer/layouts/layout_map_writer.h"
#include "client/viewer/layouts/panel_kinds.h"
#include "client/viewer/panels/panel_video_zoom.h"
#include "client/viewer/panels/viewer_panel_audio.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_clock.h"
#include "client/viewer/panels/viewer_panel_controls.h"
#include "client/viewer/panels/viewer_panel_event_list.h"
#include "client/viewer/panels/viewer_panel_geo_map.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_map.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"
#include "common/base/scaling/layout_scaler.h"
#include "common/base/strings/string_list.h"
#include "common/base/text/text_conversions.h"
#include "common/media_service/media_service.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/userserver/counter_status.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/messages/message_poster.h"

#include <QApplication>
#include <QColor>
#include <QFrame>
#include <QGridLayout>
#include <QKeyEvent>
#include <QLayout>
#include <QScrollArea>
#include <QScrollBar>

#include <boost/uuid/random_generator.hpp>
#include <boost/uuid/uuid.hpp>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <utility>

namespace kct = vms_common::kova_core_types;
using vms_common::kova_core_client::IMediaService;

namespace {

// Whether the widget and every parent of it are visible.
bool visibleUpToTop(const QWidget* widget)
{
    for (const QWidget* w = widget; w != nullptr; w = w->parentWidget()) {
        if (!w->isVisible()) {
            return false;
        }
    }
    return true;
}

TLayout::Tag randomTag()
{
    // Version 4 from a generator seeded once per thread from the system's random source (its failure throws
    // out of the constructor): a layout is made for every section of a layouts text, and a call into the
    // kernel for each one's tag cost more than reading the section.
    thread_local boost::uuids::random_generator_mt19937 generate;
    const boost::uuids::uuid uuid = generate();
    TLayout::Tag tag{};
    // The copy takes as many bytes as a Tag holds, so a Tag must not be longer than the 16 bytes
    // of a UUID.
    std::memcpy(tag.data(), uuid.data, tag.size());
    return tag;
}

}  // namespace

TfoViewerPanel* makeViewerPanel(int code, const std::weak_ptr<IMediaService>& mediaService, QWidget* parent)
{
    return panelKindOf(code).make(mediaService, parent);
}

// ---------------------------------------------------------------------------------------------------------
// Construction

TLayout::TLayout()
    : tag(changeMark, randomTag()),
      iniFile(changeMark, std::make_shared<kova::TIniFile>(crypto::settingsIniCipher(), false)),
      panelNames(std::make_unique<kova::StringList>())
{
    mapConfig = makeLayoutMapWriter();
    buildWidgets();
}

// Makes a layout without a background, border or grid; ensureWidgets builds them when a method
// first needs them. Methods that can run before that must test background for null.
TLayout::TLayout(DeferWidgets)
    : tag(changeMark, randomTag()),
      iniFile(changeMark, std::make_shared<kova::TIniFile>(crypto::settingsIniCipher(), false)),
      panelNames(std::make_unique<kova::StringList>())
{
    mapConfig = makeLayoutMapWriter();
}

// The background is made without a parent, so it belongs to this object until setContainer places
// it. It must be built only once, which ensureWidgets sees to.
void TLayout::buildWidgets()
{
    background = new QCustomLabel;
    background->setObjectName(QStringLiteral("backgroundLayout"));
    background->hide();
    // The border is a frame of its own beneath the panels: as a style sheet of the background it had every
    // widget of every panel styled through it, each time a layout was shown.
    auto* border = new QFrame(background);
    border->setObjectName(QStringLiteral("backgroundLayoutBorder"));
    border->setStyleSheet(QStringLiteral("#backgroundLayoutBorder{ border: 1px solid #272727; }"));
    // Presses on the border pass through to the background, whose click handler clears the
    // selection.
    border->setAttribute(Qt::WA_TransparentForMouseEvents);
    border->lower();
    border_ = border;
    // The relay is a Qt child of the background and is deleted with it. The border is resized
    // first, so it already has the new outline when the panels are fitted.
    backgroundEvents = new layout_details::BackgroundEvents(background, [this, border] {
        border->setGeometry(background->rect());
        adjustToContainer();
    });
    background->onClick = [this](QCustomLabel*) { clearSelection(); };
}

void TLayout::ensureWidgets()
{
    // Makes the call cheap to repeat, and also ends the nested call that ensureGrid makes from
    // below.
    if (background != nullptr) {
        return;
    }
    buildWidgets();
    if (pending_.geometry) {
        background->setGeometry(*pending_.geometry);
        pending_.geometry.reset();
    }
    // Only a waiting edit mode that is on needs the grid now; the other grid settings go on
    // waiting until ensureGrid runs.
    if (pending_.gridEditMode.value_or(false)) {
        ensureGrid();
    }
}

LayoutGrid& TLayout::ensureGrid()
{
    ensureWidgets();
    if (grid != nullptr) {
        return *grid;
    }
    grid = new LayoutGrid;
    grid->setParent(background);
    // Above the border and beneath the panels, which may be there already.
    grid->lower();
    // Each lower() sends a widget to the very bottom, so the border must go last. From the bottom
    // up the order is then border, grid, panels.
    border_->lower();
    grid->mousePressCallback = [this](QMouseEvent*) { clearSelection(); };
    // The waiting settings are taken out before they are applied, so they reach the grid once.
    // Those never set stay empty and leave the grid's own defaults alone.
    const PendingWidgetState pending = pending_;
    pending_ = {};
    if (pending.snapToGrid) {
        grid->setSnapToGrid(*pending.snapToGrid);
    }
    if (pending.gridSize) {
        grid->setGridSize(*pending.gridSize);
    }
    if (pending.gridEditMode) {
        grid->setEditMode(*pending.gridEditMode);
    }
    return *grid;
}

TLayout::~TLayout()
{
    // Another layout may be made at this address: a save must not take it for this one.
    LayoutChangeMark::count();
    // The panels are children of the background, so they are released while it still exists;
    // deleting it first would delete them while the list still held their pointers.
    release();
    if (background != nullptr) {
        // Takes the background out of the container before it is deleted.
        background->setParent(nullptr);
    }
    delete grid;
    grid = nullptr;
    delete background;
    background = nullptr;
    // Already deleted as a child of the background, so only the pointer is cleared.
    backgroundEvents = nullptr;
}

// The four attach and detach callbacks are dropped after the panels, so they are still set while
// binding_ releases each panel. The other callbacks stay in place.
void TLayout::release()
{
    clearPanels();
    callbacks_.onPlaybackControlsAttach = nullptr;
    callbacks_.onPlaybackControlsDetach = nullptr;
    callbacks_.onLiveControlsAttach = nullptr;
    callbacks_.onLiveControlsDetach = nullptr;
}

void TLayout::setContainer(QWidget* widget)
{
    // Without this, a second call would leave the old relay in place, and presses would still
    // reach the former container or reach the same one twice.
    if (containerRelay_) {
        QObject::disconnect(containerRelay_);
        containerRelay_ = {};
    }
    container = widget;
    // With null only the relay and the stored pointer are dropped; the background keeps the parent
    // it has.
    if (container == nullptr) {
        return;
    }
    ensureWidgets();
    // Adding to a Qt layout also makes the container the parent, so just the other branch has to
    // set it.
    if (container->layout() != nullptr) {
        container->layout()->addWidget(background);
    } else {
        background->setParent(container);
    }
    // One signal is passed on as another, matched by text at run time. The container must declare
    // mouseDown with exactly these argument types, or the connection fails without a compile
    // error.
    containerRelay_ = QObject::connect(background, SIGNAL(mouseDown(Qt::MouseButton, int, int)), container,
                                       SIGNAL(mouseDown(Qt::MouseButton, int, int)));
}

void TLayout::setContentWidget(QWidget* widget)
{
    ensureWidgets();
    // A widget can have only one layout, and Qt refuses a second, so the old one goes first.
    // Deleting it does not delete the widgets it arranged; earlier content stays a child of the
    // background.
    delete background->layout();
    auto* layout = new QGridLayout(background);
    // Inside the border.
    layout->setContentsMargins(1, 1, 1, 1);
    layout->addWidget(widget);
}

// ---------------------------------------------------------------------------------------------------------
// Panels

TfoViewerPanel* TLayout::createPanel(DisplayType code)
{
    // The background must exist before the panel is made, as it is passed as the parent. The new
    // panel is not in the panel list yet; addPanel puts it there.
    ensureWidgets();
    // Built on the background: its widgets take the background's styles as they are made, instead of being
    // styled once alone and again, all of them, when the panel is placed.
    TfoViewerPanel* panel = makeViewerPanel(code, mediaService, background);
    setFormProperties(panel, code);
    // Qt does not show a child added to a parent that is already visible, so the panel is shown
    // explicitly. While the background has no parent this is left out.
    if (background != nullptr && background->parentWidget() != nullptr) {
        panel->setVisible(true);
    }
    return panel;
}

void TLayout::setFormProperties(TfoViewerPanel* panel, DisplayType code)
{
    if (panel == nullptr) {
        return;
    }
    ensureWidgets();
    // setParent hides a widget, so a panel that createPanel already built on the background is
    // left alone.
    if (panel->parentWidget() != background) {
        panel->setParent(background);
    }
    panel->positioning.gridSize = gridSize;
    panel->positioning.setSnapToGrid(snapToGrid);
    panel->setEditMode(editMode);

    const QRect r = sizing_.newPanelRect();
    panel->positioning.setSize(QSize(r.right() - r.left(), r.bottom() - r.top()));
    panel->positioning.setPosition(r.topLeft());

    // Binding comes last, when the panel already has its parent, edit mode, size and position.
    binding_.bindPanel(panel, code);
}

// On false the panel was not put in the list, so it remains the caller's to deal with.
bool TLayout::addPanel(TfoViewerPanel* panel)
{
    if (panel == nullptr) {
        return false;
    }
    const QRect r = panel->geometry();
    // Refuses empty rectangles. QRect's right edge is left + width - 1: at left 10, width 0 gives
    // 9 and is refused, while width 1 gives 10 and passes.
    if (r.right() < r.left() || r.bottom() < r.top()) {
        return false;
    }
    panel->setEditMode(editMode);
    panels.Add(panel);
    // An id of 0 means not numbered yet. The number must be settled before the default name, which
    // contains it: id 7 gives "Panel7".
    if (panel->id == 0) {
        panel->id = panels.nextPanelNumber();
    }
    if (panel->name.empty()) {
        panel->setName("Panel" + std::to_string(panel->id));
    }
    return true;
}

void TLayout::clearPanels()
{
    // Cleared first, so the selection never points at a panel that is gone. No deselection is
    // reported from here; setLayoutVisible reports it before it unloads.
    selectedPanel = nullptr;
    // The list's callbacks go before any panel is released.
    panels.clearCallbacks();
    for (TfoViewerPanel* panel : panels) {
        binding_.releasePanel(panel);
    }
    panels.Clear();
    // Makes the next showPanels, getPanelNames or hasLivePanel load the panels from the ini data
    // again.
    panelsLoaded = false;
}

// Gives null outside the list: with 4 panels, indexes 0 to 3 are valid.
TfoViewerPanel* TLayout::getPanel(int index) const
{
    if (index < 0 || index >= panels.Count()) {
        return nullptr;
    }
    return panels[static_cast<size_t>(index)];
}

TfoViewerPanel* TLayout::findPanelByType(int code) const
{
    return panels.findByType(code);
}

kova::StringList& TLayout::getPanelNames()
{
    // Asking for names can therefore create panels, if none are loaded yet.
    if (!panelsLoaded) {
        loadPanelsFromIni(true);
    }
    // The returned list is a member that each call refills, so a caller that needs the names
    // longer must copy them. Panels without a name are skipped, so a position in it need not be a
    // panel's index.
    panelNames->lines.clear();
    // A panel's name is its own member; its Qt object name is the form's.
    for (TfoViewerPanel* panel : panels) {
        if (!panel->name.empty()) {
            panelNames->add(panel->name);
        }
    }
    return *panelNames;
}

// Loads the panels if needed, so it is more than a plain query. The cast also accepts kinds
// derived from the live panel.
bool TLayout::hasLivePanel()
{
    if (!panelsLoaded) {
        loadPanelsFromIni(true);
    }
    return std::any_of(panels.begin(), panels.end(),
                       [](TfoViewerPanel* panel) { return qobject_cast<TfoViewerPanelLive*>(panel) != nullptr; });
}

// The tag is raw bytes, which may include zeros, so it is encoded before it is used as text.
QString TLayout::getTagText() const
{
    return QString::fromStdString(vms_common::core::base64Encode(tag.data(), tag.size()));
}

// ---------------------------------------------------------------------------------------------------------
// Selection and keys

namespace {

bool isSelectable(const TfoViewerPanel* panel)
{
    // Video panels take the selection by themselves; other kinds only in the editor's design view.
    return panel->alwaysSelectable || qobject_cast<const TfoViewerPanelVideo*>(panel) != nullptr;
}

}  // namespace

// Records the selection and reports it; the panel's own selected mark is not touched here. Null is
// ignored: clearSelection and deselectAll are the ways to select nothing.
void TLayout::setSelectedPanel(TfoViewerPanel* panel)
{
    if (panel == nullptr) {
        return;
    }
    // Without a designViewQuery callback the design view counts as off, so other kinds are
    // refused.
    if (!isSelectable(panel) && !(callbacks_.designViewQuery && callbacks_.designViewQuery())) {
        return;
    }
    if (panel != selectedPanel) {
        // The old panel is reported while selectedPanel still points at it, and before the new one
        // is announced.
        if (selectedPanel != nullptr && callbacks_.onPanelDeselected) {
            callbacks_.onPanelDeselected(selectedPanel);
        }
        selectedPanel = panel;
    }
    // Runs even when the same panel is selected again, so a handler must cope with repeats.
    if (callbacks_.onPanelSelected) {
        callbacks_.onPanelSelected(panel);
    }
}

void TLayout::clearSelection()
{
    if (selectedPanel != nullptr && callbacks_.onPanelDeselected) {
        callbacks_.onPanelDeselected(selectedPanel);
    }
    raisePanels();
    selectedPanel = nullptr;
    // Null is reported even when nothing was selected before; deselectAll differs by reporting
    // only if it removed a mark.
    if (callbacks_.onPanelSelected) {
        callbacks_.onPanelSelected(nullptr);
    }
    if (background != nullptr && visibleUpToTop(background)) {
        background->setFocus(Qt::OtherFocusReason);
    }
}

// Goes by each panel's own mark rather than by selectedPanel, so it also clears marks that
// selectedPanel does not know of. It does not call onPanelDeselected.
void TLayout::deselectAll()
{
    bool unmarked = false;
    for (TfoViewerPanel* panel : panels) {
        if (panel->selected) {
            panel->setSelected(false);
            unmarked = true;
        }
    }
    selectedPanel = nullptr;
    if (unmarked && callbacks_.onPanelSelected) {
        callbacks_.onPanelSelected(nullptr);
    }
}

TfoViewerPanel* TLayout::selectPanelByName(const std::string& name)
{
    TfoViewerPanel* found = nullptr;
    for (TfoViewerPanel* panel : panels) {
        if (kova::sameText(panel->name, name)) {
            found = panel;
            break;
        }
    }
    // The old selection goes even when the name is unknown or the panel is hidden, so a null
    // result leaves nothing selected.
    deselectAll();
    if (found == nullptr || !found->isVisible()) {
        return nullptr;
    }
    found->setSelected(true);
    return found;
}

bool TLayout::selectNextVideoPanel()
{
    TfoViewerPanel* current = panels.findSelectedLivePanel();
    // Starts just behind the selected panel: index 2 starts the search at 3. With none selected it
    // starts at 0.
    const int from = current != nullptr ? panels.indexOfNumber(current->id) + 1 : 0;
    for (int i = std::max(from, 0); i < panels.Count(); ++i) {
        TfoViewerPanel* panel = panels[static_cast<size_t>(i)];
        if (qobject_cast<TfoViewerPanelVideo*>(panel) != nullptr) {
            panel->setSelected(true);
            return true;
        }
    }
    // There is no wrap-around: past the last video panel the answer is false and the selection
    // stays as it was.
    return false;
}

bool TLayout::selectPreviousVideoPanel()
{
    TfoViewerPanel* current = panels.findSelectedLivePanel();
    // Mirrors selectNextVideoPanel: with none selected it starts at the last panel. With index 0
    // selected it starts at -1, so the loop does not run and the answer is false.
    const int from = current != nullptr ? panels.indexOfNumber(current->id) - 1 : panels.Count() - 1;
    for (int i = std::min(from, panels.Count() - 1); i >= 0; --i) {
        TfoViewerPanel* panel = panels[static_cast<size_t>(i)];
        if (qobject_cast<TfoViewerPanelVideo*>(panel) != nullptr) {
            panel->setSelected(true);
            return true;
        }
    }
    return false;
}

bool TLayout::handleKeyPress(QKeyEvent* event)
{
    TfoViewerPanel* panel = panels.findSelected();
    if (panel == nullptr || event == nullptr) {
        return false;
    }
    // Delete is taken by the layout before the panel sees it; without the callback it goes to the
    // panel like any other key.
    if (event->key() == Qt::Key_Delete && callbacks_.onDeletePanelRequest) {
        callbacks_.onDeletePanelRequest();
        return true;
    }
    // QWidget's own handler ignores the key; a kind that handles keys leaves it accepted.
    event->setAccepted(true);
    QCoreApplication::sendEvent(panel, event);
    return event->isAccepted();
}

void TLayout::raisePanels()
{
    // raise() puts a widget above its siblings, so panels later in the list end up over earlier
    // ones. Those with skipRaise keep their place in the stack.
    for (TfoViewerPanel* panel : panels) {
        if (!panel->skipRaise) {
            panel->raise();
            panel->activateWindow();
        }
    }
}

// ---------------------------------------------------------------------------------------------------------
// Edit mode, visibility and refresh

void TLayout::setEditMode(bool on)
{
    editMode = on;
    panels.setEditMode(on);
    if (grid != nullptr) {
        grid->setEditMode(on);
    } else {
        // Must be stored before ensureGrid is called below, which takes the mode from here and
        // applies it to the new grid.
        pending_.gridEditMode = on;
        // The grid is seen only in edit mode; a layout whose widgets wait keeps it waiting with them.
        if (on && background != nullptr) {
            ensureGrid();
        }
    }
    if (on) {
        panelOperations_.releaseVideoDevices(0);
    }
}

void TLayout::setSnapToGrid(bool on)
{
    // Kept as a member too, because setFormProperties hands it to panels made later.
    snapToGrid = on;
    panels.setSnapToGrid(on);
    if (grid != nullptr) {
        grid->setSnapToGrid(on);
    } else {
        pending_.snapToGrid = on;
    }
}

void TLayout::setGridSize(int size)
{
    gridSize = size;
    panels.setGridSize(size);
    if (grid != nullptr) {
        grid->setGridSize(size);
    } else {
        // Waits for ensureGrid, as the snap setting does; a second call before then replaces the
        // first value.
        pending_.gridSize = size;
    }
}

void TLayout::adjustToContainer()
{
    // Runs on each move or resize of the background. In edit mode the panels are not refitted, so
    // such a change does not disturb the arrangement being edited.
    if (!editMode) {
        sizing_.fitToContainer(true);
    }
}

void TLayout::setLayoutVisible(bool visible)
{
    if (visible) {
        // A layout made without widgets gets them here, at the latest, when it is first shown.
        ensureWidgets();
        background->show();
        if (callbacks_.onShown) {
            callbacks_.onShown();
        }
        for (TfoViewerPanel* panel : panels) {
            if (qobject_cast<TfoViewerPanelMap*>(panel) != nullptr && callbacks_.onMapPanelShown) {
                callbacks_.onMapPanelShown(panel, true);
            }
        }
        if (TfoViewerPanel* list = panels.findByType(kct::EventList)) {
            list->repaint();
        }
        // The cast gives null for null, so a layout without a target panel needs no check of its
        // own.
        if (auto* target = qobject_cast<TfoViewerPanelTarget*>(panels.findByType(kct::Target))) {
            target->digitalZoom().reset();
        }
        panels.setVisible(true);
        return;
    }
    // A layout whose widgets were never built has nothing on screen to hide.
    if (background != nullptr) {
        background->hide();
    }
    if (callbacks_.onHidden) {
        callbacks_.onHidden();
    }
    for (TfoViewerPanel* panel : panels) {
        if (qobject_cast<TfoViewerPanelMap*>(panel) != nullptr && callbacks_.onMapPanelShown) {
            callbacks_.onMapPanelShown(panel, false);
        }
    }
    panelOperations_.releaseVideoDevices(0);
    // Reported before the unload below, while the selected panel still exists.
    if (selectedPanel != nullptr && callbacks_.onPanelDeselected) {
        callbacks_.onPanelDeselected(selectedPanel);
    }
    panels.setVisible(false);
    // Unloading drops the panels, and they come back only from the ini data. In edit mode they
    // stay loaded, since changes not yet written there would be lost.
    if (unloadWhenHidden && !editMode) {
        // Called while the panels still exist, so the handler can still read their state.
        if (callbacks_.onBeforeUnload) {
            callbacks_.onBeforeUnload(this);
        }
        clearPanels();
    }
}

// Loads the panels the first time or after an unload. Panels already loaded are reread in place
// only if reloadOnShow is set and the layout is not being edited; otherwise they are shown as they
// stand.
void TLayout::showPanels()
{
    if (!panelsLoaded) {
        releaseHeldViewersOfOtherCameras();
        loadPanelsFromIni(true);
    } else if (!editMode && reloadOnShow && iniFile) {
        for (int i = 0; i < panels.Count(); ++i) {
            TfoViewerPanel* panel = panels[static_cast<size_t>(i)];
            // Ini panel numbers start at 1 and follow the list position, not the panel's id: the
            // panel at index 0 reads the keys of number 1. The list order must therefore match the
            // stored order.
            panel->loadFromIni(*iniFile, sectionName, i + 1);
            panel->loadTag(*iniFile, sectionName, i + 1);
        }
    }
    raisePanels();
}

// Only the three names below are known, matched exactly; another name, or missing user settings,
// gives false. The name must not be null, as a std::string is built from it.
bool TLayout::hasRight(const char* name) const
{
    if (!userSettings) {
        return false;
    }
    const std::string right(name);
    if (right == "KeepLayoutState") {
        return userSettings->keepLayoutState;
    }
    if (right == "PlaybackControl") {
        return userSettings->playbackControl;
    }
    if (right == "LiftPrivacyMask") {
        return userSettings->liftPrivacyMask;
    }
    return false;
}
