// Shared pieces of the live-controls tests: a network dome that also records every operation with the
// thread that called it, PTZ viewers, operator rights, and the numbered messages the real QtMessagePoster
// delivers, caught on the application object.
#pragma once

#include "client/app/app_events.h"
#include "common/devices/dome/dome_network.h"
#include "common/media_engine/device_viewer.h"
#include "common/model/devices/device_settings.h"
#include "common/server_link/rights/operator_rights.h"

#include <QCoreApplication>
#include <QEvent>
#include <QObject>
#include <QTest>

#include <initializer_list>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

namespace live_controls_test {

// A network dome that records its operations as "name(arguments)" and the calling threads, then does
// what the network dome does.
class LiveControlsRecordingDome : public vms_common::dome::TDomeNetwork {
public:
    using TZoom = vms_common::dome::TZoom;

    // Returns a copy taken under the lock, so a test can walk the list while other threads are
    // still calling the dome. Calls made after the copy do not appear in it.
    std::vector<std::string> calls() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return calls_;
    }
    // Entry i is the thread that made call i of calls(). The two getters lock separately, so the
    // lists are sure to match in length only when no operation runs between the two reads.
    std::vector<std::thread::id> threads() const
    {
        std::lock_guard<std::mutex> lock(mutex_);
        return threads_;
    }
    // Empties both lists under one lock, so a call noted at the same time lands wholly before or
    // wholly after the clearing and the indices stay paired.
    void clear()
    {
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.clear();
        threads_.clear();
    }

