#include "client/viewer/controllers/layout_controller.h"

#include "client/viewer/controllers/layout_actions.h"
#include "client/viewer/controls/playback_form.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_html.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_service/media_service.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <utility>

TCtrlLayout::TCtrlLayout(std::array<TCtrlPlayback, 2>& playbacks)
    : layoutsIni(std::make_shared<kova::TIniFile>(nullptr, false)), playbacks_(playbacks)
{
}

TCtrlLayout::~TCtrlLayout()
{
    sequences.clear(true);
}

TCtrlPlayback* TCtrlLayout::getPlayback(int index)
{
    if (index < 0 || index > 1) {
        return nullptr;
    }
    return &playbacks_[static_cast<size_t>(index)];
}

TCtrlPlayback& TCtrlLayout::playbackForLayout(const std::string& layoutName)
{
    return playbacks_[static_cast<size_t>(TCtrlPlayback::indexForLayout(layoutName))];
}

void TCtrlLayout::addExternalLayout(TLayout* layout)
{
    if (layout != nullptr) {
        externalLayouts.Add(layout);
    }
}

TLayout* TCtrlLayout::createLayout(const std::string& name)
{
    auto layout = std::make_unique<TLayout>();
    layout->sectionName = name;
    layout->loadFromIni(layoutsIni);
    assignLayoutEvents(layout.get());
    return layout.release();
}

TCtrlLayout::KeptSection TCtrlLayout::keepSection(const std::string& name) const
{
    KeptSection section{name, {}};
    for (const std::string& key : layoutsIni->getKeys(name)) {
        std::string value;
        layoutsIni->getValue(name, key, value);
        section.second.emplace_back(key, value);
    }
    return section;
}

void TCtrlLayout::clearLayouts()
{
    sequences.clear(true);
    clearAllMonitors();
    lastLayout = nullptr;
    layouts.Clear();
    receivedLayouts.Clear();
}

void TCtrlLayout::loadLayouts()
{
    clearLayouts();
    kept_.clear();
    for (const std::string& name : layoutsIni->getSections()) {
        try {
            layouts.Add(createLayout(name));
        } catch (const std::exception& error) {
            vms_common::logger::Logger::instance().criticalf("%s failed with exception: %s", "loadLayouts",
                                                             error.what());
            kept_.push_back(keepSection(name));
        } catch (...) {
            vms_common::logger::Logger::instance().criticalf("%s failed with unknown exception", "loadLayouts");
            kept_.push_back(keepSection(name));
        }
    }
    layouts.sortByName();
    layoutsLoaded = true;
}

void TCtrlLayout::ensureLayoutsLoaded()
{
    if (!layoutsLoaded) {
        loadLayouts();
    }
}

void TCtrlLayout::setLayoutsText(const std::string& text)
{
    layoutsLoaded = false;
    layoutsIni->setText(text);
    loadLayouts();
}

void TCtrlLayout::layoutsText(std::string& out)
{
    ensureLayoutsLoaded();
    for (TLayout* layout : layouts) {
        if (!layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
    }
    layoutsIni->clear();
    for (TLayout* layout : layouts) {
        layout->saveToIni(layoutsIni);
    }
    for (const KeptSection& section : kept_) {
        // A name that a layout took since is that layout's now.
        if (layouts.findByName(section.first) != nullptr) {
            continue;
        }
        for (const auto& [key, value] : section.second) {
            layoutsIni->writeString(section.first, key, value);
        }
    }
    layoutsChanged = false;
    out = layoutsIni->getText();
}

std::vector<std::string> TCtrlLayout::keptSectionNames() const
{
    std::vector<std::string> names;
    for (const KeptSection& section : kept_) {
        names.push_back(section.first);
    }
    return names;
}

// ---- Showing layouts on monitors

ILayoutMonitorView* TCtrlLayout::selectedMonitor() const
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->isSelected()) {
            return monitor;
        }
    }
    return nullptr;
}

bool TCtrlLayout::decoderAccepts(TLayout* layout, ILayoutMonitorView* monitor)
{
    if (monitor->kind() != ILayoutMonitorView::kDecoder || layout->hasLivePanel()) {
        return true;
    }
    if (showWarning) {
        showWarning(QStringLiteral("Layout is not compatible with the decoder"));
    }
    return false;
}

