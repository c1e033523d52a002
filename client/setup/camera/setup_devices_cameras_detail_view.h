// The detail page of the camera tab: every setting of the camera chosen in the camera list on the twelve
// pages of its form, which pages and fields a device type offers, the colours of the validation, and each
// operator edit reported to the camera setup controller, which validates, applies and sends.
//
//   TSetupDevicesCamerasDetailView_ detail(&controller);   // the handler outlives the view
//   detail.setDeviceList(&controller.cameras());           // the PTZ device and location choices
//   detail.init();
//   detail.showCamera(controller.currentCamera());         // or update(&list) as the list's view
//
// A refresh copies the camera's values under its read lock and fills the widgets after releasing it, so
// that the slots that run during the fill never run under the lock; only the tabs and the preset table are
// blocked while it runs, and no edit of the program's own reaches the handler. Tabs are told apart by
// page, never by index: the streaming and the optional tabs come and go at run time.
//
// The page owns its tabs' parts: the tab row itself (CameraDetailTabs), the general tab (CameraGeneralTab),
// the advanced tab (CameraAdvancedTab), the PTZ tab (CameraPtzTab), the dewarping tab (CameraDewarpTab), the
// correction tab (CameraCorrectionTab), the edge recording tab (CameraEdgeTab), each with its own form
// placed on its page of the page's form, and the streaming tab's view (DeviceStreamDetailView); values()
// collects what they hold. Which edits count as changes of the shown
// camera is CameraEditTracker's.
//
// UI thread only.
#pragma once

#include "client/setup/camera/camera_advanced_tab.h"
#include "client/setup/camera/camera_correction_tab.h"
#include "client/setup/camera/camera_detail_handler.h"
#include "client/setup/camera/camera_detail_tabs.h"
#include "client/setup/camera/camera_dewarp_tab.h"
#include "client/setup/camera/camera_edge_tab.h"
#include "client/setup/camera/camera_edit_tracker.h"
#include "client/setup/camera/camera_general_tab.h"
#include "client/setup/camera/camera_ptz_tab.h"
#include "client/setup/camera/camera_setup_views.h"
#include "client/setup/camera/device_stream_detail_view.h"
#include "client/widgets/base/custom_widget.h"
#include "client/widgets/inputs/field_check.h"
#include "common/base/models/generic_model.h"
#include "common/link_records/status/status_list.h"

#include <QString>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QWidget;
class SetupDevicesCamerasDetailLiveImageView;
class TDatabaseImageViewer;
class Ui_SetupDevicesCamerasDetailView_;

namespace vms_common::kova_core_client {
class TDeviceSettingsList;
}

