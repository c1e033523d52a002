#include "client/viewer/controllers/layout_controller.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/controllers/layout_config_ctrls.h"
#include "client/config/controllers/map_image_config_ctrl.h"
#include "client/config/controllers/map_item_config_ctrl.h"
#include "client/config/layout_records.h"
#include "client/maps/ini/layout_config_set.h"
#include "client/viewer/controllers/layout_actions.h"
#include "client/viewer/controls/playback_form.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_full_screen.h"
#include "client/viewer/layouts/layout_restore.h"
#include "client/viewer/maps/map_panel_controller.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_button.h"
#include "client/viewer/panels/viewer_panel_controls.h"
#include "client/viewer/panels/viewer_panel_html.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_timeline.h"
#include "client/viewer/styles/osd_style_ctrl.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/media_output_task.h"
#include "common/media_service/media_service.h"
#include "common/media_service/stream_request_pass.h"
#include "common/model/analytics/process/motion_data.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/network/utils/network_adapter_list.h"
#include "common/network/utils/network_utils.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_list.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <arpa/inet.h>
#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <algorithm>
#include <charconv>
#include <cstdint>
#include <cstring>
#include <exception>
#include <optional>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

TCtrlLayout::TCtrlLayout(std::array<TCtrlPlayback, 2>& playbacks)
    : localAdapters(std::make_unique<vms_common::network::TNetworkAdapterList>()),
      restoreIni(std::make_shared<kova::TIniFile>(nullptr, false)),
      layoutsIni(std::make_shared<kova::TIniFile>(nullptr, false)), playbacks_(playbacks)
{
    osdStyleCtrl = std::make_unique<ryx::osd::StyleCtrl>();
    osmCtrl = std::make_unique<OSMCtrl>();
    mapPanelCtrl = std::make_unique<MapPanelController>();
    wireSequences();
}

TCtrlLayout::~TCtrlLayout()
{
    sequences.clear(true);
    // Before the layout manager, whose map frame holds the map editor's views, and before the layouts, whose
    // map panels hold the panels' map views: the map controller takes its views out of them itself.
    mapPanelCtrl.reset();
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
    if (name.empty()) {
        return nullptr;
    }
    // Its widgets are made when it is first shown or given panels.
    auto layout = std::make_unique<TLayout>(TLayout::DeferWidgets{});
    layout->userSettings = settings;
    layout->sectionName = name;
    layout->editMode = editMode;
    layout->version = 2;
    layout->counterStatus = sharedService;
    layout->mediaService = mediaService;
    // Asked before the section is read: reading gives a layout without a stored tag one in its section.
    const bool stored = layoutsIni && layoutsIni->sectionExists(name);
    layout->loadFromIni(layoutsIni);
    // A layout not stored yet (the new-layout dialog's) is of the current version, as it is saved, and takes the
    // grid and target settings the layout manager shows; a stored one keeps its own, and without a manager the
    // stored defaults stand.
    if (!stored) {
        layout->version = 2;
    }
    if (layoutManager && !stored) {
        layout->setGridSize(layoutManager->getGridSize());
        layout->setSnapToGrid(layoutManager->isShowGrid());
        layout->hasTargetMode = layoutManager->hasTargetMode();
    }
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
    if (remoteLayout) {
        remoteLayout->unbind();
    }
    clearAllMonitors();
    lastLayout = nullptr;
    layoutModel.clear();
    layouts.Clear();
    receivedLayouts.Clear();
}

void TCtrlLayout::loadLayouts()
{
    // Every panel of the layouts goes: whoever holds one (the event list, a playback) lets go first.
    if (layoutsReset) {
        layoutsReset();
    }
    resetMonitors();
    clearLayouts();
    kept_.clear();
    for (const std::string& name : layoutsIni->getSections()) {
        try {
            if (TLayout* layout = createLayout(name)) {
                layouts.Add(layout);
            }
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
    layoutModel.loadFromIni(layoutsIni);
    layoutModel.sortByName();
    layoutModel.notifyViews();
    layoutsLoaded = true;
}

void TCtrlLayout::ensureLayoutsLoaded()
{
    if (!layoutsLoaded) {
        loadLayouts();
    }
}

namespace {

// The configuration kinds that a layouts ini holds: layouts, panels, map images, map items.
constexpr std::array<int, 4> kLayoutsIniConfigKinds = {1, 2, 10, 11};

}  // namespace

void TCtrlLayout::setLayoutsText(const std::string& text)
{
    layoutsLoaded = false;
    layoutsIni->setText(text);
    loadLayouts();
    // The four kinds' records from one read of the ini just parsed (the layouts' tags written into it).
    vms_common::config::LayoutConfigSet set;
    set.readIni(*layoutsIni);
    for (int kind : kLayoutsIniConfigKinds) {
        publishLayoutConfigSet(kind, set);
    }
    if (mapPanelCtrl) {
        mapPanelCtrl->reloadMapItems();
    }
    // After the map items were taken again: their old icons lack the device uid.
    mapItemDeviceUids.update();
}

void TCtrlLayout::publishLayoutConfigs(int kind)
{
    if (!ConfigCtrlRegistry::instance().controller(kind)) {
        return;
    }
    vms_common::config::LayoutConfigSet set;
    set.readIni(*layoutsIni);
    publishLayoutConfigSet(kind, set);
}

void TCtrlLayout::publishLayoutConfigSet(int kind, vms_common::config::LayoutConfigSet& set)
{
    QBaseConfigCtrl* records = ConfigCtrlRegistry::instance().controller(kind);
    if (!records) {
        return;
    }
    switch (kind) {
    case 1:
        // The layouts' controller keeps its built-in layouts after those of the text.
        if (auto* layoutRecords = dynamic_cast<QLayoutConfigCtrl*>(records)) {
            layoutRecords->setLayouts(set);
            return;
        }
        break;
    case 2:
        if (auto* panels = dynamic_cast<QPanelConfigCtrl*>(records)) {
            panels->setPanels(set);
            return;
        }
        break;
    case 10:
        if (auto* images = dynamic_cast<QMapImageConfigCtrl*>(records)) {
            images->setMapImages(set);
            return;
        }
        break;
    case 11:
        // The map items' controller also finds the macros and the targets of items saved by older versions.
        if (auto* items = dynamic_cast<QMapItemConfigCtrl*>(records)) {
            items->setMapItems(set);
            return;
        }
        break;
    default:
        break;
    }
    records->setConfigs(set.objectsOfType(kind));
}

void TCtrlLayout::layoutsText(std::string& out)
{
    writeLayoutsText(out, true);
    layoutsChanged = false;
}

void TCtrlLayout::heldLayoutsText(std::string& out)
{
    writeLayoutsText(out, false);
}

void TCtrlLayout::writeLayoutsText(std::string& out, bool buildUnshown)
{
    ensureLayoutsLoaded();
    // A layout whose panels were never loaded cannot have changed them: its section stays as it was read,
    // with only what the layout itself holds written again, instead of building its panels to write them
    // back (for thousands of layouts seconds of work, and panels kept ever after).
    std::unordered_set<std::string> untouched;
    // Without buildUnshown, the sections of the other layouts never shown stay whole as they were read.
    std::unordered_set<std::string> asRead;
    for (TLayout* layout : layouts) {
        if (layout->iniFile == layoutsIni && layout->keepsSectionAsRead()) {
            untouched.insert(layout->sectionName);
        } else if (!buildUnshown && !layout->panelsLoaded && layout->iniFile == layoutsIni &&
                   layoutsIni->sectionExists(layout->sectionName)) {
            asRead.insert(layout->sectionName);
        } else if (!layout->panelsLoaded) {
            // Read before its section goes.
            layout->loadPanelsFromIni(true);
        }
    }
    for (const std::string& name : layoutsIni->getSections()) {
        if (untouched.count(name) == 0 && asRead.count(name) == 0) {
            layoutsIni->eraseSection(name);
        }
    }
    for (TLayout* layout : layouts) {
        if (!layout->panelsLoaded && asRead.count(layout->sectionName) != 0) {
            continue;
        }
        if (!layout->panelsLoaded && untouched.count(layout->sectionName) != 0) {
            layout->saveHeaderToIni(*layoutsIni);
        } else {
            layout->saveToIni(layoutsIni);
        }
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
    // The ini keeps its sections in a hash map, whose order follows the history of its changes: the text
    // takes them by name instead (as the layouts are sorted), so the same layouts always give the same text.
    std::vector<std::string> names = layoutsIni->getSections();
    if (names.empty()) {
        out = layoutsIni->getText();
        return;
    }
    // Each name lowered once, not at every comparison.
    std::vector<std::pair<std::string, std::string>> order;
    order.reserve(names.size());
    for (std::string& name : names) {
        std::string lower = kova::lowerCase(name);
        order.emplace_back(std::move(lower), std::move(name));
    }
    std::sort(order.begin(), order.end());
    out.clear();
    for (const auto& entry : order) {
        layoutsIni->appendSectionText(entry.second, out);
    }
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

namespace {

constexpr uint32_t kDecoderLayoutCommand = 0x200C0002;
constexpr uint32_t kDecoderLayoutTextField = 0x000C0001;
constexpr uint32_t kRemoteLayoutCommand = 0x400300F7;
constexpr uint32_t kRemoteActiveLayoutRequest = 0x400300FE;
constexpr uint32_t kLongTextField = 0x40110014;

// A text field with its terminating zero byte.
void addZeroTerminated(vms_common::network::TNVPacket& packet, uint32_t id, const std::string& text)
{
    packet.addField(id, text.c_str(), static_cast<int32_t>(text.size() + 1), vms_common::network::NVKind::Field);
}

}  // namespace

std::shared_ptr<vms_common::kova_core_client::SourceUpdateGuard> TCtrlLayout::acquireSourceUpdateGuard()
{
    if (std::shared_ptr<vms_common::kova_core_client::IMediaService> service = mediaService.lock()) {
        return service->sourceUpdate();
    }
    return {};
}

ILayoutMonitorView* TCtrlLayout::selectedMonitor() const
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->isSelected()) {
            return monitor;
        }
    }
    return nullptr;
}

ILayoutMonitorView* TCtrlLayout::primaryMonitor() const
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->isPrimary()) {
            return monitor;
        }
    }
    return nullptr;
}