void TCtrlLayout::showLayout(TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify)
{
    if (monitor == nullptr) {
        return;
    }
    const int kind = monitor->kind();
    if (kind == ILayoutMonitorView::kLocalScreen && monitor->layout() == layout) {
        return;
    }
    if (kind == ILayoutMonitorView::kUnsupportedDecoder) {
        if (showWarning) {
            showWarning(QStringLiteral("Vexor layouts are not supported on a Pelmar decoder"));
        }
        return;
    }
    if (layout != nullptr) {
        if (kind == ILayoutMonitorView::kLocalScreen) {
            for (ILayoutMonitorView* other : monitors) {
                if (other != nullptr && other != monitor && other->isActive() &&
                    other->kind() == ILayoutMonitorView::kLocalScreen && other->layout() == layout) {
                    setMonitorLayout(nullptr, other, true);
                }
            }
        } else if (checkDecoder && !decoderAccepts(layout, monitor)) {
            return;
        } else if (kind == ILayoutMonitorView::kDecoder && !layout->hasLivePanel()) {
            return;
        }
        if (kind == ILayoutMonitorView::kDecoder) {
            // Nothing is sent, so nothing may claim that the layout is shown there.
            vms_common::logger::Logger::instance().errorf(
                "Layout '%s' not shown on monitor '%s': sending layouts to monitor kind %d is not available",
                layout->sectionName.c_str(), monitor->name().c_str(), kind);
            return;
        }
    }
    setMonitorLayout(layout, monitor, notify);
    if (!applyingCommand) {
        setLastLayout(layout);
    }
    if (layout != nullptr && monitor->window() != nullptr) {
        layout->adjustToContainer();
    }
    layoutsLoaded = true;
    vms_common::logger::Logger::instance().userf(
        "%s;ShowLayout;Operator;Live;name=%s&monitorId=%s", kova::auditField(userName).c_str(),
        kova::auditField(layout != nullptr ? layout->sectionName : std::string()).c_str(),
        kova::auditField(monitor->name()).c_str());
}

void TCtrlLayout::setMonitorLayout(TLayout* layout, ILayoutMonitorView* monitor, bool notify)
{
    if (monitor == nullptr) {
        return;
    }
    if (monitor->kind() == ILayoutMonitorView::kLocalScreen) {
        if (monitor->layout() == layout) {
            return;
        }
        if (onBeforeMonitorLayoutChange) {
            onBeforeMonitorLayoutChange(layout, monitor, notify);
        }
    }
    detachMonitorLayout(monitor);
    monitor->setLayout(layout);
    if (monitor->kind() == ILayoutMonitorView::kLocalScreen) {
        attachToScreen(monitor);
    } else if (monitor->kind() == ILayoutMonitorView::kRemoteClient) {
        sendToRemoteClient(monitor);
    }
    if (layout != nullptr) {
        if (onLayoutShown) {
            onLayoutShown(layout->sectionName);
        }
        return;
    }
    // A screen reported its change when it was attached; once is enough.
    if (monitor->kind() != ILayoutMonitorView::kLocalScreen && onMonitorLayoutChanged) {
        onMonitorLayoutChanged(monitor, applyingCommand);
    }
}

void TCtrlLayout::attachToScreen(ILayoutMonitorView* monitor)
{
    TLayout* layout = monitor->layout();
    if (layout != nullptr && monitor->layoutContainer() != nullptr) {
        layout->setContainer(monitor->layoutContainer());
        layout->scrollArea = monitor->layoutScrollArea();
        layout->showPanels();
        if (QWidget* window = monitor->window()) {
            window->show();
            layout->setLayoutVisible(true);
        }
    }
    if (onMonitorLayoutChanged) {
        onMonitorLayoutChanged(monitor, applyingCommand);
    }
}

void TCtrlLayout::sendToRemoteClient(ILayoutMonitorView* monitor)
{
    TLayout* layout = monitor->layout();
    if (layout == nullptr) {
        return;
    }
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    if (!layout->panelsLoaded) {
        layout->loadPanelsFromIni(true);
    }
    // saveToIni makes the layout read from the ini it wrote: it goes back to the layouts ini afterwards.
    const std::shared_ptr<kova::TIniFile> own = layout->iniFile;
    layout->saveToIni(ini);
    layout->iniFile = own;
    const std::optional<std::string> sealed = crypto::encrypt(ini->getText(), crypto::KeySet::site);
    if (!sealed) {
        vms_common::logger::Logger::instance().errorf("Layout '%s' not sent to monitor '%s': no site key",
                                                      layout->sectionName.c_str(), monitor->name().c_str());
        return;
    }
    // A 32-bit length, little-endian, followed by the enciphered text.
    std::string field(4, '\0');
    const auto length = static_cast<uint32_t>(sealed->size());
    for (int i = 0; i < 4; ++i) {
        field[static_cast<size_t>(i)] = static_cast<char>((length >> (8 * i)) & 0xFF);
    }
    field += *sealed;
    const std::string tag = monitor->tag();
    vms_common::network::TNVPacket packet(0x400300F7);
    packet.addField(0x40110014, field.data(), static_cast<int32_t>(field.size()), vms_common::network::NVKind::Field);
    packet.addField(vms_common::network::kNVTextFieldId, tag.c_str(), static_cast<int32_t>(tag.size() + 1),
                    vms_common::network::NVKind::Field);
    packet.finish();
    monitor->send(packet);
}

