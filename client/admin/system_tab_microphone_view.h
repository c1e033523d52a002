// The microphone page of the client settings: the operator picks the local input device (and sees its
// codecs), and the macro actions "startmicrophoneconversation" / "stopmicrophoneconversation" talk through
// an ONVIF loudspeaker of the user server. A conversation looks the device up in the "onvifaudio" collection
// (reloaded in the background, bounded by a time-out), opens "wss://<user server>/audio/devices/<id>" with
// the login's credentials, and once connected captures the microphone, converts it to 8 kHz mono and sends
// every read as one binary message of G.711 mu-law.
//
//   auto* page = new SystemTabMicrophoneView(systemTab.microphoneLayout()->parentWidget());
//   page->setConversationActive(true, deviceId);    // the macro actions
//   page->setConversationActive(false, "");
//
// The choices are kept in "localmicrophone.ini" (section "settings": "inputDevice", "audioCodec") of the
// client's settings folder. The capture state goes to the main controller as posted object
// kMicrophoneStatusPost (a std::pair<bool, std::string>: capturing, "name : host"), which shows or hides the
// monitor bar's microphone indicator.
//
// UI thread only. The websocket's handler runs on the websocket thread and only posts steps (code 112) to
// the UI thread; a step of an earlier conversation, or one arriving after the page is gone, does nothing.
#pragma once

#include "client/widgets/session/onvif_audio_handler.h"
#include "common/base/ini/ini_file.h"
#include "common/media/audio/audio_decoders.h"
#include "common/platform/platform_audio_capture.h"

#include <QWidget>

#include <atomic>
#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <vector>

class QTimer;

namespace Ui {
class SystemTabMicrophoneView;
}

class SystemTabMicrophoneView : public QWidget {
    Q_OBJECT

public:
    // The posted object of the capture state: std::pair<bool, std::string> (the main controller's
    // PostedBarText).
    static constexpr int kMicrophoneStatusPost = 122;
    static constexpr const char* kCollection = "onvifaudio";
    static constexpr const char* kSettingsFile = "localmicrophone.ini";

    // capture: null takes the client's Qt audio capture. settingsFolder: the folder of "VexorClient.ini"
    // (ending in "/"); empty takes the client environment's.
    explicit SystemTabMicrophoneView(QWidget* parent = nullptr,
                                     std::unique_ptr<vexor::platform::IAudioCapture> capture = nullptr,
                                     const std::string& settingsFolder = std::string());
    // Stops a running conversation; closes the websocket and waits for its thread.
    ~SystemTabMicrophoneView() override;

    Ui::SystemTabMicrophoneView& form() const { return *form_; }

    // The macro actions' entry: true starts a conversation with the ONVIF audio device (stopping one with
    // another device first), false stops it.
    void setConversationActive(bool active, const std::string& deviceId);
    // Starts a conversation when none is running or being set up; otherwise nothing.
    void startAudio(const std::string& deviceId);
    // Ends the conversation: capture stopped, websocket closed, description and device id emptied.
    void stopAudio();
    // Starts capturing into the open websocket (its Connected state).
    void startCapture();

    // "name : host" of the running conversation's device; empty when none.
    const std::string& description() const { return description_; }
    // The device id of the running conversation; empty when none.
    const std::string& deviceId() const { return deviceId_; }
    // The input device captured from; empty: the system's default.
    const std::string& inputDevice() const { return inputDevice_; }

    // How long a start waits for the "onvifaudio" reload before it goes on with the records it has.
    int lookupTimeoutMs = 5000;
    // The websocket's handshake time-out.
    std::chrono::milliseconds handshakeTimeout{1000};

protected:
    void changeEvent(QEvent* event) override;

private slots:
    void on_cbInputDevice_currentIndexChanged(int index);
    void on_cbAudioCodec_currentIndexChanged(int index);

private:
    void fillDeviceLists();
    // Makes the chosen device and codec the capture's; a running capture goes on from the new device.
    void createAudioInput();
    void handleAudioStateChanged(bool active, vexor::platform::CaptureError error);
    // Websocket thread.
    void handleWebsocketError(const vms_common::websocket::Error& error);
    void handleWebsocketConnectionStateChanged(const vms_common::websocket::ConnectionState& state);
    // The device looked up (or the lookup gave up): opens the websocket of conversation `conversation`.
    void openConversation(unsigned conversation);
    // Runs the step on the UI thread if the page still lives and conversation `conversation` is current.
    void postStep(unsigned conversation, std::function<void()> step);
    void readCapture();
    // Posts the capture state when it changed.
    void reportCapture(bool active);

    std::unique_ptr<Ui::SystemTabMicrophoneView> form_;
    kova::TIniFile settings_;
    std::unique_ptr<vexor::platform::IAudioCapture> capture_;
    std::string inputDevice_;  // empty: the default device
    std::string codec_;
    OnvifAudio::Handler handler_;
    std::unique_ptr<vms_common::websocket::Client> websocket_;
    std::vector<char> buffer_;
    vms_common::Audio::MicrophoneEncoder encoder_;
    std::string description_;
    std::string deviceId_;
    // Counts conversations; the websocket thread reads it to tag its steps.
    std::atomic<unsigned> conversation_{0};
    bool lookupPending_ = false;
    bool reported_ = false;  // the last capture state posted
    QTimer* lookupTimer_ = nullptr;  // owned by the page
    // Expires with the page, so posted steps that arrive later do nothing.
    std::shared_ptr<SystemTabMicrophoneView*> alive_;
};