void TCtrlLayout::selectMonitor(ILayoutMonitorView* monitor)
{
    if (monitor == nullptr) {
        return;
    }
    monitor->select();
    vms_common::logger::Logger::instance().userf("%s;SelectMonitor;Operator;Live;MonitorTag=%s",
                                                 kova::auditField(userName).c_str(),
                                                 kova::auditField(monitor->tag()).c_str());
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
    const auto guard = acquireSourceUpdateGuard();
    if (layout != nullptr) {
        if (kind == ILayoutMonitorView::kLocalScreen) {
            for (ILayoutMonitorView* other : monitors) {
                if (other != nullptr && other != monitor && other->isActive() &&
                    other->kind() == ILayoutMonitorView::kLocalScreen && other->layout() == layout) {
                    setMonitorLayout(nullptr, other, true);
                }
            }
        } else if (checkDecoder) {
            if (!decoderAccepts(layout, monitor)) {
                return;
            }
        } else if (kind == ILayoutMonitorView::kDecoder && !layout->hasLivePanel()) {
            return;
        }
    }
    if (kind == ILayoutMonitorView::kUnsupportedDecoder) {
        if (showWarning) {
            showWarning(QStringLiteral("Vexor layouts are not supported on a Pelmar decoder"));
        }
        return;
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
    const int kind = monitor->kind();
    if (kind == ILayoutMonitorView::kLocalScreen) {
        if (monitor->layout() == layout) {
            return;
        }
        if (onBeforeMonitorLayoutChange) {
            onBeforeMonitorLayoutChange(layout, monitor, notify);
        }
    }
    detachMonitorLayout(monitor);
    monitor->setLayout(layout);
    if (kind == ILayoutMonitorView::kLocalScreen) {
        attachToScreen(monitor, notify);
    } else if (kind == ILayoutMonitorView::kDecoder) {
        sendLayoutToDecoder(monitor);
    } else if (kind == ILayoutMonitorView::kRemoteClient) {
        sendToRemoteClient(monitor);
    }
    if (layout != nullptr) {
        if (onLayoutShown) {
            onLayoutShown(layout->sectionName);
        }
        if (onLayoutChanged) {
            onLayoutChanged(layout->sectionName);
        }
        return;
    }
    // Screens and decoders reported their change when they got it; once is enough.
    if (kind != ILayoutMonitorView::kLocalScreen && kind != ILayoutMonitorView::kDecoder && onMonitorLayoutChanged) {
        onMonitorLayoutChanged(monitor, applyingCommand);
    }
}

void TCtrlLayout::attachToScreen(ILayoutMonitorView* monitor, bool notify)
{
    TLayout* layout = monitor->layout();
    if (layout != nullptr && monitor->layoutContainer() != nullptr) {
        layout->setContainer(monitor->layoutContainer());
        layout->scrollArea = monitor->layoutScrollArea();
        layout->showPanels();
        QWidget* window = monitor->window();
        if (window != nullptr && !monitor->isHidden()) {
            window->show();
        }
        if (notify) {
            monitor->layoutChanged();
        }
        if (window != nullptr) {
            layout->setLayoutVisible(true);
        }
    }
    syncTimelines();
    if (onMonitorLayoutChanged) {
        onMonitorLayoutChanged(monitor, applyingCommand);
    }
}

void TCtrlLayout::sendLayoutToDecoder(ILayoutMonitorView* monitor)
{
    if (monitor == nullptr || monitor->kind() != ILayoutMonitorView::kDecoder) {
        return;
    }
    std::string text;
    if (TLayout* layout = monitor->layout()) {
        if (!layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
        text = layout->jpegLayoutText(monitor->address());
    }
    vms_common::network::TNVPacket packet(kDecoderLayoutCommand);
    addZeroTerminated(packet, kDecoderLayoutTextField, text);
    packet.finish();
    if (!monitor->send(packet)) {
        vms_common::logger::Logger::instance().errorf("Layout text not sent to decoder '%s'", monitor->name().c_str());
    }
    if (onMonitorLayoutChanged) {
        onMonitorLayoutChanged(monitor, applyingCommand);
    }
    monitor->reportChanged();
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
    vms_common::network::TNVPacket packet(kRemoteLayoutCommand);
    packet.addField(kLongTextField, field.data(), static_cast<int32_t>(field.size()),
                    vms_common::network::NVKind::Field);
    // The other client finds its monitor by name, as it names its monitors.
    addZeroTerminated(packet, vms_common::network::kNVTextFieldId, monitor->name());
    packet.finish();
    if (!monitor->send(packet)) {
        vms_common::logger::Logger::instance().errorf("Layout '%s' not sent to monitor '%s'",
                                                      layout->sectionName.c_str(), monitor->name().c_str());
    }
    monitor->reportChanged();
}

void TCtrlLayout::requestActiveLayout(ILayoutMonitorView* monitor)
{
    if (monitor == nullptr || monitor->kind() != ILayoutMonitorView::kRemoteClient) {
        return;
    }
    vms_common::network::TNVPacket packet(kRemoteActiveLayoutRequest);
    addZeroTerminated(packet, vms_common::network::kNVTextFieldId, monitor->name());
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
    namespace engine = vms_common::kova_core_client;
    if (applyingCommand ||
        engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::KeepPanelSelection)) {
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
        monitor = primaryMonitor();
        if (monitor == nullptr) {
            return false;
        }
        selectMonitor(monitor);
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
    if (remoteLayout && remoteLayout->isBoundTo(monitor) && remoteLayout->remoteMonitor() != nullptr) {
        ILayoutMonitorView* remote = remoteLayout->remoteMonitor();
        showNamedLayoutOn(remote, name);
        requestActiveLayout(remote);
    } else {
        showLayout(layout, monitor, true, true);
    }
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
    applyingCommand = monitorIndex != -1;
    try {
        showLayout(layout, monitor, checkDecoder, true);
    } catch (...) {
        applyingCommand = false;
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

bool TCtrlLayout::showListLayout(int layoutIndex, int monitorIndex)
{
    TLayout* layout = layouts.at(layoutIndex);
    return layout != nullptr && showLayoutAt(layout, false, monitorIndex);
}

bool TCtrlLayout::showExternalLayout(int layoutIndex, int monitorIndex)
{
    TLayout* layout = externalLayouts.at(layoutIndex);
    return layout != nullptr && showLayoutAt(layout, false, monitorIndex);
}

void TCtrlLayout::showNamedLayoutOn(ILayoutMonitorView* monitor, const std::string& name)
{
    TLayout* layout = layouts.findByName(name);
    if (monitor == nullptr || layout == nullptr) {
        return;
    }
    ensureLayoutsLoaded();
    showLayout(layout, monitor, false, false);
}

TLayout* TCtrlLayout::findLayoutByTag(const QString& tagText) const
{
    TLayout* layout = layouts.findByTag(tagText);
    return layout != nullptr ? layout : externalLayouts.findByTag(tagText);
}

void TCtrlLayout::showLayoutOnNamedMonitor(const std::string& monitorIdentifier, const QString& layoutTag,
                                           bool checkDecoder)
{
    for (ILayoutMonitorView* candidate : monitors) {
        if (candidate != nullptr && candidate->identifier() == monitorIdentifier) {
            showTaggedLayoutOn(candidate, layoutTag, checkDecoder);
            return;
        }
    }
}

void TCtrlLayout::showLayoutOnTaggedMonitor(const QString& monitorTag, const QString& layoutTag)
{
    const std::string tag = monitorTag.toStdString();
    for (ILayoutMonitorView* candidate : monitors) {
        if (candidate != nullptr && candidate->tag() == tag) {
            showTaggedLayoutOn(candidate, layoutTag, true);
            return;
        }
    }
}

void TCtrlLayout::showTaggedLayoutOn(ILayoutMonitorView* monitor, const QString& layoutTag, bool checkDecoder)
{
    if (!monitor->isActive()) {
        return;
    }
    ensureLayoutsLoaded();
    TLayout* layout = findLayoutByTag(layoutTag);
    if (layout == nullptr) {
        return;
    }
    if (remoteLayout && remoteLayout->isBoundTo(monitor)) {
        remoteLayout->pendingLayout = layout;
    } else {
        showLayout(layout, monitor, checkDecoder, false);
    }
}

void TCtrlLayout::applyMultiLayout(const std::vector<std::string>& layoutNames)
{
    ensureLayoutsLoaded();
    const auto guard = acquireSourceUpdateGuard();
    for (size_t index = 0; index < layoutNames.size() && index < monitors.size(); ++index) {
        ILayoutMonitorView* monitor = monitors[index];
        if (monitor == nullptr || !monitor->isActive()) {
            continue;
        }
        TLayout* layout = layouts.findByName(layoutNames[index]);
        if (layout == nullptr) {
            layout = externalLayouts.findByName(layoutNames[index]);
        }
        if (layout == nullptr) {
            continue;
        }
        if (remoteLayout && remoteLayout->isBoundTo(monitor)) {
            remoteLayout->pendingLayout = layout;
        } else {
            showLayout(layout, monitor, false, false);
        }
    }
}

void TCtrlLayout::applyMultiLayoutRows(const std::vector<std::pair<std::string, QString>>& rows)
{
    ensureLayoutsLoaded();
    const auto guard = acquireSourceUpdateGuard();
    for (const auto& [monitorIdentifier, layoutTag] : rows) {
        if (!monitorIdentifier.empty() && !layoutTag.isEmpty()) {
            showLayoutOnNamedMonitor(monitorIdentifier, layoutTag, false);
        }
    }
}

void TCtrlLayout::showPreviousLayout()
{
    ILayoutMonitorView* monitor = selectedMonitor();
    if (monitor == nullptr) {
        return;
    }
    const auto guard = acquireSourceUpdateGuard();
    TLayout* previous = monitor->previousLayout();
    if (previous != nullptr && (layouts.IndexOf(previous) >= 0 || externalLayouts.IndexOf(previous) >= 0 ||
                                receivedLayouts.IndexOf(previous) >= 0)) {
        showLayoutAt(previous, false, -1);
    } else {
        setMonitorLayout(nullptr, monitor, true);
    }
}

void TCtrlLayout::clearAllMonitors()
{
    const auto guard = acquireSourceUpdateGuard();
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr) {
            continue;
        }
        // Another kind of monitor never placed the layout in a window of its own: it leaves its container.
        if (monitor->kind() != ILayoutMonitorView::kLocalScreen && monitor->layout() != nullptr &&
            monitor->layout()->container == monitor->layoutContainer() && monitor->layoutContainer() != nullptr) {
            monitor->layout()->setContainer(nullptr);
        }
        setMonitorLayout(nullptr, monitor, true);
    }
}

void TCtrlLayout::setRemoteLayout(std::unique_ptr<TLayoutRemote> layout)
{
    if (remoteLayout) {
        remoteLayout->unbind();
    }
    remoteLayout = std::move(layout);
    if (remoteLayout) {
        remoteLayout->mediaService = mediaService;
        assignLayoutEvents(remoteLayout.get());
    }
}

// ---- Camera sequences

namespace {

constexpr int kDeviceConfigKind = 3;
constexpr int kDeviceGroupConfigKind = 5;

}  // namespace

TLayout* TCtrlLayout::activeLayout() const
{
    ILayoutMonitorView* monitor = selectedMonitor();
    return monitor != nullptr ? monitor->layout() : nullptr;
}

void TCtrlLayout::setDeviceGroupsText(const std::string& text)
{
    sequences.setGroupsText(text);
    // The configuration screens and the live menu see each group as a device-group record.
    std::vector<QBaseConfigCtrl::Record> records;
    for (const DeviceGroupRecord& group : sequences.deviceSequences()) {
        auto record = std::make_shared<vms_common::config::DeviceGroupConfig>();
        record->uid.value = group.id;
        record->name.value = group.name;
        record->deviceCount.value = static_cast<int32_t>(group.members.size());
        record->deviceSequenceInterval.value = group.interval;
        record->deviceSequence.value = true;
        records.push_back(record);
    }
    ConfigCtrlRegistry::instance().setConfigs(kDeviceGroupConfigKind, records);
}

void TCtrlLayout::startSequenceByGroupUid(const std::string& uid)
{
    if (uid.empty()) {
        return;
    }
    if (QBaseConfigCtrl* groups = ConfigCtrlRegistry::instance().controller(kDeviceGroupConfigKind)) {
        startSequenceByName(groups->data(QString::fromStdString(uid), "Name", false).toString().toStdString());
    }
}

void TCtrlLayout::setDeviceByUid(const std::string& uid)
{
    if (uid.empty() || uid == "-") {
        return;
    }
    QBaseConfigCtrl* devices = ConfigCtrlRegistry::instance().controller(kDeviceConfigKind);
    TLayout* layout = activeLayout();
    if (devices == nullptr || layout == nullptr || layout->selectedPanel == nullptr) {
        return;
    }
    const QString key = QString::fromStdString(uid);
    const QVariant server = devices->data(key, "ServerId", false);
    const QVariant device = devices->data(key, "DeviceId", false);
    if (!server.isValid() || !device.isValid()) {
        return;
    }
    setDeviceOnPanelNumber(layout->id, layout->selectedPanel->id, server.toULongLong(), device.toInt());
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
        startSequence(sequences.deviceSequences()[static_cast<size_t>(index)]);
    }
}

void TCtrlLayout::startSequenceByIndex(int index)
{
    if (index >= 0 && static_cast<size_t>(index) < sequences.deviceSequences().size()) {
        startSequence(sequences.deviceSequences()[static_cast<size_t>(index)]);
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
        // The viewer carries the panel's selection state only while the owner hears of it; its own flag comes
        // back afterwards, also when the owner throws.
        const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer> viewer = video->viewer();
        {
            struct FlagBack {
                vms_common::kova_core_client::TDeviceViewer& viewer;
                bool kept;
                ~FlagBack() { viewer.panelFlag = kept; }
            } back{*viewer, viewer->panelFlag};
            viewer->panelFlag = viewerSelectionState(video);
            onViewerSelected(viewer);
        }
        if (clientApi != nullptr) {
            clientApi->selectedMonitorStateChanged();
        }
    }
    if (remoteLayout) {
        bool mirrored = layout == remoteLayout.get();
        for (const auto& [monitor, back] : fullScreenReturns_) {
            if (monitor != nullptr && layout == monitor->fullScreenLayout() &&
                back.layoutBehind == remoteLayout.get()) {
                mirrored = true;
            }
        }
        if (mirrored) {
            remoteLayout->relaySelectDevice(serverId, deviceId, video->id, layout->id);
        }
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
            // A new store or server list drops what the panel has cached: only a change is handed on.
            if (timeline->timelineDataStore() != timelineContext) {
                timeline->setTimelineDataStore(timelineContext);
            }
            if (servers != nullptr && timeline->serverListInUse() != servers) {
                timeline->setServerList(servers);
            }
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

namespace {

// The first IPv4 address the system resolver gives for the host, asking for TCP streams of the service; ""
// when it gives none.
std::string resolveIpv4ForService(const std::string& host, const char* service)
{
    addrinfo hints{};
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    hints.ai_protocol = IPPROTO_TCP;
    addrinfo* found = nullptr;
    if (getaddrinfo(host.c_str(), service, &hints, &found) != 0 || found == nullptr) {
        return std::string();
    }
    std::string text;
    char buffer[INET_ADDRSTRLEN] = {};
    const auto* address = reinterpret_cast<const sockaddr_in*>(found->ai_addr);
    if (found->ai_family == AF_INET && inet_ntop(AF_INET, &address->sin_addr, buffer, sizeof buffer) != nullptr) {
        text = buffer;
    }
    freeaddrinfo(found);
    return text;
}

}  // namespace

void TCtrlLayout::assignLayoutEvents(TLayout* layout)
{
    if (layout == nullptr) {
        return;
    }
    layout->serverIdByAddressQuery = [this](unsigned int ipv4Address, uint64_t& serverId) {
        serverIdByAddress(ipv4Address, serverId);
    };
    layout->onDeviceDropped = [this](const std::string& layoutId, int panelNumber, uint64_t serverId, int deviceId) {
        TLayout* shown = findShownLayoutById(layoutId);
        if (shown != nullptr && panelNumber > 0) {
            setDeviceOnPanel(serverId, deviceId, shown->panels.indexOfNumber(panelNumber), panelNumber, layoutId);
        }
    };
    layout->onPanelAction = [this](const std::string& layoutId, int panelNumber, int sequenceIndex) {
        startSequenceOnPanelByIndex(layoutId, panelNumber, sequenceIndex);
    };
    layout->onPanelTextAction = [this](const std::string& layoutId, int panelNumber, const QString& groupName) {
        startSequenceOnPanel(layoutId, panelNumber, groupName.toStdString());
    };
    layout->onVideoPanelChanged = [this] {
        if (settings && settings->viewerManagement) {
            setModified();
        }
    };
    layout->onTargetAction = [this](TLayout::TargetActionInfo& info) { handleTargetAction(info); };
    layout->onAudioRequest = [this](uint64_t serverId, int deviceId, TLayout::DisplayType displayType, bool on) {
        toggleAudio(serverId, deviceId, static_cast<int>(displayType), on);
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
    layout->serverAddressQuery = [this](uint64_t serverId, const std::string& hint) {
        return serverAddress(serverId, hint);
    };
    layout->onPanelSelected = [this](TfoViewerPanel* panel) { panelSelected(panel); };
    layout->onPanelDeselected = [this](TfoViewerPanel* panel) { panelDeselected(panel); };
    layout->onDeviceListRequest = [this](vms_common::kova_core_client::TDeviceSettingsList* list) {
        fillDeviceList(list);
    };
    layout->onTimelineDeviceSelected = [this](uint64_t serverId, int deviceId) {
        highlightPlaybackDevice(serverId, deviceId);
    };
    layout->onPanelChanged = [this] { setModified(); };
    // The layout editor's rows: the Delete key asks before the selected panel goes; a panel moved or
    // resized on screen writes its place into the layout manager and its record.
    layout->onDeletePanelRequest = [this] {
        vms_common::logger::guardedCall("TCtrlLayout delete panel", [this] { deletePanel(); });
    };
    layout->onPanelGeometryChanged = [this] {
        vms_common::logger::guardedCall("TCtrlLayout panel geometry", [this] { panelGeometryChanged(); });
    };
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
    layout->onMapPanelShown = [this](TfoViewerPanel* panel, bool shown) {
        if (mapPanelCtrl != nullptr) {
            mapPanelCtrl->setMapPanelShown(panel, shown);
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
    layout->onGeoMapDeviceClicked = [this](const std::string& cameraUid) { showMapDeviceByUid(cameraUid); };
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
    // Copies: a later change of the controller's callbacks does not reach layouts wired before.
    layout->onLiveControlsAttach = onLiveControlsAdded;
    layout->onLiveControlsDetach = onLiveControlsRemoved;
    layout->buttonCaptionQuery = findButtonMacro;
    layout->buttonTextQuery = editButtonMacro;
    // The owner's text callback as it is now; the region signal as it is when the click comes.
    layout->onLiveKey = [this, text = onLivePanelText](const std::string& key) {
        if (text) {
            text(key);
        }
        if (onRegionClick) {
            onRegionClick(key);
        }
    };
    layout->onCounterChanged = onSaveLayouts;
}

void TCtrlLayout::assignLayoutEvents(TLayoutRemote* layout)
{
    if (layout == nullptr) {
        return;
    }
    assignLayoutEvents(static_cast<TLayout*>(layout));
    layout->onPanelSelected = [this](TfoViewerPanel* panel) { panelSelected(panel); };
    layout->onPanelDeselected = [this](TfoViewerPanel* panel) { panelDeselected(panel); };
    layout->onLayoutReplaced = [this](TLayout* replaced) { stopLayoutSequences(replaced); };
    layout->onLayoutReceived = [this](kova::TIniFile* state) {
        if (state != nullptr) {
            applyRemoteLayoutState(*state);
        }
    };
    layout->onDeviceDropped = [this](const std::string& layoutId, int panelNumber, uint64_t serverId, int deviceId) {
        TLayout* shown = findShownLayoutById(layoutId);
        if (shown != nullptr && panelNumber > 0) {
            setDeviceOnPanel(serverId, deviceId, shown->panels.indexOfNumber(panelNumber), panelNumber, layoutId);
        }
    };
    layout->onPanelAction = [this](const std::string& layoutId, int panelNumber, int sequenceIndex) {
        startSequenceOnPanelByIndex(layoutId, panelNumber, sequenceIndex);
    };
    layout->onPanelTextAction = [this](const std::string& layoutId, int panelNumber, const QString& groupName) {
        startSequenceOnPanel(layoutId, panelNumber, groupName.toStdString());
    };
    layout->onTargetAction = [this](TLayout::TargetActionInfo& info) { handleTargetAction(info); };
    layout->onShowLayoutRequested = [this](TLayout* shown, ILayoutMonitorView* monitor, bool checkDecoder,
                                           bool notify) { showLayout(shown, monitor, checkDecoder, notify); };
    layout->getPlaybackDateTime = [this] { return playbacks_[0].playbackDateTime(); };
    layout->onPlaybackDateTimeChosen = [this](const kova::TDateTime& time) { playbacks_[0].selectDateTime(time); };
}

void TCtrlLayout::fillDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list)
{
    if (list == nullptr || servers == nullptr) {
        return;
    }
    vms_common::kova_core_client::TDeviceSettingsList* all = servers->GetAllDeviceSettings();
    if (all == nullptr || all == list) {
        return;
    }
    all->lockShared();
    list->copyFrom(*all);
    all->unlockShared();
    list->notifyViews();
}

std::string TCtrlLayout::serverAddress(uint64_t serverId, const std::string& hint)
{
    std::string host;
    if (servers != nullptr) {
        kova::TReadLocker reader(*servers->lock);
        if (vms_common::kova_core_client::TKovaServer* server = servers->FindById(serverId)) {
            host = server->Host();
        }
    }
    if (host.empty()) {
        return std::string();
    }
    std::string candidate = resolveIpv4ForService(host, "51410");
    if (candidate.empty()) {
        candidate = host;
    }
    if (!vms_common::network::isLocalAddress(localAdapters.get(), candidate)) {
        return candidate;
    }
    // A server on this machine is reached by the decoder or the other client over this machine's address in
    // their network, never over loopback.
    if (!localAdapters) {
        return std::string();
    }
    std::string local = localAdapters->localAddressFor(hint);
    if (local.empty()) {
        vms_common::logger::Logger::instance().infof(
            "NetworkAdapterList: Could not find network adapter for address %s", hint.c_str());
        local = localAdapters->firstAddress();
    }
    return local;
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
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel); video != nullptr && onDeviceSelected) {
        if (const TLayout::DeviceViewerPtr viewer = video->viewer()) {
            onDeviceSelected(viewer);
        }
    }
    if (layoutManagerMode && panel != nullptr) {
        loadPanelIntoManager(panel);
    }
}

void TCtrlLayout::panelDeselected(TfoViewerPanel* panel)
{
    if (panel != nullptr) {
        panel->setSelected(false);
    }
    // A map panel that was being edited lets the map editor's lists go.
    if (mapPanelCtrl && panel != nullptr) {
        mapPanelCtrl->panelDeselected(panel);
    }
    if (onViewerSelected) {
        onViewerSelected(TLayout::DeviceViewerPtr());
    }
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel); video != nullptr && onDeviceDeselected) {
        if (const TLayout::DeviceViewerPtr viewer = video->viewer()) {
            onDeviceDeselected(viewer);
        }
    }
    if (layoutManagerMode && layoutManager) {
        layoutManager->setPanelType(0);
        layoutManager->clearPanelFields();
        layoutManager->setPanelControlsEnabled(false);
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
    if (onUserButtonClick) {
        onUserButtonClick(macroName);
    }
    if (!executeMacro) {
        return;
    }
    vms_common::logger::Logger::instance().userf("%s;PressButton;Operator;Live;MacroName=%s",
                                                 kova::auditField(userName).c_str(),
                                                 kova::auditField(macroName).c_str());
    executeMacro(macroName);
}

QString TCtrlLayout::mapItemMacro(const std::string& itemKey, const QString& currentUid)
{
    TLayout* layout = activeLayout();
    if (layout == nullptr || (layout->selectedPanel == nullptr && itemKey.empty())) {
        return currentUid;
    }
    if (!vms_common::kova_core_client::ClientEnvironment::instance().setupMode || !editMapItemMacro) {
        return currentUid;
    }
    return editMapItemMacro(layout->sectionName + "." + itemKey, currentUid);
}

void TCtrlLayout::mapPolygonClicked(TfoViewerPanel* panel, const std::string& itemKey)
{
    if (panel == nullptr || !onMapPolygonClick ||
        vms_common::kova_core_client::ClientEnvironment::instance().setupMode) {
        return;
    }
    // The panel's own layout, which need not be the selected monitor's.
    for (ILayoutMonitorView* monitor : monitors) {
        TLayout* layout = monitor != nullptr ? monitor->layout() : nullptr;
        if (layout != nullptr &&
            std::find(layout->panels.begin(), layout->panels.end(), panel) != layout->panels.end()) {
            onMapPolygonClick(layout->sectionName + "." + itemKey);
            return;
        }
    }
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

void TCtrlLayout::showGpsCoordinates()
{
    TLayout* layout = activeLayout();
    auto* video = layout != nullptr ? qobject_cast<TfoViewerPanelVideo*>(layout->selectedPanel) : nullptr;
    if (video == nullptr || !video->viewer() || !video->viewer()->engine()) {
        return;
    }
    // The position that came with the last picture the viewer presented.
    vms_common::kova_core::GPSData gps;
    for (const auto& task : video->viewer()->engine()->tasks()) {
        if (auto output = std::dynamic_pointer_cast<vms_common::kova_core_client::MediaOutputTask>(task)) {
            output->getGpsData(gps);
            break;
        }
    }
    showMapPlace(gps.latitude(), gps.longitude());
}

void TCtrlLayout::showMapPlace(double latitude, double longitude)
{
    if (latitude == 0 || longitude == 0) {
        return;
    }
    constexpr int kHtmlPanelType = 10;
    int monitorIndex = -1;
    if (auto* html = qobject_cast<TfoViewerPanelHTML*>(findPanelOfType(kHtmlPanelType, monitorIndex))) {
        namespace engine = vms_common::kova_core_client;
        const std::string host =
            engine::ClientEnvironment::instance().options.getString(engine::ClientOption::WebMapHost);
        html->setUrl(mapPlaceAddress(host, latitude, longitude));
    }
}

void TCtrlLayout::setServer(vms_common::kova_core_client::TKovaServerList* list)
{
    if (list == nullptr) {
        return;
    }
    servers = list;
    deviceList = list->MergedDevices();
    handDeviceListToForms();
    mapItemDeviceUids.setDeviceList(deviceList);
    list->GetAllIoDeviceSettings();
    refreshDeviceNames();
    layoutModel.notifyViews();
}

void TCtrlLayout::handDeviceListToForms()
{
    if (mapPanelCtrl) {
        mapPanelCtrl->setDeviceList(deviceList);
    }
    // The layout manager's location and camera lists and the event-history dialog's cameras are read from it
    // now: under its read lock, as every reader of the merged list.
    if (deviceList != nullptr) {
        deviceList->lockShared();
    }
    if (layoutManager) {
        layoutManager->setDeviceList(deviceList);
    }
    if (eventHistorySettings) {
        eventHistorySettings->setDeviceList(deviceList);
    }
    if (deviceList != nullptr) {
        deviceList->unlockShared();
    }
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

// ---- Edit mode, settings, input

void TCtrlLayout::setEditMode(bool on)
{
    editMode = on;
    {
        const auto guard = acquireSourceUpdateGuard();
        layouts.setEditMode(on);
        externalLayouts.setEditMode(on);
    }
    if (remoteLayout) {
        remoteLayout->unbind();
    }
    if (layoutManager) {
        layoutManager->clearAll();
    }
    // The timer runs on: a sequence started again after the switch steps at once.
    sequences.clear(false);
    ensureLayoutsLoaded();
}

void TCtrlLayout::resetMonitors()
{
    layoutModel.selectedIndex = -1;
    layoutModel.notifyViews();
    if (layoutManager) {
        layoutManager->clearAll();
    }
    if (mapPanelCtrl) {
        mapPanelCtrl->clearViews();
    }
    const auto guard = acquireSourceUpdateGuard();
    if (remoteLayout) {
        remoteLayout->unbind();
    }
    clearAllMonitors();
}

std::vector<std::pair<std::string, std::string>> TCtrlLayout::shownLayouts() const
{
    std::vector<std::pair<std::string, std::string>> shown;
    for (const ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->isActive() &&
            monitor->layout() != nullptr) {
            shown.emplace_back(monitor->tag(), monitor->layout()->sectionName);
        }
    }
    return shown;
}

void TCtrlLayout::showLayouts(const std::vector<std::pair<std::string, std::string>>& shown)
{
    if (shown.empty()) {
        return;
    }
    ensureLayoutsLoaded();
    for (const std::pair<std::string, std::string>& entry : shown) {
        const std::string& tag = entry.first;
        const auto screen = std::find_if(monitors.begin(), monitors.end(), [&tag](const ILayoutMonitorView* monitor) {
            return monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->isActive() &&
                   monitor->tag() == tag;
        });
        TLayout* layout = layouts.findByName(entry.second);
        if (layout == nullptr) {
            layout = externalLayouts.findByName(entry.second);
        }
        if (screen != monitors.end() && layout != nullptr) {
            showLayout(layout, *screen, false, true);
        }
    }
}

void TCtrlLayout::monitorRemoving(ILayoutMonitorView* monitor)
{
    if (monitor == nullptr) {
        return;
    }
    // The monitor of another client that the remote layout mirrors: it is no longer mirrored.
    if (remoteLayout && remoteLayout->remoteMonitor() == monitor) {
        remoteLayout->setRemoteKovaMonitor(nullptr);
    }
    if (onMonitorRemoved) {
        onMonitorRemoved(monitor->tag() + " @ " + monitor->address(), monitor->identifier());
    }
}

void TCtrlLayout::setSettings(std::shared_ptr<const vms_common::kova_core_client::OperatorRights> rights)
{
    settings = std::move(rights);
    if (remoteLayout) {
        remoteLayout->userSettings = settings;
    }
    // The layouts read before the user was applied (a login's layouts text comes first) take the user's
    // rights too: they are not read again when the same text comes after, and their panels are built, and
    // their timelines told what the operator may export, from these rights.
    for (TLayout* layout : layouts) {
        layout->userSettings = settings;
    }
}

bool TCtrlLayout::forwardInputEvent(QEvent* event)
{
    TLayout* layout = activeLayout();
    if (event == nullptr || layout == nullptr || layout->container == nullptr || inputBlocked == 1 ||
        !layout->container->isVisible()) {
        return false;
    }
    TfoViewerPanel* panel = layout->panels.findSelected();
    if (panel == nullptr) {
        return false;
    }
    if (event->type() == QEvent::KeyPress || event->type() == QEvent::KeyRelease) {
        if (event->type() == QEvent::KeyPress) {
            return layout->handleKeyPress(static_cast<QKeyEvent*>(event));
        }
    }
    event->setAccepted(true);
    QCoreApplication::sendEvent(panel, event);
    return event->isAccepted();
}

// ---- Layouts of other clients and restore files

namespace {

// "1", "-1" and "true" (any case, trimmed) are true, as every flag this client reads; "0", "false" and an
// empty text false; any other text counts as set.
bool remoteFlag(const std::string& text)
{
    const std::string value = kova::trim(text);
    return !value.empty() && value != "0" && !kova::sameText(value, "false");
}

// The leading decimal digits (after blanks); 0 when there are none or they do not fit.
uint64_t remoteServerId(const std::string& text)
{
    const std::string value = kova::trim(text);
    uint64_t id = 0;
    const auto [end, error] = std::from_chars(value.data(), value.data() + value.size(), id);
    (void)end;
    return error == std::errc() ? id : 0;
}

}  // namespace

std::string TCtrlLayout::restoreFolder() const
{
    std::string folder = settingsFolder.empty()
                             ? vms_common::kova_core_client::ClientEnvironment::instance().directories.settingsDirectory
                             : settingsFolder;
    if (!folder.empty() && folder.back() != '/') {
        folder += '/';
    }
    return folder;
}

RemoteLayoutState readRemoteLayoutState(const kova::TIniFile& ini)
{
    RemoteLayoutState state;
    state.fullScreenVisible = remoteFlag(ini.readString("LayoutState", "fullscreen.visible", ""));
    state.serverId = remoteServerId(ini.readString("fullscreen.properties", "ServerId", ""));
    state.deviceId = ini.readInteger("fullscreen.properties", "DeviceId", 0);
    state.displayType = ini.readInteger("fullscreen.properties", "DisplayType", 0);
    state.osdStyleId = ini.readInteger("fullscreen.properties", "OsdStyleId", 0);
    state.osmId = ini.readString("fullscreen.properties", "OSMId", "");
    return state;
}

TLayout* TCtrlLayout::createReceivedLayout(const std::string& name)
{
    auto layout = std::make_unique<TLayout>();
    layout->userSettings = settings;
    layout->editMode = false;
    layout->sectionName = name;
    layout->counterStatus = sharedService;
    layout->mediaService = mediaService;
    assignLayoutEvents(layout.get());
    receivedLayouts.Add(layout.get());
    return layout.release();
}

bool TCtrlLayout::restoreLayouts()
{
    ensureLayoutsLoaded();
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && receivedLayouts.IndexOf(monitor->layout()) >= 0) {
            setMonitorLayout(nullptr, monitor, true);
        }
    }
    receivedLayouts.Clear();
    bool restored = false;
    applyingCommand = true;
    ILayoutMonitorView* selectedOne = nullptr;
    bool selectionKept = false;
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || monitor->kind() != ILayoutMonitorView::kLocalScreen || !monitor->isActive()) {
            continue;
        }
        const std::string path = restoreLayoutPath(restoreFolder(), monitor->tag());
        if (path.empty() || !kova::FileExists(path)) {
            continue;
        }
        restoreIni = std::make_shared<kova::TIniFile>(path, crypto::settingsIniCipher(), false);
        const std::vector<std::string> sections = restoreIni->getSections();
        if (sections.empty()) {
            continue;
        }
        TLayout* layout = createReceivedLayout(sections.front());
        try {
            layout->loadFromIni(restoreIni);
            layout->setEditMode(editMode);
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
        showLayout(layout, monitor, false, true);
        restored = true;
    }
    applyingCommand = false;
    if (selectedOne != nullptr) {
        selectMonitor(selectedOne);
    }
    std::string list = "\ndefault LayoutList:\n";
    for (TLayout* layout : layouts) {
        list += "id " + layout->id + ", name '" + layout->sectionName + "'\n";
    }
    list += "\n\nReceivedRemoteLayoutList:\n";
    for (TLayout* layout : receivedLayouts) {
        list += "id " + layout->id + ", name '" + layout->sectionName + "'\n";
    }
    vms_common::logger::Logger::instance().debugf("%s", list.c_str());
    return restored;
}

