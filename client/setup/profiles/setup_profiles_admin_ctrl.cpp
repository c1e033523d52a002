/*
 * Runs the profiles page by joining three sources: the server's profile and device lists, the
 * form's callbacks and the preview. Server data is copied into page-owned models under the lists'
 * locks, and the models then notify the form as their view. Choices made on the form come back
 * through the callbacks installed in init, move the current row or device, and end in
 * notifySelection, which unloads settings of another selection, starts the wait and asks the owner
 * for new ones. Profile ids, not rows, link the page to the server's list, because the search
 * filter makes the two orders differ. Packets leave through send, which needs both a server and
 * the sendPacket hook.
 */
#include "client/setup/profiles/setup_profiles_admin_ctrl.h"

#include "client/search/search_bitmap_mask.h"
#include "client/setup/profiles/exposure_window_editor.h"
#include "client/viewer/panels/viewer_panel_kinds.h"
#include "client/widgets/helpers/ui_helpers.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/profiles/profile.h"
#include "common/model/analytics/profiles/profile_list.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/logger/logger.h"

#include <QLayout>
#include <QString>
#include <QVBoxLayout>
#include <QWidget>

#include <exception>
#include <utility>

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core::TProfile;
using vms_common::kova_core::TProfileList;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::network::TNVPacket;

// Members are built in the header's declaration order, not in the order written here, so devices_
// and form_ must stay declared before preview_, which dereferences both. The lambdas capture this,
// which ties them to this one object; the class is not copyable.
SetupProfilesAdminCtrl::SetupProfilesAdminCtrl(std::weak_ptr<vms_common::kova_core_client::IMediaService> media,
                                               std::unique_ptr<TfoProfilesAdmin> form)
    : devices_(std::make_unique<TDeviceSettingsList>(true, false)), form_(std::move(form)),
      preview_(std::make_unique<ProfilePreview>(std::move(media), *form_, *devices_,
                                                [this](vms_common::network::TNVPacket& packet) { send(packet); })),
      wait_(*form_, server_),
      list_(
          profiles_, *form_, server_, [this](vms_common::network::TNVPacket& packet) { send(packet); },
          [this] { notifyRowSelection(); })
{
    // server_ is still null here, so a packet handed to send at this point is dropped; setServer
    // asks again once there is a server.
    preview_->requestPreviewImage();
    profiles_.addView(form_.get());
    settings_.addView(form_.get());
}

SetupProfilesAdminCtrl::~SetupProfilesAdminCtrl()
{
    // Nothing the engine draws may point at the editors once they go.
    preview_.reset();
    // The models hold raw pointers to the form, and form_ is declared after them, so it is
    // destroyed first. Unregistering here keeps them from holding a pointer to a form that is
    // gone.
    settings_.removeView(form_.get());
    profiles_.removeView(form_.get());
}

