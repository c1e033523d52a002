/*
 * Edits pumps and their linked domes through a chain of controllers, each owning the next: the
 * dialog's detail controller, the pump list, the device list of the selected pump and the settings
 * of the selected link. Data goes down by copy, from assignFrom to setPumps, setDevices and load.
 * Edits stay in the lowest copy until copyTo and saveTo carry them back up, which also happens
 * before a selection changes. Preset image requests and home preset notices rise through the same
 * chain as callbacks. PumpCtrl stands apart: it shows the overview and asks its owner to open the
 * dialog.
 */
#include "client/setup/pos/pump_ctrls.h"

#include <QLayout>
#include <QString>
#include <QWidget>

#include "client/setup/pos/add_pump_settings_dlg.h"
#include "client/setup/pos/pump_device_settings_view.h"
#include "client/setup/pos/pump_list_views.h"
#include "client/setup/pos/pump_over_view.h"
#include "client/widgets/pictures/database_image_viewer.h"
#include "common/model/analytics/images/database_image.h"
#include "common/model/devices/device_settings.h"
#include "common/model/devices/device_settings_list.h"
#include "common/system/os/os_utilities.h"

namespace {

void pumpCallIfSet(const std::function<void()>& callback)
{
    if (callback) {
        callback();
    }
}

void pumpCallIfSet(const std::function<void(int)>& callback, int value)
{
    if (callback) {
        callback(value);
    }
}

}  // namespace

// ---- PumpDeviceSettingsCtrl

PumpDeviceSettingsCtrl::PumpDeviceSettingsCtrl(std::unique_ptr<IPumpPreview> preview, Clock clock)
    : view_(std::make_unique<PumpDeviceSettingsView>()), preview_(std::move(preview)), clock_(std::move(clock)),
      preset1Image_(std::make_unique<TDatabaseImageViewer>()), preset2Image_(std::make_unique<TDatabaseImageViewer>()),
      homePresetImage_(std::make_unique<TDatabaseImageViewer>())
{
    if (!clock_) {
        clock_ = [] { return kova::performanceTickMs(); };
    }
    addView(view_.get());
    if (preview_ != nullptr && preview_->widget() != nullptr) {
        // Adding the widget to the layout makes the view its parent while the preview still owns
        // it, so preview_ has to be destroyed before view_.
        view_->previewLayout()->addWidget(preview_->widget());
    }
    preset1Image_->setParentWidget(view_->preset1ImageWidget());
    preset2Image_->setParentWidget(view_->preset2ImageWidget());
    homePresetImage_->setParentWidget(view_->presetHomeImageWidget());
    clear();
    view_->onUpdated = [this] { refreshPreview(); };
    view_->onGoToPreset = [this] { goToPreset(); };
    view_->onGoToHomePreset = [this] { goToHomePreset(); };
    view_->onSetPreset = [this] { storePreset(); };
    view_->onSetHomePreset = [this] { setHomePreset(); };
    view_->onPtz = [this](int x, int y, vms_common::dome::TZoom code) { moveDome(x, y, code); };
    view_->onPreset1Changed = [this] { applyPreset1(); };
    view_->onPreset2Changed = [this] { applyPreset2(); };
    view_->onPreset2TimeChanged = [this] { applyPreset2Time(); };
    view_->onGrabImageWaitTimeChanged = [this] { applyGrabImageWaitTime(); };
    view_->onPresetHomeTimeChanged = [this] { applyPresetHomeTime(); };
}

PumpDeviceSettingsCtrl::~PumpDeviceSettingsCtrl()
{
    // Unregistered while the view still exists; the members are destroyed after this body, and the
    // model would keep a pointer to a dead view.
    removeView(view_.get());
}

void PumpDeviceSettingsCtrl::refreshView()
{
    notifyViews();
}

void PumpDeviceSettingsCtrl::load(const PumpDeviceModel& link)
{
    PumpDeviceModel::operator=(link);
    addView(view_.get());
    refreshView();
}

