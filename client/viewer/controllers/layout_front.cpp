// TCtrlLayout's jobs that classes of their own do: the controller hands each call on.
#include "client/viewer/controllers/layout_controller.h"

#include "common/model/devices/device_settings_list.h"

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

// ---- What the monitors show

ILayoutMonitorView* TCtrlLayout::selectedMonitor() const
{
    return screens_.selectedMonitor();
}
ILayoutMonitorView* TCtrlLayout::primaryMonitor() const
{
    return screens_.primaryMonitor();
}
TLayout* TCtrlLayout::activeLayout() const
{
    return screens_.activeLayout();
}
TLayout* TCtrlLayout::findShownLayoutById(const std::string& id) const
{
    return screens_.findShownLayoutById(id);
}
TfoViewerPanel* TCtrlLayout::findPanelByTag(const std::string& tagText) const
{
    return screens_.findPanelByTag(tagText);
}
TfoViewerPanel* TCtrlLayout::firstSelectedPanel(int type) const
{
    return screens_.firstSelectedPanel(type);
}

TfoViewerPanel* TCtrlLayout::findPanelOfType(int type, int& monitorIndex) const
{
    return screens_.findPanelOfType(type, monitorIndex);
}

// ---- Playback buttons

TCtrlPlayback* TCtrlLayout::getPlayback(int index)
{
    return playbackButtons_.getPlayback(index);
}

TCtrlPlayback& TCtrlLayout::playbackForLayout(const std::string& layoutName)
{
    return playbackButtons_.playbackForLayout(layoutName);
}

TCtrlPlayback* TCtrlLayout::currentPlayback()
{
    return playbackButtons_.currentPlayback();
}
void TCtrlLayout::playbackFaster(int value)
{
    playbackButtons_.playbackFaster(value);
}
void TCtrlLayout::playbackSlower(int value)
{
    playbackButtons_.playbackSlower(value);
}

// ---- Display styles

void TCtrlLayout::setOsdStyles(const std::string& text)
{
    displayStyles_.setOsdStyles(text);
}
void TCtrlLayout::setOnScreenMessages(const std::string& text)
{
    displayStyles_.setOnScreenMessages(text);
}
void TCtrlLayout::updateMonitorLayouts()
{
    displayStyles_.updateMonitorLayouts();
}
std::string TCtrlLayout::osdStylesText() const
{
    return displayStyles_.osdStylesText();
}
std::string TCtrlLayout::osmStylesText() const
{
    return displayStyles_.osmStylesText();
}

std::optional<OSMModel> TCtrlLayout::findOsmStyle(const std::string& nameOrId) const
{
    return displayStyles_.findOsmStyle(nameOrId);
}

void TCtrlLayout::applyOnScreenMessage(const std::string& name, const std::string& layoutId, int panelNumber)
{
    displayStyles_.applyOnScreenMessage(name, layoutId, panelNumber);
}

void TCtrlLayout::selectOsdStyle(const std::string& styleName, const std::string& layoutName, int panelId)
{
    displayStyles_.selectOsdStyle(styleName, layoutName, panelId);
}

// ---- Camera sequences

void TCtrlLayout::setDeviceGroupsText(const std::string& text)
{
    cameraSequences_.setDeviceGroupsText(text);
}
void TCtrlLayout::startSequenceByGroupUid(const std::string& uid)
{
    cameraSequences_.startSequenceByGroupUid(uid);
}
void TCtrlLayout::startSequenceByName(const std::string& name)
{
    cameraSequences_.startSequenceByName(name);
}
void TCtrlLayout::startSequenceByIndex(int index)
{
    cameraSequences_.startSequenceByIndex(index);
}
void TCtrlLayout::stopSelectedPanelSequence()
{
    cameraSequences_.stopSelectedPanelSequence();
}
void TCtrlLayout::stopLayoutSequences(const TLayout* layout)
{
    cameraSequences_.stopLayoutSequences(layout);
}

void TCtrlLayout::startSequenceOnPanel(const std::string& layoutId, int panelNumber, const std::string& groupName)
{
    cameraSequences_.startSequenceOnPanel(layoutId, panelNumber, groupName);
}

void TCtrlLayout::startSequenceOnPanelByIndex(const std::string& layoutId, int panelNumber, int index)
{
    cameraSequences_.startSequenceOnPanelByIndex(layoutId, panelNumber, index);
}

void TCtrlLayout::startSequenceOnPanelByName(const std::string& groupName, const std::string& layoutId, int panelNumber)
{
    cameraSequences_.startSequenceOnPanelByName(groupName, layoutId, panelNumber);
}

// ---- Map actions

