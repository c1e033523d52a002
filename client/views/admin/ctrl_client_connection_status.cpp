#include "client/views/admin/ctrl_client_connection_status.h"

#include "common/link_records/status/client_connections.h"
#include "common/link_records/status/system_status_document.h"

#include <utility>
#include <vector>

CtrlClientConnectionStatus::CtrlClientConnectionStatus(std::unique_ptr<IClientConnectionStatusView> view)
    : model_(std::make_unique<ClientConnectionStatusModel>()), view_(std::move(view))
{
}

CtrlClientConnectionStatus::~CtrlClientConnectionStatus()
{
    if (view_) {
        model_->removeView(view_.get());
    }
    view_.reset();
    model_.reset();
}

void CtrlClientConnectionStatus::init()
{
    if (view_) {
        model_->addView(view_.get());
    }
}

bool CtrlClientConnectionStatus::showDialog()
{
    return view_ && view_->runModal();
}

void CtrlClientConnectionStatus::update(const vms_common::kova_core::SystemStatusDocument* status)
{
    model_->clear();
    int32_t nativeClients = 0;
    if (status && status->kovaConnections()) {
        std::vector<vms_common::kova_core_client::ClientConnectionEntry> entries;
        vms_common::kova_core_client::readClientConnections(status->kovaConnections(), entries);
        for (vms_common::kova_core_client::ClientConnectionEntry& entry : entries) {
            if (!entry.description.empty()) {
                entry.kovaid += " (" + entry.description + ")";
            }
            if (entry.type == kNativeClientType) {
                ++nativeClients;
            }
            model_->add(entry);
        }
    }
    model_->desktopClientCount = nativeClients;
    model_->notifyViews();
}