void TCtrlLayout::detachMonitorLayout(ILayoutMonitorView* monitor)
{
    TLayout* layout = monitor->layout();
    if (monitor->kind() != ILayoutMonitorView::kLocalScreen || layout == nullptr) {
        return;
    }
    sequences.stopLayout(layout);
    layout->deselectAll();
    if (layout == lastLayout) {
        setLastLayout(nullptr);
    }
    layout->setLayoutVisible(false);
    layout->scrollArea = nullptr;
}

void TCtrlLayout::setLastLayout(TLayout* layout)
{
    if (applyingCommand || keepPanelSelection) {
        return;
    }
    if (lastLayout != nullptr && lastLayout != layout) {
        lastLayout->deselectAll();
    }
    lastLayout = layout;
}

bool TCtrlLayout::selectLayout(const std::string& name)
{
    ILayoutMonitorView* monitor = selectedMonitor();
    if (monitor == nullptr || !monitor->isActive() ||
        (editMode && monitor->kind() != ILayoutMonitorView::kLocalScreen)) {
        monitor = nullptr;
        for (ILayoutMonitorView* candidate : monitors) {
            if (candidate != nullptr && candidate->isPrimary()) {
                monitor = candidate;
                break;
            }
        }
        if (monitor == nullptr) {
            return false;
        }
        monitor->select();
        vms_common::logger::Logger::instance().userf("%s;SelectMonitor;Operator;Live;MonitorTag=%s",
                                                     kova::auditField(userName).c_str(),
                                                     kova::auditField(monitor->name()).c_str());
    }
    ensureLayoutsLoaded();
    // The name asked for, never another layout: a macro or keyboard naming an unknown layout shows nothing.
    TLayout* layout = layouts.findByName(name);
    if (layout == nullptr) {
        layout = externalLayouts.findByName(name);
    }
    if (layout == nullptr) {
        return false;
    }
    vms_common::logger::Logger::instance().userf("%s;SelectLayout;Operator;Live;LayoutName=%s",
                                                 kova::auditField(userName).c_str(), kova::auditField(name).c_str());
    showLayout(layout, monitor, true, true);
    return true;
}

bool TCtrlLayout::showLayoutAt(TLayout* layout, bool checkDecoder, int monitorIndex)
{
    ILayoutMonitorView* monitor = nullptr;
    if (monitorIndex == -1) {
        monitor = selectedMonitor();
    } else if (monitorIndex >= 0 && static_cast<size_t>(monitorIndex) < monitors.size()) {
        monitor = monitors[static_cast<size_t>(monitorIndex)];
    }
    if (monitor == nullptr || !monitor->isActive()) {
        return false;
    }
    if (layout == monitor->layout() && monitor->kind() == ILayoutMonitorView::kLocalScreen) {
        return false;
    }
    const bool wasApplying = applyingCommand;
    applyingCommand = monitorIndex != -1;
    try {
        showLayout(layout, monitor, checkDecoder, true);
    } catch (...) {
        applyingCommand = wasApplying;
        throw;
    }
    applyingCommand = false;
    return monitor->isActive();
}

void TCtrlLayout::showLayoutByIndex(int index)
{
    ensureLayoutsLoaded();
    if (editMode || inputBlocked == 1 || index < 0 || layouts.Count() == 0) {
        return;
    }
    showLayoutAt(layouts.at(index % layouts.Count()), false, -1);
}

void TCtrlLayout::clearAllMonitors()
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr) {
            setMonitorLayout(nullptr, monitor, true);
        }
    }
}

// ---- Camera sequences

TLayout* TCtrlLayout::activeLayout() const
{
    ILayoutMonitorView* monitor = selectedMonitor();
    return monitor != nullptr ? monitor->layout() : nullptr;
}

void TCtrlLayout::setDeviceGroupsText(const std::string& text)
{
    sequences.setGroupsText(text);
}

void TCtrlLayout::startSequence(const DeviceGroupRecord& group)
{
    TLayout* layout = activeLayout();
    if (layout == nullptr || qobject_cast<TfoViewerPanelLive*>(layout->selectedPanel) == nullptr) {
        return;
    }
    sequences.start(layout, layout->selectedPanel, group);
}

void TCtrlLayout::startSequenceByName(const std::string& name)
{
    const int index = sequences.groupIndexByName(name);
    if (index >= 0) {
        startSequence(sequences.groups()[static_cast<size_t>(index)]);
    }
}

void TCtrlLayout::startSequenceByIndex(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < sequences.groups().size()) {
        startSequence(sequences.groups()[static_cast<size_t>(index)]);
    }
}

void TCtrlLayout::stopSequence(const std::string& panelTag)
{
    sequences.stop(panelTag);
}

