/*
 * Drives the camera page: it holds its own copy of the server's camera list, follows the selection
 * in the list view and passes work to helpers for checks, analytics, pictures and PTZ that share
 * the views and that list. Selecting a camera asks about pending changes, stops what ran for the
 * former camera and then fills the form, previews, pictures and map. A single modified flag
 * gathers form and analytics edits and is reported through onChanged. init decides whether the
 * page is usable at all, and enableView cannot overrule that.
 */
#include "client/setup/camera/setup_devices_cameras_ctrl.h"

#include "client/setup/camera/camera_catalogue.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/http/http_message.h"
#include "common/server_link/http/http_request_payload.h"
#include "common/server_link/server/kova_server.h"
#include "common/system/logger/logger.h"

#include <QObject>

#include <utility>

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core_client::TDeviceSettingsList;

namespace {

vms_common::logger::Logger& camerasCtrlLog()
{
    return vms_common::logger::Logger::instance();
}

}  // namespace

// The picture helper sends through a lambda that looks at commands_ only when a packet is sent, so
// the sender may be installed after construction, but before init.
SetupDevicesCamerasCtrl::SetupDevicesCamerasCtrl(const CameraSetupViews& views)
    : views_(views), cameras_(std::make_unique<TDeviceSettingsList>(true, false)),
      context_(std::make_unique<QObject>()), check_(views_, *cameras_),
      analytics_(views_, *cameras_, serverId_, [this] { setModified(true); }),
      pictures_(views_, *cameras_, [this](vms_common::network::TNVPacket& packet) { return commands_.send(packet); }),
      ptz_(views_, *cameras_)
{
}

SetupDevicesCamerasCtrl::~SetupDevicesCamerasCtrl()
{
    // The previews outlive the controller; what their panels do from now on is no caller's business.
    if (views_.previews != nullptr && (viewerActivated_ || viewerReleased_)) {
        views_.previews->setViewerCallbacks(nullptr, nullptr);
    }
}

// The device flags and the packet sender are read here, so they must be set beforehand. Selection
// and catalogue are set up before the sender is tested, so that a disabled page still shows its
// content.
void SetupDevicesCamerasCtrl::init()
{
    if (views_.list == nullptr || views_.detail == nullptr || views_.configObjects == nullptr) {
        camerasCtrlLog().errorf("SetupDevicesCamerasCtrl::init: the camera list, form or configuration objects are "
                                "missing; the camera page stays disabled");
        return;
    }
    views_.list->setSelectionCallback([this](const std::string& uid) { selectCamera(cameras_->findByUid(uid)); });
    fillCameraCatalogue(*views_.detail, withDummyDevice, withWebcamDevice);
    // The small live image with its reference-image button starts on the General tab (the tab shown first,
    // which reports no change); the button asks the server to take the camera's live image as its reference.
    views_.detail->setReferenceImageHandler([this] { pictures_.setReferenceImage(); });
    views_.detail->placeLiveImage(0, true);
    if (!commands_.sendPacket) {
        // Nothing could ever reach the server: the page is shown, but disabled, instead of failing later
        // inside a slot.
        camerasCtrlLog().errorf("SetupDevicesCamerasCtrl::init: no packet sender installed; the camera page stays "
                                "disabled");
        views_.detail->setViewEnabled(false);
        return;
    }
    usable_ = true;
}

// Disabling also drops the modified flag and reports that. Enabling has no effect on the form's
// state as long as init has not succeeded.
void SetupDevicesCamerasCtrl::enableView(bool enabled)
{
    if (!enabled) {
        clearModified();
    }
    if (views_.detail != nullptr) {
        views_.detail->setViewEnabled(enabled && usable_);
    }
}

