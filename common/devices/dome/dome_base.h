// vms_common::dome::TDomeBase: the abstract driver of one PTZ dome. It declares every dome operation as a
// virtual with a do-nothing default, so a driver overrides only what its dome supports, and it keeps what is
// the same for every dome: the current, previous and home presets, the bookkeeping before every command, the
// capability flags, and (once a driver calls createTasks) timer tasks on a private worker for home return
// and preset confirmation.
//
//   class MyDome : public TDomeBase {
//       int32_t move(int32_t pan, int32_t tilt, TZoom zoom) override { ...; sendCommand(bytes, n); return 0; }
//       int32_t initCapabilities() override { ...; return 0; }
//   };
//   dome.presetEvent = [](const std::string& event, int32_t preset) { return confirmed(preset); };
//   dome.createTasks();     // optional: home return and preset confirmation run on "AsioExecutor"
//   dome.gotoPreset(3);     // moves, reports "off" for the preset left, then "on" or "error" for 3
//
// Operations run on their callers' threads; the task callbacks run on the worker. A dome must never be
// destroyed from inside one of its own callbacks.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace vms_common::core {
class AsioTask;
class AsioWorker;
}  // namespace vms_common::core

namespace vms_common::kova_core_server_types {
class VexorVideoManagerOptions;
}

namespace vms_common::dome {

enum class TZoom : int32_t { ZoomIn = 0, ZoomInStop = 1, ZoomOut = 2, ZoomOutStop = 3, ZoomStop = 4 };
enum class TFocus : int32_t {
    Far = 0,
    FarStop = 1,
    Near = 2,
    NearStop = 3,
    AutomaticOn = 4,
    AutomaticOff = 5,
    FocusStop = 6
};
enum class TIris : int32_t {
    Open = 0,
    OpenStop = 1,
    Close = 2,
    CloseStop = 3,
    AutomaticOn = 4,
    AutomaticOff = 5,
    IrisStop = 6
};

// Five flags of one axis: flag 2 says the position can be read back, flag 4 that the axis has an automatic
// mode; flags 0, 1 and 3 are the driver's and only reported.
struct DomeAxisCapabilities {
    bool flags[5] = {false, false, false, false, false};
    int32_t bound = 2147483647;

    // Copies the flags only; the bound stays.
    void copyFlags(const DomeAxisCapabilities& other);
    void reset();
};

struct DomeCapabilities {
    enum Axis { Pan = 0, Tilt = 1, Zoom = 2, Focus = 3, Iris = 4 };
    DomeAxisCapabilities axes[5];

    DomeAxisCapabilities& operator[](Axis axis) { return axes[axis]; }
    const DomeAxisCapabilities& operator[](Axis axis) const { return axes[axis]; }
    // Copies the five flags of every axis; the bounds stay.
    void copyFlags(const DomeCapabilities& other);
    void reset();
};

class TDomeBase {
public:
    using CommandSender = std::function<void(const uint8_t* bytes, int32_t count)>;
    using CommandSender3 = std::function<void(const uint8_t& first, uint64_t value, const uint8_t& last)>;
    using AtHomeChanged = std::function<void(bool atHome)>;
    using HomeReturnDue = std::function<void()>;
    using PresetEvent = std::function<bool(const std::string& event, int32_t preset)>;

    explicit TDomeBase(uint8_t driverByte);
    virtual ~TDomeBase();

    TDomeBase(const TDomeBase&) = delete;
    TDomeBase& operator=(const TDomeBase&) = delete;

