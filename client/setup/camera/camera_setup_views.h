// The views and editors the camera setup controller drives, as narrow interfaces: the camera list, the
// detail form, the geolocation view, the three analytics editors, the device configuration objects of the
// camera list and the device-group query. The page that builds the controller hands them over in one
// record (CameraSetupViews); the controller owns none of them.
//
//   CameraSetupViews views{&list, &detail, &geo, &vca, &dorsk, &privacy, &configObjects, &groups};
//   SetupDevicesCamerasCtrl cameras(views);
//
// Everything here is called on the UI thread only.
#pragma once

#include "client/setup/camera/camera_catalogue.h"
#include "client/setup/camera/camera_field_values.h"

#include <QString>

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class DewarpGraphicsView;

namespace vms_common::dome {
class TDomeBase;
}

namespace vms_common::kova_core {
class TDatabaseImage;
class TDeviceSettings;
struct TDeviceStreamInfo;
}  // namespace vms_common::kova_core
namespace vms_common::network {
class HttpMessage;
class HttpRequestPayload;
}  // namespace vms_common::network
namespace vms_common::kova_core_client {
class TDeviceViewer;
class TKovaServerList;
}  // namespace vms_common::kova_core_client

// Told the device viewer a preview panel of the page got, and that a panel let its viewer go.
using CameraViewerActivated = std::function<void(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>&)>;
using CameraViewerReleased = std::function<void()>;

// What the detail form holds at the moment of reading, for the settings text and the validation. The
// fields of the tabs' tables (camera_form_fields.h) are kept under their catalogue keys in `fields`; a
// field has a member of its own here only where code reads it by itself:
// - the fields the form check's rules read (the name, address, log-in, ports, storage, channel, stream
//   profile, location, dome address, home time-out and the event endpoint), the list's name and location;
// - the PTZ settings sent to the camera or its dome the moment they change (preset type, time-out action,
//   polling and its interval);
// - what no table row holds: the device type with brand and model, the stream view's dual streaming, which
//   port fields the type shows, the PTZ tab's home preset, PTZ device and preset names, the dewarping
//   circle and mounting, the correction's sliders (in steps of their own) and the perspective's corners.
// The switches the form itself follows (RTSP over TCP or HTTPS, which exclude each other, and dewarping,
// which the PTZ controls follow) are followed on their widgets, so they are kept by key like the others.
// Choice texts are the current item's text; choice data the current item's data.
struct CameraDetailValues {
    // The tables' other fields, by key.
    CameraFieldValues fields;

    std::string name;  // edName
    std::string deviceType;  // cbDeviceType
    std::string brand;  // laBrandDescription
    std::string model;  // laModelDescription
    std::string address;  // edAddress
    std::string userName;  // edUserName
    std::string password;  // edPassword
    std::string port;  // edPort
    std::string maxStorage;  // edMaxStorage
    std::string presetType;  // cbPresetType
    std::string timeoutAction;  // cbTimeoutAction
    std::string domeAddress;  // edDomeAddress
    std::string location;  // cbLocation's current text
    std::string homePresetTimeout;  // edHomePresetTimeout
    int homePreset = 1;  // index of cbHomePreset plus 1
    std::string channel;  // edChannel
    bool continuousPtzPolling = false;
    int ptzPollingInterval = 0;
    bool dualStreaming = false;  // the stream settings view's dual-streaming box
    std::string streamPort;  // edStreamPort
    bool streamPortShown = false;
    std::string rtspPort;  // edRtspPort
    bool rtspPortShown = false;
    std::string streamProfile;  // edStreamProfile
    int ptzDeviceId = 0;  // cbPTZDevice's current data; 0 when no item is current
    int dewarpRadiusCompensation = 0;  // of the dewarping view
    std::string dewarpLocation;  // cbDewarpLocation's current data
    int dewarpCenterOffsetX = 0;
    int dewarpCenterOffsetY = 0;
    int dewarpWidth = 0;
    int dewarpHeight = 0;
    int distortionSlider = 0;  // hsDistortionCorrection
    int zoomSlider = 100;  // hsZoomCorrection
    // x1, y1, x2, y2, x3, y3, x4, y4 of the perspective view's corners.
    std::array<double, 8> perspectiveCorners{};
    // The second column of the preset table pgPresets, top row first.
    std::vector<std::string> presetNames;
    std::string eventHost;  // edEventAddress
    std::string eventPort;  // edEventPort
    bool eventPortShown = false;
    std::string eventUrl;  // edEventUrl