void TCtrlLayout::stopSelectedPanelSequence()
{
    TLayout* layout = activeLayout();
    if (layout != nullptr && qobject_cast<TfoViewerPanelLive*>(layout->selectedPanel) != nullptr) {
        stopSequence(layout->selectedPanel->getTagText().toStdString());
    }
}

void TCtrlLayout::stopLayoutSequences(const TLayout* layout)
{
    sequences.stopLayout(layout != nullptr ? layout : activeLayout());
}

// ---- Cameras on panels

namespace {

constexpr int kPlaybackPanelType = 2;
constexpr int kEventPlaybackPanelType = 6;
constexpr int kTimelinePanelType = 28;
constexpr const char* kFullScreenLayoutName = "Full Screen";

bool isPlaybackPanel(const TfoViewerPanel* panel)
{
    const int type = panel->getPanelType();
    return type == kPlaybackPanelType || type == kEventPlaybackPanelType;
}

// A copy of the device, added to the list once; nothing for a device the merged list does not know.
void addDeviceOnce(vms_common::kova_core_client::TDeviceSettingsList& into,
                   vms_common::kova_core_client::TDeviceSettingsList& from, uint64_t serverId, int32_t deviceId)
{
    if (into.find(serverId, deviceId) != nullptr) {
        return;
    }
    from.lockShared();
    const vms_common::kova_core_client::TDeviceSettings* device = from.find(serverId, deviceId);
    auto* copy = device != nullptr ? new vms_common::kova_core_client::TDeviceSettings(*device) : nullptr;
    from.unlockShared();
    if (copy != nullptr) {
        into.add(copy);
    }
}

}  // namespace

TLayout* TCtrlLayout::findShownLayoutById(const std::string& id) const
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->layout() != nullptr &&
            monitor->layout()->id == id) {
            return monitor->layout();
        }
    }
    return nullptr;
}

void TCtrlLayout::setModified()
{
    layoutsChanged = true;
    if (onLayoutsChanged && (editMode || (settings && settings->viewerManagement))) {
        onLayoutsChanged(true);
    }
}

void TCtrlLayout::setPanelDevice(TLayout* layout, TfoViewerPanel* panel, uint64_t serverId, int32_t deviceId,
                                 bool markChanged)
{
    auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
    if (layout == nullptr || video == nullptr || qobject_cast<TfoViewerPanelTarget*>(panel) != nullptr) {
        return;
    }
    if (video->serverId == serverId && video->deviceId == deviceId && video->viewer()) {
        return;
    }
    vms_common::logger::Logger::instance().userf(
        "%s;SelectDevice;Operator;Live;LayoutId=%s,PanelId=%d,ServerId=%s,DeviceId=%d",
        kova::auditField(userName).c_str(), kova::auditField(layout->id).c_str(), video->id,
        std::to_string(serverId).c_str(), deviceId);
    TCtrlPlayback* playback = getPlayback(video->viewerId);
    if (playback == nullptr) {
        video->setDeviceId(serverId, deviceId);
    } else if (playback->playing()) {
        playback->stopIfPlaying();
        video->setDeviceId(serverId, deviceId);
        playback->startIfStopped();
    } else {
        video->setDeviceId(serverId, deviceId);
        playback->refreshIfStopped();
    }
    if (markChanged && (editMode || (settings && settings->viewerManagement)) && receivedLayouts.IndexOf(layout) < 0) {
        setModified();
    }
    if (onViewerSelected && video->viewer()) {
        onViewerSelected(video->viewer());
    }
    syncTimelines();
}

void TCtrlLayout::setDeviceOnPanel(uint64_t serverId, int32_t deviceId, int panelIndex, int panelNumber,
                                   const std::string& layoutId)
{
    TLayout* layout = layoutId.empty() ? activeLayout() : findShownLayoutById(layoutId);
    if (layout == nullptr) {
        return;
    }
    TfoViewerPanel* panel = nullptr;
    if (panelNumber > 0) {
        panel = layout->panels.findByNumber(panelNumber);
    } else if (panelIndex < 0) {
        panel = layout->selectedPanel;
    } else {
        panel = layout->getPanel(panelIndex);
    }
    if (panel == nullptr) {
        return;
    }
    stopSequence(panel->getTagText().toStdString());
    setPanelDevice(layout, panel, serverId, deviceId, true);
}

void TCtrlLayout::setDeviceOnPanelNumber(const std::string& layoutId, int panelNumber, uint64_t serverId,
                                         int32_t deviceId)
{
    // Without a number the panel index decides; -1 names no panel rather than the selected one.
    if (panelNumber > 0) {
        setDeviceOnPanel(serverId, deviceId, -1, panelNumber, layoutId);
    }
}

void TCtrlLayout::setDeviceOnSelectedPanel(uint64_t serverId, int32_t deviceId)
{
    TLayout* layout = activeLayout();
    if (layout == nullptr || layout->selectedPanel == nullptr) {
        return;
    }
    stopSequence(layout->selectedPanel->getTagText().toStdString());
    setPanelDevice(layout, layout->selectedPanel, serverId, deviceId, true);
}