void TCtrlLayout::layoutStatus(std::string& out)
{
    namespace engine = vms_common::kova_core_client;
    if (engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::EnableVideoWall) && settings &&
        settings->restoreVideoWallLayout) {
        std::vector<ILayoutMonitor*> screens(monitors.begin(), monitors.end());
        saveRestoreLayouts(screens, restoreFolder());
    }
    out = layoutStatusText ? layoutStatusText(clientId, clientName, clientAddress, monitors) : std::string();
}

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
    const auto guard = acquireSourceUpdateGuard();
    TLayout* layout = findReceivedLayout(sections.front());
    if (layout != nullptr) {
        for (ILayoutMonitorView* monitor : monitors) {
            if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen &&
                monitor->layout() == layout) {
                setMonitorLayout(nullptr, monitor, true);
            }
        }
        layout->sectionName = sections.front();
    } else {
        layout = createReceivedLayout(sections.front());
    }
    layout->loadFromIni(ini);
    showLayout(layout, selectedMonitor(), false, true);
}

void TCtrlLayout::applyRemoteLayoutState(kova::TIniFile& state)
{
    if (!remoteLayout) {
        return;
    }
    ILayoutMonitorView* selected = selectedMonitor();
    if (selected == nullptr || selected->kind() != ILayoutMonitorView::kLocalScreen || !selected->isActive()) {
        selected = primaryMonitor();
        selectMonitor(selected);
    }
    if (!remoteLayout->bound) {
        if (selected == nullptr) {
            return;
        }
        remoteLayout->pendingLayout = selected->layout();
        remoteLayout->bind(selected);
    }
    ILayoutMonitorView* monitor = remoteLayout->boundMonitor;
    if (monitor == nullptr) {
        return;
    }
    const auto guard = acquireSourceUpdateGuard();
    TLayout* shown = monitor->layout();
    if (shown != nullptr && shown != monitor->fullScreenLayout()) {
        if (shown == remoteLayout.get()) {
            // Shown again below with the new content.
            monitor->setLayout(nullptr);
        } else {
            detachMonitorLayout(monitor);
        }
    }
    showLayout(remoteLayout.get(), monitor, false, false);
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
        TLayout* layout = layouts.findByName(name);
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
    layouts.loadMissingPanels();
    layoutsIni->clear();
    layouts.saveAllToIni(layoutsIni);
    ensureLayoutsLoaded();
}