// Leaving the page blocks the list's notifications, deselects the camera and empties the form. It
// asks no question about pending changes; a caller that wants one has to call askSaveChanges
// first.
void SetupDevicesCamerasCtrl::setActive(bool on)
{
    if (on == active_) {
        return;
    }
    cameras_->notificationsBlocked = !on;
    if (views_.list != nullptr) {
        views_.list->setShown(on);
    }
    if (views_.detail != nullptr) {
        views_.detail->setShown(on);
    }
    if (!on) {
        deselectCamera();
        if (views_.detail != nullptr) {
            views_.detail->showCamera(nullptr);
        }
    }
    active_ = on;
}

void SetupDevicesCamerasCtrl::setServer(const vms_common::kova_core_client::TKovaServer* server)
{
    setServerId(server != nullptr ? server->ServerId() : 0);
}

// With id 0 the list view keeps the last server's id, while the controller itself takes the 0.
void SetupDevicesCamerasCtrl::setServerId(uint64_t serverId)
{
    if (serverId != 0 && views_.list != nullptr) {
        views_.list->setServerId(serverId);
    }
    serverId_ = serverId;
}

void SetupDevicesCamerasCtrl::setDeviceList(TDeviceSettingsList* list)
{
    if (list != nullptr) {
        // The shared lock covers just the copying; everything afterwards works on the controller's
        // own records.
        list->lockShared();
        cameras_->copyFrom(*list);
        list->unlockShared();
    } else {
        // Deselecting comes before clearing, because it looks at the current camera to decide
        // whether there is anything to stop.
        deselectCamera();
        cameras_->clear();
    }
    hidden_.clear();
    if (views_.list == nullptr) {
        return;
    }
    // The list's copies are new records: select the same camera again by uid, which shows its new values.
    const std::string uid = views_.list->currentUid();
    views_.list->clearCurrentUid();
    views_.list->setCurrentUid(uid);
    // If the former camera is no longer in the list, the form is given the list's current camera
    // explicitly.
    if (cameras_->findByUid(uid) == nullptr && views_.detail != nullptr) {
        views_.detail->showCamera(cameras_->current());
    }
}

// The previews take the opposite sense: lifting the mask means not showing it. The value is not
// stored here, so it reaches just the views present at the time of the call.
void SetupDevicesCamerasCtrl::setLiftPrivacyMask(bool lift)
{
    if (views_.vca != nullptr) {
        views_.vca->setLiftPrivacyMask(lift);
    }
    if (views_.dorsk != nullptr) {
        views_.dorsk->setLiftPrivacyMask(lift);
    }
    if (views_.previews != nullptr) {
        views_.previews->setPrivacyMasksShown(!lift);
    }
}

void SetupDevicesCamerasCtrl::deviceSettingsChanged(const TDeviceSettings* settings)
{
    if (settings == nullptr) {
        return;
    }
    TDeviceSettings* camera = cameras_->find(settings->serverId, settings->id->getInteger());
    if (camera == nullptr) {
        return;
    }
    // The stream information is updated on a copy, since the caller's record is const. The
    // existing record is then overwritten in place, so pointers to it stay valid.
    TDeviceSettings incoming(*settings);
    incoming.updateStreamInfo();
    camera->copyFrom(incoming);
    if (views_.detail == nullptr) {
        return;
    }
    const int shown = views_.detail->shownId();
    // If the form shows another camera, only the record changes. A negative id does not count as
    // another camera, and the form is then refreshed too.
    if (shown >= 0 && shown != camera->id->getInteger()) {
        return;
    }
    views_.detail->showCamera(cameras_->current());
}

// The previews take both callbacks together, so the stored other one is handed over again;
// otherwise setting one would remove the other.
void SetupDevicesCamerasCtrl::setViewerActivatedCallback(CameraViewerActivated activated)
{
    viewerActivated_ = std::move(activated);
    if (views_.previews != nullptr) {
        views_.previews->setViewerCallbacks(viewerActivated_, viewerReleased_);
    }
}

void SetupDevicesCamerasCtrl::setViewerReleasedCallback(CameraViewerReleased released)
{
    viewerReleased_ = std::move(released);
    if (views_.previews != nullptr) {
        views_.previews->setViewerCallbacks(viewerActivated_, viewerReleased_);
    }
}

