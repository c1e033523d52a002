// LiveLayoutReport: the layout status this client reports to the servers and the status of other clients it
// applies to their monitors; the layout text another client's monitor reports; the operator events of
// TCtrlMainViewer.
#include "client/app/ctrl_main_viewer.h"

#include "client/app/live_layout_report.h"
#include "client/app/live_server_requests.h"
#include "client/monitors/monitors_ctrl.h"
#include "client/viewer/controllers/layout_controller.h"
#include "client/viewer/layouts/layout.h"
#include "common/base/ini/ini_file.h"
#include "common/base/strings/string_list.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/server_link/server/kova_server_commands.h"
#include "common/server_link/server/kova_server_parts.h"
#include "common/system/logger/logger.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <QCoreApplication>

#include <pugixml.hpp>

#include <algorithm>
#include <cstring>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

namespace {

using vms_common::kova_core_client::TKovaServer;

// The entries of a ","-separated address list that are addresses of a target; empty entries never are.
void statusTargetAddressesOf(std::string_view list, const std::unordered_set<std::string_view>& known,
                             std::vector<std::string_view>& found)
{
    found.clear();
    size_t start = 0;
    for (;;) {
        const size_t end = list.find(',', start);
        const std::string_view entry = list.substr(start, end == std::string_view::npos ? end : end - start);
        if (!entry.empty() && known.count(entry) != 0) {
            found.push_back(entry);
        }
        if (end == std::string_view::npos) {
            return;
        }
        start = end + 1;
    }
}

}  // namespace

bool applyLayoutStatusDocument(const std::string& text, std::vector<LayoutStatusTarget>& targets,
                               const std::function<bool(size_t target, const std::string& layoutId)>& change)
{
    pugi::xml_document document;
    if (!document.load_buffer(text.data(), text.size(), pugi::parse_default)) {
        return false;
    }
    const pugi::xml_node clients = document.child("layoutstatus").child("kovas");
    if (!clients) {
        return false;
    }
    // Most clients of a status drive none of these monitors: a client is passed over unless one of its
    // addresses is a target's, and a monitor entry looks only at the targets of its name.
    std::unordered_set<std::string_view> addresses;
    std::unordered_map<std::string_view, std::vector<size_t>> byName;
    for (size_t index = 0; index < targets.size(); ++index) {
        addresses.insert(targets[index].address);
        byName[targets[index].name].push_back(index);
    }
    bool changed = false;
    std::string layoutId;
    std::vector<std::string_view> found;
    for (pugi::xml_node client = clients.child("kova"); client; client = client.next_sibling("kova")) {
        if (std::strcmp(client.child_value("kovaid"), "0") == 0) {
            continue;
        }
        statusTargetAddressesOf(client.child_value("addresses"), addresses, found);
        if (found.empty()) {
            continue;
        }
        const pugi::xml_node monitors = client.child("monitors");
        for (pugi::xml_node monitor = monitors.child("monitor"); monitor; monitor = monitor.next_sibling("monitor")) {
            const auto named = byName.find(monitor.child_value("name"));
            if (named == byName.end()) {
                continue;
            }
            for (const size_t index : named->second) {
                LayoutStatusTarget& target = targets[index];
                if (std::find(found.begin(), found.end(), std::string_view(target.address)) == found.end()) {
                    continue;
                }
                layoutId = monitor.child("layout").child_value("layoutid");
                if (target.shows && target.layoutId == layoutId) {
                    continue;
                }
                target.shows = change(index, layoutId);
                target.layoutId = target.shows ? layoutId : std::string();
                changed = true;
            }
        }
    }
    return changed;
}

bool remoteLayoutName(const std::string& text, std::string& name)
{
    if (text == "-") {
        return false;
    }
    if (text.size() > kMaxRemoteLayoutBytes) {
        vms_common::logger::Logger::instance().errorf("Layout text of a remote monitor refused: %zu bytes",
                                                      text.size());
        return false;
    }
    kova::TIniFile ini(nullptr, false);
    ini.setText(text);
    kova::StringList sections;
    ini.readSections(sections);
    if (sections.lines.empty()) {
        return false;
    }
    // The ini keeps no order of its sections: the first section header of the text that the ini holds.
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find_first_of("\r\n", pos);
        if (end == std::string::npos) {
            end = text.size();
        }
        const std::string_view line(text.data() + pos, end - pos);
        if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
            const std::string section(line.substr(1, line.size() - 2));
            if (sections.contains(section)) {
                name = section;
                return true;
            }
        }
        pos = end + 1;
    }
    return false;
}

LiveLayoutReport::LiveLayoutReport(TCtrlMainViewer& viewer) : viewer_(viewer), alive_(std::make_shared<char>(0))
{
}

LiveLayoutReport::~LiveLayoutReport() = default;