// Writes back only the link's own fields and then blanks the display, so callers must take it as
// the end of editing: load() has to follow before a link shows again.
void PumpDeviceSettingsCtrl::saveTo(PumpDeviceModel& link)
{
    link.deviceId = deviceId;
    link.preset1 = preset1;
    link.preset2 = preset2;
    link.grabImageTime = grabImageTime;
    link.timeToPreset2 = timeToPreset2;
    link.timeToHomePreset = timeToHomePreset;
    link.deviceName = deviceName;
    clear();
}

// Resets the display and assigns none of the link's fields itself. Each picture is hidden and its
// placeholder shown as a pair, the reverse of showPresetImage.
void PumpDeviceSettingsCtrl::clear()
{
    if (preview_ != nullptr) {
        preview_->clearDevice(QStringLiteral("No video"));
        if (preview_->widget() != nullptr) {
            preview_->widget()->show();
        }
    }
    preset1Image_->hide();
    preset2Image_->hide();
    homePresetImage_->hide();
    view_->setNoPreset1ImageVisible(true);
    view_->setNoPreset2ImageVisible(true);
    view_->setNoHomePresetImageVisible(true);
    view_->setEnabled(false);
    view_->clear();
}

void PumpDeviceSettingsCtrl::setServerId(uint64_t id)
{
    serverId = id;
    view_->setServerId(id);
}

void PumpDeviceSettingsCtrl::setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list)
{
    view_->setDeviceSettingsList(list);
}

// Only asks: the picture comes back later, or during this very call, through showPresetImage.
// Preset 0 asks for the home preset's picture.
void PumpDeviceSettingsCtrl::requestPresetImage(int preset)
{
    pumpCallIfSet(onPresetImageRequested, preset);
}

// Every apply method ends here, after it has stored the view's value, so the refresh shows the new
// value and not the old.
void PumpDeviceSettingsCtrl::markModified()
{
    refreshView();
    modified = true;
}

void PumpDeviceSettingsCtrl::addToLayout(QLayout* layout)
{
    layout->addWidget(view_.get());
}

void PumpDeviceSettingsCtrl::refreshPreview()
{
    // Recorded before the requests, since an answer may come while a request still runs and
    // showPresetImage compares it with these numbers.
    awaitedPreset1_ = preset1;
    awaitedPreset2_ = preset2;
    // Each request may run the owner's code; the callback is checked again before the next.
    requestPresetImage(preset1);
    requestPresetImage(preset2);
    requestPresetImage(0);
    restartLiveVideo();
}

void PumpDeviceSettingsCtrl::restartLiveVideo()
{
    if (preview_ == nullptr) {
        return;
    }
    // The old video is stopped first in both cases. Server id 0 means that none is set.
    preview_->deactivate();
    if (serverId != 0) {
        preview_->showDevice(serverId, deviceId);
    } else {
        preview_->closePreview();
    }
}

// Pictures are matched by preset number with what is awaited now, so a late one does no harm.
// Example: preset 1 was changed from 3 to 5 and preset 2 is 7; the picture of 3 then arrives,
// matches neither and is dropped.
void PumpDeviceSettingsCtrl::showPresetImage(int preset, const vms_common::kova_core::TDatabaseImage& image)
{
    const auto show = [&](TDatabaseImageViewer& viewer) {
        const TRyxMemoryStream& jpeg = image.jpegData();
        viewer.setJpegData(jpeg.memory(), static_cast<int32_t>(jpeg.size()));
        viewer.rotation = image.rotation;
        viewer.showImage();
    };
    if (preset == awaitedPreset1_) {
        view_->setNoPreset1ImageVisible(false);
        show(*preset1Image_);
    }
    if (preset == awaitedPreset2_) {
        view_->setNoPreset2ImageVisible(false);
        show(*preset2Image_);
    } else if (preset == 0) {
        view_->setNoHomePresetImageVisible(false);
        show(*homePresetImage_);
    }
}

