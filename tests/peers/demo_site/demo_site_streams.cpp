/*
 * A single thread turns the clients' live lists into picture messages. Callers change the shared
 * state under one mutex; at each new picture number the thread copies what it needs, releases the
 * mutex, then builds and pushes, so a change made while pictures go out counts from the next
 * number. Messages for a later picture number wait in a queue that the same thread empties. The
 * full-HD loop and onFrame have to be in place before the thread starts.
 */
#include "tests/peers/demo_site/demo_site_streams.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/demo_site/demo_site_cameras.h"
#include "tests/peers/demo_site/demo_site_clock.h"
#include "tests/peers/demo_site/demo_site_full_hd.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <algorithm>
#include <cstring>

namespace vexor::demo {

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::network::TNVPacket;

constexpr uint32_t kStreamsLivePicture = 0x400D012D;
constexpr int32_t kStreamsMostCameras = 1024;
constexpr uint16_t kStreamsJpegType = 0;
constexpr uint16_t kStreamsKeyFrame = 0x0008;
// The live pictures of a moment go in this many groups at most, over this part of the 40 ms to the next.
constexpr size_t kStreamsSpreadGroups = 8;
// Divided by the number of groups: eight groups begin 3 ms apart, the last at 21 ms, while three
// cameras make three groups at 0, 8 and 16 ms.
constexpr auto kStreamsSpreadTime = std::chrono::microseconds(24000);

std::vector<uint8_t> streamsLivePicture(int32_t camera, const std::string& frame, double dayCount)
{
    TNVPacket packet(kStreamsLivePicture);
    RecordingServerLink::addInt(packet, 0x110003, camera);
    packet.addField(0x40010046, frame.data(), static_cast<int32_t>(frame.size()), 2);
    RecordingServerLink::addDouble(packet, 0x400D0001, dayCount);
    RecordingServerLink::addDouble(packet, 0x400D0016, dayCount);
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace

// The items 2, 5, 1, w, h, 7, 0 give cameras 5 and 7: camera 5 has one pair, so the index moves
// from 1 to 5. The pairs are skipped unread, and cameras found before a malformed entry are kept.
std::vector<int32_t> demoLiveCameras(const TNVPacket& packet)
{
    const auto& items = packet.items();
    const auto intAt = [&items](size_t index, int32_t& value) {
        if (index >= items.size() || items[index].data == nullptr || items[index].size < 4) {
            return false;
        }
        std::memcpy(&value, items[index].data, 4);
        return true;
    };
    std::vector<int32_t> cameras;
    int32_t count = 0;
    if (!intAt(0, count) || count < 0) {
        return cameras;
    }
    size_t at = 1;
    for (int32_t n = 0; n < std::min(count, kStreamsMostCameras); ++n) {
        int32_t camera = 0;
        int32_t pairs = 0;
        // The pair count is bounded before it moves the index: a negative one would turn into a
        // huge size_t.
        if (!intAt(at, camera) || !intAt(at + 1, pairs) || pairs < 0 || pairs > kStreamsMostCameras) {
            break;
        }
        cameras.push_back(camera);
        at += 2 + 2 * static_cast<size_t>(pairs);
    }
    return cameras;
}

// The type takes bytes 0 and 1, the flags 2 and 3, the time as a double 4 to 11, all in the host's
// byte order.
std::string demoFrameBytes(const std::string& jpeg, int64_t frame)
{
    std::string bytes(12, '\0');
    const double dayCount = demoDayCountOfFrame(frame);
    std::memcpy(&bytes[0], &kStreamsJpegType, 2);
    std::memcpy(&bytes[2], &kStreamsKeyFrame, 2);
    std::memcpy(&bytes[4], &dayCount, 8);
    return bytes + jpeg;
}

DemoStreams::DemoStreams(NvRecordingServer& server, DemoCameras& cameras) : server_(server), cameras_(cameras)
{
}

// The flag is set under the mutex so that the thread cannot miss the wake between testing it and
// going to sleep. Without a call of start there is no thread to join.
DemoStreams::~DemoStreams()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    if (thread_.joinable()) {
        thread_.join();
    }
}

void DemoStreams::setFullHd(const DemoFullHd* loop, int cameras)
{
    std::lock_guard<std::mutex> lock(mutex_);
    fullHd_ = loop;
    cameraCount_ = cameras;
}

// To be called once: assigning over a thread that is still joinable ends the program.
void DemoStreams::start()
{
    thread_ = std::thread([this] { run(); });
}

// Replaces the client's whole list and keeps its order: with four cameras, {2, 2, 9, 3} becomes
// {2, 3}.
void DemoStreams::setLive(uint32_t client, const std::vector<int32_t>& cameras)
{
    std::vector<int32_t> live;
    std::lock_guard<std::mutex> lock(mutex_);
    for (int32_t camera : cameras) {
        if (camera >= 1 && camera <= cameraCount_ && std::find(live.begin(), live.end(), camera) == live.end()) {
            live.push_back(camera);
        }
    }
    if (live.empty()) {
        live_.erase(client);
    } else {
        live_[client] = std::move(live);
    }
}

// Queued recorded messages go too, so nothing is pushed later for a client that has left.
void DemoStreams::forget(uint32_t client)
{
    std::lock_guard<std::mutex> lock(mutex_);
    live_.erase(client);
    for (auto it = deferred_.begin(); it != deferred_.end();) {
        it = it->second.first == client ? deferred_.erase(it) : std::next(it);
    }
}

void DemoStreams::setSilent(int32_t camera, bool silent)
{
    std::lock_guard<std::mutex> lock(mutex_);
    if (silent) {
        silent_.insert(camera);
    } else {
        silent_.erase(camera);
    }
}

std::set<int32_t> DemoStreams::silentCameras() const
{
    std::lock_guard<std::mutex> lock(mutex_);
    return silent_;
}

// Pausing discards the queued messages for good; resuming does not bring them back. A picture the
// thread is already sending is still finished.
void DemoStreams::setPaused(bool paused)
{
    std::lock_guard<std::mutex> lock(mutex_);
    paused_ = paused;
    if (paused) {
        deferred_.clear();
    }
}

void DemoStreams::sendAt(int64_t frame, uint32_t client, std::vector<uint8_t> bytes)
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        if (paused_) {
            return;
        }
        if (frame > demoFrameNow()) {
            deferred_.emplace(frame, std::make_pair(client, std::move(bytes)));
            return;
        }
    }
    server_.pushTo(NvRecordingServer::Channel::Stream, client, std::move(bytes));
}

