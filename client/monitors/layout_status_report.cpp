#include "client/monitors/layout_status_report.h"

#include "client/monitors/kova_monitor.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/layouts/layout.h"
#include "client/viewer/panels/panel_status_display.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "common/base/xml/xml_document.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"

#include <utility>

namespace {

constexpr int kReportLivePanel = 1;
constexpr int kReportPlaybackPanel = 2;

}  // namespace

LayoutStatusReport::LayoutStatusReport(std::string kovaId, std::string name, std::string addresses)
    : kovaId(std::move(kovaId)), name(std::move(name)),
      addresses(std::move(addresses)), statusWords{{"CameraNormal", "Ok"},
                                                   {"ConnectionLost", "ConnectionLost"},
                                                   {"NoVideo", "NoVideo"},
                                                   {"CameraInactive", "NotActive"},
                                                   {"ServerConnectionLost", "ServerLost"},
                                                   {"LatencyDelayed", "delayed"},
                                                   {"InitStream", "initializing"}}
{
}

std::string LayoutStatusReport::toXml(MonitorsCtrl& monitors) const
{
    return toXml(monitors.monitors());
}

std::string LayoutStatusReport::toXml(const std::vector<ILayoutMonitorView*>& monitors) const
{
    std::vector<ILayoutMonitorView*> local;
    for (ILayoutMonitorView* monitor : monitors) {
        if (monitor != nullptr && monitor->kind() == ILayoutMonitorView::kLocalScreen) {
            local.push_back(monitor);
        }
    }
    PugiXmlDocument document("layoutstatus");
    pugi::xml_node kovas = document.addRootChild("kovas");
    PugiXmlDocument::addString(kovas, "count", "1", false);
    pugi::xml_node kova = PugiXmlDocument::addElement(kovas, "kova");
    PugiXmlDocument::addString(kova, "kovaid", kovaId, false);
    PugiXmlDocument::addString(kova, "name", name, false);
    PugiXmlDocument::addString(kova, "addresses", addresses, false);
    pugi::xml_node list = PugiXmlDocument::addElement(kova, "monitors");
    PugiXmlDocument::addChild(list, "count", static_cast<int32_t>(local.size()), false);
    for (ILayoutMonitorView* monitor : local) {
        pugi::xml_node element = addMonitor(document, list, *monitor);
        if (monitor->isActive() && monitor->layout() != nullptr) {
            pugi::xml_node layout = addLayout(document, element, *monitor->layout());
            addPanels(document, layout, *monitor->layout());
        }
    }
    return document.toString();
}

pugi::xml_node LayoutStatusReport::addMonitor(PugiXmlDocument& /*document*/, pugi::xml_node parent,
                                              ILayoutMonitorView& monitor) const
{
    pugi::xml_node element = PugiXmlDocument::addElement(parent, "monitor");
    auto* screen = dynamic_cast<TKovaMonitor*>(&monitor);
    PugiXmlDocument::addChild(element, "index", screen != nullptr ? screen->screenIndex() : -1, false);
    PugiXmlDocument::addString(element, "monitorid", monitor.identifier(), false);
    PugiXmlDocument::addString(element, "name", monitor.name(), false);
    PugiXmlDocument::addBool(element, "active", monitor.isActive());
    return element;
}

pugi::xml_node LayoutStatusReport::addLayout(PugiXmlDocument& /*document*/, pugi::xml_node parent,
                                             const TLayout& layout) const
{
    pugi::xml_node element = PugiXmlDocument::addElement(parent, "layout");
    PugiXmlDocument::addString(element, "layoutid", layout.id, false);
    PugiXmlDocument::addString(element, "name", layout.sectionName, false);
    return element;
}

void LayoutStatusReport::addPanels(PugiXmlDocument& /*document*/, pugi::xml_node layoutElement,
                                   const TLayout& layout) const
{
    pugi::xml_node panels = PugiXmlDocument::addElement(layoutElement, "panels");
    int32_t count = 0;
    for (int i = 0; i < layout.panels.Count(); ++i) {
        auto* video = dynamic_cast<TfoViewerPanelVideo*>(layout.getPanel(i));
        if (video == nullptr ||
            (video->getPanelType() != kReportLivePanel && video->getPanelType() != kReportPlaybackPanel)) {
            continue;
        }
        std::string condition = "ConnectionLost";
        std::string deviceUid;
        int32_t deviceId = 0;
        uint64_t serverId = 0;
        bool storageActive = true;
        const auto& viewer = video->viewer();
        if (viewer) {
            serverId = viewer->serverId;
            if (viewer->settings != nullptr) {
                deviceId = viewer->settings->findByName("id")->getInteger();
                deviceUid = viewer->settings->findByName("CameraUid")->getText();
            }
            condition = video->statusDisplay().getStatus();
            if (viewer->processSettings != nullptr) {
                storageActive = viewer->processSettings->findByName("StorageActive")->getBool();
            }
        } else if (video->serverId == 0 && video->deviceId == 0) {
            condition = "NoVideo";
        }
        pugi::xml_node panel = PugiXmlDocument::addElement(panels, "panel");
        PugiXmlDocument::addChild(panel, "panelid", video->id, false);
        PugiXmlDocument::addString(panel, "name", video->name, false);
        PugiXmlDocument::addString(panel, "deviceuid", deviceUid, false);
        PugiXmlDocument::addChild(panel, "serverid", serverId, false);
        PugiXmlDocument::addChild(panel, "deviceid", deviceId, false);
        pugi::xml_node status = PugiXmlDocument::addElement(panel, "status");
        PugiXmlDocument::addBool(status, "selected", video->selected);
        const auto word = statusWords.find(condition);
        PugiXmlDocument::addString(status, "video", word != statusWords.end() ? word->second : std::string(), false);
        PugiXmlDocument::addString(status, "storagestatus", storageActive ? "Active" : "NotActive", false);
        ++count;
    }
    PugiXmlDocument::addChild(panels, "count", count, false);
}