void TCtrlLayout::layoutObjectAction(const std::string& target, const std::string& action)
{
    mapActions_.layoutObjectAction(target, action);
}

void TCtrlLayout::showMapPlace(double latitude, double longitude)
{
    mapActions_.showMapPlace(latitude, longitude);
}
void TCtrlLayout::showGpsCoordinates()
{
    mapActions_.showGpsCoordinates();
}
void TCtrlLayout::loadMapConfig(const std::string& text)
{
    mapActions_.loadMapConfig(text);
}
void TCtrlLayout::showMapDeviceByUid(const std::string& cameraUid)
{
    mapActions_.showMapDeviceByUid(cameraUid);
}

void TCtrlLayout::setMapImage(const std::string& imageName, const QByteArray& data)
{
    mapActions_.setMapImage(imageName, data);
}

// ---- Full screen and target panels

void TCtrlLayout::toggleFullScreen(const PanelDisplaySettings& display, ILayoutMonitorView* monitor)
{
    targetPanels_.toggleFullScreen(display, monitor);
}

void TCtrlLayout::handleTargetAction(TLayout::TargetActionInfo& info)
{
    targetPanels_.handleTargetAction(info);
}

TfoViewerPanelTarget* TCtrlLayout::findTargetPanel(const ILayoutMonitorView* monitor) const
{
    return targetPanels_.findTargetPanel(monitor);
}

void TCtrlLayout::selectPanelByNumber(int number)
{
    targetPanels_.selectPanelByNumber(number);
}

void TCtrlLayout::showControlsTab(int displayType, int playbackIndex)
{
    targetPanels_.showControlsTab(displayType, playbackIndex);
}

bool TCtrlLayout::showsFullScreen(const ILayoutMonitorView* monitor) const
{
    return targetPanels_.showsFullScreen(monitor);
}

TLayout* TCtrlLayout::fullScreenLayoutBehind(const ILayoutMonitorView* monitor) const
{
    return targetPanels_.fullScreenLayoutBehind(monitor);
}

// ---- Timelines

void TCtrlLayout::syncTimelines()
{
    timelines_.syncTimelines();
}

std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList>
TCtrlLayout::playbackDevicesOf(const TLayout* layout) const
{
    return timelines_.playbackDevicesOf(layout);
}

// ---- The layout editor

void TCtrlLayout::createNewLayout()
{
    editor_.createNewLayout();
}
void TCtrlLayout::createLayoutFromDevices(vms_common::kova_core_client::TDeviceSettingsList* devices)
{
    editor_.createLayoutFromDevices(devices);
}
void TCtrlLayout::editLayout()
{
    editor_.editLayout();
}
void TCtrlLayout::renameLayout(const std::string& oldName, const std::string& newName)
{
    editor_.renameLayout(oldName, newName);
}
void TCtrlLayout::deleteLayout(TLayout* layout, bool silent)
{
    editor_.deleteLayout(layout, silent);
}
void TCtrlLayout::deletePanel()
{
    editor_.deletePanel();
}
void TCtrlLayout::removePanel(TfoViewerPanel* panel)
{
    editor_.removePanel(panel);
}
void TCtrlLayout::revertLayouts(bool keepSelection)
{
    editor_.revertLayouts(keepSelection);
}
void TCtrlLayout::setLayoutManagerMode(bool on)
{
    if (on) {
        layoutManagerForm();
    }
    editor_.setLayoutManagerMode(on);
}
void TCtrlLayout::setViewCallbacks()
{
    editor_.setViewCallbacks();
}
void TCtrlLayout::clearViewCallbacks()
{
    editor_.clearViewCallbacks();
}
void TCtrlLayout::loadPanelIntoManager(TfoViewerPanel* panel)
{
    editor_.loadPanelIntoManager(panel);
}
TfoViewerPanel* TCtrlLayout::createPanel(int type)
{
    return editor_.createPanel(type);
}
void TCtrlLayout::addPanel()
{
    editor_.addPanel();
}
bool TCtrlLayout::checkLayoutName(const std::string& name)
{
    return editor_.checkLayoutName(name);
}
bool TCtrlLayout::validateLayoutName(const std::string& name, std::string& error)
{
    return editor_.validateLayoutName(name, error);
}
void TCtrlLayout::passToVisibleForm(int value)
{
    editor_.setNameDialogAccept(value != 0);
}

// ---- Layouts on monitors