std::unique_ptr<vms_common::kova_core_client::TDeviceSettingsList>
TCtrlLayout::playbackDevicesOf(const TLayout* layout) const
{
    auto list = std::make_unique<vms_common::kova_core_client::TDeviceSettingsList>(true, false);
    if (layout == nullptr || deviceList == nullptr) {
        return list;
    }
    for (TfoViewerPanel* panel : layout->panels) {
        auto* playback = qobject_cast<TfoViewerPanelPlayback*>(panel);
        if (playback != nullptr && playback->serverId != 0 && playback->deviceId > 0) {
            addDeviceOnce(*list, *deviceList, playback->serverId, playback->deviceId);
        }
    }
    return list;
}

void TCtrlLayout::syncTimelines()
{
    using vms_common::kova_core_client::TDeviceSettingsList;
    std::array<std::unique_ptr<TDeviceSettingsList>, 2> byPlayback{std::make_unique<TDeviceSettingsList>(true, false),
                                                                   std::make_unique<TDeviceSettingsList>(true, false)};
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || monitor->layout() == nullptr || deviceList == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video != nullptr && isPlaybackPanel(panel) && (video->viewerId == 0 || video->viewerId == 1)) {
                addDeviceOnce(*byPlayback[static_cast<size_t>(video->viewerId)], *deviceList, video->serverId,
                              video->deviceId);
            }
        }
    }
    for (ILayoutMonitorView* monitor : monitors) {
        TLayout* layout = monitor != nullptr ? monitor->layout() : nullptr;
        if (layout == nullptr) {
            continue;
        }
        std::unique_ptr<TDeviceSettingsList> fullScreen;
        if (layout->sectionName == kFullScreenLayoutName) {
            fullScreen = playbackDevicesOf(layout);
        }
        for (TfoViewerPanel* panel : layout->panels) {
            auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel);
            if (timeline == nullptr || panel->getPanelType() != kTimelinePanelType) {
                continue;
            }
            TCtrlPlayback* playback = getPlayback(timeline->playbackGroup);
            if (fullScreen) {
                timeline->setDeviceList(fullScreen.get());
            } else if (playback != nullptr) {
                timeline->setDeviceList(byPlayback[static_cast<size_t>(timeline->playbackGroup)].get());
            }
            if (playback != nullptr) {
                // The speed a timeline shown again (or restored) starts with.
                PanelStateCache::instance().timelines[timeline->tag].speed = playback->speed();
            }
            timeline->refresh();
            if (playback != nullptr) {
                timeline->applyPlaybackDateTime(playback->playbackDateTime());
            }
        }
    }
}

// ---- Panel events