TDeviceSettings* SetupDevicesCamerasCtrl::currentCamera() const
{
    return cameras_->current();
}

// The question comes first, while the former camera is still current, so that saving or reverting
// applies to it. A null camera is allowed: the later steps test for a current camera, so no
// preview starts and the map is left without pins.
void SetupDevicesCamerasCtrl::selectCamera(TDeviceSettings* camera)
{
    askSaveChanges();
    deselectCamera();
    // The reasons were the form's for the camera shown before.
    check_.clearReasons();
    cameras_->setCurrentIndex(cameras_->indexOfItem(camera));
    if (views_.detail != nullptr) {
        views_.detail->showCamera(cameras_->current());
    }
    if (TDeviceSettings* current = cameras_->current()) {
        if (views_.previews != nullptr) {
            views_.previews->start(current->serverId, current->id->getInteger(),
                                   views_.detail != nullptr ? views_.detail->currentTab() : 0);
        }
        pictures_.showThumbnail(current);
    }
    pictures_.refreshDewarpSnapshot(cameras_->current());
    if (views_.geoLocation == nullptr) {
        return;
    }
    // Cleared even when no camera follows, so that the former camera's pin does not stay on the
    // map.
    views_.geoLocation->clearPins();
    if (TDeviceSettings* current = cameras_->current()) {
        CameraGeoLocation location;
        location.enabled = current->GeoMapEnabled->getBool();
        location.latitude = current->Latitude->getDouble();
        location.longitude = current->Longitude->getDouble();
        location.orientation = current->Orientation->getInteger();
        location.icon = current->Icon->getText();
        views_.geoLocation->showLocation(location);
    }
}

// Does nothing when no camera is current, so repeated calls do no harm. The modified flag and the
// form's fields stay as they are; callers deal with those themselves.
void SetupDevicesCamerasCtrl::deselectCamera()
{
    if (cameras_->currentId() == -1) {
        return;
    }
    check_.forgetCamera();
    if (views_.previews != nullptr) {
        views_.previews->stop();
    }
    cameras_->setCurrentIndex(-1);
    if (views_.detail != nullptr) {
        views_.detail->showThumbnail(nullptr);
    }
}

// Setting the flag leaves the analytics helper's own flags alone, while clearing it clears them
// too. onChanged runs on every call, even if the value stays the same, so a listener must cope
// with repeats.
void SetupDevicesCamerasCtrl::setModified(bool on)
{
    if (!on) {
        analytics_.clearModified();
    }
    modified_ = on;
    if (onChanged) {
        onChanged(on);
    }
}

void SetupDevicesCamerasCtrl::clearModified()
{
    modified_ = false;
    analytics_.clearModified();
    if (onChanged) {
        onChanged(false);
    }
}

// An accepted form with edits raises the flag. A refused form clears it, even with analytics edits
// pending. An accepted form without edits clears it only if neither analytics nor masks are
// modified.
void SetupDevicesCamerasCtrl::settingsEdited()
{
    if (views_.detail == nullptr) {
        return;
    }
    const bool acceptable = check_.check();
    if (acceptable && views_.detail->isEdited()) {
        setModified(true);
    } else if (!acceptable || !(analytics_.isVcaModified() || analytics_.isPrivacyModified())) {
        // A form typed back to the camera's own values is no change, unless its analytics or masks hold one.
        clearModified();
    }
}

// The flag is down while an address is being typed; settingsEdited raises it again once the check
// accepts the form.
void SetupDevicesCamerasCtrl::addressEditing()
{
    clearModified();
}