// Must run before the page can react to anything: until then no form, mask or panel event reaches
// this class.
void SetupProfilesAdminCtrl::init()
{
    TfoViewerPanelLive& panel = preview_->previewPanel();
    panel.setStyleSheet(QStringLiteral(
        "QCustomWidget { border-right: 1px solid #747474; border-bottom: 1px solid #747474; border-left: 1px solid "
        "#262626; border-top: 1px solid #262626;\n}\n"));
    // captionForId is looked up at each call, not captured, so the owner may set or replace the
    // hook after init; without it the caption is empty.
    panel.captionForDevice = [this](uint64_t serverId, int /*deviceId*/) {
        return captionForId ? captionForId(serverId) : std::string();
    };
    form_->setShown(false);
    form_->initForm();
    if (QWidget* frame = form_->previewFrame()) {
        // A layout the form already gave the frame is reused; a new one is made only when there is
        // none, since a QWidget accepts just one.
        if (frame->layout() == nullptr) {
            auto* layout = new QVBoxLayout(frame);
            layout->setContentsMargins(0, 0, 0, 0);
        }
        frame->layout()->addWidget(&panel);
    }
    form_->onDeviceChosen = [this](const std::string& uid) { deviceChosen(uid); };
    form_->onProfileSelectionChanged = [this] { profileSelectionChanged(); };
    form_->onProfileDoubleClicked = [this] { list_.renameProfile(); };
    form_->onProfileDeleteKey = [this] { list_.deleteProfile(); };
    form_->onSearchChanged = [this] { searchChanged(); };
    form_->onControlChanged = [this](ProfileControl control) { controlChanged(control); };
    form_->onCountriesClicked = [this] { countriesClicked(); };
    form_->onPerspectiveChanged = [this] { perspectiveChanged(); };
    form_->onRegionChanged = [this] { regionChanged(); };
    form_->onPerspectiveFlag = [this](int code, bool value) { setPerspectiveFlag(code, value); };
    form_->onPerspectiveNumber = [this](int code, int value) { setPerspectiveNumber(code, value); };
    form_->onPerspectiveCoordinate = [this](int code, float value) { setPerspectiveCoordinate(code, value); };
    form_->onVisibleMaskChanged = [this] { updateMasks(); };
    form_->onClearClicked = [this] { preview_->clearVisibleMask(); };
    // The text passed along is the name under which maskChanged looks up the parameter in the
    // loaded settings, so it must match the parameter's name there exactly.
    preview_->motionMask().onChanged = [this](TCtrlBitmapMask& mask) { maskChanged(mask, "MotionMask"); };
    preview_->pavroMask().onChanged = [this](TCtrlBitmapMask& mask) { maskChanged(mask, "PavroMask"); };
    preview_->exposureWindow().onChanged = [this] { exposureWindowChanged(); };
    // The panel reports its resizes through the same handler: the window is placed again.
    panel.onResized = [this] { exposureWindowChanged(); };
}

// ---------------------------------------------------------------------------------------------------------
// Server data

void SetupProfilesAdminCtrl::setServer(vms_common::kova_core_client::TKovaServer* server)
{
    const bool changed = server != server_;
    // Setting the same server again keeps the wait, the picture and the unsaved records; only a
    // different pointer, null included, discards them.
    if (changed) {
        wait_.finish();
        // A picture of the last server's session stays behind with it, even for a device of the same id.
        preview_->clearPreviewImage();
        // Unsaved changes of records the page no longer shows were the last server's: never another's.
        unsaved_.clear();
    }
    server_ = server;
    // Runs after server_ is assigned, so a modifiedChanged hook that asks for server() already
    // gets the new one.
    if (changed) {
        refreshModified();
    }
    if (server_ == nullptr) {
        return;
    }
    const uint64_t asked = preview_->pictureRequests();
    form_->setDeviceServerFilter(std::to_string(server_->ServerId()));
    // The device list may have been given before the server, when no request could go out: the current
    // device's picture is asked of this server unless the form's choice just asked for it.
    if (changed && preview_->pictureRequests() == asked) {
        preview_->requestPreviewImage();
    }
}

// Rebuilds the entries from scratch and takes the selection from the server's active profile, so a
// row the user had selected before does not survive a reload. With a null list the entries stay
// empty and current stays -1.
void SetupProfilesAdminCtrl::setProfileList(const std::shared_ptr<TProfileList>& list)
{
    profileList_ = list;
    profiles_.profiles.clear();
    profiles_.names.lines.clear();
    profiles_.current = -1;
    if (list) {
        kova::TReadLocker reader(*list->lock);
        for (const TProfile* profile : *list) {
            if (profile == nullptr) {
                continue;
            }
            // The filter is matched against the translated, lower-cased name, while the entry
            // keeps the name as the server has it. filter_ is lower case too, so typing "NIGHT"
            // finds a profile shown as "Night shift".
            const std::string shown = toLowerUtf8(translator_.translate("Settings", profile->name()));
            if (!filter_.empty() && shown.find(filter_) == std::string::npos) {
                continue;
            }
            profiles_.profiles.push_back({profile->name(), profile->id()});
            profiles_.names.lines.push_back(profile->name());
        }
        profiles_.current = profiles_.indexOfId(list->activeProfileId());
    }
    // The read lock ended with the block above, so views and hooks run without it and may lock the
    // list themselves.
    profiles_.notifyViews();
    notifyRowSelection();
    if (profilesReloaded) {
        profilesReloaded(false);
    }
}

