// The settings half of the "Profiles" page: one device's analytics settings in the selected profile, shown
// in the form, changed there and sent to the server on the owner's save.
#include "client/setup/profiles/exposure_window_editor.h"
#include "client/setup/profiles/profile_settings_converter.h"
#include "client/setup/profiles/setup_profiles_admin_ctrl.h"

#include "client/search/search_bitmap_mask.h"
#include "client/setup/camera/plavik_perspective_view.h"
#include "common/base/streams/memory_stream.h"
#include "common/base/threads/thread_locks.h"
#include "common/model/analytics/settings/process_settings.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/model/functions/peer_text_cipher.h"
#include "common/model/param/param_types.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/server_link/server/kova_server_lists.h"
#include "common/system/logger/logger.h"

#include <QPolygonF>
#include <QString>

#include <algorithm>
#include <iterator>
#include <utility>

using vms_common::kova_core::TDeviceSettings;
using vms_common::kova_core::TProcessSettings;
using vms_common::kova_core_client::TDeviceSettingsList;
using vms_common::network::NVKind;
using vms_common::network::TNVPacket;

// Replaces the shown record in a fixed order: keep the old edits, copy the new settings twice
// (loaded_ for editing, held_ for comparison), bring back edits kept for this record, then fill
// the form. When the server renews the settings of the same selection, its edits pass through
// unsaved_ and come back, so they survive the renewal.
void SetupProfilesAdminCtrl::setDeviceSettings(std::shared_ptr<TProcessSettings> settings)
{
    // Must come first: it compares loaded_ with held_ and files the result under loadedProfile_
    // and loadedDevice_, all of which are overwritten below.
    keepUnsavedEdits();
    held_.reset();
    if (!settings) {
        loaded_.reset();
        form_->setSettingsTabsEnabled(false);
        loadedProfile_ = -1;
        loadedDevice_ = -1;
        // The page can stay modified with nothing loaded, because records kept in unsaved_ still
        // wait for the save.
        refreshModified();
        return;
    }
    // The page edits a copy of its own: the server's record stays what the server sent.
    auto copy = std::make_shared<TProcessSettings>();
    held_ = std::make_unique<TProcessSettings>();
    {
        // One lock covers both copies, so loaded_ and held_ start from the same state and a change
        // by another thread cannot show up as an edit.
        kova::TReadLocker reader(settings->lock());
        copy->assign(*settings);
        held_->assign(*settings);
    }
    loaded_ = std::move(copy);
    form_->setSettingsTabsEnabled(true);
    // The record is identified by the page's selection, not by the ids inside the settings, so
    // callers must pass settings of the current selection; settingsAnswered checks this
    // beforehand.
    loadedProfile_ = selectedProfileId();
    loadedDevice_ = selectedDeviceId();
    wait_.finish();
    if (server_ != nullptr) {
        const int id = selectedDeviceId();
        std::string framerate;
        TDeviceSettingsList& serverDevices = *server_->Lists().devices;
        serverDevices.lockShared();
        // With no device selected or found, framerate stays empty and the row is shown. The text
        // is copied out so that the form is called after the unlock.
        if (const TDeviceSettings* device = id != -1 ? serverDevices.findById(id) : nullptr) {
            framerate = device->Stream1Framerate->getText();
        }
        serverDevices.unlockShared();
        // A camera with a frame rate of its own stream has no profile frame rate to choose.
        form_->setFramerateRowShown(framerate.empty());
    }
    {
        // The server's values as the form holds them: unchanged controls compare equal to them.
        ProfileDeviceSettingsModel roundTrip;
        // Without this pass, a value the model stores in another shape than the server would
        // differ as soon as takeEdits writes the model back, and the page would be modified right
        // after loading.
        processSettingsToModel(held_.get(), roundTrip);
        modelToProcessSettings(roundTrip, *held_);
    }
    // Unsaved changes of this record, made before another selection was shown, come back.
    const auto kept = std::find_if(unsaved_.begin(), unsaved_.end(), [this](const UnsavedSettings& record) {
        return record.profileId == loadedProfile_ && record.deviceId == loadedDevice_;
    });
    if (kept != unsaved_.end()) {
        // Only loaded_ takes the kept text; held_ keeps the server's values, so the page still
        // counts as modified and a revert still has something to return to.
        loaded_->fromText(kept->text);
        // The record is now the shown one. Leaving it in unsaved_ would send it a second time at
        // the save and keep the page modified after the edits are undone.
        unsaved_.erase(kept);
    }
    // This order matters: showLoaded fills settings_ from the new record, and takeEdits then
    // writes settings_ back. The other way round, the previous record's values would be written
    // into this one.
    showLoaded();
    takeEdits();
}

