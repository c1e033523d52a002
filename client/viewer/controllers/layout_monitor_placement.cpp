// LayoutMonitorPlacement: which layout each monitor shows, the one way a monitor gets a layout, and the
// layout's text sent on to a decoder or to another client's monitor.
#include "client/viewer/controllers/layout_monitor_placement.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/viewer/controllers/camera_sequences.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_show_timing.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/styles/osm_ctrl.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_service/media_service.h"
#include "common/media_service/stream_request_pass.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/crypto/crypto_settings.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QWidget>

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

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

LayoutMonitorPlacement::LayoutMonitorPlacement(Context context, Steps steps)
    : context_(context), steps_(std::move(steps))
{
}

std::shared_ptr<vms_common::kova_core_client::SourceUpdateGuard> LayoutMonitorPlacement::acquireSourceUpdateGuard()
{
    if (std::shared_ptr<vms_common::kova_core_client::IMediaService> service = context_.mediaService.lock()) {
        return service->sourceUpdate();
    }
    return {};
}

void LayoutMonitorPlacement::selectMonitor(ILayoutMonitorView* monitor)
{
    if (monitor == nullptr) {
        return;
    }
    monitor->select();
    vms_common::logger::Logger::instance().userf("%s;SelectMonitor;Operator;Live;MonitorTag=%s",
                                                 kova::auditField(context_.userName).c_str(),
                                                 kova::auditField(monitor->tag()).c_str());
}

bool LayoutMonitorPlacement::decoderAccepts(TLayout* layout, ILayoutMonitorView* monitor)
{
    if (monitor->kind() != ILayoutMonitorView::kDecoder || layout->hasLivePanel()) {
        return true;
    }
    if (context_.showWarning) {
        context_.showWarning(QStringLiteral("Layout is not compatible with the decoder"));
    }
    return false;
}

void LayoutMonitorPlacement::showLayout(TLayout* layout, ILayoutMonitorView* monitor, bool checkDecoder, bool notify)
{
    if (monitor == nullptr) {
        return;
    }
    const int kind = monitor->kind();
    if (kind == ILayoutMonitorView::kLocalScreen && monitor->layout() == layout) {
        return;
    }
    // Made before the guard, so that letting the old viewers go at its end is counted too.
    const LayoutShowTiming timing(kind == ILayoutMonitorView::kLocalScreen ? layout : nullptr);
    const auto guard = acquireSourceUpdateGuard();
    if (layout != nullptr) {
        if (kind == ILayoutMonitorView::kLocalScreen) {
            for (ILayoutMonitorView* other : context_.monitors) {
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
        if (context_.showWarning) {
            context_.showWarning(QStringLiteral("Vexor layouts are not supported on a Pelmar decoder"));
        }
        return;
    }
    setMonitorLayout(layout, monitor, notify);
    if (!context_.applyingCommand) {
        setLastLayout(layout);
    }
    if (layout != nullptr && monitor->window() != nullptr) {
        layout->adjustToContainer();
    }
    context_.layoutsLoaded = true;
    vms_common::logger::Logger::instance().userf(
        "%s;ShowLayout;Operator;Live;name=%s&monitorId=%s", kova::auditField(context_.userName).c_str(),
        kova::auditField(layout != nullptr ? layout->sectionName : std::string()).c_str(),
        kova::auditField(monitor->name()).c_str());
}

void LayoutMonitorPlacement::setMonitorLayout(TLayout* layout, ILayoutMonitorView* monitor, bool notify)
{
    if (monitor == nullptr) {
        return;
    }
    const int kind = monitor->kind();
    if (kind == ILayoutMonitorView::kLocalScreen) {
        if (monitor->layout() == layout) {
            return;
        }
        if (context_.onBeforeMonitorLayoutChange) {
            context_.onBeforeMonitorLayoutChange(layout, monitor, notify);
        }
    }
    if (layout != nullptr && layout->callbacks().onBeforePlaced) {
        layout->callbacks().onBeforePlaced();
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
        if (context_.onLayoutShown) {
            context_.onLayoutShown(layout->sectionName);
        }
        if (context_.onLayoutChanged) {
            context_.onLayoutChanged(layout->sectionName);
        }
        return;
    }
    // Screens and decoders reported their change when they got it; once is enough.
    if (kind != ILayoutMonitorView::kLocalScreen && kind != ILayoutMonitorView::kDecoder &&
        context_.onMonitorLayoutChanged) {
        context_.onMonitorLayoutChanged(monitor, context_.applyingCommand);
    }
}

void LayoutMonitorPlacement::attachToScreen(ILayoutMonitorView* monitor, bool notify)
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
    steps_.syncTimelines();
    if (context_.onMonitorLayoutChanged) {
        context_.onMonitorLayoutChanged(monitor, context_.applyingCommand);
    }
}

void LayoutMonitorPlacement::sendLayoutToDecoder(ILayoutMonitorView* monitor)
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
    if (context_.onMonitorLayoutChanged) {
        context_.onMonitorLayoutChanged(monitor, context_.applyingCommand);
    }
    monitor->reportChanged();
}

