#include "client/admin/system_tab_microphone_view.h"

#include "client/views/config/layout_name_order.h"
#include "client/views/rest/rest_data_service.h"
#include "client/widgets/session/connection_settings.h"
#include "common/client_audio/qt_audio_capture.h"
#include "common/model/environment/client_environment.h"
#include "common/repositories/repositories_client_unit_of_work.h"
#include "common/repositories/repositories_data_model.h"
#include "common/system/crypto/crypto_ini_cipher.h"
#include "common/system/logger/logger.h"
#include "common/system/messages/message_poster.h"

#include "ui_system_tab_microphone_view.h"

#include <QAbstractItemModel>
#include <QByteArray>
#include <QEvent>
#include <QSignalBlocker>
#include <QTimer>
#include <QUrl>

#include <utility>

namespace {

using vexor::platform::CaptureError;
using vexor::platform::CaptureFormat;
using vms_common::logger::Logger;

constexpr const char* kMicrophoneSection = "settings";
constexpr const char* kMicrophoneInputKey = "inputDevice";
constexpr const char* kMicrophoneCodecKey = "audioCodec";
constexpr size_t kMicrophoneReadBytes = 4096;
// What the loudspeaker takes: 8 kHz mono signed 16-bit before mu-law.
constexpr CaptureFormat kMicrophoneFormat{8000, 1};

std::string microphoneSettingsFolder(const std::string& folder)
{
    return folder.empty() ? vms_common::kova_core_client::ClientEnvironment::instance().directories.settingsDirectory
                          : folder;
}

const char* microphoneErrorText(CaptureError error)
{
    switch (error) {
    case CaptureError::none:
        break;
    case CaptureError::open:
        return "An error occurred opening the audio device";
    case CaptureError::io:
    case CaptureError::underrun:
        return "An error occurred during read of audio device";
    case CaptureError::fatal:
        return "The audio device is not usable at this time.";
    }
    return nullptr;
}

}  // namespace

SystemTabMicrophoneView::SystemTabMicrophoneView(QWidget* parent,
                                                 std::unique_ptr<vexor::platform::IAudioCapture> capture,
                                                 const std::string& settingsFolder)
    : QWidget(parent), form_(std::make_unique<Ui::SystemTabMicrophoneView>()),
      settings_(microphoneSettingsFolder(settingsFolder) + kSettingsFile, crypto::settingsIniCipher(), false),
      capture_(capture ? std::move(capture) : std::make_unique<vms_common::kova_core_client::QtAudioCapture>()),
      buffer_(kMicrophoneReadBytes), lookupTimer_(new QTimer(this)),
      alive_(std::make_shared<SystemTabMicrophoneView*>(this))
{
    inputDevice_ = capture_->defaultInputDeviceName();
    // The device the list shows is the one captured from: the stored choice while it is available.
    const std::string stored = settings_.readString(kMicrophoneSection, kMicrophoneInputKey, std::string());
    for (const std::string& name : capture_->inputDeviceNames()) {
        if (!stored.empty() && name == stored) {
            inputDevice_ = stored;
        }
    }
    websocket_ = std::make_unique<vms_common::websocket::Client>(handler_);
    form_->setupUi(this);
    handler_.errorCallback = [this](const vms_common::websocket::Error& error) { handleWebsocketError(error); };
    handler_.stateCallback = [this](const vms_common::websocket::ConnectionState& state) {
        handleWebsocketConnectionStateChanged(state);
    };
    lookupTimer_->setSingleShot(true);
    connect(lookupTimer_, &QTimer::timeout, this, [this] {
        Logger::instance().warningf("the ONVIF audio devices did not arrive within %d ms", lookupTimeoutMs);
        openConversation(conversation_.load());
    });
    fillDeviceLists();
    createAudioInput();
}

SystemTabMicrophoneView::~SystemTabMicrophoneView()
{
    // The websocket goes first: it joins its thread, after which no handler call can come.
    websocket_.reset();
    capture_->stop();
    reportCapture(false);
}

void SystemTabMicrophoneView::changeEvent(QEvent* event)
{
    if (event->type() == QEvent::LanguageChange) {
        form_->retranslateUi(this);
    }
    QWidget::changeEvent(event);
}

