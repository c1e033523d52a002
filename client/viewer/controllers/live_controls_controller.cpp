#include "client/viewer/controllers/live_controls_controller.h"

#include "client/viewer/controllers/details/live_controls_hand_over.h"
#include "client/viewer/controls/dome_tour_editor.h"
#include "client/viewer/controls/live_controls_form.h"
#include "client/viewer/panels/panel_area_selection.h"
#include "client/viewer/panels/panel_ptz_steering.h"
#include "client/viewer/panels/viewer_panel_target.h"
#include "client/viewer/panels/viewer_panel_video.h"
#include "client/widgets/controls/custom_timer.h"
#include "common/base/strings/delimited_fields.h"
#include "common/base/strings/string_list.h"
#include "common/devices/dome/dome_base.h"
#include "common/devices/dome/dome_network.h"
#include "common/devices/keyboard/keyboard_thread.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/camera_brands.h"
#include "common/model/devices/device_settings.h"
#include "common/server_link/rights/operator_rights.h"
#include "common/system/logger/logger.h"
#include "common/system/os/os_utilities.h"

#include <QDialog>
#include <QPushButton>

#include <algorithm>
#include <cstring>
#include <string>

#include "ui_dome_tour_editor.h"

namespace {

using vms_common::kova_core_client::OperatorRights;

// The camera brands whose domes are steered even without a dome protocol (their own PTZ).
constexpr int kLiveControlsWiseNetBrand = 31;
constexpr int kLiveControlsHanwhaBrand = 75;

bool liveControlsRight(const OperatorRights* rights, const char* name)
{
    if (!rights) {
        return false;
    }
    struct Row {
        const char* name;
        bool OperatorRights::*flag;
    };
    static const Row rows[] = {
        {"PTZControl", &OperatorRights::ptzControl},
        {"PTZStorePresetControl", &OperatorRights::ptzStorePresetControl},
        {"PTZToursControl", &OperatorRights::ptzToursControl},
        {"PTZTraceControl", &OperatorRights::ptzTraceControl},
    };
    for (const Row& row : rows) {
        if (std::strcmp(row.name, name) == 0) {
            return rights->*row.flag;
        }
    }
    return false;
}

// Whether the viewer's camera is steered by the live controls: a dome driver and a dome protocol, a
// dewarped picture or a brand with its own PTZ.
bool liveControlsIsPtzViewer(const vms_common::kova_core_client::TDeviceViewer& viewer)
{
    if (!viewer.dome() || !viewer.settings) {
        return false;
    }
    const vms_common::kova_core::TDeviceSettings& device = *viewer.settings;
    if (device.getDomeType() != 0) {
        return true;
    }
    if (device.DewarpingEnabled && device.DewarpingEnabled->getValue()) {
        return true;
    }
    const int brand = device.CameraType ? vms_common::kova_core::getCameraBrandId(device.CameraType->getText()) : 0;
    return brand == kLiveControlsWiseNetBrand || brand == kLiveControlsHanwhaBrand;
}

}  // namespace

TCtrlLiveControls::TCtrlLiveControls(std::string settingsFilePath)
    : tourEditor(std::make_unique<TfoEditDomeTour>()), presetTimer(std::make_unique<QCustomTimer>()),
      keyboardThread(std::make_unique<vms_common::kova_core_client::TKeyboardThread>()),
      settingsPath(std::move(settingsFilePath)), presetNames(std::make_unique<kova::StringList>()),
      tickClock([] { return kova::tickCount(); }),
      handOver_(std::make_unique<live_controls_details::KeyboardHandOver>())
{
}

TCtrlLiveControls::~TCtrlLiveControls()
{
    // The keyboard thread hands its events over through handOver_: it ends before anything else goes.
    keyboardThread->Terminate();
    handOver_->close();
    tourEditor.reset();
    presetTimer.reset();
    keyboardThread.reset();
    presetNames.reset();
}