// Accepts an answer by device and profile. With device 12 and profile 5 selected, answers for 12/5
// and 12/0 are taken, while 12/6 and 13/5 are dropped and the wait goes on.
void SetupProfilesAdminCtrl::settingsAnswered(const std::shared_ptr<TProcessSettings>& settings)
{
    // The check for -1 is needed beside the comparison: cast to uint32_t, -1 becomes 4294967295,
    // which an answer's process id could equal.
    if (!settings || settings->processId() != static_cast<uint32_t>(selectedDeviceId()) || selectedDeviceId() == -1) {
        return;
    }
    const int profileId = selectedProfileId();
    if (profileId == -1 || (settings->profileId() != 0 && settings->profileId() != static_cast<uint32_t>(profileId))) {
        return;
    }
    setDeviceSettings(settings);
}

// Writes the whole model, not just the changed control, into loaded_, so settings_ must hold this
// record's values before the call. With nothing loaded only the modified state is refreshed.
void SetupProfilesAdminCtrl::takeEdits()
{
    if (loaded_) {
        // The block releases the write lock before refreshModified, which takes a read lock on the
        // same record through loadedChanged.
        kova::TWriteLocker writer(loaded_->lock());
        modelToProcessSettings(settings_, *loaded_);
    }
    refreshModified();
}

// Compares the two records as text, so an edit that is undone by hand stops counting: a value
// changed from 10 to 12 and back to 10 gives equal texts. False when either record is absent.
bool SetupProfilesAdminCtrl::loadedChanged() const
{
    if (!loaded_ || !held_) {
        return false;
    }
    kova::TReadLocker reader(loaded_->lock());
    return loaded_->toText(std::string(), false) != held_->toText(std::string(), false);
}

// Derives the state from the data instead of trusting a flag, and tells the hook only on a
// transition, so it may be called after each edit at no cost to the owner.
void SetupProfilesAdminCtrl::refreshModified()
{
    const bool modified = loadedChanged() || !unsaved_.empty();
    if (!modified) {
        perspectiveEdited_ = false;
        regionEdited_ = false;
    }
    if (modified == modified_) {
        return;
    }
    // Stored before the hook runs, so a hook that asks isModified gets the new value.
    modified_ = modified;
    if (modifiedChanged) {
        modifiedChanged(modified);
    }
}

// Relies on loaded_, held_ and the two loaded ids still belonging to the same record. A record
// without differences is not kept, so the save does not send it.
void SetupProfilesAdminCtrl::keepUnsavedEdits()
{
    if (!loadedChanged() || loadedProfile_ == -1 || loadedDevice_ == -1) {
        return;
    }
    std::string text;
    {
        kova::TReadLocker reader(loaded_->lock());
        // Kept as text because loaded_ is replaced right after this; the text is also the form in
        // which sendSettingsText sends it and fromText restores it.
        text = loaded_->toText(std::string(), false);
    }
    const auto kept = std::find_if(unsaved_.begin(), unsaved_.end(), [this](const UnsavedSettings& record) {
        return record.profileId == loadedProfile_ && record.deviceId == loadedDevice_;
    });
    // Overwriting an existing entry keeps one entry for each pair of profile and device, with the
    // latest edits.
    if (kept != unsaved_.end()) {
        kept->text = std::move(text);
    } else {
        unsaved_.push_back({loadedProfile_, loadedDevice_, std::move(text)});
    }
}

