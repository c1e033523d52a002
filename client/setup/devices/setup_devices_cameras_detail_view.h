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
// UI thread only.
#pragma once

#include "client/setup/camera/camera_detail_handler.h"
#include "client/setup/camera/camera_setup_views.h"
#include "client/setup/camera/plavik_perspective_view.h"
#include "client/setup/devices/device_stream_detail_view.h"
#include "client/widgets/base/custom_widget.h"
#include "client/widgets/inputs/field_check.h"
#include "common/base/models/generic_model.h"
#include "common/link_records/status/status_list.h"

#include <QString>

#include <functional>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

class QLineEdit;
class QWidget;
class SetupDevicesCamerasDetailLiveImageView;
class TDatabaseImageViewer;
class TRyxMemoryStream;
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
    bool isEdited() const override { return modified_; }
    void setEdited(bool edited) override { setModified(edited); }
    void markField(CameraField field, bool valid) override;
    void setFieldReason(CameraField field, const QString& reason) override;
    void setAddressInvalidShown(bool shown) override;
    void setViewEnabled(bool enabled) override;
    void setShown(bool shown) override { setVisible(shown); }
    int currentTab() const override { return currentTabCode(); }
    int currentPresetRow() const override;
    std::pair<int, int> thumbnailFrameSize() const override;
    void showThumbnail(const vms_common::kova_core::TDatabaseImage* picture) override;
    void showDewarpSnapshot(const vms_common::kova_core::TDatabaseImage* picture) override;
    DewarpGraphicsView* dewarpView() override;
    void showNotice(const std::string& text) override;
    void placeLiveImage(int frameTab, bool referenceButtonShown) override;
    // Given to the live image strip, now and when one is set later.
    void setReferenceImageHandler(std::function<void()> handler) override;
    std::pair<int, int> panTiltPadSize() const override { return {panTiltPadWidth(), panTiltPadHeight()}; }

    // ---- Accessors the controller reads when it applies (UTF-8 texts)
    std::string deviceName() const;
    std::string locationName() const;
    std::string deviceType() const;
    // "-" while the address was edited since the last save: the camera must be detected again.
    std::string brandText() const;
    std::string modelText() const;
    std::string address() const;
    std::string port() const;
    std::string streamPort() const;
    std::string rtspPort() const;
    std::string streamProfile() const;
    std::string channel() const;
    std::string userName() const;
    std::string password() const;
    std::string eventAddress() const;
    std::string eventPort() const;
    std::string eventUrl() const;
    std::string maxStorage() const;
    std::string angle() const;
    std::string codec() const;
    std::string domeType() const;
    std::string domeAddress() const;
    std::string baudRate() const;
    std::string presetType() const;
    std::string timeoutAction() const;
    std::string homePresetTimeout() const;
    std::string dewarpAlgorithm() const;
    std::string dewarpLensType() const;
    std::string dewarpLocation() const;
    bool isFieldMode() const;
    bool isDeinterlace() const;
    bool isRtpTimestamps() const;
    bool isEventVideoOnly() const;
    bool isUseHttps() const;
    bool isAudio() const;
    bool isCameraVca() const;
    bool isRtspOverTcp() const;
    bool isRtspOverHttps() const;
    bool isFastConnect() const;
    bool isOnDemandStreaming() const;
    bool isVideoSmoothing() const;
    bool isReverseControls() const;
    bool isContinuousPtzPolling() const;
    bool isDewarpingEnabled() const;
    bool isPerspectiveEnabled() const;
    bool isOnvifEdgeActive() const;
    bool isOnvifConnectionLostOnly() const;
    bool isOnvifEdgeAutoSync() const;
    int videoDisplayBufferTime() const;
    int ptzPollingInterval() const;
    int onvifEdgeTriggerTime() const;
    double onvifEdgeSyncSpeed() const;
    float distortionCoefficient() const;
    float perspectiveZoom() const;
    float perspectiveFrameWidth() const;
    float perspectiveFrameHeight() const;
    int dewarpWidth() const;
    int dewarpHeight() const;
    int dewarpRadiusCompensation() const;
    int dewarpCenterOffsetX() const;
    int dewarpCenterOffsetY() const;
    bool isStreamPortVisible() const;
    bool isRtspPortVisible() const;
    // PTZ and presets.
    int panTiltPadWidth() const;
    int panTiltPadHeight() const;
    // The current row of the preset table plus one; 0 without one.
    int selectedPresetNumber() const;
    std::vector<std::string> presetNames() const;
    int homePresetNumber() const { return homePresetNumber_; }
    // The data of the current PTZ device item; 0 for "-" or no item.
    int selectedPtzDeviceId() const;
    PlavikPerspectiveView& perspectiveView() { return perspective_; }
    DeviceStreamDetailView& streamView() { return streams_; }
    Ui_SetupDevicesCamerasDetailView_& form() { return *form_; }

    // ---- State the controller sets
    void setPagesEnabled(bool enabled);
    void setModified(bool modified);
    bool isAddressEdited() const { return addressEdited_; }
    int currentTabCode() const;
    bool isPtzTabCurrent() const { return currentTabCode() == 3; }
    bool isDistortionTabCurrent() const { return currentTabCode() == 7; }
    void markChannelValid() { colour(CameraField::channel, true); }
    void markChannelInvalid() { colour(CameraField::channel, false); }
    void markPortValid() { colour(CameraField::port, true); }
    void markPortInvalid() { colour(CameraField::port, false); }
    void markStreamPortValid() { colour(CameraField::streamPort, true); }
    void markStreamPortInvalid() { colour(CameraField::streamPort, false); }
    void markRtspPortValid() { colour(CameraField::rtspPort, true); }
    void markRtspPortInvalid() { colour(CameraField::rtspPort, false); }
    void markEventAddressValid() { colour(CameraField::eventAddress, true); }
    void markEventAddressInvalid() { colour(CameraField::eventAddress, false); }
    void markEventPortValid() { colour(CameraField::eventPort, true); }
    void markEventPortInvalid() { colour(CameraField::eventPort, false); }
    void markMaxStorageValid() { colour(CameraField::maxStorage, true); }
    void markMaxStorageInvalid() { colour(CameraField::maxStorage, false); }
    void showAddressInvalid();
    void hideAddressInvalid();
    void setStreamPortVisible(bool visible);
    void setRtspPortVisible(bool visible);
    void setStreamProfileVisible(bool visible);
    void setChannelVisible(bool visible);
    void setCodecVisible(bool visible);
    void setUseHttpsVisible(bool visible);
    void setEventVideoOnlyVisible(bool visible);
    void setEventUrlVisible(bool hasFeature);
    void setEventAddressVisible(bool hasFeature);
    void setEventPortVisible(bool hasFeature);
    void applyDeviceTypeCapabilities();
    void applyDefaultPorts();
    void fillPtzDevices(const vms_common::kova_core_client::TDeviceSettingsList* list, int ptzDeviceId);
    void setDewarpSettingsEnabled(bool enabled);
    void setPtzControlsEnabled(bool enabled);
    void showDewarpCircle(bool show);
    void setDewarpCircle(double radius, double verticalOffset, double horizontalOffset);
    void restoreDewarpCircle();
    void setDewarpImageAspect(double ratio);
    void setPerspectiveImage(const TRyxMemoryStream& encoded);
    void showDewarpTab(bool show);
    void showOnvifEdgeTab(bool show);
    void showPrivacyMaskTab(bool show);
    void showDorskTab(bool show);
    // The frames and panels the controller's views go into.
    QWidget* vcaFrame() const;
    QWidget* dorskFrame() const;
    QWidget* privacyMaskFrame() const;
    QWidget* liveImageFrameGeneral() const;
    QWidget* liveImageFrameAdvanced() const;
    QWidget* liveImageFrameStreaming() const;
    QWidget* liveImageFramePtz() const;
    QWidget* liveImageFrameOnvifEdge() const;
    QWidget* largePreviewPanel() const;
    QWidget* dewarpPreviewPanel() const;
    QWidget* distortionPreviewPanel() const;
    QWidget* geoLocationFrame() const;
    QWidget* dewarpImageTarget() const;

    // The two polling callbacks, installed by the controller when it enables the view.
    std::function<void()> onPollingSwitch;
    std::function<void()> onPollingInterval;