    // Operations returning void cannot go through logged(), which hands back an int32_t, so they
    // call note() and then the base operation themselves.
    void stop() override
    {
        note("stop()");
        TDomeNetwork::stop();
    }
    int32_t move(int32_t pan, int32_t tilt, TZoom zoom) override
    {
        // The zoom is written as its number, not its enumerator name: pan 10, tilt -5 and a zoom
        // whose value is 1 give "move(10,-5,1)". Expected strings must use the same form.
        note("move(" + args({pan, tilt, static_cast<int>(zoom)}) + ")");
        return TDomeNetwork::move(pan, tilt, zoom);
    }
    int32_t moveWithZoomSpeed(int32_t pan, int32_t tilt, int32_t speed) override
    {
        note("moveWithZoomSpeed(" + args({pan, tilt, speed}) + ")");
        return TDomeNetwork::moveWithZoomSpeed(pan, tilt, speed);
    }
    int32_t ptz3D(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e, int32_t f) override
    {
        note("ptz3D(" + args({a, b, c, d, e, f}) + ")");
        return TDomeNetwork::ptz3D(a, b, c, d, e, f);
    }
    int32_t command35(int32_t a, int32_t b, int32_t c) override
    {
        note("command35(" + args({a, b, c}) + ")");
        return TDomeNetwork::command35(a, b, c);
    }
    void moveToPreset(int32_t preset) override
    {
        note("moveToPreset(" + args({preset}) + ")");
        TDomeNetwork::moveToPreset(preset);
    }
    int32_t storePreset(int32_t preset) override
    {
        // Capturing by reference is fine here because logged() runs the lambda before it returns,
        // while the parameter is still alive. The explicit TDomeNetwork:: is essential: a plain
        // storePreset(preset) would dispatch back to this override and recurse without end.
        return logged("storePreset(" + std::to_string(preset) + ")", [&] { return TDomeNetwork::storePreset(preset); });
    }
    int32_t startTour(int32_t n) override
    {
        return logged("startTour(" + std::to_string(n) + ")", [&] { return TDomeNetwork::startTour(n); });
    }
    int32_t stopTour(int32_t n) override
    {
        return logged("stopTour(" + std::to_string(n) + ")", [&] { return TDomeNetwork::stopTour(n); });
    }
    int32_t startTrace(int32_t n) override
    {
        return logged("startTrace(" + std::to_string(n) + ")", [&] { return TDomeNetwork::startTrace(n); });
    }
    int32_t stopTrace(int32_t n) override
    {
        return logged("stopTrace(" + std::to_string(n) + ")", [&] { return TDomeNetwork::stopTrace(n); });
    }
    int32_t startTraceRecording(int32_t n) override
    {
        return logged("startTraceRecording(" + std::to_string(n) + ")",
                      [&] { return TDomeNetwork::startTraceRecording(n); });
    }
    int32_t stopTraceRecording(int32_t n) override
    {
        return logged("stopTraceRecording(" + std::to_string(n) + ")",
                      [&] { return TDomeNetwork::stopTraceRecording(n); });
    }
    int32_t beginSequence(int32_t n) override
    {
        return logged("beginSequence(" + std::to_string(n) + ")", [&] { return TDomeNetwork::beginSequence(n); });
    }
    int32_t addSequenceItem(int32_t a, int32_t b, int32_t c, int32_t d, int32_t e) override
    {
        note("addSequenceItem(" + args({a, b, c, d, e}) + ")");
        return TDomeNetwork::addSequenceItem(a, b, c, d, e);
    }
    // Operations without arguments are recorded with empty parentheses, so a test compares against
    // "endSequence()" and not the bare name.
    int32_t endSequence() override
    {
        return logged("endSequence()", [&] { return TDomeNetwork::endSequence(); });
    }
    int32_t cancelSequence() override
    {
        return logged("cancelSequence()", [&] { return TDomeNetwork::cancelSequence(); });
    }
    int32_t flip() override
    {
        return logged("flip()", [&] { return TDomeNetwork::flip(); });
    }
    int32_t zoomIn() override
    {
        return logged("zoomIn()", [&] { return TDomeNetwork::zoomIn(); });
    }
    int32_t zoomInStop() override
    {
        return logged("zoomInStop()", [&] { return TDomeNetwork::zoomInStop(); });
    }
    int32_t zoomOut() override
    {
        return logged("zoomOut()", [&] { return TDomeNetwork::zoomOut(); });
    }
    int32_t zoomOutStop() override
    {
        return logged("zoomOutStop()", [&] { return TDomeNetwork::zoomOutStop(); });
    }
    int32_t zoomStop() override
    {
        return logged("zoomStop()", [&] { return TDomeNetwork::zoomStop(); });
    }
    int32_t irisOpen() override
    {
        return logged("irisOpen()", [&] { return TDomeNetwork::irisOpen(); });
    }
    int32_t irisOpenStop() override
    {
        return logged("irisOpenStop()", [&] { return TDomeNetwork::irisOpenStop(); });
    }
    int32_t irisClose() override
    {
        return logged("irisClose()", [&] { return TDomeNetwork::irisClose(); });
    }
    int32_t irisCloseStop() override
    {
        return logged("irisCloseStop()", [&] { return TDomeNetwork::irisCloseStop(); });
    }
    int32_t irisStop() override
    {
        return logged("irisStop()", [&] { return TDomeNetwork::irisStop(); });
    }
    int32_t focusFar() override
    {
        return logged("focusFar()", [&] { return TDomeNetwork::focusFar(); });
    }
    int32_t focusFarStop() override
    {
        return logged("focusFarStop()", [&] { return TDomeNetwork::focusFarStop(); });
    }
    int32_t focusNear() override
    {
        return logged("focusNear()", [&] { return TDomeNetwork::focusNear(); });
    }
    int32_t focusNearStop() override
    {
        return logged("focusNearStop()", [&] { return TDomeNetwork::focusNearStop(); });
    }
    int32_t focusStop() override
    {
        return logged("focusStop()", [&] { return TDomeNetwork::focusStop(); });
    }
    int32_t auxFunction1(int32_t v) override
    {
        return logged("auxFunction1(" + std::to_string(v) + ")", [&] { return TDomeNetwork::auxFunction1(v); });
    }
    int32_t auxFunction2(int32_t v) override
    {
        return logged("auxFunction2(" + std::to_string(v) + ")", [&] { return TDomeNetwork::auxFunction2(v); });
    }
    int32_t auxFunction3(int32_t v) override
    {
        return logged("auxFunction3(" + std::to_string(v) + ")", [&] { return TDomeNetwork::auxFunction3(v); });
    }
    int32_t auxFunction4(int32_t v) override
    {
        return logged("auxFunction4(" + std::to_string(v) + ")", [&] { return TDomeNetwork::auxFunction4(v); });
    }
    int32_t auxFunction5(int32_t v) override
    {
        return logged("auxFunction5(" + std::to_string(v) + ")", [&] { return TDomeNetwork::auxFunction5(v); });
    }
    int32_t startHomeReturn() override
    {
        return logged("startHomeReturn()", [&] { return TDomeNetwork::startHomeReturn(); });
    }
    int32_t stopHomeReturn() override
    {
        return logged("stopHomeReturn()", [&] { return TDomeNetwork::stopHomeReturn(); });
    }
    // Arguments keep the order of the parameters: preset 2 with 5 minutes is recorded as
    // "setHomePreset(2,5)".
    int32_t setHomePreset(int32_t preset, int32_t minutes) override
    {
        note("setHomePreset(" + args({preset, minutes}) + ")");
        return TDomeNetwork::setHomePreset(preset, minutes);
    }
    int32_t auxFunctionPair(int32_t a, int32_t b) override
    {
        note("auxFunctionPair(" + args({a, b}) + ")");
        return TDomeNetwork::auxFunctionPair(a, b);
    }
    int32_t wiperOn() override
    {
        return logged("wiperOn()", [&] { return TDomeNetwork::wiperOn(); });
    }
    int32_t wiperOff() override
    {
        return logged("wiperOff()", [&] { return TDomeNetwork::wiperOff(); });
    }
    int32_t infraredOn() override
    {
        return logged("infraredOn()", [&] { return TDomeNetwork::infraredOn(); });
    }
    int32_t infraredOff() override
    {
        return logged("infraredOff()", [&] { return TDomeNetwork::infraredOff(); });
    }
    void setAutoIris(bool on) override
    {
        // The flag is recorded as 1 or 0, giving "setAutoIris(1)" for true. The leading
        // std::string is needed because two plain character pointers cannot be joined with +.
        note(std::string("setAutoIris(") + (on ? "1" : "0") + ")");
        TDomeNetwork::setAutoIris(on);
    }
    void setAutoFocus(bool on) override
    {
        note(std::string("setAutoFocus(") + (on ? "1" : "0") + ")");
        TDomeNetwork::setAutoFocus(on);
    }

private:
    // Joins the values with commas and no spaces: {3, -1, 0} becomes "3,-1,0", a single value
    // stands alone, and an empty list gives an empty text.
    static std::string args(std::initializer_list<int> values)
    {
        std::string text;
        for (int value : values) {
            // The text is empty only before the first value, since a converted number has at least
            // one character, so the comma goes between values and never in front.
            text += (text.empty() ? "" : ",") + std::to_string(value);
        }
        return text;
    }
    // Runs on the caller's own thread, which is why get_id() names the thread that invoked the
    // operation. Both lists grow under one lock, so calls from several threads cannot mix up the
    // pairing of text and thread.
    void note(const std::string& call)
    {
        // The lock ends with this function, before the base operation starts. std::mutex is not
        // recursive, so holding it during the base operation would deadlock as soon as that
        // operation called another recorded one on the same thread.
        std::lock_guard<std::mutex> lock(mutex_);
        calls_.push_back(call);
        threads_.push_back(std::this_thread::get_id());
    }
    // Notes the call, then runs the network dome's own operation (named, so not dispatched again).
    template <typename Base>
    int32_t logged(const std::string& call, Base base)
    {
        // Noting comes first, so an entry proves that the operation was called, not that it
        // succeeded; the result is whatever the base returns. Any recorded operation called from
        // inside the base appears after its outer call.
        note(call);
        return base();
    }

