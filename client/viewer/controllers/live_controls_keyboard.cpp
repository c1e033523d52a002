// The keyboard half of TCtrlLiveControls: the keyboard thread's slots, the keyboard following the PTZ
// right, and the settings file "livecontrols.ini".
#include "client/viewer/controllers/live_controls_controller.h"

#include "client/viewer/controllers/details/live_controls_hand_over.h"
#include "client/widgets/controls/custom_timer.h"
#include "common/base/files/file_functions.h"
#include "common/base/ini/ini_file.h"
#include "common/devices/dome/dome_base.h"
#include "common/devices/keyboard/keyboard_thread.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger_exception.h"
#include "common/system/messages/message_poster.h"

#include <cmath>
#include <utility>

namespace {

using vms_common::dome::TDomeBase;
using vms_common::dome::TFocus;
using vms_common::dome::TIris;
using vms_common::dome::TZoom;

// load() reads these six keys and save() writes them, all in the "Serial" section. A renamed key
// is not found in a settings file written earlier, so load() takes that key's default instead of
// the stored value.
constexpr const char* kKeyboardActiveKey = "KeyboardActive";
constexpr const char* kKeyboardTypeKey = "KeyboardType";
constexpr const char* kKeyboardPortKey = "KeyboardCommPortNumber";
constexpr const char* kKeyboardSensitivityKey = "KeyboardSensitivity";
constexpr const char* kMaxPanTiltKey = "MaxPanTiltCommandsPerSecond";
constexpr const char* kCustomButtonsKey = "UseCustomButtons";

// Each direction has its own stop: ZoomInStop ends in zoomInStop(), while ZoomStop goes to the
// general zoomStop(). There is no default branch, so a value outside the enumeration sends nothing
// to the dome.
void keyboardZoom(TDomeBase& dome, TZoom zoom)
{
    switch (zoom) {
    case TZoom::ZoomIn:
        dome.zoomIn();
        break;
    case TZoom::ZoomInStop:
        dome.zoomInStop();
        break;
    case TZoom::ZoomOut:
        dome.zoomOut();
        break;
    case TZoom::ZoomOutStop:
        dome.zoomOutStop();
        break;
    case TZoom::ZoomStop:
        dome.zoomStop();
        break;
    }
}

// Far and Near have their own stops beside the general FocusStop. The two automatic values share
// setAutoFocus() and differ just in its flag.
void keyboardFocus(TDomeBase& dome, TFocus focus)
{
    switch (focus) {
    case TFocus::Far:
        dome.focusFar();
        break;
    case TFocus::FarStop:
        dome.focusFarStop();
        break;
    case TFocus::Near:
        dome.focusNear();
        break;
    case TFocus::NearStop:
        dome.focusNearStop();
        break;
    case TFocus::AutomaticOn:
        dome.setAutoFocus(true);
        break;
    case TFocus::AutomaticOff:
        dome.setAutoFocus(false);
        break;
    case TFocus::FocusStop:
        dome.focusStop();
        break;
    }
}

// Built like keyboardFocus(): a stop for each direction, a general stop, and one flag call for
// both automatic values. An unlisted value sends nothing.
void keyboardIris(TDomeBase& dome, TIris iris)
{
    switch (iris) {
    case TIris::Open:
        dome.irisOpen();
        break;
    case TIris::OpenStop:
        dome.irisOpenStop();
        break;
    case TIris::Close:
        dome.irisClose();
        break;
    case TIris::CloseStop:
        dome.irisCloseStop();
        break;
    case TIris::AutomaticOn:
        dome.setAutoIris(true);
        break;
    case TIris::AutomaticOff:
        dome.setAutoIris(false);
        break;
    case TIris::IrisStop:
        dome.irisStop();
        break;
    }
}

}  // namespace

void TCtrlLiveControls::keyboardCall(std::function<void()> call)
{
    // The call runs after the slot has returned, so whatever it captures must be held by value; a
    // reference to a slot's parameter would dangle by then.
    handOver_->post(std::move(call));
}