void SetupProfilesAdminCtrl::setDeviceList(TDeviceSettingsList* list)
{
    if (list != nullptr) {
        list->lockShared();
        devices_->copyFrom(*list);
        list->unlockShared();
    } else {
        devices_->clear();
    }
    // The camera type is read from the server's own list, not from the page's copy, and is carried
    // out in locals so that the form is called only after the lock is released.
    if (server_ != nullptr && !devices_->isEmpty()) {
        const int id = selectedDeviceId();
        std::string type;
        bool found = false;
        {
            TDeviceSettingsList& serverDevices = *server_->Lists().devices;
            serverDevices.lockShared();
            if (const TDeviceSettings* device = serverDevices.findById(id); device != nullptr && id != -1) {
                type = device->CameraType->getText();
                found = true;
            }
            serverDevices.unlockShared();
        }
        form_->setThermalTabShown(found && type == "Pelmar");
    }
    // A new device list is no choice of a profile: the selection is reported, nothing is activated.
    applyProfileSelection(false);
    // Another server's list comes before that server is set: its picture is asked once it is (setServer).
    const TDeviceSettings* current = devices_->current();
    // The picture is withheld only when both server ids are non-zero and differ: a current device
    // of server 7 while server 3 is set clears it. An id of 0 on either side does not count as a
    // mismatch and the picture is requested.
    if (server_ != nullptr && current != nullptr && current->serverId != 0 && server_->ServerId() != 0 &&
        current->serverId != server_->ServerId()) {
        preview_->clearPreviewImage();
    } else {
        preview_->requestPreviewImage();
    }
}

// Moves the row for a choice made outside the form: the views and rowSelectionChanged are told,
// but this method calls neither profileActivated nor selectionChanged. If the row is already
// current nothing is notified.
void SetupProfilesAdminCtrl::selectProfileById(int profileId)
{
    if (profiles_.profiles.empty()) {
        return;
    }
    const int32_t row = profiles_.indexOfId(profileId);
    if (row != profiles_.current) {
        profiles_.current = row;
        profiles_.notifyViews();
        notifyRowSelection();
    }
}

// Only moves the current index of the page's copy; it neither reports the selection nor requests a
// picture, unlike selectDevice. An unknown id leaves the current device as it was.
void SetupProfilesAdminCtrl::selectDeviceById(int deviceId)
{
    if (devices_->isEmpty()) {
        return;
    }
    if (TDeviceSettings* device = devices_->findById(deviceId)) {
        devices_->setCurrentIndex(devices_->indexOfItem(device));
    }
}

int SetupProfilesAdminCtrl::selectedDeviceId() const
{
    const TDeviceSettings* device = devices_->current();
    return device != nullptr ? device->id->getInteger() : -1;
}

void SetupProfilesAdminCtrl::deviceChosen(const std::string& cameraUid)
{
    selectDevice(devices_->findByUid(cameraUid));
}

// With null the current index is left alone, and the present selection is reported and its picture
// requested again.
void SetupProfilesAdminCtrl::selectDevice(TDeviceSettings* device)
{
    if (device == nullptr) {
        notifySelection();
        preview_->requestPreviewImage();
        return;
    }
    preview_->previewPanel().setDeviceId(device->serverId, device->id->getInteger());
    // Must come before the two calls below: notifySelection reads the current device from
    // devices_, so reporting first would name the previous one.
    devices_->setCurrentIndex(devices_->indexOfItem(device));
    notifySelection();
    preview_->requestPreviewImage();
    updateThermalTab(device);
}

void SetupProfilesAdminCtrl::profileSelectionChanged()
{
    applyProfileSelection(true);
}