// Returns -1 when nothing was pending and no box appeared, otherwise the box's answer. Anything
// but yes, including a closed box, discards the changes.
int SetupDevicesCamerasCtrl::askSaveChanges()
{
    if (!modified_) {
        return -1;
    }
    QCustomMessageBox box(QMessageBox::Warning, QString(), QCustomMessageBox::tr(kSaveQuestion),
                          QMessageBox::Yes | QMessageBox::No, nullptr, Qt::FramelessWindowHint);
    const int answer = box.exec();
    if (answer == kYes) {
        save();
        return answer;
    }
    // The mask is reverted before setModified(false) below, which clears the analytics flags that
    // mark it as changed.
    analytics_.revertPrivacyMask();
    restoreNames();
    if (views_.detail != nullptr) {
        views_.detail->setEdited(false);
    }
    setModified(false);
    return answer;
}

void SetupDevicesCamerasCtrl::tabChanged(int tab)
{
    if (analytics_.isPrivacyModified()) {
        // Pending privacy edits are kept while their own tab is shown, and asked about when it is left.
        if (tab == 11) {
            analytics_.showPrivacyMask();
            return;
        }
        // The answer does not hold back the change of tab. Going from tab 11 to tab 5 with an
        // edited mask asks the question and then shows the VCA editor either way.
        askSaveChanges();
    }
    switch (tab) {
    case 5:
        analytics_.showVca();
        break;
    case 9:
        analytics_.showDorsk();
        break;
    case 11:
        analytics_.showPrivacyMask();
        break;
    // This tab wants a fresh thumbnail but leaves the live image where the previous tab put it.
    case 7:
        pictures_.requestThumbnail();
        break;
    case 0:
    case 1:
    case 2:
    case 3:
    case 10:
        // The small live image follows the operator into these tabs, with its reference-image button.
        if (views_.detail != nullptr) {
            views_.detail->placeLiveImage(tab, true);
        }
        pictures_.requestThumbnail();
        break;
    // The live image goes back to tab 0, where init placed it, this time with the second argument
    // false.
    default:
        if (views_.detail != nullptr) {
            views_.detail->placeLiveImage(0, false);
        }
        pictures_.requestThumbnail();
        break;
    }
}

void SetupDevicesCamerasCtrl::showVcaDevice()
{
    analytics_.showVca();
}

// The camera's address, port, brand and id are read out first and handed over as plain values, so
// the callback needs no pointer into the list, whose records setDeviceList replaces.
void SetupDevicesCamerasCtrl::openDeviceSettings()
{
    const TDeviceSettings* camera = cameras_->current();
    if (camera == nullptr || !openWebInterface) {
        return;
    }
    const std::string address = camera->CameraAddress->getText();
    const int port = camera->CameraPort->getInteger();
    const int brandId = vms_common::kova_core::getCameraBrandId(camera->CameraType->getText());
    const int id = camera->id->getInteger();
    openWebInterface(address, port, brandId, id);
}

void SetupDevicesCamerasCtrl::setDuplicateAddressCheck(bool on)
{
    check_.setDuplicateAddressCheck(on);
}

void SetupDevicesCamerasCtrl::requestThumbnail()
{
    pictures_.requestThumbnail();
}

// Works on the device id given, not on the current camera as the selection does.
void SetupDevicesCamerasCtrl::requestDewarpSnapshot(int deviceId)
{
    pictures_.requestDewarpSnapshot(deviceId);
}

void SetupDevicesCamerasCtrl::clearDewarpSnapshot()
{
    pictures_.clearDewarpSnapshot();
}

void SetupDevicesCamerasCtrl::detectDewarpCircle()
{
    pictures_.detectDewarpCircle();
}

// This and the PTZ slots below only pass the call on; none of them touches the modified flag
// itself.
void SetupDevicesCamerasCtrl::ptzCommand(int command)
{
    ptz_.ptzCommand(command);
}

void SetupDevicesCamerasCtrl::ptzMove(int x, int y, int mode)
{
    ptz_.ptzMove(x, y, mode);
}

void SetupDevicesCamerasCtrl::gotoPreset()
{
    ptz_.gotoPreset();
}

void SetupDevicesCamerasCtrl::storePreset()
{
    ptz_.storePreset();
}

void SetupDevicesCamerasCtrl::homePresetChanged()
{
    ptz_.homePresetChanged();
}
