// The controller of the privacy-mask page: it keeps a camera's privacy regions (one "privacymask" rule set)
// and its masking settings, lets the operator edit the regions over the live picture (IVcaObjects), and
// reads and writes them through the camera's recording server with the documents of
// privacy_mask_document.h.
//
//   PrivacyMaskCtrl privacy;
//   privacy.serverList = &servers;
//   privacy.ptzMove = [&](int x, int y, int zoom) { setup.ptzMove(x, y, zoom); };
//   privacy.onChanged = [&] { markModified(); };
//   privacy.init(page, false);               // the view goes into the page's layout
//   privacy.setDevice(serverId, deviceId, true);
//   ...a reply whose path names "privacymask"...
//   privacy.handleReply(payload);
//   privacy.writeSettings();                 // saving; discardChangeMarks when dropping
//
// UI thread only: replies reach it on the UI thread through its owner, and the retry of a reply that came
// before the first picture is a single-shot timer of its own, so nothing runs after clearPreview or
// destruction. The view belongs to the widget init gave it.
#pragma once

#include "client/setup/analytics/privacy/privacy_mask_document.h"
#include "client/widgets/drawing/vca_objects.h"
#include "common/model/analytics/vca/vca_rule_set.h"
#include "common/model/analytics/vca/vca_settings.h"
#include "common/server_link/http/http_request_payload.h"

#include <QPointer>
#include <QTimer>

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class PrivacyMaskView;
class QWidget;
class TfoViewerPanelVca;

namespace vms_common::dome {
class TDomeBase;
}

namespace vms_common::kova_core_client {
class IMediaService;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

class PrivacyMaskCtrl : public IVcaObjects {
public:
    // Between parses of a reply that came before the first picture, and how many more parses it gets.
    static constexpr int kRetryIntervalMs = 1000;
    static constexpr int kMaxRetries = 3;

    PrivacyMaskCtrl();
    // Detaches a view that is still alive; deletes it only when init never placed it.
    ~PrivacyMaskCtrl() override;
    PrivacyMaskCtrl(const PrivacyMaskCtrl&) = delete;
    PrivacyMaskCtrl& operator=(const PrivacyMaskCtrl&) = delete;

    // Puts the view into the container's layout, hands the media service and the device callbacks to the
    // preview panel, forwards its steering to ptzMove, binds and initialises the view.
    void init(QWidget* container, bool flag);
    // The preview shows the camera; with reload, reload follows.
    void setDevice(uint64_t serverId, int32_t deviceId, bool reload);
    // With a server list and both ids: empties the regions, resets the settings and asks the camera for its
    // settings. Then offers camera-side masks when the preview's camera is of a kind that has them.
    void reload(uint64_t serverId, int32_t deviceId);
    void requestSettings(uint64_t serverId, int32_t deviceId);
    // Lets the preview's camera go and stops a pending retry.
    void clearPreview();
    // A reply whose path names "privacymask", read from position 2 (the device id); false while it waits
    // for the preview's first picture or without the preview's display context.
    bool handleReply(const vms_common::network::HttpRequestPayload& reply);
    // The whole settings document to the camera. The regions' change marks are cleared only once the
    // request was handed to the camera's server; without one, or while the document cannot be written,
    // the marks stay and the failure is logged. True when it was sent.
    bool writeSettings();
    // Drops every region's change mark (no notification).
    void discardChangeMarks();

    // ---- IVcaObjects
    bool addObject() override;
    bool removeSelectedObject() override;
    bool updateSelectedObject() override;
    bool setObjectPoints(const std::string& kind, int32_t index,
                         const vms_common::kova_core::VcaPoints& points) override;
    bool duplicateSelectedObject() override;
    void selectObject(const std::string& kind, int32_t index) override;
    void clearSelection() override {}
    void sendObjectText(const std::string& text) override;
    bool setRuleSetType(const std::string& kind) override;
    void applyViewSettings() override;
    void clearMarks() override;
    GenericModel* objectsModel() override { return &ruleSets_; }
    GenericModel* settingsModel() override { return &settings_; }
    GenericModel* objectSettingsModel() override { return &objectSettings_; }

    // Clears the regions' selected marks; true when the current rule set had a selection.
    bool clearRegionMarks();
    // The select request for the selected region (not for one still "added").
    void sendSelect();

    // Null once its container destroyed it.
    PrivacyMaskView* view() const;
    // The dome of the camera the preview shows, for the camera setup's PTZ steering of this page; null
    // without a shown camera or when its viewer has none.
    std::shared_ptr<vms_common::dome::TDomeBase> previewDome() const;
    ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel>& ruleSets() { return ruleSets_; }
    vms_common::kova_core::PelmarVcaSettings& settings() { return settings_; }
    const PrivacyMaskGeometry& geometry() const { return geometry_; }
    int32_t maxRegionCount() const { return maxRegionCount_; }
    int32_t retryCount() const { return retryCount_; }
    QTimer& retryTimer() { return retryTimer_; }

    // Not owned; null until the owner sets it.
    vms_common::kova_core_client::TKovaServerList* serverList = nullptr;
    // Set by the owner; handed to the preview panel by init.
    std::weak_ptr<vms_common::kova_core_client::IMediaService> mediaService;
    // The preview's steering (x, y, zoom code), for the camera setup's dome; may be empty.
    std::function<void(int, int, int)> ptzMove;
    // Called after edits the owner saves later; may be empty.
    std::function<void()> onChanged;
    // Before another region is selected, and when the preview's camera goes (pending changes).
    std::function<void()> onSelecting;
    std::function<void()> onDeviceSet;
    std::function<void()> onDeviceChanging;
    std::function<void()> onDeviceCleared;
    // Camera-type texts besides "Hikvision" whose cameras mask on their own; empty by default.
    std::vector<std::string> cameraMaskingTypes;

private:
    vms_common::kova_core::PelmarVcaModel* current();
    TfoViewerPanelVca* panel() const;
    // The preview's camera: false without a viewer or device settings.
    bool previewCamera(uint64_t& serverId, int32_t& deviceId) const;
    // The preview's picture edges; false without its display context.
    bool previewPicture(int32_t& right, int32_t& bottom) const;
    bool send(const vms_common::network::HttpRequestPayload& payload);
    bool parseLastReply();
    void changed();

    ryx::mvc::Model<vms_common::kova_core::PelmarVcaModel> ruleSets_;
    vms_common::kova_core::PelmarVcaSettings settings_;
    vms_common::kova_core::DorskSettings objectSettings_;
    QPointer<PrivacyMaskView> view_;
    vms_common::network::HttpRequestPayload lastReply_;
    int32_t maxRegionCount_ = 0;
    PrivacyMaskGeometry geometry_;
    int32_t retryCount_ = 0;
    // Last: destroyed first, so no retry runs into a controller being torn down.
    QTimer retryTimer_;
};