// Builds the packet from the profile id, the device id and the enciphered settings text, in that
// order. False means that no packet was made, and the caller then keeps the changes.
bool SetupProfilesAdminCtrl::sendSettingsText(int profileId, int deviceId, const std::string& text)
{
    if (text.empty() || server_ == nullptr) {
        return false;
    }
    const std::string enciphered = vms_common::kova_core::encipherForPeer(text, "SetupProfilesAdminCtrl::send");
    // An empty result means the text could not be enciphered; returning here keeps the settings
    // from going out in plain text.
    if (enciphered.empty()) {
        return false;
    }
    TNVPacket packet(kDeviceSettings);
    // The fields are written as 4 raw bytes from these addresses, so the fixed-width locals must
    // match the length given to addField.
    const int32_t profile = profileId;
    const int32_t device = deviceId;
    packet.addField(kSettingsProfileField, &profile, 4, NVKind::Field);
    packet.addField(kDeviceIdField, &device, 4, NVKind::Field);
    vms_common::network::NVPacketTextWriter(packet).write(enciphered);
    send(packet);
    return true;
}

// Sends the kept records first and the shown one last, each only if it has changes. Afterwards the
// page is unmodified unless a record was held back, in which case it stays changed and goes out
// with the next save.
void SetupProfilesAdminCtrl::commitPendingEdits()
{
    if (loaded_) {
        kova::TWriteLocker writer(loaded_->lock());
        modelToProcessSettings(settings_, *loaded_);
    }
    for (auto record = unsaved_.begin(); record != unsaved_.end();) {
        // erase returns the iterator after the removed record, so the loop must not advance again;
        // a record that was not sent is stepped over and kept.
        record = sendSettingsText(record->profileId, record->deviceId, record->text) ? unsaved_.erase(record)
                                                                                     : std::next(record);
    }
    if (loadedChanged()) {
        // The text is copied out under the lock and sent after its release, so the sender hook
        // does not run while the record is locked.
        std::string text;
        {
            kova::TReadLocker reader(loaded_->lock());
            text = loaded_->toText(std::string(), false);
        }
        if (sendSettingsText(loadedProfile_, loadedDevice_, text)) {
            kova::TReadLocker reader(loaded_->lock());
            // What was just sent becomes the new basis for comparison; without this the page would
            // stay modified and the next save would send the same text again.
            held_->assign(*loaded_);
        }
    }
    refreshModified();
}

// Needs loaded_ to be set, as it is dereferenced unchecked; both callers make sure of it.
void SetupProfilesAdminCtrl::showLoaded()
{
    {
        kova::TReadLocker reader(loaded_->lock());
        processSettingsToModel(loaded_.get(), settings_);
    }
    // While the flag is set, updateMasks returns at once, so view updates that lead back to it do
    // nothing. The editors are rebuilt once below, when the form holds all values.
    loading_ = true;
    settings_.notifyViews();
    loading_ = false;
    updateMasks();
}

// Also drops the edits of records no longer shown; those need no restoring, since their settings
// are loaded afresh when they are selected again.
void SetupProfilesAdminCtrl::revertEdits()
{
    unsaved_.clear();
    if (loaded_ && held_) {
        // assign takes the record's own write lock: holding it here as well would wait on itself.
        loaded_->assign(*held_);
        showLoaded();
    }
    refreshModified();
}

// Tells the hook on each call, even if the state is unchanged, unlike refreshModified. The value
// lasts only until the next refreshModified, which computes it anew from the records.
void SetupProfilesAdminCtrl::setModified(bool modified)
{
    clearModified(modified);
    if (modifiedChanged) {
        modifiedChanged(modified);
    }
}

// Takes either value despite its name: true sets the state and leaves the two edited flags alone,
// false resets them as well.
void SetupProfilesAdminCtrl::clearModified(bool modified)
{
    modified_ = modified;
    if (!modified) {
        perspectiveEdited_ = false;
        regionEdited_ = false;
    }
}

// Handles the controls that affect one another here and passes the rest to storeControl. Each path
// ends in takeEdits, so one event updates the model, the record and the modified state.
void SetupProfilesAdminCtrl::controlChanged(ProfileControl control)
{
    const ProfileFormValues values = form_->values();
    switch (control) {
    case ProfileControl::motionActive:
        settings_.motionActive = values.motionActive;
        // Storage on motion needs motion detection.
        if (!values.motionActive && settings_.storageMode == 1) {
            settings_.storageMode = 0;
            form_->setStorageMode(0);
        }
        break;
    case ProfileControl::storageMotion:
        settings_.storageMode = values.storageMotion ? 1 : 0;
        // The reverse of the rule above: choosing storage on motion switches motion detection on.
        // Leaving that mode does not switch detection off again.
        if (settings_.storageMode == 1) {
            settings_.motionActive = true;
            form_->setMotionActive(true);
        }
        break;
    case ProfileControl::plavikActive:
        settings_.plavikActive = values.plavikActive;
        // Switching on takes the process type the form shows at that moment; switching off leaves
        // the stored mode as it was.
        if (values.plavikActive) {
            settings_.plavikMode = values.plavikProcessType;
        }
        break;
    default:
        storeControl(control, values);
        break;
    }
    takeEdits();
}