void LiveLayoutReport::reportCurrentLayout(bool force)
{
    layoutChangedAt = viewer_.now();
    layoutReportForced = force;
    // A new text: every server is to take it.
    reportedTo_.clear();
    if (layoutStatusQueued_) {
        return;
    }
    QCoreApplication* application = QCoreApplication::instance();
    if (application == nullptr) {
        viewer_.ctrlLayout->layoutStatus(layoutStatusText_);
        return;
    }
    // Queued behind the events already posted: the statuses the panels of a show posted are all taken
    // before the text is built.
    layoutStatusQueued_ = true;
    std::weak_ptr<char> alive = alive_;
    QMetaObject::invokeMethod(
        application,
        [this, alive] {
            if (alive.expired()) {
                return;
            }
            vms_common::logger::guardedCall("LiveLayoutReport::flushLayoutStatus", [&] { flushLayoutStatus(); });
        },
        Qt::QueuedConnection);
}

void LiveLayoutReport::flushLayoutStatus()
{
    if (!layoutStatusQueued_) {
        return;
    }
    layoutStatusQueued_ = false;
    viewer_.ctrlLayout->layoutStatus(layoutStatusText_);
}

const std::string& LiveLayoutReport::layoutStatusText()
{
    flushLayoutStatus();
    return layoutStatusText_;
}

void LiveLayoutReport::forgetRemovedServers()
{
    const std::vector<TKovaServer*> servers = viewer_.serverRequests().serverObjects();
    reportedTo_.erase(std::remove_if(reportedTo_.begin(), reportedTo_.end(),
                                     [&](TKovaServer* taken) {
                                         return std::find(servers.begin(), servers.end(), taken) == servers.end();
                                     }),
                      reportedTo_.end());
}

void LiveLayoutReport::sendLayoutReport()
{
    if (layoutChangedAt.value() == 0.0) {
        return;
    }
    const kova::TDateTime current = viewer_.now();
    if (!layoutReportForced && current.value() - lastLayoutReport.value() <= kLayoutReportPacing) {
        return;
    }
    const std::string& text = layoutStatusText();
    const std::vector<TKovaServer*> servers = viewer_.serverRequests().serverObjects();
    bool everyServer = !servers.empty();
    for (TKovaServer* server : servers) {
        // Only a forced report goes again to a server that has taken this text: retries of a server that
        // was down do not flood the others.
        const bool taken = std::find(reportedTo_.begin(), reportedTo_.end(), server) != reportedTo_.end();
        if (taken && !layoutReportForced) {
            continue;
        }
        if (CommandsOf(*server).SendLayoutStatus(viewer_.clientId, text, layoutReportForced)) {
            if (!taken) {
                reportedTo_.push_back(server);
            }
        } else {
            everyServer = false;
        }
    }
    // Retries are paced from the last attempt, whatever its outcome.
    lastLayoutReport = current;
    layoutReportForced = false;
    if (everyServer) {
        layoutChangedAt = kova::TDateTime(0.0);
        reportedTo_.clear();
    }
}

void LiveLayoutReport::layoutStatusReceived(const std::string& text)
{
    // Runs on the thread that delivered the server's message: nothing of the viewer is touched here.
    std::weak_ptr<char> alive = alive_;
    auto apply = std::make_shared<std::function<void()>>([this, alive, copy = text]() {
        if (alive.expired()) {
            return;
        }
        vms_common::logger::guardedCall("LiveLayoutReport::applyLayoutStatus", [&] { applyLayoutStatus(copy); });
    });
    postObject(kPostFunction, apply);
}

void LiveLayoutReport::applyLayoutStatus(const std::string& text)
{
    if (viewer_.monitorsCtrl == nullptr) {
        return;
    }
    // Only other clients' monitors take a status: the client's own screens and decoders never change here.
    std::vector<ILayoutMonitorView*> remotes;
    std::vector<LayoutStatusTarget> targets;
    for (ILayoutMonitorView* monitor : viewer_.monitorsCtrl->monitors()) {
        if (monitor->kind() != ILayoutMonitorView::kRemoteClient) {
            continue;
        }
        LayoutStatusTarget target;
        target.address = monitor->address();
        target.name = monitor->name();
        if (TLayout* shown = monitor->layout()) {
            target.shows = true;
            target.layoutId = shown->id;
        }
        remotes.push_back(monitor);
        targets.push_back(std::move(target));
    }
    if (targets.empty()) {
        return;
    }
    const bool changed = applyLayoutStatusDocument(text, targets, [&](size_t index, const std::string& layoutId) {
        TLayout* layout = viewer_.ctrlLayout->hooks().layouts.findById(layoutId);
        remotes[index]->setLayout(layout);
        return layout != nullptr;
    });
    if (changed) {
        viewer_.monitorsCtrl->notifyModel(MonitorsCtrl::kRemoteLayoutsChanged);
    }
}

void LiveLayoutReport::raiseOperatorEvent(uint64_t serverId, int32_t deviceId, const std::string& value)
{
    vms_common::kova_core_client::SignalViewer signal("OperatorEvent");
    signal.setValue(value);
    signal.setServerId(serverId);
    signal.setDeviceId(deviceId);
    signal.markTriggered(viewer_.now());
    if (viewer_.mainRequests.raiseSignal) {
        viewer_.mainRequests.raiseSignal(&signal);
    }
}