void SetupProfilesAdminCtrl::applyProfileSelection(bool chosenByUser)
{
    profiles_.current = form_->currentProfileRow();
    notifyRowSelection();
    if (chosenByUser && profileActivated && server_ != nullptr && server_->Lists().profiles) {
        int index = -1;
        bool alreadyActive = false;
        {
            kova::TReadLocker reader(*server_->Lists().profiles->lock);
            // Turns the selected row into a position in the server's unfiltered list. If the
            // filter leaves only the profile with id 12, it is row 0 on the page but may be index
            // 3 in the list, and profileActivated gets 3.
            index = server_->Lists().profiles->indexOf(selectedProfileId());
            alreadyActive = selectedProfileId() == server_->Lists().profiles->activeProfileId();
        }
        // A list the server sent selects its active profile: activating that again would bring the server's
        // next list to every client, whose pages select it and activate it again, without end. No row (the
        // selection cleared) names no profile to activate.
        if (!alreadyActive && index >= 0) {
            profileActivated(index);
        }
    }
    notifySelection();
}

// Re-filters by reloading the server's list, so the selection returns to the active profile.
// Without a server the stored filter does not change.
void SetupProfilesAdminCtrl::searchChanged()
{
    if (server_ == nullptr) {
        return;
    }
    filter_ = toLowerUtf8(form_->searchText());
    setProfileList(server_->Lists().profiles);
}

int SetupProfilesAdminCtrl::selectedProfileId() const
{
    const int32_t row = profiles_.current;
    if (row < 0 || row >= static_cast<int32_t>(profiles_.profiles.size())) {
        return -1;
    }
    return profiles_.profiles[static_cast<size_t>(row)].id;
}

bool SetupProfilesAdminCtrl::hasSelectedRow() const
{
    return profiles_.current >= 0 && profiles_.current < static_cast<int32_t>(profiles_.profiles.size());
}

void SetupProfilesAdminCtrl::notifySelection()
{
    // All three are needed, the hook included: without selectionChanged nobody would fetch new
    // settings, so the loaded ones are not dropped either.
    if (devices_->current() != nullptr && hasSelectedRow() && selectionChanged) {
        const int profileId = selectedProfileId();
        const int deviceId = selectedDeviceId();
        // Settings loaded for another profile or device go: a change of a control would send them as this
        // selection's. The same selection asked again (a new device list) keeps them while they are renewed.
        if (!loaded_ || profileId != loadedProfile_ || deviceId != loadedDevice_) {
            // Passing null first stores the unsaved edits under the old profile and device. With
            // 5/12 loaded and device 13 chosen, the edits are kept for 5/12 and the form's
            // settings tabs are disabled.
            setDeviceSettings(nullptr);
            // The wait starts before the hook is called: an answer delivered inside the hook ends
            // it through setDeviceSettings, whereas a later start would begin a wait with nothing
            // left to end it.
            wait_.start(profileId, deviceId);
        }
        selectionChanged(profileId, deviceId);
    }
}

void SetupProfilesAdminCtrl::notifyRowSelection()
{
    if (rowSelectionChanged) {
        rowSelectionChanged(hasSelectedRow());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Commands and audit

void SetupProfilesAdminCtrl::send(TNVPacket& packet)
{
    if (server_ == nullptr) {
        return;
    }
    if (!sendPacket) {
        vms_common::logger::Logger::instance().error("Profiles: no packet sender; the command is not sent");
        return;
    }
    try {
        // The packet is usually a local of the calling method, so the hook must not keep the
        // pointer after it returns. Exceptions derived from std::exception end here in the log and
        // do not reach the form's callbacks.
        sendPacket(&packet);
    } catch (const std::exception& e) {
        vms_common::logger::Logger::instance().errorf("%s failed with exception: %s", "SetupProfilesAdminCtrl::send",
                                                      e.what());
    }
}

// ---------------------------------------------------------------------------------------------------------
// Page state

void SetupProfilesAdminCtrl::setShown(bool shown)
{
    form_->setShown(shown);
    if (!shown) {
        // Hiding deactivates the panel; showing the page again does not activate it from here.
        preview_->previewPanel().deactivate();
    }
}

void SetupProfilesAdminCtrl::setReadOnly(bool readOnly)
{
    form_->setReadOnly(readOnly);
    preview_->setReadOnly(readOnly);
}

void SetupProfilesAdminCtrl::setActive(bool active)
{
    form_->setFormEnabled(active);
    if (active) {
        preview_->previewPanel().paintBlank();
    }
}
