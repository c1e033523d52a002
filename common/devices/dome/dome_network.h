// vms_common::dome::TDomeNetwork: the client's dome driver. It does not talk to the camera: every
// operation becomes one 44-byte command record (eleven little-endian 32-bit fields: address, code, the
// three kept values of the last move, six parameters) that the command sender hands to the camera's
// recording server. The media service makes one per live viewer, calls setAddress(1) and installs
// commandSender; it never calls createTasks, so no timers run on the client.
//
//   auto dome = std::make_shared<TDomeNetwork>();
//   dome->setAddress(1);
//   dome->commandSender = [&](const uint8_t* bytes, int32_t count) { send(bytes, count); };
//   dome->move(10, -5, TZoom::ZoomIn);   // code 1, kept 10, -5, 0
//   dome->storePreset(3);                // code 10, kept 10, -5, 0, p1 3
//
// The live controls (UI thread) and the keyboard handlers (keyboard thread) may call one dome at the same
// time: one mutex per dome keeps the kept values, the record and its sending together, so every record
// is whole and carries the kept values of the move sent before it.
#pragma once

#include "common/devices/dome/dome_base.h"

#include <array>
#include <mutex>

namespace vms_common::dome {

class TDomeNetwork : public TDomeBase {
public:
    static constexpr int32_t kRecordSize = 44;
    using Record = std::array<uint8_t, kRecordSize>;

    TDomeNetwork();
    ~TDomeNetwork() override;

    void moveToPreset(int32_t preset) override;
    int32_t startTour(int32_t tour) override;
    int32_t startTrace(int32_t trace) override;
    void command25() override;
    void stop() override;
    int32_t move(int32_t panSpeed, int32_t tiltSpeed, TZoom zoom) override;
    int32_t moveWithZoomSpeed(int32_t panSpeed, int32_t tiltSpeed, int32_t zoomSpeed) override;
    int32_t ptz3D(int32_t p1, int32_t p2, int32_t p3, int32_t p4, int32_t p5, int32_t p6) override;
    int32_t command48() override;
    int32_t command35(int32_t v1, int32_t v2, int32_t v3) override;
    int32_t stopTour(int32_t tour) override;
    int32_t beginSequence(int32_t sequence) override;
    int32_t addSequenceItem(int32_t v1, int32_t v2, int32_t v3, int32_t v4, int32_t v5) override;
    int32_t endSequence() override;
    int32_t startTraceRecording(int32_t trace) override;
    int32_t stopTraceRecording(int32_t trace) override;
    int32_t stopTrace(int32_t trace) override;
    int32_t flip() override;
    int32_t zoomIn() override;
    int32_t zoomInStop() override;
    int32_t zoomOut() override;
    int32_t zoomOutStop() override;
    int32_t zoomStop() override;
    int32_t irisOpen() override;
    int32_t irisOpenStop() override;
    int32_t irisClose() override;
    int32_t irisCloseStop() override;
    int32_t irisStop() override;
    int32_t focusFar() override;
    int32_t focusFarStop() override;
    int32_t focusNear() override;
    int32_t focusNearStop() override;
    int32_t focusStop() override;
    int32_t storePreset(int32_t preset) override;
    int32_t startHomeReturn() override;
    int32_t stopHomeReturn() override;
    int32_t setHomePreset(int32_t preset, int32_t timeoutMinutes) override;
    int32_t wiperOn() override;
    int32_t wiperOff() override;
    int32_t infraredOn() override;
    int32_t infraredOff() override;
    int32_t command28() override;
    int32_t extraOperation2() override { return 0; }
    void setAutoIris(bool on) override;
    bool getAutoIris() override;
    void setAutoFocus(bool on) override;
    void setAddress(int32_t address) override;
    int32_t initCapabilities() override;
    void setZoom(int32_t value) override;
    void setFocus(int32_t value) override;
    void setIris(int32_t value) override;
    void setContinuousPolling(bool on) override;
    void setPollingInterval(int32_t seconds) override;

    int32_t address() const;

private:
    // p1 to p6 of a record; those an operation does not set are 0.
    struct Parameters {
        std::array<int32_t, 6> values;
    };
    // Builds and sends one record; the caller holds mutex_.
    void sendRecord(int32_t code, const Parameters& parameters);
    int32_t send(int32_t code);
    int32_t send(int32_t code, const Parameters& parameters);
    int32_t sendOne(int32_t code, int32_t p1);
    int32_t sendKept(int32_t code, int32_t v1, int32_t v2, int32_t v3);

    // Guards every member below and the sending of a record.
    mutable std::mutex mutex_;
    int32_t address_ = 0;
    int32_t commandCode_ = 0;
    int32_t keptValue1_ = 0;
    int32_t keptValue2_ = 0;
    int32_t keptValue3_ = 0;
    bool autoIris_ = false;
};

}  // namespace vms_common::dome