protected slots:
    void on_edHomePresetTimeout_textEdited(const QString& text);
    void on_btGoToPreset_clicked();
    void on_btSetPreset_clicked();
    void on_btFocusNear_mouseDown(Qt::MouseButton button, int x, int y);
    void on_btFocusNear_mouseUp(Qt::MouseButton button, int x, int y);
    void on_btFocusFar_mouseDown(Qt::MouseButton button, int x, int y);
    void on_btFocusFar_mouseUp(Qt::MouseButton button, int x, int y);
    void on_btIrisOpen_mouseDown(Qt::MouseButton button, int x, int y);
    void on_btIrisOpen_mouseUp(Qt::MouseButton button, int x, int y);
    void on_btIrisClose_mouseDown(Qt::MouseButton button, int x, int y);
    void on_btIrisClose_mouseUp(Qt::MouseButton button, int x, int y);
    void on_btZoomIn_mouseDown(Qt::MouseButton button, int x, int y);
    void on_btZoomIn_mouseUp(Qt::MouseButton button, int x, int y);
    void on_btZoomOut_mouseDown(Qt::MouseButton button, int x, int y);
    void on_btZoomOut_mouseUp(Qt::MouseButton button, int x, int y);
    void on_btZoomIn_2_mouseDown(Qt::MouseButton button, int x, int y);
    void on_btZoomIn_2_mouseUp(Qt::MouseButton button, int x, int y);
    void on_btZoomOut_2_mouseDown(Qt::MouseButton button, int x, int y);
    void on_btZoomOut_2_mouseUp(Qt::MouseButton button, int x, int y);
    void on_imPanTilt_mouseDown(Qt::MouseButton button, int x, int y);
    void on_imPanTilt_mouseMove(Qt::MouseButton button, int x, int y);
    void on_imPanTilt_mouseUp(Qt::MouseButton button, int x, int y);
    void on_imPanTilt_2_mouseDown(Qt::MouseButton button, int x, int y);
    void on_imPanTilt_2_mouseMove(Qt::MouseButton button, int x, int y);
    void on_imPanTilt_2_mouseUp(Qt::MouseButton button, int x, int y);
    void on_btAutoFocus_clicked();
    void on_brAutoIris_clicked();
    void on_pgPresets_cellClicked(int row, int column);
    void on_btAddPreset_clicked();
    void on_btDeletePreset_clicked();
    void on_btDeviceSettings_clicked();
    void on_devicesTabs_currentChanged(int index);
    void controlChange(QObject* sender);
    void valueEdited();
    void addressChange(QObject* sender);
    void addressValueEdited();

