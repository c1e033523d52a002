// Adding, copying and deleting cameras, and filtering and sorting the camera list.
#include "client/setup/camera/setup_devices_cameras_ctrl.h"

#include "client/setup/camera/camera_record_factory.h"
#include "client/widgets/dialogs/custom_message_box.h"
#include "client/widgets/dialogs/delete_question.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/system/logger/logger.h"

#include <QObject>
#include <QTimer>

#include <algorithm>
#include <exception>
#include <memory>

using vms_common::kova_core::TDeviceSettings;
using vms_common::network::TNVPacket;

namespace {

std::string listOpsLower(std::string text)
{
    std::transform(text.begin(), text.end(), text.begin(),
                   [](char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; });
    return text;
}

const char* listOpsDeleteText(bool inGroup, bool onPump)
{
    if (inGroup && onPump) {
        return "Device is assigned to a deviceGroup and pump! \nAre you sure you want to delete this device and it's "
               "recorded data?";
    }
    if (inGroup) {
        return "Device is assigned to a deviceGroup! \nAre you sure you want to delete this device and it's recorded "
               "data?";
    }
    if (onPump) {
        return "Device is assigned to a pump! \nAre you sure you want to delete this device and it's recorded data?";
    }
    return "Are you sure you want to delete this device and it's recorded data?";
}

}  // namespace

void SetupDevicesCamerasCtrl::addCamera()
{
    if (serverId_ == 0 || views_.list == nullptr || views_.configObjects == nullptr) {
        return;
    }
    // Pending changes of the shown camera are settled before another camera takes the form.
    askSaveChanges();
    std::unique_ptr<TDeviceSettings> camera;
    try {
        camera = createCameraSettings(serverId_);
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", "addCamera", e.what());
        return;
    }
    views_.configObjects->addCamera(*camera);
    deselectCamera();
    const std::string uid = camera->CameraUid->getText();
    cameras_->add(camera.release());
    sort(cameras_->sortMode());
    views_.list->setCurrentUid(uid);
    views_.list->refilter();
    views_.list->subscribeStatus(uid);
    // Validated as the form now shows it: a new camera counts as modified only once the operator edits it.
    settingsEdited();
}

void SetupDevicesCamerasCtrl::copyCamera()
{
    if (cameras_->current() == nullptr || views_.list == nullptr || views_.configObjects == nullptr) {
        return;
    }
    askSaveChanges();
    const TDeviceSettings* source = cameras_->current();
    if (source == nullptr) {
        return;
    }
    std::unique_ptr<TDeviceSettings> copy;
    try {
        copy = duplicateCameraSettings(*source);
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", "copyCamera", e.what());
        return;
    }
    views_.configObjects->addCameraCopy(*copy);
    deselectCamera();
    const std::string uid = copy->CameraUid->getText();
    cameras_->add(copy.release());
    views_.list->setCurrentUid(uid);
    views_.list->refilter();
    views_.list->subscribeStatus(uid);
    // A valid copy is modified at once: its first save creates it, after the duplicate-address question.
    views_.detail->setEdited(true);
    check_.setDuplicateAddressCheck(true);
    settingsEdited();
}

void SetupDevicesCamerasCtrl::deleteCamera()
{
    const TDeviceSettings* camera = cameras_->current();
    if (camera == nullptr) {
        return;
    }
    const int id = camera->id->getInteger();
    const uint64_t server = camera->serverId;
    const std::string uid = camera->CameraUid->getText();
    if (camera->isNew) {
        // Only the client knows it: nothing to ask, nothing to tell the server.
        removeCameraLocally();
        return;
    }
    if (id < 0 || (exportInProgress && exportInProgress(id))) {
        return;
    }
    const bool onPump = pumpAssigned ? pumpAssigned(id) : false;
    if (views_.deviceGroups == nullptr) {
        confirmDelete(uid, id, server, false, onPump);
        return;
    }
    // The user-management service may be slow or gone: the question comes with its answer or at the
    // deadline, and an unknown answer is worded as "in a group" so the operator is still warned.
    const uint64_t generation = ++deleteGeneration_;
    auto answered = std::make_shared<bool>(false);
    auto finish = [this, generation, answered, uid, id, server, onPump](bool inGroup) {
        if (*answered || generation != deleteGeneration_) {
            return;
        }
        *answered = true;
        confirmDelete(uid, id, server, inGroup, onPump);
    };
    QTimer::singleShot(groupQueryDeadline, context_.get(), [finish] { finish(true); });
    QObject* context = context_.get();
    views_.deviceGroups->query(id, server, [finish, context](IDeviceGroupQuery::Membership membership) {
        // The answer is handed on through the event loop, so a service answering at once still finds the
        // controller outside its own call.
        QTimer::singleShot(0, context,
                           [finish, membership] { finish(membership != IDeviceGroupQuery::Membership::notMember); });
    });
}