// ---- Full screen and target actions

namespace {

constexpr int kTargetPanelType = 4;
constexpr int kAlwaysFullScreenKind = 4;
constexpr int kMapTargetKind = 11;

// Display types 1 and 5 show live video, 2 and 6 recorded video; any other none.
int panelTypeForDisplay(int displayType)
{
    if (displayType == 1 || displayType == 5) {
        return 1;
    }
    if (displayType == 2 || displayType == 6) {
        return 2;
    }
    return 0;
}

}  // namespace

bool TCtrlLayout::showsFullScreen(const ILayoutMonitorView* monitor) const
{
    if (monitor == nullptr) {
        return false;
    }
    TFullScreenLayout* fullScreen = monitor->fullScreenLayout();
    return fullScreen != nullptr && monitor->layout() == fullScreen && fullScreen->background != nullptr &&
           !fullScreen->background->isHidden();
}

TLayout* TCtrlLayout::fullScreenLayoutBehind(const ILayoutMonitorView* monitor) const
{
    if (!showsFullScreen(monitor)) {
        return nullptr;
    }
    const auto back = fullScreenReturns_.find(monitor);
    return back != fullScreenReturns_.end() && knowsLayout(back->second.layoutBehind) ? back->second.layoutBehind
                                                                                      : nullptr;
}

