// The system events controller of the administration pages as the live mode sees it, for
// LiveModeParts::systemWarnings:
//
//   parts.live.systemWarnings = [] { return std::make_unique<LiveSystemWarnings>(); };
//
// UI thread only.
#pragma once

#include "client/admin/system/ctrl_system_warnings.h"
#include "client/app/live_mode_interfaces.h"

class LiveSystemWarnings : public ICtrlSystemWarnings {
public:
    LiveSystemWarnings() = default;

    void setServerList(vms_common::kova_core_client::TKovaServerList* servers) override;
    void setExecuteAction(std::function<void(vms_common::kova_core::TAction*)> execute) override;
    void init() override;
    void setParentWindow(QWidget* window) override;
    void addSignal(const vms_common::kova_core::TSignal& signal) override;
    void showSystemEventView() override;
    void close() override;
    void clearCallbacks() override;

    CtrlSystemWarnings& ctrl() { return ctrl_; }

private:
    CtrlSystemWarnings ctrl_;
};