void LayoutMonitorPlacement::sendToRemoteClient(ILayoutMonitorView* monitor)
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

void LayoutMonitorPlacement::requestActiveLayout(ILayoutMonitorView* monitor)
{
    if (monitor == nullptr || monitor->kind() != ILayoutMonitorView::kRemoteClient) {
        return;
    }
    vms_common::network::TNVPacket packet(kRemoteActiveLayoutRequest);
    addZeroTerminated(packet, vms_common::network::kNVTextFieldId, monitor->name());
    packet.finish();
    monitor->send(packet);
}

void LayoutMonitorPlacement::detachMonitorLayout(ILayoutMonitorView* monitor)
{
    TLayout* layout = monitor->layout();
    if (monitor->kind() != ILayoutMonitorView::kLocalScreen || layout == nullptr) {
        return;
    }
    context_.sequences.stopLayout(layout);
    layout->deselectAll();
    if (layout == context_.lastLayout) {
        setLastLayout(nullptr);
    }
    layout->setLayoutVisible(false);
    layout->scrollArea = nullptr;
}

void LayoutMonitorPlacement::setLastLayout(TLayout* layout)
{
    namespace engine = vms_common::kova_core_client;
    if (context_.applyingCommand ||
        engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::KeepPanelSelection)) {
        return;
    }
    if (context_.lastLayout != nullptr && context_.lastLayout != layout) {
        context_.lastLayout->deselectAll();
    }
    context_.lastLayout = layout;
}

bool LayoutMonitorPlacement::selectLayout(const std::string& name)
{
    ILayoutMonitorView* monitor = steps_.selectedMonitor();
    if (monitor == nullptr || !monitor->isActive() ||
        (context_.editMode && monitor->kind() != ILayoutMonitorView::kLocalScreen)) {
        monitor = steps_.primaryMonitor();
        if (monitor == nullptr) {
            return false;
        }
        selectMonitor(monitor);
    }
    steps_.ensureLayoutsLoaded();
    // The name asked for, never another layout: a macro or keyboard naming an unknown layout shows nothing.
    TLayout* layout = context_.layouts.findByName(name);
    if (layout == nullptr) {
        layout = context_.externalLayouts.findByName(name);
    }
    if (layout == nullptr) {
        return false;
    }
    vms_common::logger::Logger::instance().userf("%s;SelectLayout;Operator;Live;LayoutName=%s",
                                                 kova::auditField(context_.userName).c_str(),
                                                 kova::auditField(name).c_str());
    if (context_.remoteLayout && context_.remoteLayout->isBoundTo(monitor) &&
        context_.remoteLayout->remoteMonitor() != nullptr) {
        ILayoutMonitorView* remote = context_.remoteLayout->remoteMonitor();
        showNamedLayoutOn(remote, name);
        requestActiveLayout(remote);
    } else {
        showLayout(layout, monitor, true, true);
    }
    return true;
}

bool LayoutMonitorPlacement::showLayoutAt(TLayout* layout, bool checkDecoder, int monitorIndex)
{
    ILayoutMonitorView* monitor = nullptr;
    if (monitorIndex == -1) {
        monitor = steps_.selectedMonitor();
    } else if (monitorIndex >= 0 && static_cast<size_t>(monitorIndex) < context_.monitors.size()) {
        monitor = context_.monitors[static_cast<size_t>(monitorIndex)];
    }
    if (monitor == nullptr || !monitor->isActive()) {
        return false;
    }
    if (layout == monitor->layout() && monitor->kind() == ILayoutMonitorView::kLocalScreen) {
        return false;
    }
    context_.applyingCommand = monitorIndex != -1;
    try {
        showLayout(layout, monitor, checkDecoder, true);
    } catch (...) {
        context_.applyingCommand = false;
        throw;
    }
    context_.applyingCommand = false;
    return monitor->isActive();
}

void LayoutMonitorPlacement::showLayoutByIndex(int index)
{
    steps_.ensureLayoutsLoaded();
    if (context_.editMode || context_.inputBlocked == 1 || index < 0 || context_.layouts.Count() == 0) {
        return;
    }
    showLayoutAt(context_.layouts.at(index % context_.layouts.Count()), false, -1);
}

bool LayoutMonitorPlacement::showListLayout(int layoutIndex, int monitorIndex)
{
    TLayout* layout = context_.layouts.at(layoutIndex);
    return layout != nullptr && showLayoutAt(layout, false, monitorIndex);
}