void TCtrlLiveControls::init()
{
    tourEditor->setWindowFlags(tourEditor->windowFlags() | Qt::FramelessWindowHint);
    tourEditor->form()->btDelete->setEnabled(false);
    bindKeyboard();
    load();
    presetTimer->setInterval(kPendingPresetMs);
    presetTimer->onTimeout = [this] { pendingPresetTimeout(); };
}

// ---- Rights

bool TCtrlLiveControls::isAdministrator() const
{
    return settings && settings->givenFlag != 0;
}

bool TCtrlLiveControls::hasRight(const char* name) const
{
    return liveControlsRight(settings.get(), name);
}

void TCtrlLiveControls::pushRights(TFormLiveControlsList& strips) const
{
    strips.setPresetMemoryAllowed(isAdministrator());
    strips.setPtzControlEnabled(hasRight("PTZControl"));
    strips.setStorePresetEnabled(hasRight("PTZStorePresetControl"));
    strips.setTourEditEnabled(hasRight("PTZToursControl"));
    strips.setTraceRecordEnabled(hasRight("PTZTraceControl"));
}

void TCtrlLiveControls::applyStripState(TFormLiveControlsList& strips) const
{
    if (dome) {
        strips.setPtzWidgetsEnabled(true);
        pushRights(strips);
        strips.setNoDomeHint(false);
        return;
    }
    // Without a dome every dome control would do nothing, whatever the rights allow: they are off (the
    // bookmark stays), and the strips say what makes them work.
    pushRights(strips);
    strips.setPtzWidgetsEnabled(false);
    strips.setPtzControlEnabled(false);
    strips.setNoDomeHint(true);
}

void TCtrlLiveControls::setSettings(const OperatorRights& rights)
{
    settings = std::make_unique<OperatorRights>(rights);
    applyStripState(forms);
    applyKeyboardRight();
}

// ---- Strips and panels

template <typename Call>
void TCtrlLiveControls::withDome(Call&& call)
{
    if (dome) {
        call(*dome);
    }
}

template <typename Call>
void TCtrlLiveControls::withControlledDome(Call&& call)
{
    if (deviceId != 0 && dome) {
        call(*dome);
    }
}

