// What the road tests of the analytics pages share: the UI thread's side of the client's posts, as the
// application's dispatcher handles them, and a live picture message of the recording-server stand-in.
//
//   AnalyticsRoadPoster poster(true);            // true: posted functions (code 112) run as well
//   poster.route = [&](RestPacketObject& reply) { ...as the main controller hands replies on... };
//   ASSERT_TRUE(poster.runUntil([&] { return loaded(); }));
//   server.push(Channel::Stream, analyticsRoadPicture(*frames[0], camera, 0));
//
// The engine's main-thread calls, the session's replies and the posted functions wait in queues of the
// poster's own (a std::mutex the thread sanitizer sees) until the test's thread takes them with runQueued.
#pragma once

#include "common/media/frames/video_data_stream.h"
#include "common/media_service/media_service_messages.h"
#include "common/model/analytics/messages/main_thread_calls.h"
#include "common/network/nvpacket/nvpacket.h"
#include "common/server_link/server/kova_server.h"
#include "common/system/messages/message_poster.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <QTest>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <vector>

namespace analytics_road {

class AnalyticsRoadPoster : public MessagePoster {
public:
    // With runFunctions, the functions the media service posts (device settings for its viewers, viewers
    // released on other threads) run on the test's thread too; without, they are dropped.
    explicit AnalyticsRoadPoster(bool runFunctions = false) : runFunctions_(runFunctions)
    {
        setMessagePoster(this);
        vms_common::kova_core::initPendingCalls();
    }
    ~AnalyticsRoadPoster() override
    {
        vms_common::kova_core::shutdownPendingCalls();
        setMessagePoster(nullptr);
    }
    AnalyticsRoadPoster(const AnalyticsRoadPoster&) = delete;
    AnalyticsRoadPoster& operator=(const AnalyticsRoadPoster&) = delete;

    bool postMessage(int code, uint64_t first, uint64_t, bool) override
    {
        if (code == vms_common::kova_core::kMainThreadCallMessage) {
            std::lock_guard<std::mutex> lock(mutex_);
            keys_.push_back(first);
        }
        return true;
    }
    bool postObject(int code, const std::shared_ptr<void>& object, bool) override
    {
        namespace link = vms_common::kova_core_client;
        if (code == link::kObjectHttpReply) {
            std::lock_guard<std::mutex> lock(mutex_);
            replies_.push_back(std::static_pointer_cast<link::RestPacketObject>(object));
        } else if (code == link::kMediaServicePostFunction && runFunctions_) {
            std::lock_guard<std::mutex> lock(mutex_);
            functions_.push_back(std::static_pointer_cast<std::function<void()>>(object));
        }
        return true;
    }
    // Runs the queued main-thread calls, hands every queued reply to the route and runs the posted
    // functions, each kind in the order it came.
    void runQueued()
    {
        std::deque<uint64_t> keys;
        std::deque<std::shared_ptr<vms_common::kova_core_client::RestPacketObject>> replies;
        std::deque<std::shared_ptr<std::function<void()>>> functions;
        {
            std::lock_guard<std::mutex> lock(mutex_);
            keys.swap(keys_);
            replies.swap(replies_);
            functions.swap(functions_);
        }
        for (uint64_t key : keys) {
            vms_common::kova_core::runPendingCall(key);
        }
        for (const auto& reply : replies) {
            if (route && reply && reply->server && reply->payload) {
                route(*reply);
            }
        }
        for (const auto& function : functions) {
            if (function && *function) {
                (*function)();
            }
        }
    }
    // Runs queued work and Qt's events until the condition holds; false after a generous minute.
    bool runUntil(const std::function<bool()>& condition)
    {
        return QTest::qWaitFor(
            [&] {
                runQueued();
                return condition();
            },
            60000);
    }

    std::function<void(vms_common::kova_core_client::RestPacketObject&)> route;

private:
    const bool runFunctions_;
    std::mutex mutex_;
    std::deque<uint64_t> keys_;  // Guarded by mutex_.
    std::deque<std::shared_ptr<vms_common::kova_core_client::RestPacketObject>> replies_;  // Guarded by mutex_.
    std::deque<std::shared_ptr<std::function<void()>>> functions_;  // Guarded by mutex_.
};

// A live picture message as the recording server sends it: the device, the whole encoded frame, its time
// (25 frames a second from a fixed start).
inline std::vector<uint8_t> analyticsRoadPicture(const vms_common::graphics::TVideoDataStream& frame, int32_t device,
                                                 int index)
{
    vms_common::network::TNVPacket packet(0x400D012D);
    vexor::test::RecordingServerLink::addInt(packet, 0x110003, device);
    packet.addField(0x40010046, frame.rawData(), static_cast<int32_t>(frame.rawSize()), 2);
    vexor::test::RecordingServerLink::addDouble(packet, 0x400D0001, 46000.5 + index / 86400.0 / 25.0);
    return vexor::test::NvRecordingServer::packetBytes(packet);
}

}  // namespace analytics_road