void TCtrlLayout::assignLayoutEvents(TLayout* layout)
{
    if (layout == nullptr) {
        return;
    }
    layout->onDeviceDropped = [this](const std::string& layoutId, int panelNumber, uint64_t serverId, int deviceId) {
        TLayout* shown = findShownLayoutById(layoutId);
        if (shown != nullptr && panelNumber > 0) {
            setDeviceOnPanel(serverId, deviceId, shown->panels.indexOfNumber(panelNumber), panelNumber, layoutId);
        }
    };
    layout->onVideoPanelChanged = [this] {
        if (settings && settings->viewerManagement) {
            setModified();
        }
    };
    layout->onAudioRequest = [this](uint64_t serverId, int deviceId, TLayout::DisplayType displayType, bool on) {
        toggleAudio(serverId, deviceId, static_cast<int>(displayType), on);
    };
    layout->serverIdByAddressQuery = [this](unsigned int ipv4Address, uint64_t& serverId) {
        serverIdByAddress(ipv4Address, serverId);
    };
    layout->serverNameQuery = [this](uint64_t serverId) { return serverName(serverId); };
    layout->deviceNameQuery = [this](uint64_t serverId, int deviceId) {
        if (deviceList == nullptr) {
            return std::string();
        }
        deviceList->lockShared();
        std::string name = deviceList->displayNameOf(serverId, deviceId);
        deviceList->unlockShared();
        return name;
    };
    layout->onDeviceListDeviceChosen = [this](uint64_t serverId, int deviceId) {
        setDeviceOnSelectedPanel(serverId, deviceId);
    };
    layout->onPanelSelected = [this](TfoViewerPanel* panel) { panelSelected(panel); };
    layout->onPanelDeselected = [this](TfoViewerPanel* panel) { panelDeselected(panel); };
    layout->onDeviceListRequest = [this](vms_common::kova_core_client::TDeviceSettingsList* list) {
        if (list != nullptr && deviceList != nullptr && list != deviceList) {
            deviceList->lockShared();
            list->copyFrom(*deviceList);
            deviceList->unlockShared();
        }
    };
    layout->onTimelineDeviceSelected = [this](uint64_t serverId, int deviceId) {
        highlightPlaybackDevice(serverId, deviceId);
    };
    layout->onPanelChanged = [this] { setModified(); };
    layout->designViewQuery = [this] { return layoutManagerMode; };
    layout->onButtonPressed = [this](const std::string& macroName) { pressButton(macroName); };
    layout->onLivePanelAdded = [this](TfoViewerPanelVideo* panel) {
        if (onLiveVideoPanelAdded) {
            onLiveVideoPanelAdded(panel);
        }
    };
    layout->onLivePanelRemoved = [this](TfoViewerPanelVideo* panel) {
        if (onLiveVideoPanelRemoved) {
            onLiveVideoPanelRemoved(panel);
        }
    };
    layout->onTargetPanelAdded = [this](TfoViewerPanelTarget* panel) {
        if (onTargetPanelAdded) {
            onTargetPanelAdded(panel);
        }
    };
    layout->onTargetPanelRemoved = [this](TfoViewerPanelTarget* panel) {
        if (onTargetPanelRemoved) {
            onTargetPanelRemoved(panel);
        }
    };
    layout->onViewerStarted = [this](const TLayout::DeviceViewerPtr& viewer) {
        if (onViewerAttached) {
            onViewerAttached(viewer);
        }
    };
    layout->onViewerStopped = [this](const TLayout::DeviceViewerPtr& viewer) {
        if (onViewerReleased) {
            onViewerReleased(viewer);
        }
    };
    layout->onPlaybackControlsAttach = [this](TfoPlayback* form) {
        if (TCtrlPlayback* playback = form != nullptr ? getPlayback(form->playbackIndex) : nullptr) {
            playback->addFormPlayback(form);
        }
    };
    layout->onPlaybackControlsDetach = [this](TfoPlayback* form) {
        if (TCtrlPlayback* playback = form != nullptr ? getPlayback(form->playbackIndex) : nullptr) {
            playback->removeFormPlayback(form);
        }
    };
    layout->onTimelinePanelAdded = [this](TfoViewerPanelTimeline* timeline) {
        if (TCtrlPlayback* playback = timeline != nullptr ? getPlayback(timeline->playbackGroup) : nullptr) {
            playback->addTimelinePanel(timeline);
        }
    };
    layout->onTimelinePanelRemoved = [this](TfoViewerPanelTimeline* timeline) {
        if (TCtrlPlayback* playback = timeline != nullptr ? getPlayback(timeline->playbackGroup) : nullptr) {
            playback->removeTimelinePanel(timeline);
        }
    };
    layout->onLiveControlsAttach = onLiveControlsAdded;
    layout->onLiveControlsDetach = onLiveControlsRemoved;
}

void TCtrlLayout::panelSelected(TfoViewerPanel* panel)
{
    for (ILayoutMonitorView* monitor : monitors) {
        TLayout* layout = monitor != nullptr && monitor->isActive() ? monitor->layout() : nullptr;
        if (layout != nullptr && layout->selectedPanel != nullptr && layout->selectedPanel != panel &&
            layout->selectedPanel->selected) {
            layout->selectedPanel->setSelected(false);
        }
    }
    if (onViewerSelected) {
        auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
        onViewerSelected(video != nullptr ? video->viewer() : TLayout::DeviceViewerPtr());
    }
}

void TCtrlLayout::panelDeselected(TfoViewerPanel* panel)
{
    if (panel != nullptr) {
        panel->setSelected(false);
    }
    if (onViewerSelected) {
        onViewerSelected(TLayout::DeviceViewerPtr());
    }
}

void TCtrlLayout::toggleAudio(uint64_t serverId, int32_t deviceId, int displayType, bool on)
{
    constexpr int kPlaybackAudioPanelType = 22;
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->layout() != nullptr) {
            monitor->layout()->resetAudioPanels();
        }
    }
    if (std::shared_ptr<vms_common::kova_core_client::IMediaService> service = mediaService.lock()) {
        service->enableAudio(serverId, deviceId, displayType == kPlaybackAudioPanelType ? 2 : 1, on);
    }
}

void TCtrlLayout::highlightPlaybackDevice(uint64_t serverId, int32_t deviceId)
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || monitor->layout() == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            auto* playback = qobject_cast<TfoViewerPanelPlayback*>(panel);
            if (playback != nullptr && playback->serverId == serverId && playback->deviceId == deviceId) {
                playback->setSelected(true);
                break;
            }
        }
    }
}

void TCtrlLayout::pressButton(const std::string& macroName)
{
    if (!executeMacro) {
        return;
    }
    vms_common::logger::Logger::instance().userf("%s;PressButton;Operator;Live;MacroName=%s",
                                                 kova::auditField(userName).c_str(),
                                                 kova::auditField(macroName).c_str());
    executeMacro(macroName);
}

