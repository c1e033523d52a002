#include "common/devices/dome/dome_network.h"

namespace vms_common::dome {

namespace {

void putInt32(uint8_t* at, int32_t value)
{
    const auto bits = static_cast<uint32_t>(value);
    at[0] = static_cast<uint8_t>(bits);
    at[1] = static_cast<uint8_t>(bits >> 8U);
    at[2] = static_cast<uint8_t>(bits >> 16U);
    at[3] = static_cast<uint8_t>(bits >> 24U);
}

}  // namespace

TDomeNetwork::TDomeNetwork() : TDomeBase(0)
{
}

TDomeNetwork::~TDomeNetwork() = default;

void TDomeNetwork::sendRecord(int32_t code, const Parameters& parameters)
{
    commandCode_ = code;
    Record record{};
    const int32_t fields[5] = {address_, commandCode_, keptValue1_, keptValue2_, keptValue3_};
    uint8_t* at = record.data();
    for (int32_t field : fields) {
        putInt32(at, field);
        at += 4;
    }
    for (int32_t value : parameters.values) {
        putInt32(at, value);
        at += 4;
    }
    sendCommand(record.data(), kRecordSize);
}

int32_t TDomeNetwork::send(int32_t code)
{
    return send(code, Parameters{{0, 0, 0, 0, 0, 0}});
}

int32_t TDomeNetwork::send(int32_t code, const Parameters& parameters)
{
    std::lock_guard<std::mutex> lock(mutex_);
    sendRecord(code, parameters);
    return 0;
}

int32_t TDomeNetwork::sendOne(int32_t code, int32_t p1)
{
    return send(code, Parameters{{p1, 0, 0, 0, 0, 0}});
}

int32_t TDomeNetwork::sendKept(int32_t code, int32_t v1, int32_t v2, int32_t v3)
{
    std::lock_guard<std::mutex> lock(mutex_);
    keptValue1_ = v1;
    keptValue2_ = v2;
    keptValue3_ = v3;
    sendRecord(code, Parameters{{0, 0, 0, 0, 0, 0}});
    return 0;
}

void TDomeNetwork::moveToPreset(int32_t preset)
{
    sendOne(9, preset);
}
int32_t TDomeNetwork::startTour(int32_t tour)
{
    return sendOne(11, tour);
}
int32_t TDomeNetwork::startTrace(int32_t trace)
{
    return sendOne(40, trace);
}
void TDomeNetwork::command25()
{
    send(25);
}
void TDomeNetwork::stop()
{
    send(26);
}

int32_t TDomeNetwork::move(int32_t panSpeed, int32_t tiltSpeed, TZoom zoom)
{
    return sendKept(1, panSpeed, tiltSpeed, static_cast<int32_t>(zoom));
}

int32_t TDomeNetwork::moveWithZoomSpeed(int32_t panSpeed, int32_t tiltSpeed, int32_t zoomSpeed)
{
    return sendKept(44, panSpeed, tiltSpeed, zoomSpeed);
}

int32_t TDomeNetwork::ptz3D(int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6)
{
    return send(49, Parameters{{p1, p2, p3, p4, p5, p6}});
}

int32_t TDomeNetwork::command48()
{
    return send(48);
}
int32_t TDomeNetwork::command35(int32_t v1, int32_t v2, int32_t v3)
{
    return sendKept(35, v1, v2, v3);
}
int32_t TDomeNetwork::stopTour(int32_t tour)
{
    return sendOne(12, tour);
}
int32_t TDomeNetwork::beginSequence(int32_t sequence)
{
    return sendOne(30, sequence);
}

int32_t TDomeNetwork::addSequenceItem(int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5)
{
    return send(32, Parameters{{v1, v2, v3, v4, v5, 0}});
}

int32_t TDomeNetwork::endSequence()
{
    return send(31);
}
int32_t TDomeNetwork::startTraceRecording(int32_t trace)
{
    return sendOne(38, trace);
}
int32_t TDomeNetwork::stopTraceRecording(int32_t trace)
{
    return sendOne(39, trace);
}
int32_t TDomeNetwork::stopTrace(int32_t trace)
{
    return sendOne(41, trace);
}
int32_t TDomeNetwork::flip()
{
    return send(27);
}
int32_t TDomeNetwork::zoomIn()
{
    return send(4);
}
int32_t TDomeNetwork::zoomInStop()
{
    return send(5);
}
int32_t TDomeNetwork::zoomOut()
{
    return send(6);
}
int32_t TDomeNetwork::zoomOutStop()
{
    return send(7);
}
int32_t TDomeNetwork::zoomStop()
{
    return send(8);
}
int32_t TDomeNetwork::irisOpen()
{
    return send(14);
}
int32_t TDomeNetwork::irisOpenStop()
{
    return send(15);
}
int32_t TDomeNetwork::irisClose()
{
    return send(16);
}
int32_t TDomeNetwork::irisCloseStop()
{
    return send(17);
}
int32_t TDomeNetwork::irisStop()
{
    return send(18);
}
int32_t TDomeNetwork::focusFar()
{
    return send(22);
}
int32_t TDomeNetwork::focusFarStop()
{
    return send(23);
}
int32_t TDomeNetwork::focusNear()
{
    return send(20);
}
int32_t TDomeNetwork::focusNearStop()
{
    return send(21);
}
int32_t TDomeNetwork::focusStop()
{
    return send(24);
}
int32_t TDomeNetwork::storePreset(int32_t preset)
{
    return sendOne(10, preset);
}
int32_t TDomeNetwork::startHomeReturn()
{
    return send(34);
}
int32_t TDomeNetwork::stopHomeReturn()
{
    return send(29);
}

int32_t TDomeNetwork::setHomePreset(int32_t preset, int32_t timeoutMinutes)
{
    std::lock_guard<std::mutex> lock(mutex_);
    TDomeBase::setHomePreset(preset, timeoutMinutes);
    sendRecord(33, Parameters{{preset, timeoutMinutes, 0, 0, 0, 0}});
    return 0;
}

int32_t TDomeNetwork::wiperOn()
{
    return send(36);
}
int32_t TDomeNetwork::wiperOff()
{
    return send(37);
}
int32_t TDomeNetwork::infraredOn()
{
    return send(42);
}
int32_t TDomeNetwork::infraredOff()
{
    return send(43);
}
int32_t TDomeNetwork::command28()
{
    return send(28);
}

void TDomeNetwork::setAutoIris(bool on)
{
    std::lock_guard<std::mutex> lock(mutex_);
    autoIris_ = on;
    sendRecord(13, Parameters{{on ? 1 : 0, 0, 0, 0, 0, 0}});
}

bool TDomeNetwork::getAutoIris()
{
    std::lock_guard<std::mutex> lock(mutex_);
    return autoIris_;
}

void TDomeNetwork::setAutoFocus(bool on)
{
    sendOne(19, on ? 1 : 0);
}

void TDomeNetwork::setAddress(int32_t address)
{
    std::lock_guard<std::mutex> lock(mutex_);
    address_ = address;
}

int32_t TDomeNetwork::address() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return address_;
}

int32_t TDomeNetwork::initCapabilities()
{
    DomeCapabilities& caps = mutableCapabilities();
    for (DomeAxisCapabilities& axis : caps.axes) {
        axis.flags[0] = true;
        axis.flags[1] = false;
        axis.flags[2] = false;
        axis.flags[3] = true;
    }
    caps[DomeCapabilities::Zoom].flags[4] = false;
    caps[DomeCapabilities::Focus].flags[4] = true;
    caps[DomeCapabilities::Iris].flags[4] = true;
    return 0;
}

void TDomeNetwork::setZoom(int32_t value)
{
    sendOne(45, value);
}
void TDomeNetwork::setFocus(int32_t value)
{
    sendOne(46, value);
}
void TDomeNetwork::setIris(int32_t value)
{
    sendOne(47, value);
}
void TDomeNetwork::setContinuousPolling(bool on)
{
    sendOne(52, on ? 1 : 0);
}
void TDomeNetwork::setPollingInterval(int32_t seconds)
{
    sendOne(53, seconds);
}

}  // namespace vms_common::dome
