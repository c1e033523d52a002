// A device viewer's own reception of its camera's multicast group: the thread "ClientMulticastGetThread"
// owns a MultiStreamReceiver (stream 0), lets it join the group (or lets RTSP negotiate one), and for
// every received frame takes a work item from the viewer, fills its picture and audio and runs it through
// the viewer's chain. Its reception state goes to the state callback, which the viewer turns into the
// device's status text.
//
//   auto thread = std::make_unique<ClientMulticastGetThread>(settings, receiverType, dataTimeoutMs);
//   thread->setItemFactory([engine] { return engine->createItem(); });
//   thread->setStateCallback([uid](int32_t state) { TDeviceViewer::postMulticastState(uid, state); });
//   thread->start();
//   ...
//   thread.reset();      // stops the reception and joins the thread
//
// Reception states: 0 frames arrive, 2 a pass brought no picture, 3 paused (and before the first start),
// 4 reception (re)started. Each change is reported once; a repeated state reports nothing.
//
// Threads: the constructor, the two setters (before start), start, stop, isSameSettings and the
// destructor run on the UI thread; the passes, the item factory and the state callback run on the thread.
// The settings never change after construction. The camera's credentials in them are never logged.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>

#include "common/media/rtp/stream_receivers.h"
#include "common/media_engine/device_viewer.h"
#include "common/media_engine/engine_resource.h"
#include "common/media_engine/multicast_settings.h"
#include "common/system/datetime/date_time_receive.h"
#include "common/system/threads/named_thread.h"

namespace vms_common::network {
class IRtpDataReceiver;
class MultiStreamReceiver;
}  // namespace vms_common::network

namespace vms_common::kova_core_client {

class ClientMulticastGetThread : public IMulticastGetThread, public kova::TThread {
public:
    // Makes the stream receiver; tests give one of their own.
    using ReceiverFactory = std::function<std::unique_ptr<network::IRtpDataReceiver>()>;

    static constexpr int32_t stateReceiving = 0;
    static constexpr int32_t stateNoPicture = 2;
    static constexpr int32_t statePaused = 3;
    static constexpr int32_t stateStarted = 4;
    // What the receiver waits for a frame in one receive (its start value).
    static constexpr int32_t receiveWait = 50;
    // A dead receiver is started again at most this often, so an unreachable camera costs no CPU.
    static constexpr std::chrono::milliseconds restartPause{1000};
    // A pass without an item (the viewer's pool is exhausted) waits this long before the next.
    static constexpr std::chrono::milliseconds noItemPause{10};

    // receiverType: 0 the receiver of our own, 2 libavformat over HTTP, else libavformat RTSP.
    // dataTimeout: milliseconds without data after which the receiver counts as dead.
    ClientMulticastGetThread(MulticastReceiverSettings settings, int32_t receiverType, int32_t dataTimeout,
                             ReceiverFactory receiverFactory = {});
    // stop, then stops the receiver and zeroes the thread's copy of the camera's credentials.
    ~ClientMulticastGetThread() override;
    ClientMulticastGetThread(const ClientMulticastGetThread&) = delete;
    ClientMulticastGetThread& operator=(const ClientMulticastGetThread&) = delete;

    // False while the thread is not active (also once stopped); otherwise whether every setting equals
    // the given one.
    bool isSameSettings(const MulticastReceiverSettings& settings) const override;
    // Set before start; the previous function is destroyed.
    void setItemFactory(ItemFactory factory) override;
    void setStateCallback(StateCallback callback) override;
    // Activates the thread (the first activation starts it).
    void start() override;
    // Ends the thread for good and joins it; a receive in progress gives up at once, and the pass it
    // belonged to reports nothing and runs nothing.
    void stop() override;

    const MulticastReceiverSettings& settings() const { return settings_; }
    const network::MultiStreamReceiver& receiver() const { return *receiver_; }

protected:
    void Execute() override;
    // The thread base's activation and pause hooks, under the names this thread gives them.
    void onResume() override;
    void onPause() override;
    // When the loop starts and whenever it becomes active again: the state becomes "started".
    void onActivated();
    // When it becomes inactive: the receiver stops, the frame count restarts, the state becomes "paused".
    void onPaused();

private:
    void configureReceiver();
    void setState(int32_t state);
    // Waits up to the time or until stop / destruction wakes it.
    void pause(std::chrono::milliseconds time);
    void prepareItem(TProcessItemViewer& picture);
    void receiveInto(TProcessItemViewer& picture);
    void startReceiverIfIdle();
    void stopReceiver();

    std::unique_ptr<network::MultiStreamReceiver> receiver_;
    // Never changed after construction; the credentials are zeroed on destruction.
    MulticastReceiverSettings settings_;
    ItemFactory itemFactory_;
    StateCallback stateCallback_;
    // Frames since the last pause; each item's decoder argument.
    uint64_t frameCount_ = 0;
    // Picture times (first) and display times (second) of the last ten seconds.
    kova_core::ReceiveTimeWindows times_;
    network::RtpHeaderExtensionList receivedParts_;
    int32_t state_ = statePaused;
    // The receiver was started and not stopped since; thread only (and the destructor after the join).
    bool receiverRunning_ = false;
    std::chrono::steady_clock::time_point lastStart_{};
    // Set by stop before it aborts the receive, read by the thread after each receive.
    std::atomic<bool> stopping_{false};
    std::mutex wakeMutex_;
    std::condition_variable wake_;
    bool woken_ = false;  // guarded by wakeMutex_
};

}  // namespace vms_common::kova_core_client