    // Mutable because the const getters must lock it too. It guards both lists below.
    mutable std::mutex mutex_;
    std::vector<std::string> calls_;
    std::vector<std::thread::id> threads_;
};

// A live viewer of a PTZ camera (dome protocol "Pelco") with its dome driver.
inline std::shared_ptr<vms_common::kova_core_client::TDeviceViewer>
ptzViewer(const std::shared_ptr<LiveControlsRecordingDome>& dome, uint64_t serverId, int32_t deviceId,
          const std::string& presets = "Gate,Yard,Door")
{
    auto viewer = std::make_shared<vms_common::kova_core_client::TDeviceViewer>(1);
    // The caller keeps its own pointer to this dome, so it can read calls() and threads() after
    // driving the viewer.
    viewer->setDome(dome);
    viewer->serverId = serverId;
    // A reference into the viewer's own settings: the values set below are seen by whoever uses
    // the returned viewer.
    vms_common::kova_core::TDeviceSettings& device = *viewer->settings;
    device.id->setInteger(deviceId);
    device.MatrixType->setText("Pelco");
    device.DomePresetList->setText(presets);
    device.HomePreset->setInteger(2);
    return viewer;
}

// Rights from the names of the granted sections; administrator sets the login's flag.
inline vms_common::kova_core_client::OperatorRights liveControlsRights(const std::vector<std::string>& granted,
                                                                       bool administrator = false)
{
    // Builds INI text with one section per name: {"A", "B"} gives "[A]", "Enabled=1", "[B]",
    // "Enabled=1", each line ended by CR LF. An empty list gives an empty text, and names are
    // inserted as they are, without escaping.
    std::string text;
    for (const std::string& name : granted) {
        text += "[" + name + "]\r\nEnabled=1\r\n";
    }
    // The administrator flag is passed beside the text and does not change it, so a test can
    // combine the flag with any set of sections, including none.
    return vms_common::kova_core_client::OperatorRights(text, "", administrator ? 1 : 0);
}