// Copies only the field of the control that changed, so other form values that differ from the
// model are not picked up by accident. It does not touch the record; controlChanged does that
// through takeEdits.
void SetupProfilesAdminCtrl::storeControl(ProfileControl control, const ProfileFormValues& v)
{
    ProfileDeviceSettingsModel& m = settings_;
    // There is no default branch, so a compiler that checks switches over enums can point out a
    // control added later without a case.
    switch (control) {
    case ProfileControl::deviceActive:
        m.deviceActive = v.deviceActive;
        break;
    case ProfileControl::framerate:
        m.framerateIndex = v.framerate;
        break;
    case ProfileControl::storeFactor:
        m.storeFactor = v.storeFactor;
        break;
    case ProfileControl::alarmTimeout:
        m.alarmTimeout = v.alarmTimeout;
        break;
    case ProfileControl::connectionLostSendInterval:
        m.connectionLostSendInterval = v.connectionLostSendInterval;
        break;
    case ProfileControl::infraredMode:
        m.cameraInfraredMode = v.infraredMode;
        break;
    case ProfileControl::exposure:
        m.cameraExposure = v.exposure;
        break;
    case ProfileControl::resolution:
        m.cameraResolution = v.resolution;
        break;
    case ProfileControl::croppedResolution:
        m.croppedResolution = v.croppedResolution;
        break;
    case ProfileControl::imageQuality:
        m.imageQuality = v.imageQuality;
        break;
    case ProfileControl::osdTextColor:
        // Packs the colour with red in the lowest byte: red 255, green 128, blue 0 gives 255 + 128
        // * 256 = 33023. QColor's own rgb() has red and blue the other way round and cannot
        // replace this.
        m.osdTextColor =
            static_cast<uint32_t>(v.osdTextColor.red() + v.osdTextColor.green() * 256 + v.osdTextColor.blue() * 65536);
        break;
    case ProfileControl::osdBarOpacity:
        m.osdBarOpacity = v.osdBarOpacity;
        break;
    case ProfileControl::storageActive:
        m.storageActive = v.storageActive;
        break;
    case ProfileControl::storagePreEvent:
        m.storagePreEvent = v.storagePreEvent;
        break;
    case ProfileControl::storagePostEvent:
        m.storagePostEvent = v.storagePostEvent;
        break;
    case ProfileControl::storageInterval:
        m.storageInterval = v.storageInterval;
        break;
    case ProfileControl::motionGrid:
        m.motionGrid = v.motionGrid;
        break;
    case ProfileControl::sendFramesWithMotion:
        m.sendFramesWithMotion = v.sendFramesWithMotion;
        break;
    case ProfileControl::motionSensitivity:
        m.motionSensitivity = v.motionSensitivity;
        break;
    case ProfileControl::motionThreshold:
        m.motionThreshold = static_cast<float>(v.motionThreshold);
        break;
    case ProfileControl::deviceMotion:
        m.motionDetectionType = v.deviceMotion ? 1 : 0;
        break;
    case ProfileControl::pavroActive:
        m.pavroActive = v.pavroActive;
        break;
    case ProfileControl::pavroUseReferenceImage:
        m.pavroUseReferenceImage = v.pavroUseReferenceImage;
        break;
    case ProfileControl::pavroSpeed:
        m.pavroSpeed = v.pavroSpeed;
        break;
    case ProfileControl::pavroSensitivity:
        m.pavroSensitivity = v.pavroSensitivity;
        break;
    case ProfileControl::plavikProcessType:
        m.plavikMode = v.plavikProcessType;
        break;
    case ProfileControl::plavikSendProcessedFrames:
        m.plavikSendProcessedFrames = v.plavikSendProcessedFrames;
        break;
    case ProfileControl::plavikConfidence:
        m.plavikConfidence = v.plavikConfidence;
        break;
    case ProfileControl::plavikCharacterSize:
        // One control reports both limits, so the pair is stored together whichever end was moved.
        m.plavikMinCharacterSize = v.plavikMinCharacterSize;
        m.plavikMaxCharacterSize = v.plavikMaxCharacterSize;
        break;
    case ProfileControl::plavikMaxProcessTime:
        m.plavikMaxProcessTime = v.plavikMaxProcessTime;
        break;
    case ProfileControl::plavikMatchDistance:
        m.plavikMatchDistance = v.plavikMatchDistance;
        break;
    case ProfileControl::plavikLicensePlateFoundDistance:
        m.plavikLicensePlateFoundDistance = v.plavikLicensePlateFoundDistance;
        break;
    case ProfileControl::sarnelActive:
        m.sarnelActive = v.sarnelActive;
        break;
    case ProfileControl::mivelActive:
        m.mivelActive = v.mivelActive;
        break;
    case ProfileControl::mivelFaceSize:
        m.mivelUseMinimumFaceSize = v.minFaceSize;
        // One field holds either size and the flag says which: with minFaceSize set, a minimum of
        // 40 and an average of 80, 40 is stored; with it unset, 80.
        m.mivelFaceSize = v.minFaceSize ? v.mivelMinFaceSize : v.mivelAvgFaceSize;
        break;
    case ProfileControl::thermalActive:
        m.thermalActive = v.thermalActive;
        break;
    case ProfileControl::thermalMinThreshold:
        m.thermalMinThreshold = v.thermalMinThreshold;
        break;
    case ProfileControl::thermalMaxThreshold:
        m.thermalMaxThreshold = v.thermalMaxThreshold;
        break;
    case ProfileControl::thermalPollInterval:
        m.thermalPollInterval = v.thermalPollInterval;
        break;
    case ProfileControl::thermalPollingType:
        m.thermalTrigger = v.thermalPollingType;
        break;
    // controlChanged handles these three before it gets here; they are listed only to complete the
    // switch.
    case ProfileControl::motionActive:
    case ProfileControl::storageMotion:
    case ProfileControl::plavikActive:
        break;
    }
}