    // The stored settings the two sliders stand for: a millionth of a step, negative; a hundredth.
    float distortionCoefficient() const { return static_cast<float>(distortionSlider * -0.000001); }
    float perspectiveZoom() const { return static_cast<float>(zoomSlider) / 100.0F; }
};

// Fields the validation colours: valid "#cccccc", invalid "#de0813".
enum class CameraField {
    name,
    address,
    userName,
    password,
    port,
    maxStorage,
    domeAddress,
    location,
    homePresetTimeout,
    channel,
    streamPort,
    rtspPort,
    streamProfile,
    eventAddress,
    eventPort,
    eventUrl,
};

// The camera list of the page (the device configuration objects of kind 3 of the bound server).
class ICameraListView {
public:
    // Only that server's devices are listed.
    virtual void setServerId(uint64_t serverId) = 0;
    // Called with the uid of the row the operator (or setCurrentUid) selects.
    virtual void setSelectionCallback(std::function<void(const std::string& uid)> callback) = 0;
    virtual std::string currentUid() const = 0;
    virtual void clearCurrentUid() = 0;
    // Selects the row and runs the selection callback with the uid.
    virtual void setCurrentUid(const std::string& uid) = 0;
    // The uid of the first row; "-" when the list is empty.
    virtual std::string firstUid() const = 0;
    virtual void refilter() = 0;
    // The row's status follows the camera's (configuration type 3).
    virtual void subscribeStatus(const std::string& uid) = 0;
    virtual void unsubscribeStatus(const std::string& uid) = 0;
    virtual void setShown(bool shown) = 0;

protected:
    ~ICameraListView() = default;
};

// The camera detail form.
class ICameraDetailView : public ICameraCatalogueTarget {
public:
    // The form fills itself from the camera (null: empty form).
    virtual void showCamera(const vms_common::kova_core::TDeviceSettings* camera) = 0;
    // The id of the camera shown; -1 when none.
    virtual int shownId() const = 0;
    virtual CameraDetailValues values() const = 0;
    // The stream settings view's records.
    virtual std::vector<vms_common::kova_core::TDeviceStreamInfo> streams() const = 0;
    // The edited mark: set by the form when the operator changes a control.
    virtual bool isEdited() const = 0;
    virtual void setEdited(bool edited) = 0;
    virtual void markField(CameraField field, bool valid) = 0;
    // The reason the field refuses its input, in words under it (empty: the field takes its input).
    virtual void setFieldReason(CameraField field, const QString& reason) = 0;
    // laAddressIsValid ("Address is invalid").
    virtual void setAddressInvalidShown(bool shown) = 0;
    virtual void setViewEnabled(bool enabled) = 0;
    virtual void setShown(bool shown) = 0;