class TSetupDevicesCamerasDetailView_ : public QCustomWidget,
                                        public GenericView,
                                        public vms_common::kova_core_client::status::StatusObserver,
                                        public ICameraDetailView {
    Q_OBJECT

public:
    static constexpr const char* kValidColor = "#cccccc";
    static constexpr const char* kInvalidColor = "#de0813";

    // The handler is not owned and must outlive the view.
    explicit TSetupDevicesCamerasDetailView_(ICameraDetailHandler* handler);
    ~TSetupDevicesCamerasDetailView_() override;
    TSetupDevicesCamerasDetailView_(const TSetupDevicesCamerasDetailView_&) = delete;
    TSetupDevicesCamerasDetailView_& operator=(const TSetupDevicesCamerasDetailView_&) = delete;

    // Wires the embedded editors and the fields, fills the fixed lists and shows the general page. Once.
    void init();
    // The lens choices of the dewarping page, read by init; the lens library's descriptions unless set.
    std::function<std::vector<std::string>()> lensDescriptions;
    // The cameras the PTZ device and location choices come from (not owned; null: only the shown camera).
    void setDeviceList(const vms_common::kova_core_client::TDeviceSettingsList* list) { deviceList_ = list; }
    // The live image strip and the geolocation view placed into the pages (not owned); both are taken out
    // of the pages again before the pages go.
    void setLiveImageView(SetupDevicesCamerasDetailLiveImageView* strip);
    void setGeoLocationView(QWidget* view);

    // ---- GenericView: a TDeviceSettingsList shows its current camera; any other model is ignored.
    void update(const GenericModel* model) override;
    void update(const GenericModel* model, int item) override;

    // ---- ICameraCatalogueTarget
    void addDeviceType(const std::string& type) override;
    void addDomeType(const std::string& protocol) override;
    void addBaudRate(const std::string& rate) override;
    CameraCapabilityLists& capabilityLists() override { return lists_; }

    // ---- ICameraDetailView
    void showCamera(const vms_common::kova_core::TDeviceSettings* camera) override;
    int shownId() const override { return deviceId_; }
    CameraDetailValues values() const override;
    std::vector<vms_common::kova_core::TDeviceStreamInfo> streams() const override;
    bool isEdited() const override { return edits_.isModified(); }
    void setEdited(bool edited) override { edits_.setModified(edited); }
    void markField(CameraField field, bool valid) override;
    void setFieldReason(CameraField field, const QString& reason) override;
    void setAddressInvalidShown(bool shown) override;
    void setViewEnabled(bool enabled) override;
    void setShown(bool shown) override { setVisible(shown); }
    int currentTab() const override { return tabs_->currentCode(); }
    int currentPresetRow() const override { return ptz_->currentPresetRow(); }
    std::pair<int, int> thumbnailFrameSize() const override;
    void showThumbnail(const vms_common::kova_core::TDatabaseImage* picture) override;
    void showDewarpSnapshot(const vms_common::kova_core::TDatabaseImage* picture) override;
    DewarpGraphicsView* dewarpView() override;
    void showNotice(const std::string& text) override;
    void placeLiveImage(int frameTab, bool referenceButtonShown) override;
    // Given to the live image strip, now and when one is set later.
    void setReferenceImageHandler(std::function<void()> handler) override;
    std::pair<int, int> panTiltPadSize() const override { return ptz_->panTiltPadSize(); }

    // ---- The parts the page is made of, and the form as the tests' window on the widgets
    // The tab row, with the frames the controller's views go into.
    CameraDetailTabs& tabs() { return *tabs_; }
    const CameraDetailTabs& tabs() const { return *tabs_; }
    // The PTZ tab, whose polling callbacks the controller installs when it enables the view.
    CameraPtzTab& ptzTab() { return *ptz_; }
    CameraGeneralTab& generalTab() { return *general_; }
    CameraCorrectionTab& correctionTab() { return *correction_; }
    CameraDewarpTab& dewarpTab() { return *dewarp_; }
    CameraAdvancedTab& advancedTab() { return *advanced_; }
    CameraEdgeTab& edgeTab() { return *edge_; }
    DeviceStreamDetailView& streamView() { return streams_; }
    Ui_SetupDevicesCamerasDetailView_& form() { return *form_; }

    // Shows and hides the fields the chosen device type offers (run after every reported edit).
    void applyDeviceTypeCapabilities();

protected slots:
    void controlChange(QObject* sender);

protected:
    void changeEvent(QEvent* event) override;
    void onStatusChanged(const vms_common::kova_core_client::status::Status* status) override;

private:
    struct Fill;

    // Read by the form itself (UTF-8 texts).
    std::string deviceType() const;
    // "-" while the address was edited since the last save: the camera must be detected again.
    std::string modelText() const;

    void refresh(const vms_common::kova_core_client::TDeviceSettingsList* list,
                 const vms_common::kova_core::TDeviceSettings* camera);
    void clearFields();
    void fillFields(const Fill& fill);
    void fillStreams(const vms_common::kova_core::TDeviceSettings& camera, bool deviceChanged);
    void connectFields();
    void clearHiddenFields();
    void applyDewarpingToggle();
    void markModified();
    // The end of an edit of edAddress, edEventAddress or edEventUrl: reported only when it was typed into.
    void typedEditFinished(QLineEdit* edit);
    void colour(CameraField field, bool valid);
    QLineEdit* fieldEdit(CameraField field) const;
    bool hasFeature(const kova::StringList& list) const;
    void takeOutPlacedViews();
    // Calls the handler, with exceptions caught and logged under the name.
    void call(const char* what, const std::function<void(ICameraDetailHandler&)>& body);

    ICameraDetailHandler* handler_;  // Not owned.
    std::unique_ptr<Ui_SetupDevicesCamerasDetailView_> form_;
    // Made on the form once its widgets are there.
    std::unique_ptr<CameraDetailTabs> tabs_;
    std::unique_ptr<CameraPtzTab> ptz_;
    std::unique_ptr<CameraGeneralTab> general_;
    std::unique_ptr<CameraAdvancedTab> advanced_;
    std::unique_ptr<CameraDewarpTab> dewarp_;
    std::unique_ptr<CameraCorrectionTab> correction_;
    std::unique_ptr<CameraEdgeTab> edge_;
    DeviceStreamDetailView streams_;
    CameraCapabilityLists lists_;
    const vms_common::kova_core_client::TDeviceSettingsList* deviceList_ = nullptr;  // Not owned.
    SetupDevicesCamerasDetailLiveImageView* liveImage_ = nullptr;  // Not owned.
    std::function<void()> referenceImageHandler_;
    QWidget* geoLocation_ = nullptr;  // Not owned.
    std::unique_ptr<TDatabaseImageViewer> thumbnailViewer_;
    int deviceId_ = -1;
    bool reporting_ = true;
    CameraEditTracker edits_;
    std::string lastNotice_;
    // The reasons the controller gives, each under its field (the address's in laAddressIsValid).
    FieldCheckGroup reasons_;
};