    // Virtual operations, in the order every driver knows them. Status results: 0 done, otherwise the
    // default's value (the operation is not supported).
    virtual void onTasksCreated() {}
    virtual void moveToPreset(int32_t /*preset*/) {}
    virtual int32_t startTour(int32_t /*tour*/) { return 1; }
    virtual int32_t startTrace(int32_t /*trace*/) { return 1; }
    virtual int32_t readPanTiltZoom(int32_t& /*pan*/, int32_t& /*tilt*/, int32_t& /*zoom*/) { return 1; }
    virtual void command25() {}
    virtual void stop() { move(0, 0, TZoom::ZoomStop); }
    virtual int32_t move(int32_t /*panSpeed*/, int32_t /*tiltSpeed*/, TZoom /*zoom*/) { return 1; }
    virtual int32_t moveWithZoomSpeed(int32_t /*panSpeed*/, int32_t /*tiltSpeed*/, int32_t /*zoomSpeed*/) { return 1; }
    virtual int32_t ptz3D(int32_t /*p1*/, int32_t /*p2*/, int32_t /*p3*/, int32_t /*p4*/, int32_t /*p5*/,
                          int32_t /*p6*/)
    {
        return 1;
    }
    virtual int32_t command48() { return 1; }
    virtual int32_t command35(int32_t /*v1*/, int32_t /*v2*/, int32_t /*v3*/) { return -1; }
    virtual int32_t extraOperation1() { return -1; }
    virtual int32_t stopTour(int32_t /*tour*/) { return 1; }
    virtual int32_t beginSequence(int32_t /*sequence*/) { return 1; }
    virtual int32_t addSequenceItem(int32_t /*v1*/, int32_t /*v2*/, int32_t /*v3*/, int32_t /*v4*/, int32_t /*v5*/)
    {
        return 1;
    }
    virtual int32_t endSequence() { return 1; }
    virtual int32_t cancelSequence() { return 1; }
    virtual int32_t startTraceRecording(int32_t /*trace*/) { return 1; }
    virtual int32_t stopTraceRecording(int32_t /*trace*/) { return 1; }
    virtual int32_t stopTrace(int32_t /*trace*/) { return 1; }
    virtual int32_t flip() { return 1; }
    virtual int32_t zoomIn() { return 1; }
    virtual int32_t zoomInStop() { return zoomStop(); }
    virtual int32_t zoomOut() { return 1; }
    virtual int32_t zoomOutStop() { return zoomStop(); }
    virtual int32_t zoomStop() { return 1; }
    virtual int32_t irisOpen() { return 1; }
    virtual int32_t irisOpenStop() { return irisStop(); }
    virtual int32_t irisClose() { return 1; }
    virtual int32_t irisCloseStop() { return irisStop(); }
    virtual int32_t irisStop() { return 1; }
    virtual int32_t focusFar() { return 1; }
    virtual int32_t focusFarStop() { return focusStop(); }
    virtual int32_t focusNear() { return 1; }
    virtual int32_t focusNearStop() { return focusStop(); }
    virtual int32_t focusStop() { return 1; }
    virtual int32_t storePreset(int32_t /*preset*/) { return 1; }
    virtual int32_t auxFunction1(int32_t /*value*/) { return 1; }
    virtual int32_t auxFunction2(int32_t /*value*/) { return 1; }
    virtual int32_t auxFunction3(int32_t /*value*/) { return 1; }
    virtual int32_t auxFunction4(int32_t /*value*/) { return 1; }
    virtual int32_t auxFunction5(int32_t /*value*/) { return 1; }
    virtual int32_t startHomeReturn();
    virtual int32_t stopHomeReturn();
    virtual int32_t setHomePreset(int32_t preset, int32_t timeoutMinutes);
    virtual int32_t auxFunctionPair(int32_t /*v1*/, int32_t /*v2*/) { return 1; }
    virtual int32_t wiperOn() { return 1; }
    virtual int32_t wiperOff() { return 1; }
    virtual int32_t infraredOn() { return 1; }
    virtual int32_t infraredOff() { return 1; }
    virtual int32_t command28() { return 1; }
    virtual int32_t extraOperation2() { return 0; }
    virtual void setAutoIris(bool /*on*/) {}
    virtual bool getAutoIris() { return false; }
    virtual void setAutoFocus(bool /*on*/) {}
    virtual void extraOperation3() {}
    virtual void setAddress(int32_t /*address*/) {}
    virtual int32_t initCapabilities() = 0;
    virtual void extraOperation4() {}
    virtual int32_t getPan() { return -1; }
    virtual void setPan(int32_t /*value*/) {}
    virtual int32_t getTilt() { return -1; }
    virtual void setTilt(int32_t /*value*/) {}
    virtual int32_t getZoom() { return -1; }
    virtual void setZoom(int32_t /*value*/) {}
    virtual int32_t getFocus() { return -1; }
    virtual void setFocus(int32_t /*value*/) {}
    virtual int32_t getIris() { return -1; }
    virtual void setIris(int32_t /*value*/) {}
    virtual double getPanPosition() { return 0.0; }
    virtual double getTiltPosition() { return 0.0; }
    virtual double getZoomPosition() { return 0.0; }
    virtual std::pair<double, double> getPanRange() { return {0.0, 0.0}; }
    virtual std::pair<double, double> getTiltRange() { return {0.0, 0.0}; }
    virtual std::pair<double, double> getZoomRange() { return {0.0, 0.0}; }
    virtual int32_t extraOperation5() { return 1; }
    virtual void extraOperation6() {}
    virtual void setContinuousPolling(bool on);
    virtual void setPollingInterval(int32_t seconds);