void TCtrlLiveControls::postKeyboardMessage(int code, int64_t value)
{
    // The sign survives as two's complement: a value of -3 is posted as 18446744073709551613, and
    // a receiver gets -3 back by casting to a signed 64-bit type.
    postMessage(code, static_cast<uint64_t>(value), 0);
}

void TCtrlLiveControls::bindKeyboard()
{
    // These are plain assignments without a lock, so they must be done while the keyboard thread
    // cannot call a slot. init() therefore binds before load(), which may activate the keyboard.
    vms_common::kova_core_client::TKeyboardThread& k = *keyboardThread;
    // Each slot runs on the keyboard thread and only hands its event to the UI thread; what the event does
    // runs there (keyboardCall). "Stop" first stops the pending preset, as every PTZ action does.
    auto domeAction = [this](auto action) {
        // This runs with the event on the UI thread, so dome is the one controlled at that moment,
        // not the one at the key press. The pending preset is stopped even when no dome is
        // controlled.
        stopPresetTimer();
        if (dome) {
            action(*dome);
        }
    };
    // The pattern of most slots below: the outer lambda runs on the keyboard thread and touches no
    // controller state, the middle one is the queued event, and the innermost gets the dome if
    // there is one. The values are copied from one to the next.
    k.onZoom = [this, domeAction](TZoom zoom) {
        keyboardCall([domeAction, zoom] { domeAction([zoom](TDomeBase& d) { keyboardZoom(d, zoom); }); });
    };
    k.onFocus = [this, domeAction](TFocus focus) {
        keyboardCall([domeAction, focus] { domeAction([focus](TDomeBase& d) { keyboardFocus(d, focus); }); });
    };
    k.onIris = [this, domeAction](TIris iris) {
        keyboardCall([domeAction, iris] { domeAction([iris](TDomeBase& d) { keyboardIris(d, iris); }); });
    };
    // Makes one slot per message code. With SelectCameraMessage and key number 12, the queued
    // event stops the preset timer and posts (8, 12, 0). Stopping the timer keeps a preset chosen
    // earlier from going out after the operator has moved on to another selection.
    auto selection = [this](int code) {
        return [this, code](int32_t n) {
            keyboardCall([this, code, n] {
                stopPresetTimer();
                postKeyboardMessage(code, n);
            });
        };
    };
    k.onSelectCamera = selection(SelectCameraMessage);
    k.onSelectPanel = selection(SelectPanelMessage);
    k.onSelectLayout = selection(SelectLayoutMessage);
    k.onSelectMonitor = selection(SelectMonitorMessage);
    // The message is posted with or without a controlled dome, while selectPreset() does nothing
    // without one. Both get the number as the keyboard gave it.
    k.onSelectPreset = [this](int32_t n) {
        keyboardCall([this, n] {
            stopPresetTimer();
            postKeyboardMessage(ShowPresetMessage, n);
            selectPreset(n);
        });
    };
    // The store button of a strip follows "PTZStorePresetControl"; the keyboard's program key wants more.
    k.onProgramPreset = [this, domeAction](int32_t n) {
        // The right is asked when the event runs, because the settings belong to the UI thread.
        // Without it domeAction is skipped as a whole, so a pending preset also keeps waiting.
        keyboardCall([this, domeAction, n] {
            if (isAdministrator()) {
                domeAction([n](TDomeBase& d) { d.storePreset(n); });
            }
        });
    };
    k.onStartTour = [this, domeAction](int32_t n) {
        keyboardCall([domeAction, n] {
            domeAction([n](TDomeBase& d) {
                // Stopping tour n first makes the key a restart when that tour is already running.
                // A tour with another number is not stopped here.
                d.stopTour(n);
                d.startTourGuarded(n);
            });
        });
    };
    k.onStopTour = [this, domeAction](int32_t n) {
        keyboardCall([domeAction, n] { domeAction([n](TDomeBase& d) { d.stopTour(n); }); });
    };
    k.onSelectTrace = [this, domeAction](int32_t n) {
        keyboardCall([domeAction, n] { domeAction([n](TDomeBase& d) { d.startTraceGuarded(n); }); });
    };
    // This is the driver's stop(), which halts the dome. The controller's own stop() ends the
    // keyboard thread for good and must not be confused with it.
    k.onStop = [this, domeAction] { keyboardCall([domeAction] { domeAction([](TDomeBase& d) { d.stop(); }); }); };
    // Programming a tour from the keyboard writes into the dome as the tour editor does: the same right.
    k.onSequenceBegin = [this, domeAction](int32_t n) {
        // The right is asked again for the begin, for each item and for the end, so a right
        // withdrawn halfway drops the rest of the sequence.
        keyboardCall([this, domeAction, n] {
            if (hasRight("PTZToursControl")) {
                domeAction([n](TDomeBase& d) { d.beginSequence(n); });
            }
        });
    };
    k.onSequenceItem = [this, domeAction](int32_t preset, int32_t speed, int32_t dwell) {
        keyboardCall([this, domeAction, preset, speed, dwell] {
            if (hasRight("PTZToursControl")) {
                domeAction([=](TDomeBase& d) { d.addSequenceItem(0, 0, preset, speed, dwell); });
            }
        });
    };
    k.onSequenceEnd = [this, domeAction] {
        keyboardCall([this, domeAction] {
            if (hasRight("PTZToursControl")) {
                domeAction([](TDomeBase& d) { d.endSequence(); });
            }
        });
    };
    // Cancelling asks for no right, so a sequence already begun can still be cancelled after
    // "PTZToursControl" was withdrawn.
    k.onSequenceCancel = [this, domeAction] {
        keyboardCall([domeAction] { domeAction([](TDomeBase& d) { d.cancelSequence(); }); });
    };
    k.onFlip = [this, domeAction] { keyboardCall([domeAction] { domeAction([](TDomeBase& d) { d.flip(); }); }); };
    // No dome call is involved, so domeAction is not used and the pending preset has to be stopped
    // explicitly.
    k.onKeyFC = [this] {
        keyboardCall([this] {
            stopPresetTimer();
            postKeyboardMessage(ClearKeyMessage, 0);
        });
    };
    // Turns a driver method into a slot through a member pointer, so the five auxiliary keys share
    // one body. A method passed here must take and return int32_t; the returned value is ignored.
    auto auxiliary = [this, domeAction](int32_t (TDomeBase::*function)(int32_t)) {
        return [this, domeAction, function](int32_t value) {
            keyboardCall([domeAction, function, value] {
                domeAction([function, value](TDomeBase& d) { (d.*function)(value); });
            });
        };
    };
    k.onAuxiliary1 = auxiliary(&TDomeBase::auxFunction1);
    k.onAuxiliary2 = auxiliary(&TDomeBase::auxFunction2);
    k.onAuxiliary3 = auxiliary(&TDomeBase::auxFunction3);
    k.onAuxiliary4 = auxiliary(&TDomeBase::auxFunction4);
    k.onAuxiliary5 = auxiliary(&TDomeBase::auxFunction5);
    k.onStartHomeReturn = [this, domeAction] {
        keyboardCall([domeAction] { domeAction([](TDomeBase& d) { d.startHomeReturn(); }); });
    };
    k.onStopHomeReturn = [this, domeAction] {
        keyboardCall([this, domeAction] {
            domeAction([](TDomeBase& d) { d.stopHomeReturn(); });
            // This stands outside domeAction, so the home preset is reset and the change reported
            // even when no dome is controlled.
            homePreset = 0;
            ptzSettingsChanged();
        });
    };
    k.onSetHomePreset = [this, domeAction](int32_t preset, int32_t timeout) {
        keyboardCall([this, domeAction, preset, timeout] {
            domeAction([preset, timeout](TDomeBase& d) { d.setHomePreset(preset, timeout); });
            // The field is set before ptzSettingsChanged(), so whoever is told of the change
            // already reads the new preset. The timeout goes to the dome only; the controller does
            // not keep it.
            homePreset = preset;
            ptzSettingsChanged();
        });
    };
    k.onAuxiliaryPair = [this, domeAction](int32_t a, int32_t b) {
        keyboardCall([domeAction, a, b] { domeAction([a, b](TDomeBase& d) { d.auxFunctionPair(a, b); }); });
    };
    // The throttle applies when the event runs on the UI thread, not when the stick was moved.
    // Moves that piled up while that thread was busy therefore run close together, and some of
    // them may be dropped.
    k.onPanTiltZoom = [this](int32_t pan, int32_t tilt, TZoom zoom) {
        keyboardCall([this, pan, tilt, zoom] { panTiltZoom(pan, tilt, zoom); });
    };
    // The slot leaves keyboardConnected alone and posts 1 or 0; setKeyboardConnected() is what
    // changes the field. A connection change is no PTZ action, so a pending preset goes on
    // waiting.
    k.onConnectionChanged = [this](bool connected) {
        keyboardCall([this, connected] { postKeyboardMessage(KeyboardConnectionMessage, connected ? 1 : 0); });
    };
    k.onPanTiltZoomSpeed = [this](int32_t pan, int32_t tilt, int32_t value) {
        keyboardCall([this, pan, tilt, value] { panTiltZoomAlternate(pan, tilt, value); });
    };
    // Unlike selection above, these slots leave the preset timer running, since shuttle, jog and
    // playback do not steer the dome.
    auto message = [this](int code) {
        return [this, code](int32_t value) { keyboardCall([this, code, value] { postKeyboardMessage(code, value); }); };
    };
    k.onShuttle = message(ShuttleMessage);
    k.onJog = message(JogMessage);
    k.onWiper = [this, domeAction](bool on) {
        keyboardCall([domeAction, on] {
            domeAction([on](TDomeBase& d) {
                if (on) {
                    d.wiperOn();
                } else {
                    d.wiperOff();
                }
            });
        });
    };
    k.onGotoHome = [this] {
        keyboardCall([this] {
            stopPresetTimer();
            // homePreset is read when the event runs, so a home preset set in the meantime is the
            // one used.
            selectPreset(homePreset);
        });
    };
    k.onFunctionKey = [this](int32_t n) {
        // keyboardType is compared inside the event because load() and setKeyboard() change it on
        // the UI thread. A stored type outside 3 to 11 is loaded as 3, so its function keys post
        // nothing either.
        keyboardCall([this, n] {
            // The Ryx keyboard's function keys are its own; the others raise a macro signal.
            if (keyboardType != kFirstKeyboardType) {
                postKeyboardMessage(FunctionKeyMessage, n);
            }
        });
    };
    k.onKeyDone = [this] { keyboardCall([this] { postKeyboardMessage(SpareKeyMessage, 0); }); };
    k.onPlayForward = message(PlayForwardMessage);
    k.onPlayBackward = message(PlayBackwardMessage);
    k.onPlay = [this] { keyboardCall([this] { postKeyboardMessage(PlayMessage, 0); }); };
    k.onStopPlayback = [this] { keyboardCall([this] { postKeyboardMessage(PauseMessage, 0); }); };
    k.onSnapshot = [this] { keyboardCall([this] { postKeyboardMessage(ExportImageMessage, 0); }); };
}

