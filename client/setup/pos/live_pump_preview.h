// The pump dialog's live preview: a live viewer panel of the link's camera, and that camera's dome driver
// and settings while the panel shows it.
//
//   auto preview = std::make_unique<LivePumpPreview>(media);
//   SetupPosCtrl pos(std::move(preview));
//
// UI thread only.
#pragma once

#include <memory>

#include "client/setup/pos/pump_ctrls.h"

class TfoViewerPanelLive;

namespace vms_common::kova_core_client {
class IMediaService;
}  // namespace vms_common::kova_core_client

class LivePumpPreview : public IPumpPreview {
public:
    explicit LivePumpPreview(std::weak_ptr<vms_common::kova_core_client::IMediaService> media);
    ~LivePumpPreview() override;
    LivePumpPreview(const LivePumpPreview&) = delete;
    LivePumpPreview& operator=(const LivePumpPreview&) = delete;

    QWidget* widget() override;
    void deactivate() override;
    void showDevice(uint64_t serverId, int32_t deviceId) override;
    void clearDevice(const QString& statusText) override;
    void closePreview() override;
    std::shared_ptr<vms_common::dome::TDomeBase> dome() override;
    // Read under the camera settings' read lock.
    bool reverseControls() override;
    int32_t homePreset() override;

private:
    std::unique_ptr<TfoViewerPanelLive> panel_;
};
