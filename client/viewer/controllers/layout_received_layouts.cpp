// TCtrlLayout's layouts of other clients: the restore files of this client's screens, the layouts and
// monitor states another client sends, and the remote layout that mirrors another client's monitor.
#include "client/viewer/controllers/layout_controller.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/layouts/layout_restore.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>

#include <cstdint>
#include <exception>
#include <string>
#include <vector>

// The settings folder the restore files are kept below, ending in "/".
std::string TCtrlLayout::restoreFolder() const
{
    std::string folder = hooks_.settingsFolder.empty()
                             ? vms_common::kova_core_client::ClientEnvironment::instance().directories.settingsDirectory
                             : hooks_.settingsFolder;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

// A new layout of the received ones (not part of the layouts text): settings, name, services and events.
TLayout* TCtrlLayout::createReceivedLayout(const std::string& name)
{
    auto layout = std::make_unique<TLayout>();
    layout->userSettings = hooks_.settings;
    layout->userSchemeId = hooks_.userSchemeId;
    layout->editMode = false;
    layout->sectionName = name;
    layout->counterStatus = hooks_.sharedService;
    layout->mediaService = hooks_.mediaService;
    assignLayoutEvents(layout.get());
    hooks_.receivedLayouts.Add(layout.get());
    return layout.release();
}

// The restore file of every active screen of this client (unless full screen) is shown again as a received
// layout; of the panels restored selected only the first keeps its mark, and its screen is selected.
// True when a file was read.
bool TCtrlLayout::restoreLayouts()
{
    ensureLayoutsLoaded();
    for (ILayoutMonitorView* monitor : hooks_.monitors) {
        if (monitor != nullptr && hooks_.receivedLayouts.IndexOf(monitor->layout()) >= 0) {
            placement_.setMonitorLayout(nullptr, monitor, true);
        }
    }
    hooks_.receivedLayouts.Clear();
    bool restored = false;
    hooks_.applyingCommand = true;
    ILayoutMonitorView* selectedOne = nullptr;
    bool selectionKept = false;
    for (ILayoutMonitorView* monitor : hooks_.monitors) {
        if (monitor == nullptr || monitor->kind() != ILayoutMonitorView::kLocalScreen || !monitor->isActive()) {
            continue;
        }
        const std::string path = restoreLayoutPath(restoreFolder(), monitor->tag());
        if (path.empty() || !kova::FileExists(path)) {
            continue;
        }
        hooks_.restoreIni = std::make_shared<kova::TIniFile>(path, crypto::settingsIniCipher(), false);
        const std::vector<std::string> sections = hooks_.restoreIni->getSections();
        if (sections.empty()) {
            continue;
        }
        TLayout* layout = createReceivedLayout(sections.front());
        try {
            layout->loadFromIni(hooks_.restoreIni);
            layout->setEditMode(hooks_.editMode);
            layout->loadPanelsFromIni(true);
        } catch (const std::exception& error) {
            vms_common::logger::Logger::instance().criticalf("%s failed with exception: %s", "restoreLayouts",
                                                             error.what());
            continue;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            if (!panel->storedSelected) {
                continue;
            }
            if (selectionKept) {
                panel->storedSelected = false;
                panel->setSelected(false);
            } else {
                selectionKept = true;
                selectedOne = monitor;
                panel->setSelected(true);
                layout->selectedPanel = panel;
            }
        }
        placement_.showLayout(layout, monitor, false, true);
        restored = true;
    }
    hooks_.applyingCommand = false;
    if (selectedOne != nullptr) {
        placement_.selectMonitor(selectedOne);
    }
    std::string list = "\ndefault LayoutList:\n";
    for (TLayout* layout : hooks_.layouts) {
        list += "id " + layout->id + ", name '" + layout->sectionName + "'\n";
    }
    list += "\n\nReceivedRemoteLayoutList:\n";
    for (TLayout* layout : hooks_.receivedLayouts) {
        list += "id " + layout->id + ", name '" + layout->sectionName + "'\n";
    }
    vms_common::logger::Logger::instance().debugf("%s", list.c_str());
    return restored;
}

// The layout status text; with the client option "EnableVideoWall" and the right
// "RestoreVideoWallLayout" the restore files are written first.
void TCtrlLayout::layoutStatus(std::string& out)
{
    namespace engine = vms_common::kova_core_client;
    if (engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::EnableVideoWall) &&
        hooks_.settings && hooks_.settings->restoreVideoWallLayout) {
        std::vector<ILayoutMonitor*> screens(hooks_.monitors.begin(), hooks_.monitors.end());
        saveRestoreLayouts(screens, restoreFolder());
    }
    out = hooks_.layoutStatusText
              ? hooks_.layoutStatusText(hooks_.clientId, hooks_.clientName, hooks_.clientAddress, hooks_.monitors)
              : std::string();
}