void TCtrlLiveControls::unbindKeyboard()
{
    vms_common::kova_core_client::TKeyboardThread& k = *keyboardThread;
// The event list expands this once per slot it names, so a slot added to that list is emptied
// without a change here. onConnectionChanged is emptied by hand after it.
#define VEXOR_LIVE_CONTROLS_UNBIND(name, type) k.name = nullptr;
    VEXOR_KEYBOARD_EVENTS(VEXOR_LIVE_CONTROLS_UNBIND)
#undef VEXOR_LIVE_CONTROLS_UNBIND
    k.onConnectionChanged = nullptr;
}

void TCtrlLiveControls::stop()
{
    // Must come first: emptying a std::function while another thread may be calling it is a data
    // race.
    keyboardThread->Terminate();
    // The thread has ended: no slot runs any more while they are emptied, and what it handed over is dropped.
    unbindKeyboard();
    handOver_->close();
}

// ---- The keyboard and the PTZ right

void TCtrlLiveControls::setKeyboardThreadActive(bool active)
{
    // Neither checks nor sets keyboardActive; load() and setKeyboard() compare and set it before
    // they call this.
    if (active) {
        keyboardThread->RequestHandlerUpdate();
        keyboardThread->SetActive(true);
    } else {
        keyboardThread->SetActive(false);
        keyboardThread->DisableKeyboardEvents();
    }
}

