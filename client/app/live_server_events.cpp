// What the recording servers send the live mode's views.
#include "client/app/live_server_events.h"

#include "client/app/ctrl_main_viewer.h"
#include "client/app/live_search_layout.h"
#include "client/viewer/controllers/event_list_controller.h"
#include "client/viewer/controllers/layout_controller.h"
#include "common/macros/signals/signal_viewer.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/system/logger/logger.h"

using vms_common::kova_core_client::TKovaServer;

LiveServerEvents::LiveServerEvents(TCtrlMainViewer& viewer) : viewer_(viewer)
{
}

void LiveServerEvents::signalReceived(const vms_common::kova_core_client::SignalViewer& signal)
{
    if (viewer_.ctrlSystemWarnings) {
        viewer_.ctrlSystemWarnings->addSignal(signal);
    }
    viewer_.ctrlEventList->addEvent(signal);
}

void LiveServerEvents::serverSignalReceived(const vms_common::kova_core_client::SignalViewer& signal)
{
    signalReceived(signal);
    if (viewer_.ctrlLayoutKovaSearch) {
        viewer_.ctrlLayoutKovaSearch->signalReceived(signal);
    }
}

void LiveServerEvents::macroViewerTextReceived(uint64_t serverId, int32_t macroId, const std::string& text)
{
    const QString name =
        viewer_.viewerMacrosConfigCtrl ? viewer_.viewerMacrosConfigCtrl->macroNameOfId(macroId) : QString();
    if (name.isEmpty()) {
        vms_common::logger::Logger::instance().debugf(
            "Server %llu sent a text for viewer macro %d, which the operator does not have; not shown",
            static_cast<unsigned long long>(serverId), static_cast<int>(macroId));
        return;
    }
    viewer_.ctrlLayout->showMacroText(name.toStdString(), text);
}

void LiveServerEvents::searchDevicesReply(TKovaServer* server, vms_common::network::HttpRequestPayload& reply)
{
    if (!viewer_.ctrlLayoutKovaSearch || !viewer_.ctrlLayoutKovaSearch->isViewVisible() || server == nullptr) {
        return;
    }
    const std::vector<std::string>& segments = reply.pathSegments();
    if (!segments.empty() && segments.front() == "devices") {
        viewer_.ctrlLayoutKovaSearch->takeDevicesReply(server->ServerId(), reply);
    }
}