// ---- Services for other controllers

TCtrlPlayback* TCtrlLayout::currentPlayback()
{
    TLayout* layout = activeLayout();
    return layout != nullptr ? &playbackForLayout(layout->sectionName) : nullptr;
}

void TCtrlLayout::playbackJog(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->jog(value);
    }
}

void TCtrlLayout::playbackStep(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->stepFrame(value);
    }
}

void TCtrlLayout::playbackFaster(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->setPlaybackSpeed(value);
    }
}

void TCtrlLayout::playbackSlower(int value)
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->setPlaybackSpeed(-value);
    }
}

void TCtrlLayout::playbackStart()
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->startIfStopped();
    }
}

void TCtrlLayout::playbackStop()
{
    if (TCtrlPlayback* playback = currentPlayback()) {
        playback->stopIfPlaying();
    }
}

void TCtrlLayout::cameraByNumber(int number)
{
    if (editMode || inputBlocked != 0 || deviceList == nullptr || number < 1) {
        return;
    }
    TLayout* layout = activeLayout();
    auto* video = layout != nullptr ? qobject_cast<TfoViewerPanelVideo*>(layout->selectedPanel) : nullptr;
    if (video == nullptr) {
        return;
    }
    deviceList->lockShared();
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    const bool found = number <= deviceList->count() && deviceList->get(number - 1) != nullptr;
    if (found) {
        const vms_common::kova_core_client::TDeviceSettings* device = deviceList->get(number - 1);
        serverId = device->serverId;
        deviceId = device->id->getValue();
    }
    deviceList->unlockShared();
    if (found) {
        video->selectAfterAssignment = true;
        video->setDeviceId(serverId, deviceId);
    }
}

TfoViewerPanel* TCtrlLayout::getSelectedPanel() const
{
    TLayout* layout = activeLayout();
    return layout != nullptr ? layout->selectedPanel : nullptr;
}

TfoViewerPanel* TCtrlLayout::firstSelectedPanel(int type) const
{
    for (ILayoutMonitorView* monitor : monitors) {
        TLayout* layout = monitor != nullptr && monitor->isActive() ? monitor->layout() : nullptr;
        if (layout == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            if (panel->selected && (type == 0 || panel->getPanelType() == type)) {
                return panel;
            }
        }
    }
    return nullptr;
}

void TCtrlLayout::selectedPlaybackDevice(uint64_t& serverId, int32_t& deviceId) const
{
    TfoViewerPanel* panel = firstSelectedPanel(0);
    auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
    if (video != nullptr && isPlaybackPanel(panel)) {
        serverId = video->serverId;
        deviceId = video->deviceId;
    }
}

TfoViewerPanel* TCtrlLayout::findPanelOfType(int type, int& monitorIndex) const
{
    for (size_t index = 0; index < monitors.size(); ++index) {
        ILayoutMonitorView* monitor = monitors[index];
        TLayout* layout = monitor != nullptr && monitor->isActive() ? monitor->layout() : nullptr;
        if (layout == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            if (panel->getPanelType() == type) {
                monitorIndex = static_cast<int>(index);
                return panel;
            }
        }
    }
    return nullptr;
}

void TCtrlLayout::clearPanel(const std::string& layoutId, int panelIndex, int panelNumber)
{
    TLayout* layout = layoutId.empty() ? activeLayout() : findShownLayoutById(layoutId);
    if (layout == nullptr) {
        return;
    }
    TfoViewerPanel* panel = nullptr;
    if (panelNumber > 0) {
        panel = layout->panels.findByNumber(panelNumber);
    } else if (panelIndex < 0) {
        panel = layout->selectedPanel;
    } else {
        panel = layout->getPanel(panelIndex);
    }
    if (qobject_cast<TfoViewerPanelVideo*>(panel) == nullptr || qobject_cast<TfoViewerPanelTarget*>(panel) != nullptr) {
        return;
    }
    panel->deactivate();
    if (panel->selected && onViewerSelected) {
        onViewerSelected(TLayout::DeviceViewerPtr());
    }
}

TLayout* TCtrlLayout::findReceivedLayout(const std::string& name) const
{
    for (TLayout* layout : receivedLayouts) {
        if (kova::sameText(layout->sectionName, name)) {
            return layout;
        }
    }
    return nullptr;
}

void TCtrlLayout::refreshDeviceNames()
{
    if (deviceList == nullptr) {
        return;
    }
    deviceList->lockShared();
    for (TLayout* layout : layouts) {
        for (TfoViewerPanel* panel : layout->panels) {
            if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
                const vms_common::kova_core_client::TDeviceSettings* device =
                    deviceList->find(video->serverId, video->deviceId);
                video->setDeviceCaption(device != nullptr ? device->getDisplayName() : std::string());
            }
        }
    }
    deviceList->unlockShared();
}

// ---- Macro actions on layouts