void TCtrlLiveControls::applyKeyboardRight()
{
    // The handler update is requested even when the keyboard already runs, and events are disabled
    // below even when it is already off. Only SetActive() is limited to a real change of
    // keyboardActive.
    if (hasRight("PTZControl")) {
        keyboardThread->RequestHandlerUpdate();
        if (!keyboardActive) {
            keyboardActive = true;
            keyboardThread->SetActive(true);
        }
        return;
    }
    if (keyboardActive) {
        keyboardActive = false;
        keyboardThread->SetActive(false);
    }
    keyboardThread->DisableKeyboardEvents();
}

void TCtrlLiveControls::resumeKeyboard()
{
    // Returns without stopping anything: taking the keyboard away from an operator without the
    // right is left to applyKeyboardRight().
    if (!hasRight("PTZControl")) {
        return;
    }
    keyboardThread->RequestHandlerUpdate();
    if (!keyboardActive) {
        keyboardActive = true;
        keyboardThread->SetActive(true);
    }
}

void TCtrlLiveControls::setKeyboard(int type, int port, bool active, bool customButtons)
{
    // The type must lie within 3 to 11: another value would be stored as it is and come back as 3
    // at the next load().
    if (type != keyboardType) {
        keyboardType = type;
        keyboardThread->requestedType = type;
    }
    if (port != commPort) {
        commPort = port;
        keyboardThread->portNumber = port;
    }
    // Type and port are handed over before this, so a keyboard switched on in the same call
    // already has its new values.
    if (active != keyboardActive) {
        keyboardActive = active;
        setKeyboardThreadActive(active);
    }
    useCustomButtons = customButtons;
    keyboardThread->SetCustomButtons(customButtons);
    // Set, and reported below, even when all four values equal the current ones.
    modified = true;
    if (onSettingsModified) {
        onSettingsModified(true);
    }
}