void TCtrlLiveControls::addLiveControls(TfoLiveControls* form)
{
    if (!form || forms.IndexOf(form) >= 0) {
        return;
    }
    using vms_common::dome::TDomeBase;
    form->onPanTiltZoom = [this](int pan, int tilt, TZoom zoom) { panTiltZoom(pan, tilt, zoom); };
    form->on3DPtz = [this](bool on) {
        forms.set3DPtzChecked(on);
        if (on3DPtzChanged) {
            on3DPtzChanged(on);
        }
    };
    form->onAutoFocus = [this](bool on) {
        stopPresetTimer();
        withDome([on](TDomeBase& d) { d.setAutoFocus(on); });
    };
    form->onFocusNearPressed = [this] {
        stopPresetTimer();
        withDome([](TDomeBase& d) { d.focusNear(); });
    };
    form->onFocusNearReleased = [this] {
        stopPresetTimer();
        withDome([](TDomeBase& d) { d.focusNearStop(); });
    };
    form->onFocusFarPressed = [this] {
        stopPresetTimer();
        withDome([](TDomeBase& d) { d.focusFar(); });
    };
    form->onFocusFarReleased = [this] {
        stopPresetTimer();
        withDome([](TDomeBase& d) { d.focusFarStop(); });
    };
    form->onAutoIris = [this](bool on) {
        stopPresetTimer();
        withDome([on](TDomeBase& d) { d.setAutoIris(on); });
    };
    form->onIrisOpenPressed = [this] {
        stopPresetTimer();
        withDome([](TDomeBase& d) { d.irisOpen(); });
    };
    form->onIrisOpenReleased = [this] {
        stopPresetTimer();
        withDome([](TDomeBase& d) { d.irisOpenStop(); });
    };
    form->onIrisClosePressed = [this] {
        stopPresetTimer();
        withDome([](TDomeBase& d) { d.irisClose(); });
    };
    form->onIrisCloseReleased = [this] {
        stopPresetTimer();
        withDome([](TDomeBase& d) { d.irisCloseStop(); });
    };
    form->onPresetExecute = [this](int index) {
        stopPresetTimer();
        forms.setCurrentPreset(index);
        selectPreset(index + 1);
    };
    form->onPresetMemory = [this](int index) {
        stopPresetTimer();
        withDome([index](TDomeBase& d) { d.storePreset(index + 1); });
    };
    form->onPresetHome = [this] {
        stopPresetTimer();
        // The preset boxes name where the dome goes, as after a preset button.
        if (homePreset >= 1) {
            forms.setCurrentPreset(homePreset - 1);
        }
        selectPreset(homePreset);
    };
    form->onFlipPosition = [this] {
        stopPresetTimer();
        withDome([](TDomeBase& d) { d.flip(); });
    };
    form->onPresetChanged = [this](int index) {
        stopPresetTimer();
        pendingPresetIndex = index;
        forms.setCurrentPreset(index);
        presetTimer->start();
    };
    form->onWipePressed = [this] {
        stopPresetTimer();
        withDome([](TDomeBase& d) { d.wiperOn(); });
    };
    form->onWipeReleased = [this] {
        stopPresetTimer();
        withDome([](TDomeBase& d) { d.wiperOff(); });
    };
    form->onIrOn = [this] { withDome([](TDomeBase& d) { d.infraredOn(); }); };
    form->onIrOff = [this] { withDome([](TDomeBase& d) { d.infraredOff(); }); };
    form->onBookmark = [this] {
        if (onBookmark) {
            onBookmark();
        }
    };
    form->onEditTour = [this](int tour) { editTour(tour); };
    form->onStartTour = [this](int tour) { withControlledDome([tour](TDomeBase& d) { d.startTourGuarded(tour); }); };
    form->onStopTour = [this](int tour) { withControlledDome([tour](TDomeBase& d) { d.stopTour(tour); }); };
    form->onTraceStart = [this](int trace) {
        withControlledDome([trace](TDomeBase& d) { d.startTraceGuarded(trace); });
    };
    form->onTraceStop = [this](int trace) { withControlledDome([trace](TDomeBase& d) { d.stopTrace(trace); }); };
    form->onTraceRecordStart = [this](int trace) {
        withControlledDome([trace](TDomeBase& d) { d.startTraceRecording(trace); });
    };
    form->onTraceRecordStop = [this](int trace) {
        withControlledDome([trace](TDomeBase& d) { d.stopTraceRecording(trace); });
    };
    forms.Add(form);
    TFormLiveControlsList added(false);
    added.Add(form);
    applyStripState(added);
}

void TCtrlLiveControls::removeLiveControls(TfoLiveControls* form)
{
    if (!form || forms.IndexOf(form) < 0) {
        return;
    }
    form->onPanTiltZoom = nullptr;
    form->on3DPtz = nullptr;
    form->onAutoFocus = nullptr;
    form->onFocusNearPressed = nullptr;
    form->onFocusNearReleased = nullptr;
    form->onFocusFarPressed = nullptr;
    form->onFocusFarReleased = nullptr;
    form->onAutoIris = nullptr;
    form->onIrisOpenPressed = nullptr;
    form->onIrisOpenReleased = nullptr;
    form->onIrisClosePressed = nullptr;
    form->onIrisCloseReleased = nullptr;
    form->onPresetExecute = nullptr;
    form->onPresetMemory = nullptr;
    form->onPresetHome = nullptr;
    form->onFlipPosition = nullptr;
    form->onPresetChanged = nullptr;
    form->onWipePressed = nullptr;
    form->onWipeReleased = nullptr;
    form->onIrOn = nullptr;
    form->onIrOff = nullptr;
    form->onBookmark = nullptr;
    form->onEditTour = nullptr;
    form->onStartTour = nullptr;
    form->onStopTour = nullptr;
    form->onTraceStart = nullptr;
    form->onTraceStop = nullptr;
    form->onTraceRecordStart = nullptr;
    form->onTraceRecordStop = nullptr;
    forms.Remove(form);
}

