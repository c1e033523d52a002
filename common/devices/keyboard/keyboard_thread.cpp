#include "common/devices/keyboard/keyboard_thread.h"

#include "common/devices/keyboard/keyboard_dcz.h"
#include "common/devices/keyboard/keyboard_joystick.h"
#include "common/devices/keyboard/keyboard_pelco.h"
#include "common/devices/keyboard/keyboard_ryx.h"
#include "common/system/logger/logger.h"

#include <chrono>

namespace vms_common::kova_core_client {

using namespace kova_core_types;
using Keyboard::TKeyboardBase;

namespace {

bool polledType(int32_t type)
{
    return type == KeyboardRyx || (type >= KeyboardDCZ && type <= KeyboardHanwhaSPC7000);
}

bool serialType(int32_t type)
{
    return type == KeyboardRyx || type == KeyboardDCZ || type == KeyboardPelco || type == KeyboardJortekKey1002;
}

}  // namespace

TKeyboardThread::TKeyboardThread()
    : keyboard_(std::make_unique<TKeyboardBase>()),
      joystickFolder_(Keyboard::TKeyboardStandardJoyStick::kDefaultInputFolder)
{
    setName("KeyboardThread");
}

TKeyboardThread::~TKeyboardThread()
{
    Terminate();
}

void TKeyboardThread::SetCustomButtons(bool on)
{
    customButtons_ = on;
    kova::TWriteLocker writer(lock_);
    keyboard_->setCustomButtons(on);
}

void TKeyboardThread::setJoystickFolder(const std::string& folder)
{
    kova::TWriteLocker writer(lock_);
    joystickFolder_ = folder;
}

int32_t TKeyboardThread::currentType()
{
    kova::TReadLocker reader(lock_);
    return currentType_;
}

bool TKeyboardThread::keyboardActive()
{
    kova::TReadLocker reader(lock_);
    return keyboard_->isActive();
}

void TKeyboardThread::logCaught(const char* where, const std::exception& error) const
{
    if (verbose_) {
        logger::Logger::instance().debugf("%s failed with exception: %s", where, error.what());
    }
}

void TKeyboardThread::pause(int milliseconds)
{
    // One wait, not a wake-up every few milliseconds: a pause or the end of the thread cuts it short.
    waitWhileActive(std::chrono::milliseconds(milliseconds));
}

int32_t TKeyboardThread::wantedPort() const
{
    const int32_t wanted = portNumber.load();
    // -1 keeps the port as it is.
    return wanted == -1 ? serialPort_.port() : Keyboard::validPort(wanted);
}

void TKeyboardThread::Execute()
{
    if (handlersChanged_) {
        EnableKeyboardEvents();
    }
    const int32_t port = wantedPort();
    const int32_t type = requestedType.load();
    if (port != serialPort_.port() || type != currentType_) {
        applySettings(port, type);
    }
    kova::TReadLocker reader(lock_);
    try {
        if (!keyboard_->isActive()) {
            keyboard_->setActive(true);
            if (!keyboard_->isActive()) {
                reader.unlock();
                pause(kRetryPauseMs);
                return;
            }
        }
        if (!polledType(currentType_)) {
            reader.unlock();
            pause(kRetryPauseMs);
            return;
        }
        ++polls_;
        keyboard_->poll();
    } catch (const std::exception& error) {
        // Also an empty handler (std::bad_function_call): the rest of that message is dropped.
        logCaught("KeyboardThread::Execute", error);
    }
}

void TKeyboardThread::applySettings(int32_t wantedPort, int32_t type)
{
    kova::TWriteLocker writer(lock_);
    if (wantedPort != serialPort_.port()) {
        reopenPort(wantedPort);
    }
    if (type != currentType_) {
        setKeyboardType(type);
    }
    // The keyboard gets its handlers before anything can poll it.
    handlersChanged_ = false;
    installHandlers();
}

void TKeyboardThread::reopenPort(int32_t wantedPort)
{
    try {
        keyboard_->setActive(false);
    } catch (const std::exception& error) {
        logCaught("KeyboardThread::ReopenPort", error);
    }
    serialPort_.setPort(wantedPort);
}

void TKeyboardThread::setKeyboardType(int32_t type)
{
    if (verbose_) {
        logger::Logger::instance().debugf("SetKeyboardType: %d", type);
    }
    try {
        keyboard_->setActive(false);
    } catch (const std::exception& error) {
        logCaught("KeyboardThread::SetKeyboardType", error);
    }
    keyboard_.reset();
    switch (type) {
    case KeyboardRyx:
        keyboard_ = std::make_unique<Keyboard::TKeyboardRyx>();
        break;
    case KeyboardDCZ:
    case KeyboardJortekKey1002:
        keyboard_ = std::make_unique<Keyboard::TKeyboardDCZ>();
        break;
    case KeyboardPelco:
        keyboard_ = std::make_unique<Keyboard::TKeyboardPelco>();
        break;
    case KeyboardStandardJoyStick:
    case KeyboardJortekKey1001:
        keyboard_ = std::make_unique<Keyboard::TKeyboardStandardJoyStick>(joystickFolder_);
        break;
    case KeyboardJortekKey1003:
        keyboard_ = std::make_unique<Keyboard::KeyboardJortekKey1003>(joystickFolder_);
        break;
    case KeyboardHanwhaSPC7000:
        keyboard_ = std::make_unique<Keyboard::KeyboardSPC7000>(joystickFolder_);
        break;
    default:
        keyboard_ = std::make_unique<TKeyboardBase>();
        break;
    }
    if (serialType(type)) {
        keyboard_->setPort(&serialPort_);
    }
    currentType_ = type;
    keyboard_->setCustomButtons(customButtons_);
    keyboard_->onDebugLog = [](const std::string& text) { logger::Logger::instance().debug(text); };
    keyboard_->onConnectionChanged = [this](bool connected) {
        if (onConnectionChanged) {
            onConnectionChanged(connected);
        }
    };
    try {
        keyboard_->setActive(true);
    } catch (const std::exception& error) {
        logCaught("KeyboardThread::SetKeyboardType", error);
    }
}

void TKeyboardThread::installHandlers()
{
#define VEXOR_KEYBOARD_COPY_SLOT(name, type) keyboard_->name = name;
    VEXOR_KEYBOARD_EVENTS(VEXOR_KEYBOARD_COPY_SLOT)
#undef VEXOR_KEYBOARD_COPY_SLOT
    if (verbose_) {
        keyboard_->onLog = [](const std::string& text) { logger::Logger::instance().debug(text); };
    }
}

void TKeyboardThread::EnableKeyboardEvents()
{
    // Cleared first: a request made while the slots are copied is taken up by the next run step.
    handlersChanged_ = false;
    {
        kova::TWriteLocker writer(lock_);
        installHandlers();
    }
    logger::Logger::instance().debug("Keyboard events enabled");
}

void TKeyboardThread::DisableKeyboardEvents()
{
    {
        kova::TWriteLocker writer(lock_);
#define VEXOR_KEYBOARD_CLEAR_HANDLER(name, type) keyboard_->name = nullptr;
        VEXOR_KEYBOARD_EVENTS(VEXOR_KEYBOARD_CLEAR_HANDLER)
#undef VEXOR_KEYBOARD_CLEAR_HANDLER
        if (verbose_) {
            keyboard_->onLog = nullptr;
        }
    }
    logger::Logger::instance().debug("Keyboard events disabled");
}

void TKeyboardThread::onPause()
{
    if (isActive()) {
        return;
    }
    kova::TWriteLocker writer(lock_);
    try {
        keyboard_->setActive(false);
    } catch (const std::exception& error) {
        logCaught("KeyboardThread::onDeactivate", error);
    }
}

}  // namespace vms_common::kova_core_client