// The order matters: the old picture is hidden, the new number awaited and the placeholder shown
// before the request, so that an answer given at once is not hidden again or compared with the
// former preset.
void PumpDeviceSettingsCtrl::applyPreset1()
{
    preset1 = view_->getPreset1();
    preset1Image_->hide();
    awaitedPreset1_ = preset1;
    view_->setNoPreset1ImageVisible(true);
    requestPresetImage(preset1);
    markModified();
}

void PumpDeviceSettingsCtrl::applyPreset2()
{
    preset2 = view_->getPreset2();
    preset2Image_->hide();
    awaitedPreset2_ = preset2;
    view_->setNoPreset2ImageVisible(true);
    requestPresetImage(preset2);
    markModified();
}

void PumpDeviceSettingsCtrl::applyPreset2Time()
{
    timeToPreset2 = view_->getPreset2Time();
    markModified();
}

void PumpDeviceSettingsCtrl::applyGrabImageWaitTime()
{
    grabImageTime = view_->getGrabImageWaitTime();
    markModified();
}

void PumpDeviceSettingsCtrl::applyPresetHomeTime()
{
    timeToHomePreset = view_->getPresetHomeTime();
    markModified();
}

void PumpDeviceSettingsCtrl::goToPreset()
{
    const int preset = view_->getSelectedPreset();
    const std::shared_ptr<vms_common::dome::TDomeBase> dome = preview_ != nullptr ? preview_->dome() : nullptr;
    // Preset 0 is no preset the operator chose: the dome is not sent anywhere.
    if (dome != nullptr && preset > 0) {
        dome->gotoPreset(preset);
    }
}

void PumpDeviceSettingsCtrl::storePreset()
{
    const int preset = view_->getSelectedPreset();
    const std::shared_ptr<vms_common::dome::TDomeBase> dome = preview_ != nullptr ? preview_->dome() : nullptr;
    // Never overwrite whatever the dome keeps as preset 0.
    if (dome != nullptr && preset > 0) {
        dome->storePreset(preset);
    }
}

void PumpDeviceSettingsCtrl::goToHomePreset()
{
    const std::shared_ptr<vms_common::dome::TDomeBase> dome = preview_ != nullptr ? preview_->dome() : nullptr;
    if (dome != nullptr) {
        dome->gotoPreset(preview_->homePreset());
    }
}

void PumpDeviceSettingsCtrl::setHomePreset()
{
    const std::shared_ptr<vms_common::dome::TDomeBase> dome = preview_ != nullptr ? preview_->dome() : nullptr;
    if (dome == nullptr) {
        return;
    }
    const int timeout = view_->getHomePresetTimeout();
    // A timeout below 1 turns the automatic return off, and then no preset needs to be selected.
    if (timeout < 1) {
        dome->stopHomeReturn();
    } else {
        const int preset = view_->getSelectedPreset();
        // The owner refuses a home preset that is no preset ("No Preset Selected") before any dome command.
        if (preset > 0) {
            dome->setHomePreset(preset, timeout);
            dome->startHomeReturn();
        }
    }
    // Told whenever there is a dome, even if no command was sent, so the owner can answer a
    // missing preset.
    pumpCallIfSet(onHomePresetSet);
}