void SetupProfilesAdminCtrl::countriesClicked()
{
    if (!chooseCountries) {
        return;
    }
    const std::string chosen = chooseCountries(settings_.plavikCountries);
    // An unchanged answer leaves the record alone. Any other text is stored, an empty one
    // included.
    if (chosen != settings_.plavikCountries) {
        settings_.plavikCountries = chosen;
        takeEdits();
    }
}

void SetupProfilesAdminCtrl::storeQuadrilateral(const QPolygonF& corners, ProfileQuadrilateral& quad)
{
    // The view goes round the shape (top-left, top-right, bottom-right, bottom-left); the settings name the
    // bottom-left corner before the bottom-right one.
    if (corners.size() != 4) {
        // With any other number of corners the stored shape stays as it was.
        return;
    }
    // Maps storage positions to view positions: quad[2], the bottom-left, takes view corner 3, and
    // quad[3], the bottom-right, takes view corner 2. setPerspectiveCoordinate relies on the same
    // storage order.
    const int order[4] = {0, 1, 3, 2};
    for (int i = 0; i < 4; ++i) {
        const QPointF& corner = corners[order[i]];
        quad[static_cast<size_t>(i)] = {static_cast<float>(corner.x()), static_cast<float>(corner.y())};
    }
}

void SetupProfilesAdminCtrl::perspectiveChanged()
{
    storeQuadrilateral(form_->plavikPerspectiveView().getPerspective(), settings_.perspective);
    // Set before takeEdits, whose refreshModified resets it when the record still equals the
    // server's and no other record is unsaved.
    perspectiveEdited_ = true;
    takeEdits();
}

void SetupProfilesAdminCtrl::regionChanged()
{
    storeQuadrilateral(form_->sarnelRegionView().getPerspective(), settings_.region);
    regionEdited_ = true;
    takeEdits();
}