bool TCtrlLayout::knowsLayout(const TLayout* layout) const
{
    auto* known = const_cast<TLayout*>(layout);
    return layout != nullptr && (layout == remoteLayout.get() || layouts.IndexOf(known) >= 0 ||
                                 externalLayouts.IndexOf(known) >= 0 || receivedLayouts.IndexOf(known) >= 0);
}

void TCtrlLayout::toggleFullScreen(const PanelDisplaySettings& display, ILayoutMonitorView* monitor)
{
    if (monitor == nullptr) {
        return;
    }
    TFullScreenLayout* fullScreen = monitor->fullScreenLayout();
    if (fullScreen == nullptr) {
        return;
    }
    const auto guard = acquireSourceUpdateGuard();
    if (showsFullScreen(monitor)) {
        const FullScreenReturn back = fullScreenReturns_[monitor];
        fullScreenReturns_.erase(monitor);
        TLayout* behind = back.layoutBehind;
        if (!knowsLayout(behind)) {
            fullScreen->setLayoutVisible(false);
            fullScreen->reset();
            return;
        }
        if (fullScreen->timelinePanel != nullptr) {
            fullScreen->timelinePanel->saveState();
        }
        TfoViewerPanelVideo::ZoomState zoom;
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(fullScreen->selectedPanel)) {
            zoom = video->getZoom();
        }
        showLayout(behind, monitor, false, true);
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(behind->panels.findByNumber(back.panelId))) {
            video->setZoom(zoom);
        }
        vms_common::logger::Logger::instance().userf("%s;SelectLayout;Operator;Live;LayoutName=%s",
                                                     kova::auditField(userName).c_str(),
                                                     kova::auditField(behind->sectionName).c_str());
        fullScreen->setLayoutVisible(false);
        fullScreen->reset();
        return;
    }
    assignLayoutEvents(fullScreen);
    TLayout* behind = monitor->layout();
    if (behind != nullptr) {
        behind->reloadOnShow = false;
        fullScreenReturns_[monitor] = FullScreenReturn{behind, display.panelId};
    }
    fullScreen->userSettings = settings;
    FullScreenRequest request;
    request.mode = panelTypeForDisplay(display.displayType);
    request.serverId = display.serverId;
    request.deviceId = display.deviceId;
    request.fitToWindow = display.extraValue;
    request.osdStyle = display.osdStyle;
    request.onScreenMessage = display.osmStyle;
    request.playbackIndex = display.playbackIndex;
    request.playbackSpeed = static_cast<int32_t>(display.playbackValue);
    fullScreen->setView(request);
    TfoViewerPanelVideo::ZoomState zoom;
    if (behind != nullptr) {
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(behind->panels.findByNumber(display.panelId))) {
            zoom = video->getZoom();
        }
    }
    showLayout(fullScreen, monitor, false, true);
    const int type = panelTypeForDisplay(display.displayType);
    if (TfoViewerPanel* panel = type != 0 ? fullScreen->panels.findByType(type) : nullptr) {
        fullScreen->setSelectedPanel(panel);
        panelSelected(panel);
    }
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(fullScreen->selectedPanel)) {
        video->setZoom(zoom);
    }
    if (behind != nullptr) {
        behind->reloadOnShow = true;
    }
    vms_common::logger::Logger::instance().userf(
        "%s;FullScreen;Operator;Live;MonitorId=%s,ServerId=%s,DeviceId=%d", kova::auditField(userName).c_str(),
        kova::auditField(monitor->name()).c_str(), std::to_string(fullScreen->getServerId()).c_str(),
        fullScreen->getDeviceId());
}