// A moment already past does not wait, so late groups follow at once.
bool DemoStreams::waitForGroup(std::chrono::steady_clock::time_point at)
{
    std::unique_lock<std::mutex> lock(mutex_);
    return !wake_.wait_until(lock, at, [this] { return stopping_; });
}

uint64_t DemoStreams::livePicturesSent(int32_t camera) const
{
    std::lock_guard<std::mutex> lock(mutex_);
    const auto found = sent_.find(camera);
    return found == sent_.end() ? 0 : found->second;
}

void DemoStreams::run()
{
    // One behind the clock, so the current picture goes out without waiting for the next.
    int64_t last = demoFrameNow() - 1;
    std::unique_lock<std::mutex> lock(mutex_);
    while (!stopping_) {
        const int64_t frame = demoFrameNow();
        if (frame == last) {
            // Until the next picture's moment on the wall clock, measured on the steady clock.
            const auto now = std::chrono::system_clock::now();
            const auto next = std::chrono::system_clock::time_point(
                std::chrono::microseconds((frame + 1) * (1000000 / kDemoClockFramesPerSecond)));
            // The lower bound of zero covers a moment that passed since the clock was read; the
            // extra 200 microseconds make the wake land after the change of number, not just
            // before it.
            wake_.wait_for(
                lock, std::max(next - now, std::chrono::system_clock::duration(0)) + std::chrono::microseconds(200),
                [this] { return stopping_; });
            continue;
        }
        // Set to the present number, not one further: numbers missed in a stall get neither
        // onFrame nor live pictures.
        last = frame;
        // Called without the mutex, since the hook may call functions such as setLive or sendAt,
        // which lock it.
        const std::function<void(int64_t)> timed = onFrame;
        lock.unlock();
        if (timed) {
            timed(frame);
        }
        lock.lock();
        if (paused_) {
            continue;
        }
        // Each camera's picture once, whatever number of clients show it.
        std::map<int32_t, std::vector<uint32_t>> viewers;
        // Turns the lists round: client 10 with cameras 1 and 2 and client 11 with camera 2 become
        // camera 1 for 10, camera 2 for 10 and 11.
        for (const auto& [client, cameras] : live_) {
            for (int32_t camera : cameras) {
                if (silent_.count(camera) == 0) {
                    viewers[camera].push_back(client);
                }
            }
        }
        std::vector<std::pair<uint32_t, std::vector<uint8_t>>> due;
        // Takes earlier numbers as well, so messages whose number was skipped still go, in order
        // of picture number.
        while (!deferred_.empty() && deferred_.begin()->first <= frame) {
            due.push_back(std::move(deferred_.begin()->second));
            deferred_.erase(deferred_.begin());
        }
        lock.unlock();
        const double dayCount = demoDayCountOfFrame(frame);
        // The full-HD loop's picture is the same for every camera.
        const std::string fullHdFrame = fullHd_ != nullptr && !viewers.empty() ? fullHd_->frameBytes(frame) : "";
        // The cameras' pictures spread over the first part of the picture's time in a few even groups, as
        // cameras that are not in step send them, rather than every camera's in one burst.
        // The recorded pictures that came due first: they are not held back by the spread.
        for (auto& [client, bytes] : due) {
            server_.pushTo(NvRecordingServer::Channel::Stream, client, std::move(bytes));
        }
        const auto spreadFrom = std::chrono::steady_clock::now();
        const size_t groups = std::min(viewers.size(), kStreamsSpreadGroups);
        size_t sent = 0;
        size_t lastGroup = 0;
        for (const auto& [camera, clients] : viewers) {
            // Of 20 cameras in 8 groups, the first three get group 0, the fourth 3 * 8 / 20 = 1
            // and the last 7. Without viewers the loop does not run, so nothing is divided by
            // zero.
            const size_t group = sent * groups / viewers.size();
            if (group != lastGroup && !waitForGroup(spreadFrom + group * kStreamsSpreadTime / groups)) {
                return;
            }
            lastGroup = group;
            ++sent;
            const std::string bytes =
                fullHd_ != nullptr ? fullHdFrame : demoFrameBytes(cameras_.picture(camera, frame), frame);
            const std::vector<uint8_t> message = streamsLivePicture(camera, bytes, dayCount);
            for (uint32_t client : clients) {
                server_.pushTo(NvRecordingServer::Channel::Stream, client, message, true);
            }
        }
        lock.lock();
        // Counted once all pushes are done; a stop between groups leaves this picture uncounted.
        for (const auto& entry : viewers) {
            ++sent_[entry.first];
        }
    }
}

}  // namespace vexor::demo