void SetupProfilesAdminCtrl::setPerspectiveFlag(int code, bool value)
{
    if (code == 0) {
        settings_.plavikPerspectiveCorrection = value;
    }
    takeEdits();
}

void SetupProfilesAdminCtrl::setPerspectiveNumber(int code, int value)
{
    if (code == 10) {
        settings_.plavikPerspectiveFrameWidth = value;
    } else if (code == 11) {
        settings_.plavikPerspectiveFrameHeight = value;
    }
    takeEdits();
}

void SetupProfilesAdminCtrl::setPerspectiveCoordinate(int code, float value)
{
    if (code >= 2 && code <= 9) {
        // Two codes share a corner, the even one for x and the odd one for y. Code 7 gives (7 - 2)
        // / 2 = 2 with remainder 1, the y of the bottom-left corner; code 8 gives index 3,
        // remainder 0, the x of the bottom-right one.
        ProfileRegionPoint& corner = settings_.perspective[static_cast<size_t>((code - 2) / 2)];
        ((code - 2) % 2 == 0 ? corner.x : corner.y) = value;
    }
    // The coordinate came as a number, so the views are told in order to show the changed shape;
    // perspectiveChanged needs no such call because its shape comes from the view itself.
    settings_.notifyViews();
    takeEdits();
}

void SetupProfilesAdminCtrl::updateThermalTab(const TDeviceSettings* device)
{
    // The comparison is exact, case included, and follows the same rule as setDeviceList, so a
    // change to the type must be made in both places.
    form_->setThermalTabShown(device != nullptr && device->CameraType->getText() == "Pelmar");
}

// ---------------------------------------------------------------------------------------------------------
// The editors over the preview

void SetupProfilesAdminCtrl::updateMasks()
{
    if (loading_) {
        return;
    }
    // loaded_ may be null here, when no settings are loaded.
    preview_->updateMasks(loaded_);
}

// Writes the drawn mask straight into the loaded record, past settings_, which is why
// refreshModified follows rather than takeEdits. Changes are ignored while the form shows no mask.
void SetupProfilesAdminCtrl::maskChanged(TCtrlBitmapMask& mask, const char* parameter)
{
    if (!loaded_ || form_->visibleMask() == ProfileMaskView::none) {
        return;
    }
    {
        kova::TWriteLocker writer(loaded_->lock());
        // The cast gives null both when no parameter has this name and when it is of another type;
        // in either case nothing is stored.
        auto* target = dynamic_cast<vms_common::param::TKVParamMask*>(loaded_->findByName(parameter));
        if (target != nullptr) {
            TRyxMemoryStream bytes;
            bytes.write(mask.mask.data(), static_cast<int>(mask.mask.size()));
            // Marks the parameter changed.
            target->assignMask(&bytes);
        }
    }
    // Both calls come after the block because refreshModified locks the record again for reading.
    updateMasks();
    refreshModified();
}

// Runs for an edit of the window and for a resize of the panel. The window is stored only when it
// belongs to the loaded settings, but the editors are rebuilt in both cases, since a resize must
// place them again.
void SetupProfilesAdminCtrl::exposureWindowChanged()
{
    // An editor not bound to the loaded settings holds another device's window (or none): taking it would
    // send that window with this device's next change.
    if (preview_->exposureBound() && loaded_) {
        const TCtrlExposureWindow& window = preview_->exposureWindow();
        // The model has to take the window as well as the record: the next takeEdits writes the
        // whole model and would otherwise put the old window back.
        settings_.exposureWindow = {static_cast<float>(window.left), static_cast<float>(window.top),
                                    static_cast<float>(window.right), static_cast<float>(window.bottom)};
        // The settings hold the same window, so that binding the editor to them again keeps it where the
        // operator left it; it goes to the server with the save.
        kova::TWriteLocker writer(loaded_->lock());
        loaded_->settingCameraExposureWindowLeft()->setFloat(settings_.exposureWindow[0]);
        loaded_->settingCameraExposureWindowTop()->setFloat(settings_.exposureWindow[1]);
        loaded_->settingCameraExposureWindowRight()->setFloat(settings_.exposureWindow[2]);
        loaded_->settingCameraExposureWindowBottom()->setFloat(settings_.exposureWindow[3]);
    }
    updateMasks();
    refreshModified();
}
