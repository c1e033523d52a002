#include "client/viewer/controllers/layout_map_actions.h"

#include "client/config/controllers/config_ctrl_registry.h"
#include "client/config/layout_records.h"
#include "client/maps/ini/layout_config_set.h"
#include "client/maps/ini/map_item_device_uid_resolver.h"
#include "client/viewer/controllers/layout_actions.h"
#include "client/viewer/controllers/layout_monitor_view.h"
#include "client/viewer/controllers/layout_screens.h"
#include "client/viewer/controllers/remote_layout.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/layouts/layout_lists.h"
#include "client/viewer/panels/panel_state_cache.h"
#include "client/viewer/panels/viewer_panel_html.h"
#include "client/widgets/controls/custom_label.h"
#include "common/base/text/text_conversions.h"
#include "common/base/threads/thread_locks.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/device_viewer_engine.h"
#include "common/media_engine/media_output_task.h"
#include "common/model/analytics/process/motion_data.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/environment/client_environment.h"
#include "common/model/options/client_options.h"
#include "common/system/logger/logger.h"

#include <QCoreApplication>
#include <QMouseEvent>
#include <QWheelEvent>
#include <QWidget>

#include <algorithm>
#include <cstdint>
#include <string>
#include <vector>

namespace {

constexpr int kMapTargetKind = 11;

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

void LayoutMapActions::layoutObjectAction(const std::string& targetText, const std::string& action)
{
    const LayoutObjectTarget target = parseLayoutObjectTarget(targetText);
    ILayoutMonitorView* monitor = nullptr;
    TLayout* layout = nullptr;
    TfoViewerPanel* panel = nullptr;
    for (const std::string& name : target.names) {
        if (monitor == nullptr) {
            for (ILayoutMonitorView* candidate : screens_.monitors()) {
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

void LayoutMapActions::showGpsCoordinates()
{
    TLayout* layout = screens_.activeLayout();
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

void LayoutMapActions::showMapPlace(double latitude, double longitude)
{
    if (latitude == 0 || longitude == 0) {
        return;
    }
    constexpr int kHtmlPanelType = 10;
    int monitorIndex = -1;
    if (auto* html = qobject_cast<TfoViewerPanelHTML*>(screens_.findPanelOfType(kHtmlPanelType, monitorIndex))) {
        namespace engine = vms_common::kova_core_client;
        const std::string host =
            engine::ClientEnvironment::instance().options.getString(engine::ClientOption::WebMapHost);
        html->setUrl(mapPlaceAddress(host, latitude, longitude));
    }
}

void LayoutMapActions::loadMapConfig(const std::string& text)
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
    if (mapPanels_) {
        mapPanels_->reloadMapItems();
    }
    mapItemDeviceUids_.update();
}

void LayoutMapActions::showMapDevice(uint64_t serverId, int32_t deviceId)
{
    namespace engine = vms_common::kova_core_client;
    if (onMapDeviceSignal_ &&
        engine::ClientEnvironment::instance().options.getBool(engine::ClientOption::EnableOperatorMapSignal)) {
        onMapDeviceSignal_(serverId, deviceId);
        return;
    }
    TLayout* layout = screens_.activeLayout();
    if (layout == nullptr) {
        return;
    }
    TLayout::TargetActionInfo info;
    info.panelType = kMapTargetKind;
    info.serverId = serverId;
    info.deviceId = deviceId;
    info.streamDisplayType = 1;
    info.layoutTag = layout->tag;
    layout->binding().handleTargetAction(info);
}

void LayoutMapActions::showMapDeviceByUid(const std::string& cameraUid)
{
    if (deviceList_ == nullptr || cameraUid.empty()) {
        return;
    }
    deviceList_->lockShared();
    const vms_common::kova_core_client::TDeviceSettings* device = deviceList_->findByUid(cameraUid);
    const uint64_t serverId = device != nullptr ? device->serverId : 0;
    const int32_t deviceId = device != nullptr ? device->id->getValue() : 0;
    deviceList_->unlockShared();
    if (device != nullptr) {
        showMapDevice(serverId, deviceId);
    }
}

void LayoutMapActions::setMapImage(const std::string& imageName, const QByteArray& data)
{
    if (!mapPanels_) {
        return;
    }
    constexpr int kMapPanelType = 11;
    const auto each = [&](TLayout* layout) {
        if (layout == nullptr) {
            return;
        }
        for (TfoViewerPanel* panel : layout->panels) {
            if (panel->getPanelType() == kMapPanelType) {
                mapPanels_->setMapImage(panel, imageName, data);
            }
        }
    };
    for (TLayout* layout : layouts_.layouts) {
        each(layout);
    }
    for (TLayout* layout : layouts_.receivedLayouts) {
        each(layout);
    }
    each(layouts_.remoteLayout.get());
}