// Pad positions are pixels and get throttled and scaled; with other codes x and y go as they are
// to the reversal.
void PumpDeviceSettingsCtrl::moveDome(int x, int y, vms_common::dome::TZoom code)
{
    const std::shared_ptr<vms_common::dome::TDomeBase> dome = preview_ != nullptr ? preview_->dome() : nullptr;
    if (dome == nullptr) {
        return;
    }
    int pan = x;
    int tilt = y;
    if (code == PumpDeviceSettingsView::kPadPosition) {
        const int64_t now = clock_();
        const int width = view_->getPanTiltWidth();
        const int height = view_->getPanTiltHeight();
        // padMoved_ lets the first position through whatever the clock says. A position dropped
        // here leaves the tick alone, so only sent moves start an interval. The range test also
        // keeps a width or height of 0 from reaching the division below, as no x is both at least
        // 0 and below 0.
        if ((padMoved_ && now - lastPadMoveTick < kPadMoveIntervalMs) || x < 0 || y < 0 || x >= width || y >= height) {
            return;
        }
        // Maps the pad to -127 at the left or top edge and 0 in the middle. With a width of 200, x
        // 0 gives -127, x 100 gives 127 - 127 = 0 and x 199 gives 252 - 127 = 125, as the division
        // rounds down.
        pan = x * 254 / width - 127;
        tilt = y * 254 / height - 127;
        lastPadMoveTick = now;
        padMoved_ = true;
        // kPadPosition is the view's marker for pad input and not a zoom command, so it is
        // replaced before the dome sees it.
        code = vms_common::dome::TZoom::ZoomStop;
    }
    if (preview_->reverseControls()) {
        pan = -pan;
        tilt = -tilt;
    }
    dome->move(pan, tilt, code);
}

// ---- PumpDeviceListCtrl

PumpDeviceListCtrl::PumpDeviceListCtrl(std::unique_ptr<IPumpPreview> preview, PumpDeviceSettingsCtrl::Clock clock)
    : view_(std::make_unique<PumpDeviceListView>()), settings_(std::move(preview), std::move(clock))
{
    view_->onAddDevice = [this] { addDevice(); };
    view_->onDeleteDevice = [this] { removeDevice(); };
    view_->onCurrentRowChanged = [this](int row) { selectDevice(row); };
    settings_.onPresetImageRequested = [this](int preset) { pumpCallIfSet(onPresetImageRequested, preset); };
    settings_.onHomePresetSet = [this] { pumpCallIfSet(onHomePresetSet); };
}

PumpDeviceListCtrl::~PumpDeviceListCtrl()
{
    removeView(view_.get());
}

void PumpDeviceListCtrl::showSelected()
{
    if (hasValidSelection()) {
        settings_.load(devices[static_cast<size_t>(selected)]);
    } else {
        settings_.clear();
    }
}

void PumpDeviceListCtrl::setDevices(const PumpDevicesModel& model)
{
    PumpDevicesModel::operator=(model);
    addView(view_.get());
    // A selection that does not fit the new list falls to the first row, or to -1 when the list is
    // empty.
    if (!hasValidSelection()) {
        selected = devices.empty() ? -1 : 0;
    }
    notifyViews();
    showSelected();
}

// Stores the open link's edits first, since they exist only in settings_ until then. The list and
// settings displays are blank afterwards; setDevices() shows them again.
void PumpDeviceListCtrl::copyTo(PumpDevicesModel& out)
{
    if (hasValidSelection()) {
        settings_.saveTo(devices[static_cast<size_t>(selected)]);
    }
    out.devices = devices;
    out.selected = selected;
    view_->clear();
    settings_.clear();
}

// Saves the current link before moving on; setSelectedIndex alone skips this and would lose the
// link's unsaved edits.
void PumpDeviceListCtrl::selectDevice(int row)
{
    if (hasValidSelection()) {
        settings_.saveTo(devices[static_cast<size_t>(selected)]);
    }
    setSelectedIndex(row);
}

void PumpDeviceListCtrl::setSelectedIndex(int row)
{
    selected = row;
    notifyViews();
    showSelected();
}

// -1 stands for no device and leaves both the selection and the open edits untouched.
void PumpDeviceListCtrl::selectById(int deviceId)
{
    if (deviceId == -1) {
        return;
    }
    selectDevice(indexOf(deviceId));
}

void PumpDeviceListCtrl::clear()
{
    view_->clear();
    settings_.clear();
}

void PumpDeviceListCtrl::setServerId(uint64_t id)
{
    serverId = id;
    settings_.setServerId(id);
}

void PumpDeviceListCtrl::setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list)
{
    deviceSettingsList = list;
    view_->setDeviceSettingsList(list);
    settings_.setDeviceSettingsList(list);
}