TfoViewerPanelTarget* TCtrlLayout::findTargetPanel(const ILayoutMonitorView* monitor) const
{
    if (monitor == nullptr) {
        return nullptr;
    }
    const int number = monitor->number();
    if (number < 1 || number > 4) {
        return nullptr;
    }
    for (ILayoutMonitorView* screen : monitors) {
        if (screen == nullptr || screen->kind() != ILayoutMonitorView::kLocalScreen || screen->layout() == nullptr) {
            continue;
        }
        auto* target = qobject_cast<TfoViewerPanelTarget*>(screen->layout()->panels.findByType(kTargetPanelType));
        if (target != nullptr && target->isSourceEnabled(number)) {
            return target;
        }
    }
    return nullptr;
}

void TCtrlLayout::clearAllTargetPanels()
{
    for (ILayoutMonitorView* screen : monitors) {
        if (screen == nullptr || screen->kind() != ILayoutMonitorView::kLocalScreen || screen->layout() == nullptr) {
            continue;
        }
        if (auto* target = qobject_cast<TfoViewerPanelTarget*>(screen->layout()->panels.findByType(kTargetPanelType))) {
            target->deactivate();
        }
    }
}

void TCtrlLayout::showDeviceOnTargetPanel(TfoViewerPanelTarget* panel, uint64_t serverId, int32_t deviceId,
                                          int displayType, int32_t /*osdStyleId*/, const std::string& osmId,
                                          int playbackIndex)
{
    if (panel == nullptr) {
        return;
    }
    panel->deactivate();
    panel->streamDisplayType = displayType;
    panel->viewerId = playbackIndex;
    panel->setDeviceId(serverId, deviceId);
    panel->setOsmConfig(findOsmStyle(osmId));
    const TLayout::DeviceViewerPtr& viewer = panel->viewer();
    if (viewer && onViewerSelected) {
        const int kind = viewer->displayType();
        if (kind == 1 || kind == 5 || kind == 21) {
            onViewerSelected(viewer);
        }
    }
    panel->refreshViewer();
}

void TCtrlLayout::showOnTargetPanels(const TLayout::TargetActionInfo& info, ILayoutMonitorView* monitor,
                                     int playbackIndex)
{
    if (monitor == nullptr) {
        return;
    }
    const int number = monitor->number();
    for (ILayoutMonitorView* screen : monitors) {
        if (screen == nullptr || screen->kind() != ILayoutMonitorView::kLocalScreen || screen->layout() == nullptr) {
            continue;
        }
        TLayout* layout = screen->layout();
        auto* target = qobject_cast<TfoViewerPanelTarget*>(layout->panels.findByType(kTargetPanelType));
        if (target == nullptr || !target->isSourceEnabled(number)) {
            continue;
        }
        TfoViewerPanelVideo::ZoomState zoom;
        if (auto* source = qobject_cast<TfoViewerPanelVideo*>(layout->panels.findByNumber(info.panelId))) {
            zoom = source->getZoom();
        }
        showDeviceOnTargetPanel(target, info.serverId, info.deviceId, info.streamDisplayType, info.osdStyleId,
                                info.osmId, playbackIndex);
        target->setZoom(zoom);
    }
}