    // ---- Pictures
    // The current tab's code (3 PTZ, 7 Correction...).
    virtual int currentTab() const = 0;
    // The current row of the presets table pgPresets; -1 when none.
    virtual int currentPresetRow() const = 0;
    // Width and height in pixels of the widget that shows the preset thumbnail, as it is now.
    virtual std::pair<int, int> thumbnailFrameSize() const = 0;
    // Shows a copy of the picture in the thumbnail viewer (and, on the Correction tab, under the
    // perspective shape); null clears and hides the viewer.
    virtual void showThumbnail(const vms_common::kova_core::TDatabaseImage* picture) = 0;
    // Shows a copy of the snapshot under the dewarping circle and enables frDewarpSettingsContainer, the
    // circle visible for the algorithm "Ryx"; null clears the picture, hides the circle and disables the frame.
    virtual void showDewarpSnapshot(const vms_common::kova_core::TDatabaseImage* picture) = 0;
    virtual DewarpGraphicsView* dewarpView() = 0;
    // A short notice to the operator on the form.
    virtual void showNotice(const std::string& text) = 0;
    // Moves the small live image view (with the thumbnail viewer) into the frame frLiveImage... of the tab
    // (0 General, 1 Advanced, 2 Streaming, 3 PTZ, 10 Onvif Edge), shows it and shows or hides its
    // reference-image button btSetRefImage.
    virtual void placeLiveImage(int frameTab, bool referenceButtonShown) = 0;
    // What the live image view's reference-image button (btSetRefImage) runs; replaces the previous one.
    virtual void setReferenceImageHandler(std::function<void()> handler) = 0;
    // Width and height in pixels of the PTZ tab's pan and tilt pad imPanTilt (it sizes both pads).
    virtual std::pair<int, int> panTiltPadSize() const = 0;

protected:
    ~ICameraDetailView() = default;
};

// What the geolocation view holds.
struct CameraGeoLocation {
    bool enabled = false;  // cbEnable
    double latitude = 0;  // dspLatitude
    double longitude = 0;  // dspLongitude
    int orientation = 0;  // sbOrientation
    std::string icon;  // cbIconType's current data
};

class ICameraGeoLocationView {
public:
    virtual void clearPins() = 0;
    // Shows the values, then updates the pin and the map centre.
    virtual void showLocation(const CameraGeoLocation& location) = 0;
    virtual CameraGeoLocation location() const = 0;

protected:
    ~ICameraGeoLocationView() = default;
};

// The VCA rule-set editor of the VCA tab.
class IVcaRuleSetEditor {
public:
    // Shows the camera (server id and id both non-zero) and asks it for its configuration; otherwise drops
    // what it holds.
    virtual void show(uint64_t serverId, int deviceId) = 0;
    // A camera's REST reply with its body, as its server sent it; processed only when boundServerId is the
    // server of the camera it shows.
    virtual void handleReply(const vms_common::network::HttpRequestPayload& reply, uint64_t boundServerId) = 0;
    // The enabled flag of its settings model ("VcaActive").
    virtual bool isVcaActive() const = 0;
    // Writes the rule sets and settings of the camera it shows to that camera.
    virtual void storeRuleSets() = 0;
    // Whether the logged-in user may see the camera without its privacy masks.
    virtual void setLiftPrivacyMask(bool lift) = 0;
    // The recording servers through which its requests reach the camera (not owned; null: none).
    virtual void setServerList(vms_common::kova_core_client::TKovaServerList* servers) = 0;

protected:
    ~IVcaRuleSetEditor() = default;
};

// The object-counting editor of the Dorsk tab.
class IObjectCountingEditor {
public:
    virtual void show(uint64_t serverId, int deviceId) = 0;
    // A camera's reply with its body, as its server sent it; taken only when boundServerId is the server of
    // the camera it shows (device ids are per server).
    virtual void handleReply(const vms_common::network::HttpRequestPayload& reply, uint64_t boundServerId) = 0;
    virtual bool isDorskActive() const = 0;
    // Whether it holds the configuration it loaded from that camera (an unloaded editor holds an empty one).
    virtual bool holdsConfigurationOf(uint64_t serverId, int deviceId) const = 0;
    virtual void store() = 0;
    virtual void setLiftPrivacyMask(bool lift) = 0;
    // The recording servers through which its requests reach the camera (not owned; null: none).
    virtual void setServerList(vms_common::kova_core_client::TKovaServerList* servers) = 0;

protected:
    ~IObjectCountingEditor() = default;
};