private slots:
    void on_cbDeviceType_currentIndexChanged(int index);
    void on_detectDewarpCircel_clicked();
    void on_cbPerspective_clicked();
    void on_btResetPerspective_clicked();
    void on_cbHomePreset_activated(int index);
    void on_cbPresetType_activated(int index);
    void on_cbTimeoutAction_activated(int index);
    void on_pgPresets_cellChanged(int row, int column);
    void on_cxContinuousPTZPolling_clicked();
    void on_sbPTZPollingInterval_valueChanged(int value);
    void domeTypeChanged(int index);
    void rtspOverTCPChanged(bool checked);
    void rtspOverHTTPSChanged(bool checked);

protected:
    void changeEvent(QEvent* event) override;
    void onStatusChanged(const vms_common::kova_core_client::status::Status* status) override;

private:
    struct Fill;

    void refresh(const vms_common::kova_core_client::TDeviceSettingsList* list,
                 const vms_common::kova_core::TDeviceSettings* camera);
    void clearFields();
    void fillFields(const Fill& fill);
    void fillPresets(const vms_common::kova_core::TDeviceSettings& camera);
    void fillStreams(const vms_common::kova_core::TDeviceSettings& camera, bool deviceChanged);
    void fillDewarpLocations();
    void connectFields();
    void clearHiddenFields();
    void applyOnvifEdgeEnabled();
    void applyDewarpAlgorithm();
    void applyPtzEnabling();
    void applyPerspectiveEnabling();
    void applyDewarpingToggle();
    void markModified();
    // The end of an edit of edAddress, edEventAddress or edEventUrl: reported only when it was typed into.
    void typedEditFinished(QLineEdit* edit);
    void colour(CameraField field, bool valid);
    QLineEdit* fieldEdit(CameraField field) const;
    bool hasFeature(const kova::StringList& list) const;
    bool isTabShown(QWidget* page) const;
    void showOptionalTab(QWidget* page, const char* label, bool show);
    int tabCodeOf(const QWidget* page) const;
    void takeOutPlacedViews();
    void padDown(int x, int y);
    void padMove(int x, int y);
    void padUp();
    // Calls the handler, with exceptions caught and logged under the name.
    void call(const char* what, const std::function<void(ICameraDetailHandler&)>& body);

    ICameraDetailHandler* handler_;  // Not owned.
    std::unique_ptr<Ui_SetupDevicesCamerasDetailView_> form_;
    PlavikPerspectiveView perspective_;
    DeviceStreamDetailView streams_;
    CameraCapabilityLists lists_;
    const vms_common::kova_core_client::TDeviceSettingsList* deviceList_ = nullptr;  // Not owned.
    SetupDevicesCamerasDetailLiveImageView* liveImage_ = nullptr;  // Not owned.
    std::function<void()> referenceImageHandler_;
    QWidget* geoLocation_ = nullptr;  // Not owned.
    std::unique_ptr<TDatabaseImageViewer> thumbnailViewer_;
    std::unique_ptr<TDatabaseImageViewer> snapshotViewer_;
    int deviceId_ = -1;
    int homePresetNumber_ = 0;
    int selectedPresetRow_ = 0;
    bool reporting_ = true;
    bool modified_ = false;
    bool padDragging_ = false;
    bool addressEdited_ = false;
    // The three line edits that report at the end of an edit, while typed into since their last report.
    std::set<const QLineEdit*> typedEdits_;
    // The address the shown camera has (the form's at the last fill).
    QString shownAddress_;
    std::string lastNotice_;
    // The reasons the controller gives, each under its field (the address's in laAddressIsValid).
    FieldCheckGroup reasons_;
};