void TCtrlLayout::handleTargetAction(TLayout::TargetActionInfo& info)
{
    ILayoutMonitorView* monitor = nullptr;
    for (ILayoutMonitorView* candidate : monitors) {
        if (candidate != nullptr && candidate->kind() == ILayoutMonitorView::kLocalScreen &&
            candidate->layout() != nullptr && candidate->layout()->tag == info.layoutTag) {
            monitor = candidate;
            break;
        }
    }
    if (monitor == nullptr) {
        monitor = selectedMonitor();
    }
    if (monitor == nullptr) {
        return;
    }
    if (info.serverId == 0 || info.deviceId == 0) {
        clearAllTargetPanels();
        return;
    }
    TLayout* layout = monitor->layout();
    if (layout == nullptr) {
        return;
    }
    const auto guard = acquireSourceUpdateGuard();
    int playbackIndex = 0;
    if (auto* source = qobject_cast<TfoViewerPanelVideo*>(layout->panels.findByNumber(info.panelId))) {
        playbackIndex = source->viewerId;
    }
    TCtrlPlayback* playback = getPlayback(playbackIndex);
    const bool wasPlaying = playback != nullptr && playback->playing();
    const bool fullScreenShown = showsFullScreen(monitor);
    TfoViewerPanelTarget* watching = findTargetPanel(monitor);
    TfoViewerPanel* toSelect = nullptr;
    if (watching != nullptr && info.panelType != kAlwaysFullScreenKind && !fullScreenShown) {
        showOnTargetPanels(info, monitor, playbackIndex);
        watching->setSelected(true);
    } else {
        PanelDisplaySettings display;
        display.displayType = info.streamDisplayType;
        display.deviceId = info.deviceId;
        display.serverId = info.serverId;
        display.extraValue = info.fitMode;
        if (osdStyleCtrl) {
            if (std::optional<vms_common::kova_core_client::osd::Style> style =
                    osdStyleCtrl->findById(info.osdStyleId)) {
                display.osdStyle = *style;
            }
        }
        if (osmCtrl) {
            display.osmStyle = findOsmStyle(info.osmId);
        }
        display.panelId = info.panelId;
        const int64_t speed = playback != nullptr ? playback->speed() : 0;
        display.playbackValue = speed;
        display.playbackIndex = playbackIndex;
        TFullScreenLayout* fullScreen = monitor->fullScreenLayout();
        const bool sameView = fullScreen != nullptr && fullScreen->getServerId() == info.serverId &&
                              fullScreen->getDeviceId() == info.deviceId &&
                              panelTypeForDisplay(fullScreen->mode) == panelTypeForDisplay(info.streamDisplayType);
        if (!fullScreenShown || sameView) {
            applyingCommand = true;
            const bool playbackView = info.streamDisplayType == 2 || info.streamDisplayType == 6;
            bool hasTime = false;
            if (playbackView && playback != nullptr) {
                display.playbackTime = playback->deviceDateTime(info.serverId, info.deviceId);
                hasTime = display.playbackTime.value() != 0;
            }
            toggleFullScreen(display, monitor);
            TfoViewerPanelTarget* target = findTargetPanel(monitor);
            if (target != nullptr && monitor->layout() != nullptr && monitor->layout()->panels.IndexOf(target) >= 0 &&
                !showsFullScreen(monitor)) {
                toSelect = target;
            } else if (fullScreen != nullptr && showsFullScreen(monitor)) {
                toSelect = fullScreen->selectedPanel;
            }
            if (hasTime && playback != nullptr) {
                playback->setPlaybackDateTime(display.playbackTime, std::string());
            }
            applyingCommand = false;
        } else if (fullScreen != nullptr) {
            FullScreenRequest request;
            request.mode = panelTypeForDisplay(display.displayType);
            request.serverId = display.serverId;
            request.deviceId = display.deviceId;
            request.fitToWindow = display.extraValue;
            request.osdStyle = display.osdStyle;
            request.onScreenMessage = display.osmStyle;
            request.playbackIndex = playbackIndex;
            request.playbackSpeed = static_cast<int32_t>(speed);
            fullScreen->setView(request);
            fullScreen->setLayoutVisible(true);
            toSelect = fullScreen->selectedPanel;
        }
        if (toSelect != nullptr) {
            toSelect->setSelected(true);
        }
    }
    showControlsTab(info.streamDisplayType, playbackIndex);
    if (wasPlaying && playback != nullptr) {
        playback->startIfStopped();
    }
}

void TCtrlLayout::selectPanelByNumber(int number)
{
    if (editMode || inputBlocked != 0) {
        return;
    }
    ILayoutMonitorView* monitor = selectedMonitor();
    if (monitor == nullptr || !monitor->isActive() || monitor->kind() != ILayoutMonitorView::kLocalScreen ||
        monitor->layout() == nullptr) {
        return;
    }
    if (showsFullScreen(monitor)) {
        toggleFullScreen(PanelDisplaySettings(), monitor);
        if (monitor->layout() == nullptr) {
            return;
        }
    }
    TLayout* layout = monitor->layout();
    std::vector<TfoViewerPanel*> visible;
    for (TfoViewerPanel* panel : layout->panels) {
        const int type = panel->getPanelType();
        if (panel->isVisible() && (type == 1 || type == 2 || type == 4 || type == 5 || type == 6 || type == 25)) {
            visible.push_back(panel);
        }
    }
    if (number < 1 || visible.empty()) {
        return;
    }
    std::stable_sort(visible.begin(), visible.end(), [](const TfoViewerPanel* a, const TfoViewerPanel* b) {
        return a->y() != b->y() ? a->y() < b->y() : a->x() < b->x();
    });
    TfoViewerPanel* panel = visible[static_cast<size_t>(number - 1) % visible.size()];
    layout->setSelectedPanel(panel);
    if (findTargetPanel(monitor) != nullptr) {
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
            video->sendTargetAction();
        }
    }
}

void TCtrlLayout::showControlsTab(int displayType, int playbackIndex)
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || monitor->layout() == nullptr) {
            continue;
        }
        std::vector<TfoViewerPanel*> panels(monitor->layout()->panels.begin(), monitor->layout()->panels.end());
        ::selectControlsTab(panels, displayType, playbackIndex);
    }
}

// ---- Display styles and maps

void TCtrlLayout::setOsdStyles(const std::string& text)
{
    if (osdStyleCtrl) {
        osdStyleCtrl->load(text);
    }
    updateMonitorLayouts();
}

void TCtrlLayout::setOnScreenMessages(const std::string& text)
{
    if (osmCtrl) {
        osmCtrl->loadFromXml(text);
    }
    updateMonitorLayouts();
}

void TCtrlLayout::updateMonitorLayouts()
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || monitor->kind() != ILayoutMonitorView::kLocalScreen || !monitor->isActive() ||
            monitor->layout() == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video == nullptr) {
                continue;
            }
            if (osdStyleCtrl) {
                if (auto style = osdStyleCtrl->findById(video->osdStyleId != 0 ? video->osdStyleId : 1)) {
                    video->setOsdStyle(*style);
                }
            }
            video->setOsmConfig(findOsmStyle(video->osmId));
        }
    }
}

void TCtrlLayout::loadMapConfig(const std::string& text)
{
    vms_common::config::LayoutConfigSet set;
    set.readIni(text);
    size_t added = 0;
    for (int kind : {10, 11}) {
        QBaseConfigCtrl* records = ConfigCtrlRegistry::instance().controller(kind);
        if (records == nullptr) {
            continue;
        }
        std::vector<QBaseConfigCtrl::Record> fresh;
        for (const QBaseConfigCtrl::Record& record : set.objectsOfType(kind)) {
            const QString uid = QString::fromStdString(record->uid.value);
            const bool known = records->data(uid, "Uid", false).isValid() ||
                               std::any_of(fresh.begin(), fresh.end(), [&record](const QBaseConfigCtrl::Record& other) {
                                   return other->uid.value == record->uid.value;
                               });
            if (!record->uid.value.empty() && !known) {
                fresh.push_back(record);
            }
        }
        records->addConfigs(fresh);
        added += fresh.size();
    }
    vms_common::logger::Logger::instance().debugf("Map configuration of a server: %zu new map records", added);
    if (added == 0) {
        return;
    }
    if (mapPanelCtrl) {
        mapPanelCtrl->reloadMapItems();
    }
    mapItemDeviceUids.update();
}

std::optional<OSMModel> TCtrlLayout::findOsmStyle(const std::string& nameOrId) const
{
    if (!osmCtrl || nameOrId.empty()) {
        return std::nullopt;
    }
    std::optional<OSMModel> style = osmCtrl->findByName(nameOrId);
    return style ? style : osmCtrl->findById(nameOrId);
}

void TCtrlLayout::applyOnScreenMessage(const std::string& name, const std::string& layoutId, int panelNumber)
{
    if (!osmCtrl) {
        return;
    }
    const std::optional<OSMModel> style = osmCtrl->findByNameIgnoringCase(name);
    if (!style) {
        return;
    }
    if (!layoutId.empty()) {
        TLayout* layout = layouts.findById(layoutId);
        if (layout == nullptr) {
            layout = receivedLayouts.findById(layoutId);
        }
        if (layout == nullptr) {
            return;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video != nullptr && (panelNumber == 0 || video->id == panelNumber)) {
                video->osmId = style->name;
                video->setOsmConfig(style);
            }
        }
        return;
    }
    if (panelNumber == 0 && lastLayout != nullptr) {
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(lastLayout->selectedPanel)) {
            video->osmId = style->name;
            video->setOsmConfig(style);
        }
    }
}

void TCtrlLayout::selectOsdStyle(const std::string& styleName, const std::string& layoutName, int panelId)
{
    if (!osdStyleCtrl) {
        return;
    }
    const std::optional<vms_common::kova_core_client::osd::Style> style = osdStyleCtrl->findByName(styleName);
    if (!style) {
        return;
    }
    if (!layoutName.empty()) {
        TLayout* layout = layouts.findByName(layoutName);
        if (layout == nullptr) {
            layout = receivedLayouts.findByName(layoutName);
        }
        if (layout == nullptr) {
            return;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            auto* video = qobject_cast<TfoViewerPanelVideo*>(panel);
            if (video != nullptr && (panelId == 0 || video->id == panelId)) {
                video->osdStyleId = style->id;
                video->setOsdStyle(*style);
            }
        }
        return;
    }
    if (panelId == 0 && lastLayout != nullptr) {
        if (auto* video = qobject_cast<TfoViewerPanelVideo*>(lastLayout->selectedPanel)) {
            video->osdStyleId = style->id;
            video->setOsdStyle(*style);
        }
    }
}

void TCtrlLayout::showMapDevice(uint64_t serverId, int32_t deviceId)
{
    namespace engine = vms_common::kova_core_client;
    if (onMapDeviceSignal &&
        engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::EnableOperatorMapSignal)) {
        onMapDeviceSignal(serverId, deviceId);
        return;
    }
    TLayout* layout = activeLayout();
    if (layout == nullptr) {
        return;
    }
    TLayout::TargetActionInfo info;
    info.panelType = kMapTargetKind;
    info.serverId = serverId;
    info.deviceId = deviceId;
    info.streamDisplayType = 1;
    info.layoutTag = layout->tag;
    layout->handleTargetAction(info);
}