// The numbered messages (KovaEvent) the poster queued on the application object, in delivery order.
class PostedMessages : public QObject {
public:
    // The application object must already exist, as the instance pointer is used unchecked. Qt
    // calls the filter on the application object's thread, even for events posted from other
    // threads, so the list needs no lock when it is read there.
    PostedMessages() { QCoreApplication::instance()->installEventFilter(this); }
    ~PostedMessages() override
    {
        // The application may be destroyed before this object, and then there is nothing to detach
        // from.
        if (QCoreApplication::instance()) {
            QCoreApplication::instance()->removeEventFilter(this);
        }
    }

    // Returning true consumes a numbered message, so the application object does not handle it. Qt
    // runs the latest installed filter first, so with two of these objects alive the newer one
    // takes the messages and the older one sees none.
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (watched == QCoreApplication::instance()) {
            if (auto* posted = dynamic_cast<KovaEvent*>(event)) {
                // Just the code and the first value are kept, so messages that differ in other
                // respects look the same here.
                messages.emplace_back(posted->code(), static_cast<int64_t>(posted->value1()));
                return true;
            }
        }
        return QObject::eventFilter(watched, event);
    }
    // Delivers posted events until the message arrived (20 s at most).
    bool waitFor(int code, int64_t value)
    {
        return QTest::qWaitFor([&] { return contains(code, value); }, 20000);
    }
    bool contains(int code, int64_t value) const
    {
        for (const auto& message : messages) {
            if (message.first == code && message.second == value) {
                return true;
            }
        }
        return false;
    }
    // Ignores the value, unlike contains(): after (53, 1) and (53, 2), count(53) is 2 while
    // contains(53, 3) is false.
    size_t count(int code) const
    {
        size_t n = 0;
        for (const auto& message : messages) {
            n += message.first == code ? 1 : 0;
        }
        return n;
    }

    // Grows for the life of the object, as no method here empties it; being public, it can be
    // cleared by the test between steps.
    std::vector<std::pair<int, int64_t>> messages;
};

}  // namespace live_controls_test