void TCtrlLayout::showLayout(TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify)
{
    placement_.showLayout(layout, monitor, checkDecoder, notify);
}
void TCtrlLayout::setMonitorLayout(TLayout* layout, ILayoutMonitorView* monitor, bool notify)
{
    placement_.setMonitorLayout(layout, monitor, notify);
}
void TCtrlLayout::detachMonitorLayout(ILayoutMonitorView* monitor)
{
    placement_.detachMonitorLayout(monitor);
}
bool TCtrlLayout::selectLayout(const std::string& name)
{
    return placement_.selectLayout(name);
}
void TCtrlLayout::showLayoutByIndex(int index)
{
    placement_.showLayoutByIndex(index);
}
bool TCtrlLayout::showListLayout(int layoutIndex, int monitorIndex)
{
    return placement_.showListLayout(layoutIndex, monitorIndex);
}
bool TCtrlLayout::showExternalLayout(int layoutIndex, int monitorIndex)
{
    return placement_.showExternalLayout(layoutIndex, monitorIndex);
}
void TCtrlLayout::showLayoutOnNamedMonitor(const std::string& monitorIdentifier, const QString& layoutTag,
                                           bool checkDecoder)
{
    placement_.showLayoutOnNamedMonitor(monitorIdentifier, layoutTag, checkDecoder);
}
void TCtrlLayout::showLayoutOnTaggedMonitor(const QString& monitorTag, const QString& layoutTag)
{
    placement_.showLayoutOnTaggedMonitor(monitorTag, layoutTag);
}
void TCtrlLayout::applyMultiLayout(const std::vector<std::string>& layoutNames)
{
    placement_.applyMultiLayout(layoutNames);
}
void TCtrlLayout::applyMultiLayoutRows(const std::vector<std::pair<std::string, QString>>& rows)
{
    placement_.applyMultiLayoutRows(rows);
}
void TCtrlLayout::showPreviousLayout()
{
    placement_.showPreviousLayout();
}
void TCtrlLayout::clearAllMonitors()
{
    placement_.clearAllMonitors();
}
void TCtrlLayout::selectMonitor(ILayoutMonitorView* monitor)
{
    placement_.selectMonitor(monitor);
}
void TCtrlLayout::setOriginalLayout()
{
    placement_.setOriginalLayout();
}

// ---- Cameras on panels

void TCtrlLayout::setModified()
{
    panelDevices_.setModified();
}
void TCtrlLayout::setPanelDevice(TLayout* layout, TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId,
                                 bool markChanged)
{
    panelDevices_.setPanelDevice(layout, panel, serverId, deviceId, markChanged);
}
void TCtrlLayout::setDeviceOnPanel(uint64_t serverId, int32_t deviceId, int panelIndex, int panelNumber,
                                   const std::string& layoutId)
{
    panelDevices_.setDeviceOnPanel(serverId, deviceId, panelIndex, panelNumber, layoutId);
}
void TCtrlLayout::setDeviceOnPanelNumber(const std::string& layoutId, int panelNumber, uint64_t serverId,
                                         int32_t deviceId)
{
    panelDevices_.setDeviceOnPanelNumber(layoutId, panelNumber, serverId, deviceId);
}
void TCtrlLayout::setDeviceOnSelectedPanel(uint64_t serverId, int32_t deviceId)
{
    panelDevices_.setDeviceOnSelectedPanel(serverId, deviceId);
}
void TCtrlLayout::setDeviceByUid(const std::string& uid)
{
    panelDevices_.setDeviceByUid(uid);
}
void TCtrlLayout::cameraByNumber(int number)
{
    panelDevices_.cameraByNumber(number);
}
void TCtrlLayout::selectedPlaybackDevice(uint64_t& serverId, int32_t& deviceId) const
{
    panelDevices_.selectedPlaybackDevice(serverId, deviceId);
}
void TCtrlLayout::clearPanel(const std::string& layoutId, int panelIndex, int panelNumber)
{
    panelDevices_.clearPanel(layoutId, panelIndex, panelNumber);
}
void TCtrlLayout::refreshDeviceNames()
{
    panelDevices_.refreshDeviceNames();
}
void TCtrlLayout::onServerRemoved(uint64_t serverId)
{
    panelDevices_.onServerRemoved(serverId);
}
void TCtrlLayout::restartPanelByTag(const std::string& tagText)
{
    panelDevices_.restartPanelByTag(tagText);
}
void TCtrlLayout::setRegionDrawing(bool on)
{
    panelDevices_.setRegionDrawing(on);
}
void TCtrlLayout::zoomSelectedPanel(int x, int y, int width, int height)
{
    panelDevices_.zoomSelectedPanel(x, y, width, height);
}
bool TCtrlLayout::viewerSelectionState(const TfoViewerPanelVideo* panel) const
{
    return panelDevices_.viewerSelectionState(panel);
}