namespace {

void sendMouse(QWidget* widget, QEvent::Type type, const QPoint& at)
{
    const Qt::MouseButton button = type == QEvent::MouseMove ? Qt::NoButton : Qt::LeftButton;
    const Qt::MouseButtons buttons = type == QEvent::MouseButtonRelease || type == QEvent::MouseMove
                                         ? Qt::MouseButtons(Qt::NoButton)
                                         : Qt::MouseButtons(Qt::LeftButton);
    QMouseEvent event(type, QPointF(at), QPointF(widget->mapToGlobal(at)), button, buttons, Qt::NoModifier);
    QCoreApplication::sendEvent(widget, &event);
}

}  // namespace

void TCtrlLayout::layoutObjectAction(const std::string& targetText, const std::string& action)
{
    const LayoutObjectTarget target = parseLayoutObjectTarget(targetText);
    ILayoutMonitorView* monitor = nullptr;
    TLayout* layout = nullptr;
    TfoViewerPanel* panel = nullptr;
    for (const std::string& name : target.names) {
        if (monitor == nullptr) {
            for (ILayoutMonitorView* candidate : monitors) {
                if (candidate != nullptr && candidate->kind() == ILayoutMonitorView::kLocalScreen &&
                    kova::sameText(candidate->tag(), name)) {
                    monitor = candidate;
                    break;
                }
            }
        } else if (layout == nullptr) {
            TLayout* shown = monitor->layout();
            if (shown != nullptr && shown->background != nullptr && !shown->background->isHidden() &&
                kova::sameText(shown->sectionName, name)) {
                layout = shown;
            }
        } else if (panel == nullptr) {
            for (TfoViewerPanel* candidate : layout->panels) {
                if (candidate->name == name) {
                    panel = candidate;
                    break;
                }
            }
        }
    }
    if (monitor == nullptr) {
        return;
    }
    monitor->select();
    if (layout == nullptr || layout->container == nullptr) {
        return;
    }
    if (panel == nullptr) {
        if (action == "layoutobjectmousedown") {
            sendMouse(layout->background, QEvent::MouseButtonPress, QPoint(0, 0));
        } else if (action == "layoutobjectmouseup") {
            sendMouse(layout->background, QEvent::MouseButtonRelease, QPoint(0, 0));
        }
        return;
    }
    const QPoint at(target.valueAt(0), target.valueAt(1));
    if (action == "layoutobjectmousedown") {
        sendMouse(panel, QEvent::MouseButtonPress, at);
    } else if (action == "layoutobjectmouseup") {
        sendMouse(panel, QEvent::MouseButtonRelease, at);
    } else if (action == "layoutobjectmousemove") {
        sendMouse(panel, QEvent::MouseMove, at);
    } else if (action == "layoutobjectdblclick") {
        sendMouse(panel, QEvent::MouseButtonDblClick, at);
    } else if (action == "layoutobjectmousewheel") {
        QWheelEvent event(QPointF(at), QPointF(panel->mapToGlobal(at)), QPoint(), QPoint(0, target.valueAt(2)),
                          Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
        QCoreApplication::sendEvent(panel, &event);
    }
}

void TCtrlLayout::showMapPlace(double latitude, double longitude)
{
    if (latitude == 0 || longitude == 0) {
        return;
    }
    constexpr int kHtmlPanelType = 10;
    int monitorIndex = -1;
    if (auto* html = qobject_cast<TfoViewerPanelHTML*>(findPanelOfType(kHtmlPanelType, monitorIndex))) {
        html->setUrl(mapPlaceAddress(webMapHost, latitude, longitude));
    }
}

void TCtrlLayout::setServer(vms_common::kova_core_client::TKovaServerList* list)
{
    if (list == nullptr) {
        return;
    }
    servers = list;
    deviceList = list->MergedDevices();
}

std::string TCtrlLayout::serverName(uint64_t serverId)
{
    if (servers == nullptr || serverId == 0) {
        return std::string();
    }
    kova::TReadLocker reader(*servers->lock);
    vms_common::kova_core_client::TKovaServer* server = servers->FindById(serverId);
    return server != nullptr ? server->GetDescription() : std::string();
}

void TCtrlLayout::serverIdByAddress(uint32_t ipv4Address, uint64_t& serverId)
{
    if (servers == nullptr) {
        return;
    }
    // Network byte order: the bytes in memory are the dotted parts in order.
    unsigned char parts[4];
    std::memcpy(parts, &ipv4Address, sizeof parts);
    const std::string host = std::to_string(parts[0]) + "." + std::to_string(parts[1]) + "." +
                             std::to_string(parts[2]) + "." + std::to_string(parts[3]);
    kova::TReadLocker reader(*servers->lock);
    if (vms_common::kova_core_client::TKovaServer* server = servers->FindByHost(host)) {
        serverId = server->ServerId();
    }
}