// A layout's ini text from another client on the selected monitor (at most kMaxReceivedLayoutBytes; its
// first section); one received layout of that name (ignoring case) is replaced.
// A layout another client or a command-API peer sends, shown on the selected monitor. Its HTML panels take
// no local folder: a peer that may send a layout is not the operator whose files the folder's page would
// reach, so a folder is dropped (and logged); their addresses stay.
void TCtrlLayout::showReceivedLayout(const std::string& text)
{
    if (text.size() > kMaxReceivedLayoutBytes) {
        vms_common::logger::Logger::instance().errorf("Received layout refused: %zu bytes, at most %zu", text.size(),
                                                      kMaxReceivedLayoutBytes);
        return;
    }
    auto ini = std::make_shared<kova::TIniFile>(nullptr, false);
    ini->setText(text);
    const std::vector<std::string> sections = ini->getSections();
    if (sections.empty()) {
        return;
    }
    const std::string folderKey = ".HTMLFolder";
    for (const std::string& key : ini->getKeys(sections.front())) {
        if (key.size() > folderKey.size() && kova::sameText(key.substr(key.size() - folderKey.size()), folderKey) &&
            !ini->readString(sections.front(), key, std::string()).empty()) {
            vms_common::logger::Logger::instance().warningf(
                "Received layout '%s': '%s' names a local folder, which a received layout may not; not taken",
                sections.front().substr(0, 128).c_str(), key.substr(0, 64).c_str());
            ini->deleteKey(sections.front(), key);
        }
    }
    const auto guard = placement_.acquireSourceUpdateGuard();
    TLayout* layout = findReceivedLayout(sections.front());
    if (layout != nullptr) {
        for (ILayoutMonitorView* monitor : hooks_.monitors) {
            if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen &&
                monitor->layout() == layout) {
                placement_.setMonitorLayout(nullptr, monitor, true);
            }
        }
        layout->sectionName = sections.front();
    } else {
        layout = createReceivedLayout(sections.front());
    }
    layout->loadFromIni(ini);
    placement_.showLayout(layout, screens_.selectedMonitor(), false, true);
}

// The state of the other client's monitor on the remote layout, bound to the selected screen (the
// primary one when the selected is no active screen); a visible full screen becomes a target action.
void TCtrlLayout::applyRemoteLayoutState(kova::TIniFile& state)
{
    if (!hooks_.remoteLayout) {
        return;
    }
    ILayoutMonitorView* selected = screens_.selectedMonitor();
    if (selected == nullptr || selected->kind() != ILayoutMonitorView::kLocalScreen || !selected->isActive()) {
        selected = screens_.primaryMonitor();
        placement_.selectMonitor(selected);
    }
    if (!hooks_.remoteLayout->bound) {
        if (selected == nullptr) {
            return;
        }
        hooks_.remoteLayout->pendingLayout = selected->layout();
        hooks_.remoteLayout->bind(selected);
    }
    ILayoutMonitorView* monitor = hooks_.remoteLayout->boundMonitor;
    if (monitor == nullptr) {
        return;
    }
    const auto guard = placement_.acquireSourceUpdateGuard();
    TLayout* shown = monitor->layout();
    if (shown != nullptr && shown != monitor->fullScreenLayout()) {
        if (shown == hooks_.remoteLayout.get()) {
            // Shown again below with the new content.
            monitor->setLayout(nullptr);
        } else {
            placement_.detachMonitorLayout(monitor);
        }
    }
    placement_.showLayout(hooks_.remoteLayout.get(), monitor, false, false);
    const RemoteLayoutState remote = readRemoteLayoutState(state);
    if (remote.fullScreenVisible) {
        TLayout::TargetActionInfo info;
        info.serverId = remote.serverId;
        info.deviceId = remote.deviceId;
        info.streamDisplayType = remote.displayType;
        info.osdStyleId = remote.osdStyleId;
        info.osmId = remote.osmId;
        handleTargetAction(info);
    }
}

// The server's ids of the layouts (section name to "id"): layouts, their panels and the layouts ini take them.
void TCtrlLayout::setLayoutIds(const std::string& text)
{
    if (text.size() > kMaxReceivedLayoutBytes) {
        vms_common::logger::Logger::instance().errorf("Layout ids refused: %zu bytes, at most %zu", text.size(),
                                                      kMaxReceivedLayoutBytes);
        return;
    }
    kova::TIniFile ids(nullptr, false);
    ids.setText(text);
    ensureLayoutsLoaded();
    for (const std::string& name : ids.getSections()) {
        TLayout* layout = hooks_.layouts.findByName(name);
        if (layout == nullptr) {
            continue;
        }
        const std::string id = ids.readString(name, "id", "");
        layout->id = id;
        if (!layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
        for (TfoViewerPanel* panel : layout->panels) {
            panel->layoutId = id;
        }
    }
    hooks_.layouts.loadMissingPanels();
    hooks_.layoutsIni->clear();
    hooks_.layouts.saveAllToIni(hooks_.layoutsIni);
    layoutsStore_.forgetWritten();
    ensureLayoutsLoaded();
}

void TCtrlLayout::relayRemoteState(bool flag)
{
    if (hooks_.remoteLayout && hooks_.remoteLayout->bound) {
        hooks_.remoteLayout->relayState(flag);
    }
}

void TCtrlLayout::setSharedService(const std::weak_ptr<vms_common::kova_core_client::ICounterStatus>& service)
{
    hooks_.sharedService = service;
    if (hooks_.remoteLayout) {
        hooks_.remoteLayout->counterStatus = service;
    }
}

// Ignoring case; null when none.
TLayout* TCtrlLayout::findReceivedLayout(const std::string& name) const
{
    for (TLayout* layout : hooks_.receivedLayouts) {
        if (kova::sameText(layout->sectionName, name)) {
            return layout;
        }
    }
    return nullptr;
}