// The privacy-mask editor.
class IPrivacyMaskEditor {
public:
    virtual void show(uint64_t serverId, int deviceId) = 0;
    // A camera's reply with its body, as its server sent it.
    virtual void handleReply(const vms_common::network::HttpRequestPayload& reply) = 0;
    virtual void store() = 0;
    // Drops its unsaved changes.
    virtual void revert() = 0;
    // The recording servers through which its requests reach the camera (not owned; null: none).
    virtual void setServerList(vms_common::kova_core_client::TKovaServerList* servers) = 0;

protected:
    ~IPrivacyMaskEditor() = default;
};

// The device configuration objects (kind 3) the camera list shows.
class ICameraConfigObjects {
public:
    virtual void addCamera(const vms_common::kova_core::TDeviceSettings& camera) = 0;
    // A copy's object also holds its id and location.
    virtual void addCameraCopy(const vms_common::kova_core::TDeviceSettings& camera) = 0;
    virtual void removeByUid(const std::string& uid) = 0;
    // Sets the members "Name" and "LocationName" of the uid's object.
    virtual void setNameAndLocation(const std::string& uid, const std::string& name, const std::string& location) = 0;

protected:
    ~ICameraConfigObjects() = default;
};

// Whether a device is in a device group of the user-management service, and its removal from them.
class IDeviceGroupQuery {
public:
    enum class Membership { notMember, member, unknown };
    // The answer comes later on the UI thread, or never; a new query drops the previous one's answer.
    virtual void query(int deviceId, uint64_t serverId, std::function<void(Membership)> answer) = 0;
    virtual void removeDevice(uint64_t serverId, int deviceId) = 0;

protected:
    ~IDeviceGroupQuery() = default;
};

// The live previews of the page: its four preview panels (dewarping, live image, Live tab, distortion) and
// the analytics editors' preview panels, with the device viewers they hold.
class ICameraPreviews {
public:
    // Points every preview at the camera in one update of the media engine's sources, the three analytics
    // editors' included; the editor whose tab (5 VCA, 9 object counting, 11 privacy mask) is currentTab
    // loads the camera's configuration at once.
    virtual void start(uint64_t serverId, int deviceId, int currentTab) = 0;
    // Detaches every preview.
    virtual void stop() = 0;
    // The dome driver of the viewer that the tab's panel holds (0, 1, 2, 3, 10 the live image, 4 the Live
    // tab, 5 the VCA editor's, 6 dewarping, 7 distortion, 11 the privacy-mask editor's); empty for any
    // other tab, without a viewer or for a camera without a dome.
    virtual std::shared_ptr<vms_common::dome::TDomeBase> domeOfTab(int tab) const = 0;
    // Viewer flag 32 (privacy masks drawn) on all four preview panels.
    virtual void setPrivacyMasksShown(bool shown) = 0;
    // Every preview panel of the page, the editors' own included, calls `activated` with the device viewer
    // it gets and `released` when it lets one go; empty functions are skipped. Replaces the previous pair.
    virtual void setViewerCallbacks(CameraViewerActivated activated, CameraViewerReleased released) = 0;

protected:
    ~ICameraPreviews() = default;
};

// The page's views and editors for the controller; none is owned by it, each outlives it.
struct CameraSetupViews {
    ICameraListView* list = nullptr;
    ICameraDetailView* detail = nullptr;
    ICameraGeoLocationView* geoLocation = nullptr;
    IVcaRuleSetEditor* vca = nullptr;
    IObjectCountingEditor* dorsk = nullptr;
    IPrivacyMaskEditor* privacyMask = nullptr;
    ICameraConfigObjects* configObjects = nullptr;
    IDeviceGroupQuery* deviceGroups = nullptr;
    ICameraPreviews* previews = nullptr;
};