void TCtrlLayout::showMapDeviceByUid(const std::string& cameraUid)
{
    if (deviceList == nullptr || cameraUid.empty()) {
        return;
    }
    deviceList->lockShared();
    const vms_common::kova_core_client::TDeviceSettings* device = deviceList->findByUid(cameraUid);
    const uint64_t serverId = device != nullptr ? device->serverId : 0;
    const int32_t deviceId = device != nullptr ? device->id->getValue() : 0;
    deviceList->unlockShared();
    if (device != nullptr) {
        showMapDevice(serverId, deviceId);
    }
}

void TCtrlLayout::setMapImage(const std::string& imageName, const QByteArray& data)
{
    if (!mapPanelCtrl) {
        return;
    }
    constexpr int kMapPanelType = 11;
    const auto each = [&](TLayout* layout) {
        if (layout == nullptr) {
            return;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            if (panel->getPanelType() == kMapPanelType) {
                mapPanelCtrl->setMapImage(panel, imageName, data);
            }
        }
    };
    for (TLayout* layout : layouts) {
        each(layout);
    }
    for (TLayout* layout : receivedLayouts) {
        each(layout);
    }
    each(remoteLayout.get());
}

// ---- Sequences started on panels of shown layouts

TfoViewerPanel* TCtrlLayout::findPanelByTag(const std::string& tagText) const
{
    const QString tag = QString::fromStdString(tagText);
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || !monitor->isActive() || monitor->layout() == nullptr) {
            continue;
        }
        if (TfoViewerPanel* panel = monitor->layout()->panels.findByTag(tag)) {
            return panel;
        }
    }
    return nullptr;
}

void TCtrlLayout::startSequenceOnPanel(const std::string& layoutId, int panelNumber, const std::string& groupName)
{
    TLayout* layout = findShownLayoutById(layoutId);
    if (layout == nullptr) {
        return;
    }
    if (TfoViewerPanel* panel = layout->panels.findByNumber(panelNumber)) {
        layout->selectedPanel = panel;
    }
    startSequenceByName(groupName);
}

void TCtrlLayout::startSequenceOnPanelByIndex(const std::string& layoutId, int panelNumber, int index)
{
    TLayout* layout = findShownLayoutById(layoutId);
    if (layout == nullptr) {
        return;
    }
    if (TfoViewerPanel* panel = layout->panels.findByNumber(panelNumber)) {
        layout->selectedPanel = panel;
    }
    startSequenceByIndex(index);
}

void TCtrlLayout::startSequenceOnPanelByName(const std::string& groupName, const std::string& layoutId, int panelNumber)
{
    const int index = sequences.groupIndexByNameIgnoringCase(groupName);
    if (index >= 0) {
        startSequenceOnPanelByIndex(layoutId, panelNumber, index);
    }
}

void TCtrlLayout::wireSequences()
{
    sequences.assignDevice = [this](TLayout* layout, TfoViewerPanelVideo* panel, const DeviceGroupMember& member) {
        setPanelDevice(layout, panel, member.serverId, member.deviceId, false);
    };
    sequences.findPanel = [this](const PanelSequence& sequence) { return findPanelByTag(sequence.panelTag); };
    sequences.onStarted = [this](TLayout* layout, const std::string& groupName, int panelNumber) {
        if (remoteLayout && layout == remoteLayout.get()) {
            remoteLayout->relaySequence(groupName, panelNumber, layout->id);
        }
    };
}

// ---- Services of the device lists, panels and timelines

TLayout* TCtrlLayout::layoutForAction(const std::string& layoutId) const
{
    return layoutId.empty() ? activeLayout() : findShownLayoutById(layoutId);
}

TfoViewerPanel* TCtrlLayout::panelForAction(TLayout* layout, int panelIndex, int panelNumber)
{
    if (layout == nullptr) {
        return nullptr;
    }
    if (panelNumber > 0) {
        return layout->panels.findByNumber(panelNumber);
    }
    if (panelIndex < 0) {
        return layout->selectedPanel;
    }
    return layout->getPanel(panelIndex);
}

void TCtrlLayout::setDeviceList(vms_common::kova_core_client::TDeviceSettingsList* list)
{
    deviceList = list;
    handDeviceListToForms();
    mapItemDeviceUids.setDeviceList(list);
    refreshDeviceNames();
    restartDeviceStreams();
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->layout() != nullptr) {
            monitor->layout()->refreshGeoMaps();
        }
    }
}

void TCtrlLayout::restartDeviceStreams()
{
    if (deviceList == nullptr) {
        return;
    }
    const auto guard = acquireSourceUpdateGuard();
    deviceList->lockShared();
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->layout() != nullptr) {
            monitor->layout()->restartDevicesOfList(deviceList);
        }
    }
    deviceList->unlockShared();
}

void TCtrlLayout::onServerRemoved(uint64_t serverId)
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen && monitor->layout() != nullptr) {
            monitor->layout()->releaseVideoDevices(serverId);
        }
    }
    if (serverId != 0) {
        layouts.clearCaptionsOfServer(serverId);
    }
}

void TCtrlLayout::restartPanelByTag(const std::string& tagText)
{
    if (auto* video = qobject_cast<TfoViewerPanelVideo*>(findPanelByTag(tagText))) {
        video->setDeviceId(video->serverId, video->deviceId);
    }
}

void TCtrlLayout::zoomSelectedPanel(int x, int y, int width, int height)
{
    if (x == 0 && y == 0 && width == 1000 && height == 1000) {
        return;
    }
    TLayout* layout = activeLayout();
    if (auto* video = layout != nullptr ? qobject_cast<TfoViewerPanelVideo*>(layout->selectedPanel) : nullptr) {
        video->setZoomRegion(x, y, x + width, y + height);
    }
}

bool TCtrlLayout::viewerSelectionState(const TfoViewerPanelVideo* panel) const
{
    // A panel without a viewer has no viewer state to keep.
    if (panel == nullptr || !panel->selected || !panel->viewer()) {
        return false;
    }
    const bool own = panel->viewer()->panelFlag;
    for (ILayoutMonitorView* monitor : monitors) {
        TLayout* layout = monitor != nullptr ? monitor->layout() : nullptr;
        auto* selected = layout != nullptr ? qobject_cast<TfoViewerPanelVideo*>(layout->selectedPanel) : nullptr;
        if (selected != nullptr) {
            // Another viewer selected elsewhere: this one counts as selected too; the same viewer keeps its state.
            return selected->viewer() == panel->viewer() ? own : true;
        }
    }
    return own;
}

namespace {

template <typename Each>
void forEachTimeline(const std::vector<ILayoutMonitorView*>& monitors, Each each)
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || monitor->layout() == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            if (auto* timeline = qobject_cast<TfoViewerPanelTimeline*>(panel)) {
                each(*timeline);
            }
        }
    }
}

}  // namespace

void TCtrlLayout::setRegionDrawing(bool on)
{
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor == nullptr || monitor->layout() == nullptr) {
            continue;
        }
        for (TfoViewerPanel* panel : monitor->layout()->panels) {
            if (auto* video = qobject_cast<TfoViewerPanelVideo*>(panel)) {
                video->areaSelectMode = on;
            }
        }
    }
}

void TCtrlLayout::refreshTimelineRanges()
{
    forEachTimeline(monitors, [](TfoViewerPanelTimeline& timeline) { timeline.refreshRecordingRanges(); });
}

void TCtrlLayout::updateTimelineDevice(uint64_t serverId, int32_t deviceId, bool flag)
{
    forEachTimeline(monitors,
                    [&](TfoViewerPanelTimeline& timeline) { timeline.setCameraLoading(serverId, deviceId, flag); });
}

void TCtrlLayout::updateTimelines()
{
    forEachTimeline(monitors, [](TfoViewerPanelTimeline& timeline) { timeline.update(); });
}

void TCtrlLayout::setOriginalLayout()
{
    if (ILayoutMonitorView* monitor = selectedMonitor()) {
        monitor->setOriginalLayout();
    }
}

void TCtrlLayout::relayRemoteState(bool flag)
{
    if (remoteLayout && remoteLayout->bound) {
        remoteLayout->relayState(flag);
    }
}

void TCtrlLayout::setSharedService(const std::weak_ptr<vms_common::kova_core_client::ICounterStatus>& service)
{
    sharedService = service;
    if (remoteLayout) {
        remoteLayout->counterStatus = service;
    }
}

void TCtrlLayout::removeButtonMacroReferences(const QString& macroUid)
{
    ensureLayoutsLoaded();
    for (TLayout* layout : layouts) {
        if (!layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
        for (TfoViewerPanel* panel : layout->panels) {
            auto* button = qobject_cast<TfoViewerPanelButton*>(panel);
            if (button != nullptr && button->macroUid == macroUid) {
                button->setMacroUid(QString());
                layoutsChanged = true;
            }
        }
    }
}

void TCtrlLayout::updateButtonPanels(const QString& macroUid)
{
    if (macroUid.isEmpty() || !findButtonMacro) {
        return;
    }
    ensureLayoutsLoaded();
    for (TLayout* layout : layouts) {
        if (!layout->panelsLoaded) {
            layout->loadPanelsFromIni(true);
        }
        for (TfoViewerPanel* panel : layout->panels) {
            auto* button = qobject_cast<TfoViewerPanelButton*>(panel);
            if (button == nullptr || !button->macroUid.isEmpty()) {
                continue;
            }
            if (findButtonMacro(layout->sectionName + "." + button->name) == macroUid) {
                button->setMacroUid(macroUid);
                layoutsChanged = true;
            }
        }
    }
}

std::string TCtrlLayout::osdStylesText() const
{
    return osdStyleCtrl ? osdStyleCtrl->text() : std::string();
}

std::string TCtrlLayout::osmStylesText() const
{
    return osmCtrl ? osmCtrl->text() : std::string();
}