void TCtrlLiveControls::setKeyboardConnected(bool connected)
{
    // Set before the callback, which carries no argument and so has to read this field.
    keyboardConnected = connected;
    if (onKeyboardConnectionChanged) {
        onKeyboardConnectionChanged();
    }
}

// ---- The settings file

void TCtrlLiveControls::load()
{
    // Asked before anything is written, since the answer decides below whether a first file has to
    // be created.
    const bool exists = kova::FileExists(settingsPath);
    // A failure partway leaves the members read so far at their new values and the others as they
    // were. The steps after the catch still run.
    try {
        const kova::TIniFile ini(settingsPath, crypto::settingsIniCipher(), false);
        int type = ini.readInteger(kSerialSection, kKeyboardTypeKey, kFirstKeyboardType);
        if (type < kFirstKeyboardType || type > kLastKeyboardType) {
            type = kFirstKeyboardType;
        }
        // keyboardType starts at 0 and commPort at -1, so at the first load the defaults 3 and 1
        // count as changes and reach the thread.
        if (type != keyboardType) {
            keyboardType = type;
            keyboardThread->requestedType = type;
        }
        const int port = ini.readInteger(kSerialSection, kKeyboardPortKey, 1);
        if (port != commPort) {
            commPort = port;
            keyboardThread->portNumber = port;
        }
        // On a second read, a stored false stops a running keyboard here, and resumeKeyboard()
        // below starts it again for an operator with "PTZControl".
        const bool active = ini.readBool(kSerialSection, kKeyboardActiveKey, false);
        if (active != keyboardActive) {
            keyboardActive = active;
            setKeyboardThreadActive(active);
        }
        useCustomButtons = ini.readBool(kSerialSection, kCustomButtonsKey, false);
        keyboardThread->SetCustomButtons(useCustomButtons);
        // Stored as a whole percentage: 115 becomes 1.15F, which is slightly below 1.15, so save()
        // has to round to get 115 back instead of 114.
        keyboardSensitivity = static_cast<float>(ini.readInteger(kSerialSection, kKeyboardSensitivityKey, 100) / 100.0);
        // Below 1 there is no interval to throttle by; above 1000 the millisecond clock cannot tell commands
        // apart.
        int perSecond = ini.readInteger(kSerialSection, kMaxPanTiltKey, kDefaultMaxPanTiltCommandsPerSecond);
        // Too small a value falls back to the default, too large a one is cut to the limit: 0
        // gives 20, 5000 gives 1000, and 50 stays 50.
        if (perSecond < 1) {
            perSecond = kDefaultMaxPanTiltCommandsPerSecond;
        } else if (perSecond > kLargestMaxPanTiltCommandsPerSecond) {
            perSecond = kLargestMaxPanTiltCommandsPerSecond;
        }
        maxPanTiltCommandsPerSecond = perSecond;
    } catch (...) {
        vms_common::logger::logCaughtException("load");
    }
    // The operator's PTZ right has the last word over the stored activity, also when the file is read again
    // at the first login, after the right started the keyboard: its user always has a running keyboard.
    resumeKeyboard();
    // resumeKeyboard() may have set keyboardActive over a stored false; that difference does not
    // count as a modification.
    if (exists) {
        modified = false;
    } else {
        // Comes after resumeKeyboard(), so a newly created file records the keyboard activity as
        // the operator's right left it.
        save();
    }
    // Called last, so a listener sees the final keyboard activity and modified flag, also after a
    // failed read.
    if (onSettingsLoaded) {
        onSettingsLoaded();
    }
}

