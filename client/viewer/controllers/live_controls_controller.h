// TCtrlLiveControls: steers the PTZ dome of the camera the operator selected in live view. Requests come
// from the live-controls strips of the layouts (every strip shows the same presets and follows the same
// rights), from the live video and target panels (drag, wheel, 3D PTZ rectangle, click on a dewarped view)
// and from a CCTV keyboard or joystick on the keyboard thread; all of them reach one dome driver, the one
// of the controlled camera. Moving commands are throttled; a preset chosen in a strip's preset box is sent
// only after 2 s without another PTZ action. The controller also keeps the camera's preset names, home preset
// and tours, edits the tours in the tour editor and programs the changed ones into the dome.
//
//   TCtrlLiveControls live(settingsFolder + "livecontrols.ini");
//   live.onDevicePtzSettingsChanged = [&](uint64_t server, int32_t device) { storeDevice(server, device); };
//   live.init();                               // keyboard slots bound, keyboard settings loaded
//   live.addLiveControls(strip);               // the strip's callbacks now land here
//   live.setActiveViewer(panel->viewer());     // a PTZ camera: its dome is controlled
//
// Threads: everything runs on the UI thread. The keyboard thread's slots only hand their event to the UI
// thread (through a queue under a mutex and one posted wake-up), where it runs like any other PTZ request,
// so the dome, the ids, the presets, the tours, the home preset and the throttle are touched on the UI thread
// only. After stop() no keyboard event reaches the controller.
//
// The dome operations are the driver base's: release is stop(), the area zoom ptz3D, the absolute position
// command35, the keyboard's second move moveWithZoomSpeed, tours begin, step and end as a sequence
// (beginSequence, addSequenceItem, endSequence), the home-preset timeout's restart and clear are
// startHomeReturn and stopHomeReturn. The driver base has no acquire: taking a driver over only keeps it.
#pragma once

#include "client/viewer/dome_tours.h"
#include "client/viewer/layouts/layout_live_controls_list.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class QCustomTimer;
class TfoEditDomeTour;
class TfoLiveControls;
class TfoViewerPanelTarget;
class TfoViewerPanelVideo;

namespace kova {
class StringList;
}

namespace vms_common::dome {
class TDomeBase;
enum class TZoom : int32_t;
}  // namespace vms_common::dome

namespace vms_common::kova_core_client {
class OperatorRights;
class TDeviceViewer;
class TKeyboardThread;
}  // namespace vms_common::kova_core_client

namespace live_controls_details {
class KeyboardHandOver;
}

class TCtrlLiveControls {
public:
    using TZoom = vms_common::dome::TZoom;
    using DeviceList = std::vector<std::pair<int32_t, uint64_t>>;  // (device id, server id)

    // The interval after which a preset chosen in a preset box is sent.
    static constexpr int kPendingPresetMs = 2000;
    static constexpr int32_t kDefaultMaxPanTiltCommandsPerSecond = 20;
    static constexpr int32_t kLargestMaxPanTiltCommandsPerSecond = 1000;
    // Keyboard types 3 to 11 name a protocol or joystick; any other stored type reads as 3.
    static constexpr int32_t kFirstKeyboardType = 3;
    static constexpr int32_t kLastKeyboardType = 11;
    // The settings file's section.
    static constexpr const char* kSerialSection = "Serial";

    // Messages the keyboard posts to the live-mode dispatcher (the second value is 0).
    enum KeyboardMessage : int {
        SelectCameraMessage = 8,
        SelectPanelMessage = 9,
        SelectLayoutMessage = 10,
        ClearKeyMessage = 11,
        ShowPresetMessage = 38,
        SelectMonitorMessage = 45,
        KeyboardConnectionMessage = 46,
        ShuttleMessage = 69,
        JogMessage = 70,
        FunctionKeyMessage = 74,
        PlayForwardMessage = 75,
        PlayBackwardMessage = 76,
        PlayMessage = 77,
        PauseMessage = 78,
        ExportImageMessage = 79,
        SpareKeyMessage = 86,
    };

    // The path of the keyboard settings file. Makes the keyboard thread (not started), the preset names,
    // the pending-preset timer and the tour editor.
    explicit TCtrlLiveControls(std::string settingsFilePath);
    // Stops and joins the keyboard thread first; no keyboard event runs afterwards.
    virtual ~TCtrlLiveControls();
    TCtrlLiveControls(const TCtrlLiveControls&) = delete;
    TCtrlLiveControls& operator=(const TCtrlLiveControls&) = delete;

    // Frameless tour editor with its delete button disabled, keyboard slots bound, load(), the
    // pending-preset timer at 2000 ms.
    void init();

    // ---- Strips and panels (not owned; each must be removed before it goes)
    // Null or a strip already held: nothing. Installs the strip's callbacks and pushes the rights into it.
    void addLiveControls(TfoLiveControls* form);
    // Clears every callback addLiveControls installed and forgets the strip.
    void removeLiveControls(TfoLiveControls* form);
    void addLiveVideoPanel(TfoViewerPanelVideo* panel);
    void removeLiveVideoPanel(TfoViewerPanelVideo* panel);
    void addTargetPanel(TfoViewerPanelTarget* panel);
    void removeTargetPanel(TfoViewerPanelTarget* panel);

    // ---- The controlled camera
    // That viewer's camera when it is a PTZ camera with a dome driver, else none.
    void setActiveViewer(const std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>& viewer);
    // A copy of the operator's settings; the strips and the keyboard follow the rights.
    void setSettings(const vms_common::kova_core_client::OperatorRights& rights);
    // Drops the controlled camera (releasing its dome) when the list no longer holds it.
    void checkDeviceList(const DeviceList& devices);