    // Makes the worker "AsioExecutor" and the timer tasks (replacing earlier ones), then onTasksCreated.
    void createTasks();
    // Moves to a preset with all bookkeeping: "off" for the preset left, "on"/"error" for the new one, and
    // the at-home report when it is the home preset.
    void gotoPreset(int32_t preset);
    // A tour or trace start cancels the home-return countdown.
    int32_t startTourGuarded(int32_t tour);
    int32_t startTraceGuarded(int32_t trace);
    // Current positions; -1 where a position cannot be read. Before createTasks the pan, tilt and zoom
    // fall-back through the worker cannot run: all three read -1.
    void queryPosition(int32_t& pan, int32_t& tilt, int32_t& zoom, int32_t& focus, int32_t& iris);
    void getPositions(double& pan, double& tilt, double& zoom);
    // "pan:f,f,f,f,f;tilt:...;zoom:...;focus:...;iris:..." with each flag "true" or "false".
    std::string capabilityText() const;

    const DomeCapabilities& capabilities() const { return *capabilities_; }
    int32_t currentPreset() const { return currentPreset_.load(); }
    int32_t previousPreset() const { return previousPreset_.load(); }
    int32_t homePreset() const { return homePreset_.load(); }
    int32_t homeReturnMinutes() const { return homeReturnMinutes_.load(); }
    bool atHome() const { return atHome_.load(); }
    uint8_t driverByte() const { return driverByte_; }

    // Installed by the owner; an unset one is skipped.
    CommandSender commandSender;
    CommandSender commandSender2;
    CommandSender3 commandSender3;
    AtHomeChanged atHomeChanged;
    HomeReturnDue homeReturnDue;
    PresetEvent presetEvent;

protected:
    // For drivers: the bookkeeping of onCommand, then the matching sender.
    void sendCommand(const uint8_t* bytes, int32_t count);
    void sendCommandB(const uint8_t* bytes, int32_t count);
    void sendCommandC(const uint8_t& first, uint64_t value, const uint8_t& last);

    // Polling support for drivers that make a polling task in onTasksCreated.
    void setAutomaticFunctionsEnabled(bool enabled);
    void refreshPolling();
    void notePollFailure();
    void notePollSuccess();

    DomeCapabilities& mutableCapabilities() { return *capabilities_; }
    // The length of a minute of the home-return countdown (a minute; a test's driver shortens it). Applies to
    // countdowns started afterwards.
    void setHomeReturnMinute(std::chrono::milliseconds length) { homeReturnMinuteMs_.store(length.count()); }
    std::chrono::milliseconds homeReturnMinute() const { return std::chrono::milliseconds(homeReturnMinuteMs_.load()); }
    const std::shared_ptr<core::AsioWorker>& worker() const { return worker_; }
    // A driver's own polling task, created on worker() in onTasksCreated.
    std::unique_ptr<core::AsioTask> pollingTask;

private:
    enum ActivityState : int32_t { NewDome = 0, Normal = 1, TourStarting = 2 };

    void onCommand();
    void startHomeReturnCountdown();
    void startPollingUnlimited();
    void reportPreset(const char* event, int32_t preset);

    std::atomic<bool> atHome_{false};
    int32_t failureCount_ = 0;
    std::atomic<int32_t> homeReturnMinutes_{0};
    std::atomic<int64_t> homeReturnMinuteMs_{60000};
    std::atomic<int32_t> homePreset_{0};
    std::unique_ptr<DomeCapabilities> capabilities_;
    uint8_t driverByte_;
    bool automaticEnabled_ = false;
    bool continuousPolling_ = false;
    int32_t pollingIntervalMs_ = 1;
    std::atomic<int32_t> currentPreset_{-1};
    std::atomic<int32_t> previousPreset_{-1};
    std::shared_ptr<core::AsioWorker> worker_;
    std::unique_ptr<core::AsioTask> homeReturnTask_;
    std::unique_ptr<core::AsioTask> atHomeTask_;
    std::unique_ptr<core::AsioTask> presetErrorTask_;
    std::unique_ptr<core::AsioTask> presetOnTask_;
    std::unique_ptr<core::AsioTask> presetOffTask_;
    std::unique_ptr<kova_core_server_types::VexorVideoManagerOptions> options_;
    // Atomic: the live controls (UI thread) and a keyboard (keyboard thread) may steer one dome, and a tour
    // or trace start marks it while the other thread's command is being sent.
    std::atomic<int32_t> activityState_{NewDome};
};

}  // namespace vms_common::dome