void TCtrlLiveControls::addLiveVideoPanel(TfoViewerPanelVideo* panel)
{
    if (!panel) {
        return;
    }
    panel->ptz().onPtzMove = [this](int pan, int tilt, int zoom) {
        if (hasRight("PTZControl")) {
            panTiltZoom(pan, tilt, static_cast<TZoom>(zoom));
        }
    };
    panel->areaSelection().onAreaSelected = [this](int x1, int y1, int x2, int y2, int width, int height) {
        if (hasRight("PTZControl") && dome) {
            dome->ptz3D(x1, y1, x2, y2, width, height);
        }
    };
    // A click on a dewarped view turns the dome as much as a drag: the same right.
    panel->ptz().onAbsolutePosition = [this](int& pan, int& tilt, int& zoom) {
        if (hasRight("PTZControl") && dome) {
            dome->command35(pan, tilt, zoom);
        }
    };
}

void TCtrlLiveControls::removeLiveVideoPanel(TfoViewerPanelVideo* panel)
{
    if (!panel) {
        return;
    }
    panel->ptz().onPtzMove = nullptr;
    panel->areaSelection().onAreaSelected = nullptr;
    panel->ptz().onAbsolutePosition = nullptr;
}

void TCtrlLiveControls::addTargetPanel(TfoViewerPanelTarget* panel)
{
    if (!panel) {
        return;
    }
    panel->ptz().onPtzMove = [this](int pan, int tilt, int zoom) {
        if (hasRight("PTZControl")) {
            panTiltZoom(pan, tilt, static_cast<TZoom>(zoom));
        }
    };
}

void TCtrlLiveControls::removeTargetPanel(TfoViewerPanelTarget* panel)
{
    if (panel) {
        panel->ptz().onPtzMove = nullptr;
    }
}

// ---- The controlled camera

void TCtrlLiveControls::releaseDome()
{
    // The base's release: the dome stops (pan 0, tilt 0, no zoom).
    if (dome) {
        dome->stop();
    }
}

void TCtrlLiveControls::setActiveViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer)
{
    stopPresetTimer();
    if (viewer && liveControlsIsPtzViewer(*viewer)) {
        std::shared_ptr<vms_common::dome::TDomeBase> driver = viewer->dome();
        if (driver != dome) {
            releaseDome();
            dome = std::move(driver);
        }
        const vms_common::kova_core::TDeviceSettings& device = *viewer->settings;
        *presetNames = device.getDomePresetList();
        forms.setPresetNames(*presetNames);
        applyStripState(forms);
        homePreset = device.HomePreset ? device.HomePreset->getValue() : 0;
        serverId = viewer->serverId;
        deviceId = device.id ? device.id->getValue() : 0;
        reverseControls = device.ReverseControls && device.ReverseControls->getValue();
        domeToursFromText(tours, device.DomeTours ? device.DomeTours->getText() : std::string());
        return;
    }
    releaseDome();
    dome.reset();
    presetNames->lines.clear();
    forms.setPresetNames(*presetNames);
    applyStripState(forms);
    homePreset = 0;
    serverId = 0;
    deviceId = 0;
    tours.clear();
}

void TCtrlLiveControls::dropCamera()
{
    presetNames->lines.clear();
    forms.setPresetNames(*presetNames);
    // A dome moving under the joystick gets its stop before it is let go.
    releaseDome();
    dome.reset();
    applyStripState(forms);
    homePreset = 0;
    serverId = 0;
    deviceId = 0;
}

void TCtrlLiveControls::checkDeviceList(const DeviceList& devices)
{
    for (const auto& [device, server] : devices) {
        if (device == deviceId && server == serverId) {
            return;
        }
    }
    dropCamera();
}