void TCtrlLiveControls::save()
{
    try {
        // The file is replaced as a whole, written to a temporary file and renamed over it: a failed write
        // leaves the previous file, and the settings stay modified.
        kova::TIniFile ini(settingsPath, crypto::settingsIniCipher(), false);
        // Drops whatever was read from the existing file, so only the six keys written below
        // remain in it.
        ini.clear();
        ini.writeBool(kSerialSection, kKeyboardActiveKey, keyboardActive);
        ini.writeInteger(kSerialSection, kKeyboardTypeKey, keyboardType);
        ini.writeInteger(kSerialSection, kKeyboardPortKey, commPort);
        // Rounded: the percentage went through a float, and truncating would lose one on many values.
        ini.writeInteger(kSerialSection, kKeyboardSensitivityKey,
                         static_cast<int>(std::lround(static_cast<double>(keyboardSensitivity) * 100.0)));
        ini.writeInteger(kSerialSection, kMaxPanTiltKey, maxPanTiltCommandsPerSecond);
        ini.writeBool(kSerialSection, kCustomButtonsKey, useCustomButtons);
        // A false result is neither logged nor returned here; a caller learns of it only from
        // modified, which then keeps its value. onSettingsModified is not called on success
        // either.
        if (ini.updateFile()) {
            modified = false;
        }
    } catch (...) {
        vms_common::logger::logCaughtException("save");
    }
}