void PumpDeviceListCtrl::setModified(bool value)
{
    modified = value;
    settings_.modified = value;
}

void PumpDeviceListCtrl::markModified()
{
    notifyViews();
    modified = true;
}

void PumpDeviceListCtrl::addToLayout(QLayout* layout)
{
    layout->addWidget(view_.get());
}

void PumpDeviceListCtrl::addDevice()
{
    if (deviceSettingsList == nullptr) {
        return;
    }
    const int id = view_->getSelectedDeviceId();
    PumpDeviceModel link;
    bool found = false;
    // Id and name are copied under the shared lock, and the device pointer is not used after the
    // unlock, when another thread may change the list.
    deviceSettingsList->lockShared();
    if (const vms_common::kova_core::TDeviceSettings* device = deviceSettingsList->find(serverId, id)) {
        link.deviceId = static_cast<int32_t>(device->id->getValue());
        link.deviceName = device->getDisplayName();
        found = true;
    }
    deviceSettingsList->unlockShared();
    if (!found) {
        return;
    }
    devices.push_back(link);
    markModified();
    // The new link is last: with two links before, it gets row 3 - 1 = 2.
    selectDevice(static_cast<int>(devices.size()) - 1);
}

void PumpDeviceListCtrl::removeDevice()
{
    if (!hasValidSelection()) {
        return;
    }
    const PumpDeviceModel link = devices[static_cast<size_t>(selected)];
    const int next = remove(link);
    markModified();
    selectDevice(next);
}

// ---- PumpListCtrl

PumpListCtrl::PumpListCtrl(std::unique_ptr<IPumpPreview> preview, PumpDeviceSettingsCtrl::Clock clock)
    : view_(std::make_unique<PumpListView>()), devices_(std::move(preview), std::move(clock))
{
    view_->onAddPump = [this] { addPump(); };
    view_->onDeletePump = [this] { removePump(); };
    view_->onCurrentRowChanged = [this](int row) { selectPump(row); };
    devices_.onPresetImageRequested = [this](int preset) { pumpCallIfSet(onPresetImageRequested, preset); };
    devices_.onHomePresetSet = [this] { pumpCallIfSet(onHomePresetSet); };
}

PumpListCtrl::~PumpListCtrl()
{
    removeView(view_.get());
}

void PumpListCtrl::showSelected()
{
    if (hasValidSelection()) {
        devices_.setDevices(pumps[static_cast<size_t>(selected)].devices);
    } else {
        devices_.clear();
    }
}

void PumpListCtrl::setPumps(const PumpsModel& model)
{
    PumpsModel::operator=(model);
    addView(view_.get());
    if (!hasValidSelection()) {
        selected = pumps.empty() ? -1 : 0;
    }
    notifyViews();
    showSelected();
}

// Pulls the edits from the settings and the device list into the selected pump before copying out,
// which leaves both of those displays blank.
void PumpListCtrl::copyTo(PumpsModel& out)
{
    if (hasValidSelection()) {
        devices_.copyTo(pumps[static_cast<size_t>(selected)].devices);
    }
    out.pumps = pumps;
    out.selected = selected;
}

void PumpListCtrl::selectPump(int row)
{
    if (hasValidSelection()) {
        devices_.copyTo(pumps[static_cast<size_t>(selected)].devices);
    }
    setSelectedIndex(row);
}

void PumpListCtrl::setSelectedIndex(int row)
{
    selected = row;
    notifyViews();
    showSelected();
}

void PumpListCtrl::selectByKey(int id)
{
    if (id == -1) {
        return;
    }
    selectPump(indexOf(id));
}

void PumpListCtrl::setModified(bool value)
{
    modified = value;
    devices_.setModified(value);
}

void PumpListCtrl::markModified()
{
    notifyViews();
    modified = true;
}

void PumpListCtrl::addToLayout(QLayout* layout)
{
    layout->addWidget(view_.get());
}