// ---- PTZ operations

void TCtrlLiveControls::stopPresetTimer()
{
    presetTimer->stop();
}

void TCtrlLiveControls::pendingPresetTimeout()
{
    presetTimer->stop();
    forms.setCurrentPreset(pendingPresetIndex);
    selectPreset(pendingPresetIndex + 1);
}

void TCtrlLiveControls::selectPreset(int n)
{
    if (!dome) {
        return;
    }
    vms_common::logger::Logger::instance().userf("%s;SelectPreset;Operator;Live;ServerId=%s,DeviceId=%d,Preset=%d",
                                                 kova::auditField(userName).c_str(), std::to_string(serverId).c_str(),
                                                 deviceId, n);
    dome->gotoPreset(n);
}

bool TCtrlLiveControls::throttlePasses(int pan, int tilt)
{
    const uint32_t now = tickClock ? tickClock() : kova::tickCount();
    const uint32_t elapsed = kova::tickDiff(lastCommandTick, now);
    // maxPanTiltCommandsPerSecond is kept within 1 to 1000 by load.
    const int32_t perSecond = std::clamp(maxPanTiltCommandsPerSecond, 1, kLargestMaxPanTiltCommandsPerSecond);
    if (elapsed <= static_cast<uint32_t>(1000 / perSecond) && (pan != 0 || tilt != 0)) {
        return false;
    }
    lastCommandTick = now;
    return true;
}

void TCtrlLiveControls::panTiltZoom(int pan, int tilt, TZoom zoom)
{
    const int zoomCode = static_cast<int>(zoom);
    if (pan == lastPan && tilt == lastTilt && zoomCode == lastZoom) {
        return;
    }
    if (!throttlePasses(pan, tilt)) {
        return;
    }
    lastPan = pan;
    lastTilt = tilt;
    lastZoom = zoomCode;
    stopPresetTimer();
    if (dome) {
        if (reverseControls) {
            dome->move(-pan, -tilt, zoom);
        } else {
            dome->move(pan, tilt, zoom);
        }
    }
}

void TCtrlLiveControls::panTiltZoomAlternate(int pan, int tilt, int value)
{
    if (pan == lastPan && tilt == lastTilt && value == lastAlternateZoom) {
        return;
    }
    if (!throttlePasses(pan, tilt)) {
        return;
    }
    lastPan = pan;
    lastTilt = tilt;
    lastAlternateZoom = value;
    stopPresetTimer();
    if (dome) {
        if (reverseControls) {
            dome->moveWithZoomSpeed(-pan, -tilt, value);
        } else {
            dome->moveWithZoomSpeed(pan, tilt, value);
        }
    }
}

void TCtrlLiveControls::editTour(int n)
{
    if (deviceId == 0) {
        return;
    }
    tourEditor->reset();
    tourEditor->selectTour(n);
    tourEditor->setTours(tours);
    if (tourEditor->exec() != QDialog::Accepted || !dome) {
        return;
    }
    tours = tourEditor->tours();
    for (size_t i = 0; i < tours.size(); ++i) {
        DomeTour& tour = tours[i];
        if (!tour.changed) {
            continue;
        }
        dome->beginSequence(tour.number);
        for (size_t j = 0; j < tour.steps.size(); ++j) {
            const DomeTourStep& step = tour.steps[j];
            dome->addSequenceItem(static_cast<int32_t>(i), static_cast<int32_t>(j + 1), step.preset, step.speed,
                                  step.dwell);
        }
        dome->endSequence();
        tour.changed = false;
    }
    ptzSettingsChanged();
}

std::string TCtrlLiveControls::toursText() const
{
    return domeToursToText(tours);
}

void TCtrlLiveControls::ptzSettingsChanged()
{
    if (onDevicePtzSettingsChanged) {
        onDevicePtzSettingsChanged(serverId, deviceId);
    }
}

void TCtrlLiveControls::showPresetNumber(int n)
{
    forms.setCurrentPreset(n - 1);
}