    // ---- PTZ operations
    // Audit line, then the dome goes to preset n; nothing without a dome.
    void selectPreset(int n);
    // At most maxPanTiltCommandsPerSecond moving commands a second; a repeat of the last command is dropped;
    // a stop (pan and tilt 0) always passes.
    void panTiltZoom(int pan, int tilt, TZoom zoom);
    // The same throttle for the keyboard's second move, with its own last third value.
    void panTiltZoomAlternate(int pan, int tilt, int value);
    // Runs the tour editor on tour n (1 to 6); after OK with a dome, programs the changed tours.
    void editTour(int n);
    std::string toursText() const;

    // ---- Keyboard (its settings file is kept by load and save)
    void load();
    // Saves the six keys atomically; modified is cleared only when the file was written.
    void save();
    // From the setup page: changed values go to the members and the thread; modified; onSettingsModified.
    void setKeyboard(int type, int port, bool active, bool customButtons);
    void setKeyboardConnected(bool connected);
    // Every strip selects preset index n - 1.
    void showPresetNumber(int n);
    // With "PTZControl" the keyboard runs, without it it stops; modified stays as it is.
    void applyKeyboardRight();
    // With "PTZControl": events enabled and the keyboard running.
    void resumeKeyboard();
    // Ends the keyboard thread for good and detaches the controller's slots from it.
    void stop();

    // The rights, false without settings.
    bool isAdministrator() const;
    bool hasRight(const char* name) const;
    const TFormLiveControlsList& liveControls() const { return forms; }
    QCustomTimer* pendingPresetTimer() const { return presetTimer.get(); }
    TfoEditDomeTour* editor() const { return tourEditor.get(); }
    vms_common::kova_core_client::TKeyboardThread& keyboard() const { return *keyboardThread; }

    // ---- State, in the order of its description (public for the owner's settings pages and the tests)
    std::vector<DomeTour> tours;
    std::unique_ptr<TfoEditDomeTour> tourEditor;
    // Not owned: the strips belong to their panels. Presets, the 3D button and the rights reach every strip
    // through the list's operations.
    TFormLiveControlsList forms{false};
    std::shared_ptr<vms_common::dome::TDomeBase> dome;
    bool modified = false;
    bool keyboardConnected = false;
    bool keyboardActive = false;
    int32_t keyboardType = 0;
    int32_t commPort = -1;
    bool useCustomButtons = false;
    uint64_t serverId = 0;
    int32_t deviceId = 0;
    std::unique_ptr<QCustomTimer> presetTimer;
    int32_t pendingPresetIndex = 0;
    int32_t homePreset = 0;
    float keyboardSensitivity = 1.0F;
    uint32_t lastCommandTick = 0;
    int32_t maxPanTiltCommandsPerSecond = kDefaultMaxPanTiltCommandsPerSecond;
    int32_t lastPan = 0;
    int32_t lastTilt = 0;
    int32_t lastZoom = 4;
    int32_t lastAlternateZoom = 0;
    std::unique_ptr<vms_common::kova_core_client::TKeyboardThread> keyboardThread;
    std::string settingsPath;
    std::unique_ptr<kova::StringList> presetNames;
    bool reverseControls = false;

    std::function<void(bool modified)> onSettingsModified;
    // The home preset or the tours of the device changed and should be stored with it.
    std::function<void(uint64_t serverId, int32_t deviceId)> onDevicePtzSettingsChanged;
    std::function<void()> onKeyboardConnectionChanged;
    // The settings file was read again (a revert, a login): what shows the settings shows the stored ones.
    std::function<void()> onSettingsLoaded;
    std::function<void()> onBookmark;
    std::function<void(bool on)> on3DPtzChanged;

    // Null until the first setSettings: no right.
    std::unique_ptr<vms_common::kova_core_client::OperatorRights> settings;
    // The operator, first field of the audit lines.
    std::string userName;
    // The millisecond tick count of the throttle (kova::tickCount unless replaced).
    std::function<uint32_t()> tickClock;

private:
    // The operator's rights into the strips, in the order the list's operations must run (the administrator
    // flag before "PTZStorePresetControl", which has the last word on the store button).
    void pushRights(TFormLiveControlsList& strips) const;
    // The rights with the controlled dome: the strips' dome controls act only while a dome is steered, so
    // without one they are off and say that a dome's picture is to be chosen.
    void applyStripState(TFormLiveControlsList& strips) const;
    void stopPresetTimer();
    void pendingPresetTimeout();
    // The throttle's test: whether a command (pan, tilt) may go now; remembers the tick when it may.
    bool throttlePasses(int pan, int tilt);
    void releaseDome();
    // Forgets the controlled camera; the strips' preset boxes are emptied.
    void dropCamera();
    template <typename Call>
    void withDome(Call&& call);
    // The camera is controlled and has a dome (tours and traces).
    template <typename Call>
    void withControlledDome(Call&& call);

    // ---- Keyboard
    void bindKeyboard();
    void unbindKeyboard();
    void setKeyboardThreadActive(bool active);
    void ptzSettingsChanged();
    // Runs the keyboard event on the UI thread.
    void keyboardCall(std::function<void()> call);
    void postKeyboardMessage(int code, int64_t value);

    std::unique_ptr<live_controls_details::KeyboardHandOver> handOver_;
};