bool LayoutMonitorPlacement::showExternalLayout(int layoutIndex, int monitorIndex)
{
    TLayout* layout = context_.externalLayouts.at(layoutIndex);
    return layout != nullptr && showLayoutAt(layout, false, monitorIndex);
}

void LayoutMonitorPlacement::showNamedLayoutOn(ILayoutMonitorView* monitor, const std::string& name)
{
    TLayout* layout = context_.layouts.findByName(name);
    if (monitor == nullptr || layout == nullptr) {
        return;
    }
    steps_.ensureLayoutsLoaded();
    showLayout(layout, monitor, false, false);
}

TLayout* LayoutMonitorPlacement::findLayoutByTag(const QString& tagText) const
{
    TLayout* layout = context_.layouts.findByTag(tagText);
    return layout != nullptr ? layout : context_.externalLayouts.findByTag(tagText);
}

void LayoutMonitorPlacement::showLayoutOnNamedMonitor(const std::string& monitorIdentifier, const QString& layoutTag,
                                                      bool checkDecoder)
{
    for (ILayoutMonitorView* candidate : context_.monitors) {
        if (candidate != nullptr && candidate->identifier() == monitorIdentifier) {
            showTaggedLayoutOn(candidate, layoutTag, checkDecoder);
            return;
        }
    }
}

void LayoutMonitorPlacement::showLayoutOnTaggedMonitor(const QString& monitorTag, const QString& layoutTag)
{
    const std::string tag = monitorTag.toStdString();
    for (ILayoutMonitorView* candidate : context_.monitors) {
        if (candidate != nullptr && candidate->tag() == tag) {
            showTaggedLayoutOn(candidate, layoutTag, true);
            return;
        }
    }
}

void LayoutMonitorPlacement::showTaggedLayoutOn(ILayoutMonitorView* monitor, const QString& layoutTag,
                                                bool checkDecoder)
{
    if (!monitor->isActive()) {
        return;
    }
    steps_.ensureLayoutsLoaded();
    TLayout* layout = findLayoutByTag(layoutTag);
    if (layout == nullptr) {
        return;
    }
    if (context_.remoteLayout && context_.remoteLayout->isBoundTo(monitor)) {
        context_.remoteLayout->pendingLayout = layout;
    } else {
        showLayout(layout, monitor, checkDecoder, false);
    }
}

void LayoutMonitorPlacement::applyMultiLayout(const std::vector<std::string>& layoutNames)
{
    steps_.ensureLayoutsLoaded();
    const auto guard = acquireSourceUpdateGuard();
    for (size_t index = 0; index < layoutNames.size() && index < context_.monitors.size(); ++index) {
        ILayoutMonitorView* monitor = context_.monitors[index];
        if (monitor == nullptr || !monitor->isActive()) {
            continue;
        }
        TLayout* layout = context_.layouts.findByName(layoutNames[index]);
        if (layout == nullptr) {
            layout = context_.externalLayouts.findByName(layoutNames[index]);
        }
        if (layout == nullptr) {
            continue;
        }
        if (context_.remoteLayout && context_.remoteLayout->isBoundTo(monitor)) {
            context_.remoteLayout->pendingLayout = layout;
        } else {
            showLayout(layout, monitor, false, false);
        }
    }
}

void LayoutMonitorPlacement::applyMultiLayoutRows(const std::vector<std::pair<std::string, QString>>& rows)
{
    steps_.ensureLayoutsLoaded();
    const auto guard = acquireSourceUpdateGuard();
    for (const auto& [monitorIdentifier, layoutTag] : rows) {
        if (!monitorIdentifier.empty() && !layoutTag.isEmpty()) {
            showLayoutOnNamedMonitor(monitorIdentifier, layoutTag, false);
        }
    }
}

void LayoutMonitorPlacement::showPreviousLayout()
{
    ILayoutMonitorView* monitor = steps_.selectedMonitor();
    if (monitor == nullptr) {
        return;
    }
    const auto guard = acquireSourceUpdateGuard();
    TLayout* previous = monitor->previousLayout();
    if (previous != nullptr &&
        (context_.layouts.IndexOf(previous) >= 0 || context_.externalLayouts.IndexOf(previous) >= 0 ||
         context_.receivedLayouts.IndexOf(previous) >= 0)) {
        showLayoutAt(previous, false, -1);
    } else {
        setMonitorLayout(nullptr, monitor, true);
    }
}

void LayoutMonitorPlacement::clearAllMonitors()
{
    const auto guard = acquireSourceUpdateGuard();
    for (ILayoutMonitorView* monitor : context_.monitors) {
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

void LayoutMonitorPlacement::setOriginalLayout()
{
    if (ILayoutMonitorView* monitor = steps_.selectedMonitor()) {
        monitor->setOriginalLayout();
    }
}