void SetupDevicesCamerasCtrl::confirmDelete(const std::string& uid, int deviceId, uint64_t serverId, bool inGroup,
                                            bool onPump)
{
    if (!askToDelete(QCustomMessageBox::tr(listOpsDeleteText(inGroup, onPump)))) {
        return;
    }
    // The operator may have picked another camera while the question waited for its answer.
    if (cameras_->current() == nullptr || cameras_->current()->CameraUid->getText() != uid) {
        return;
    }
    if (!commands_.sendDelete(deviceId)) {
        return;
    }
    removeCameraLocally();
    if (views_.deviceGroups != nullptr) {
        views_.deviceGroups->removeDevice(serverId, deviceId);
    }
    if (removePumpAssignments) {
        removePumpAssignments(deviceId);
    }
    CameraDeviceCommands::auditDelete(deviceId, serverId);
}

void SetupDevicesCamerasCtrl::removeCameraLocally()
{
    TDeviceSettings* camera = cameras_->current();
    if (camera == nullptr) {
        return;
    }
    if (views_.configObjects == nullptr) {
        return;
    }
    const std::string uid = camera->CameraUid->getText();
    // The camera goes with its changes: nothing is left to ask about when the next one is selected.
    clearModified();
    deselectCamera();
    if (views_.list != nullptr) {
        views_.list->unsubscribeStatus(uid);
    }
    views_.configObjects->removeByUid(uid);
    hidden_.erase(std::remove(hidden_.begin(), hidden_.end(), camera), hidden_.end());
    cameras_->remove(camera);
    cameras_->setCurrentIndex(-1);
    if (views_.list != nullptr) {
        views_.list->setCurrentUid(views_.list->firstUid());
        views_.list->refilter();
    }
    if (cameras_->current() == nullptr && views_.detail != nullptr) {
        views_.detail->showCamera(nullptr);
    }
}

void SetupDevicesCamerasCtrl::nameOrLocationEdited()
{
    const TDeviceSettings* camera = cameras_->current();
    if (camera == nullptr || views_.detail == nullptr) {
        return;
    }
    const CameraDetailValues values = views_.detail->values();
    // A refused name stays on its field alone: the list keeps the name the camera has.
    const std::string name = check_.nameReason(values.name).isEmpty() ? values.name : camera->getDisplayName();
    views_.configObjects->setNameAndLocation(camera->CameraUid->getText(), name, values.location);
}

void SetupDevicesCamerasCtrl::restoreNames()
{
    const TDeviceSettings* camera = cameras_->current();
    if (camera == nullptr || views_.configObjects == nullptr) {
        return;
    }
    views_.configObjects->setNameAndLocation(camera->CameraUid->getText(), camera->getDisplayName(),
                                             camera->LocationName->getText());
}

void SetupDevicesCamerasCtrl::filter(const std::string& text)
{
    hidden_.clear();
    if (!text.empty()) {
        for (int32_t i = 0; i < cameras_->count(); ++i) {
            const TDeviceSettings* camera = cameras_->get(i);
            const bool found = listOpsLower(camera->getDisplayName()).find(text) != std::string::npos ||
                               listOpsLower(camera->CameraAddress->getText()).find(text) != std::string::npos ||
                               listOpsLower(camera->CameraType->getText()).find(text) != std::string::npos;
            if (!found) {
                hidden_.push_back(camera);
            }
        }
    }
    cameras_->notifyViews();
    if (views_.list != nullptr) {
        views_.list->refilter();
    }
}

bool SetupDevicesCamerasCtrl::isVisible(const TDeviceSettings* camera) const
{
    return std::find(hidden_.begin(), hidden_.end(), camera) == hidden_.end();
}

void SetupDevicesCamerasCtrl::sort(int key)
{
    switch (key) {
    case 0:
        cameras_->sortByName(true);
        break;
    case 1:
        cameras_->sortByAddress(true);
        break;
    case 2:
        cameras_->sortByType(true);
        break;
    case 3:
        cameras_->sortById(true);
        break;
    default:
        break;
    }
}