void SystemTabMicrophoneView::fillDeviceLists()
{
    // Without an input device there is nothing to choose: the page says so instead of an empty choice.
    const bool none = capture_->inputDeviceNames().empty();
    form_->laNoMicrophone->setVisible(none);
    form_->cbInputDevice->setEnabled(!none);
    form_->cbAudioCodec->setEnabled(!none);
    {
        const QSignalBlocker blocker(form_->cbInputDevice);
        QComboBox& box = *form_->cbInputDevice;
        box.clear();
        box.addItem(QStringLiteral("-"), QString());
        for (const std::string& name : capture_->inputDeviceNames()) {
            const QString text = QString::fromStdString(name);
            box.addItem(text, text);
        }
        for (const std::string& wanted :
             {inputDevice_, settings_.readString(kMicrophoneSection, kMicrophoneInputKey, std::string())}) {
            const int index = box.findText(QString::fromStdString(wanted), Qt::MatchExactly | Qt::MatchCaseSensitive);
            if (index >= 0) {
                box.setCurrentIndex(index);
            }
        }
    }
    const QSignalBlocker blocker(form_->cbAudioCodec);
    QComboBox& box = *form_->cbAudioCodec;
    box.clear();
    for (const std::string& codec : capture_->codecs(inputDevice_)) {
        const QString text = QString::fromStdString(codec);
        box.addItem(text, text);
    }
    box.setCurrentIndex(box.count() > 0 ? 0 : -1);
    const int stored = box.findText(
        QString::fromStdString(settings_.readString(kMicrophoneSection, kMicrophoneCodecKey, std::string())),
        Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (stored >= 0) {
        box.setCurrentIndex(stored);
    }
}

void SystemTabMicrophoneView::createAudioInput()
{
    codec_ = settings_.readString(kMicrophoneSection, kMicrophoneCodecKey, "audio/pcm");
    // The capture always delivers PCM, the only form the talk encoder takes; another stored codec is kept
    // in the settings but cannot change that.
    if (codec_ != "audio/pcm") {
        Logger::instance().infof("audio codec %s: the microphone is captured as audio/pcm", codec_.c_str());
    }
    if (capture_->active()) {
        // The conversation goes on from the newly chosen device.
        capture_->stop();
        startCapture();
    }
}

void SystemTabMicrophoneView::on_cbInputDevice_currentIndexChanged(int index)
{
    const std::string text = form_->cbInputDevice->itemText(index).toStdString();
    for (const std::string& name : capture_->inputDeviceNames()) {
        if (name == text) {
            inputDevice_ = name;
            break;
        }
    }
    settings_.writeString(kMicrophoneSection, kMicrophoneInputKey,
                          form_->cbInputDevice->itemData(index).toString().toStdString());
    if (!settings_.updateFile()) {
        Logger::instance().warningf("the microphone settings could not be saved to %s", settings_.fileName().c_str());
    }
    fillDeviceLists();
    createAudioInput();
}

void SystemTabMicrophoneView::on_cbAudioCodec_currentIndexChanged(int index)
{
    settings_.writeString(kMicrophoneSection, kMicrophoneCodecKey,
                          form_->cbAudioCodec->itemData(index).toString().toStdString());
    if (!settings_.updateFile()) {
        Logger::instance().warningf("the microphone settings could not be saved to %s", settings_.fileName().c_str());
    }
    createAudioInput();
}

void SystemTabMicrophoneView::setConversationActive(bool active, const std::string& deviceId)
{
    if (!active) {
        stopAudio();
        return;
    }
    if (!deviceId_.empty() && deviceId_ != deviceId) {
        stopAudio();
    }
    startAudio(deviceId);
}

void SystemTabMicrophoneView::startAudio(const std::string& deviceId)
{
    // A conversation running or being set up (also one whose capture failed) is left alone.
    if (!deviceId_.empty() || capture_->active()) {
        return;
    }
    if (deviceId.empty()) {
        Logger::instance().warningf("%s", "a microphone conversation needs the id of an ONVIF audio device");
        return;
    }
    deviceId_ = deviceId;
    description_ = " : ";
    const unsigned conversation = ++conversation_;
    lookupPending_ = true;
    const DataService devices(kCollection);
    if (devices.model() == nullptr) {
        openConversation(conversation);  // no repository: nothing to wait for
        return;
    }
    const std::weak_ptr<SystemTabMicrophoneView*> alive = alive_;
    devices.reloadAsync({}, {}, [alive, conversation](int status, const std::string& message) {
        const auto page = alive.lock();
        if (!page) {
            return;
        }
        if (status != 0) {
            Logger::instance().warningf("the ONVIF audio devices could not be loaded: %d %s", status, message.c_str());
        }
        (*page)->openConversation(conversation);
    });
    lookupTimer_->start(lookupTimeoutMs);
}

void SystemTabMicrophoneView::openConversation(unsigned conversation)
{
    if (!lookupPending_ || conversation != conversation_.load() || deviceId_.empty()) {
        return;  // a later conversation, or the lookup already gave up
    }
    lookupPending_ = false;
    lookupTimer_->stop();
    std::string name;
    std::string host;
    if (const QAbstractItemModel* model = DataService(kCollection).model()) {
        if (const auto* records = dynamic_cast<const vms_common::repositories::IDataModel*>(model)) {
            records->forEach(std::function<bool(const vms_common::data_dict::resources::Object&)>(
                OnvifAudioDeviceMatch(name, host, deviceId_)));
        }
    }
    description_ = name + " : " + host;
    // The id comes from a macro: encoded, so that it stays one path segment.
    const std::string id = QUrl::toPercentEncoding(QString::fromStdString(deviceId_)).toStdString();
    const std::string server = ClientUnitOfWork::instance().getHttpInfo(ClientUnitOfWork::kHttpInfo).host;
    const std::string url = "wss://" + server + "/audio/devices/" + id;
    const auto login = currentConnectionSettings();
    websocket_->open(url, login.websocket.user, login.websocket.password, login.websocket.token, handshakeTimeout);
}

void SystemTabMicrophoneView::handleWebsocketConnectionStateChanged(const vms_common::websocket::ConnectionState& state)
{
    const unsigned conversation = conversation_.load();
    if (state == vms_common::websocket::ConnectionState::Disconnected) {
        postStep(conversation, [this] { stopAudio(); });
    } else if (state == vms_common::websocket::ConnectionState::Connected) {
        postStep(conversation, [this] { startCapture(); });
    }
}

void SystemTabMicrophoneView::handleWebsocketError(const vms_common::websocket::Error& error)
{
    Logger::instance().infof("%s", error.message.c_str());
    postStep(conversation_.load(), [this] { stopAudio(); });
}

void SystemTabMicrophoneView::postStep(unsigned conversation, std::function<void()> step)
{
    const std::weak_ptr<SystemTabMicrophoneView*> alive = alive_;
    postObject(112, std::make_shared<std::function<void()>>([alive, conversation, step = std::move(step)] {
                   const auto page = alive.lock();
                   if (page && (*page)->conversation_.load() == conversation && !(*page)->deviceId_.empty()) {
                       step();
                   }
               }));
}

void SystemTabMicrophoneView::stopAudio()
{
    description_.clear();
    deviceId_.clear();
    lookupPending_ = false;
    lookupTimer_->stop();
    capture_->stop();
    reportCapture(false);
    websocket_->close();
    // Steps the closed connection posted belong to the conversation that just ended.
    ++conversation_;
}

void SystemTabMicrophoneView::startCapture()
{
    if (deviceId_.empty() || capture_->active()) {
        return;
    }
    const bool started = capture_->start(
        inputDevice_, kMicrophoneFormat, [this] { readCapture(); },
        [this](bool active, CaptureError error) { handleAudioStateChanged(active, error); });
    if (!started) {
        const char* text = microphoneErrorText(capture_->error());
        Logger::instance().errorf("%s", text != nullptr ? text : "An error occurred opening the audio device");
        stopAudio();
        return;
    }
    const CaptureFormat format = capture_->format();
    if (!encoder_.open(format.sampleRate, format.channels)) {
        Logger::instance().errorf("the microphone's %d Hz, %d channel capture cannot be converted for the talk "
                                  "channel; the conversation is not started",
                                  format.sampleRate, format.channels);
        stopAudio();
    }
}

void SystemTabMicrophoneView::readCapture()
{
    const size_t got = capture_->read(buffer_.data(), buffer_.size());
    if (got == 0) {
        return;
    }
    const std::string& packet = encoder_.encode(buffer_.data(), got);
    if (packet.empty()) {
        return;
    }
    Logger::instance().infof("sendBinaryMessage Audio data size=%i", static_cast<int>(packet.size()));
    websocket_->sendBinaryMessage(reinterpret_cast<const uint8_t*>(packet.data()), packet.size());
}

void SystemTabMicrophoneView::handleAudioStateChanged(bool active, CaptureError error)
{
    if (active) {
        reportCapture(true);
        Logger::instance().infof("%s", "Audo recording started");
        return;
    }
    if (const char* text = microphoneErrorText(error)) {
        Logger::instance().errorf("%s", text);
    }
    reportCapture(false);
}

void SystemTabMicrophoneView::reportCapture(bool active)
{
    if (reported_ == active) {
        return;
    }
    reported_ = active;
    postObject(kMicrophoneStatusPost,
               std::make_shared<std::pair<bool, std::string>>(active, active ? description_ : std::string()));
}