// Pump numbers stay unique: choosing one already in the list adds nothing. The id from nextId() is
// separate from that number, and a new pump starts without linked devices.
void PumpListCtrl::addPump()
{
    const int number = view_->getSelectedPumpNumber();
    // 0: no number is left to choose.
    if (number < 1 || containsNumber(number)) {
        return;
    }
    pumps.push_back({nextId(), number, {}});
    markModified();
    selectPump(static_cast<int>(pumps.size()) - 1);
}

void PumpListCtrl::removePump()
{
    if (!hasValidSelection()) {
        return;
    }
    const Pump pump = pumps[static_cast<size_t>(selected)];
    const int next = remove(pump);
    markModified();
    selectPump(next);
}

// ---- PumpDetailCtrl

PumpDetailCtrl::PumpDetailCtrl(std::unique_ptr<IPumpPreview> preview, PumpDeviceSettingsCtrl::Clock clock)
    : dialog_(std::make_unique<TfoAddPumpSettingsDlg>()), pumpList_(std::move(preview), std::move(clock))
{
    // The three views become children of the dialog's widgets while the controllers still own
    // them, so pumpList_ must be destroyed before dialog_.
    pumpList_.addToLayout(dialog_->pumpListLayout());
    pumpList_.devices().addToLayout(dialog_->pumpDeviceListLayout());
    pumpList_.devices().settings().addToLayout(dialog_->detailViewLayout());
    pumpList_.onPresetImageRequested = [this](int preset) { pumpCallIfSet(onPresetImageRequested, preset); };
    pumpList_.onHomePresetSet = [this] { pumpCallIfSet(onHomePresetSet); };
}

PumpDetailCtrl::~PumpDetailCtrl() = default;

void PumpDetailCtrl::assignFrom(const PumpsModel& model)
{
    pumps = model.pumps;
    selected = model.selected;
    pumpList_.setPumps(*this);
}

void PumpDetailCtrl::copyTo(PumpsModel& out)
{
    pumpList_.copyTo(*this);
    out.pumps = pumps;
    out.selected = selected;
}

// onAccepted runs while dialogOpen is still true, and only for "Close". The result covers the
// modified flags of all four levels however the dialog ended, and flags left from before count too
// unless setModified(false) cleared them.
bool PumpDetailCtrl::exec()
{
    dialogOpen = true;
    if (dialog_->execute()) {
        pumpCallIfSet(onAccepted);
    }
    dialogOpen = false;
    PumpDeviceListCtrl& devices = pumpList_.devices();
    return modified || pumpList_.modified || devices.modified || devices.settings().modified;
}

void PumpDetailCtrl::setServerId(uint64_t id)
{
    serverId = id;
    pumpList_.devices().setServerId(id);
}

void PumpDetailCtrl::setDeviceSettingsList(vms_common::kova_core_client::TDeviceSettingsList* list)
{
    pumpList_.devices().setDeviceSettingsList(list);
}

// Travels down the whole chain to the link settings, so one call resets every flag that exec()
// reads.
void PumpDetailCtrl::setModified(bool value)
{
    modified = value;
    pumpList_.setModified(value);
}

// ---- PumpCtrl

PumpCtrl::PumpCtrl() : view_(std::make_unique<PumpOverView>())
{
    view_->onDoubleClicked = [this] { openSettings(); };
}

PumpCtrl::~PumpCtrl()
{
    removeView(view_.get());
}

void PumpCtrl::addToLayout(QLayout* layout)
{
    // The layout's widget becomes the view's parent, yet the view stays owned here: this
    // controller must be destroyed before that widget.
    layout->addWidget(view_.get());
}

void PumpCtrl::setPumps(const PumpsModel& model)
{
    // Copies the list, so later changes in the caller's model show only after another call.
    pumps = model.pumps;
    selected = model.selected;
    addView(view_.get());
    notifyViews();
}

void PumpCtrl::openSettings()
{
    pumpCallIfSet(onOpen);
}
