#include "tests/peers/demo_site/demo_site_streams.h"

#include "common/network/nvpacket/nvpacket.h"
#include "tests/peers/demo_site/demo_site.h"
#include "tests/peers/nvpacket_recording_server.h"
#include "tests/peers/recording_server_link.h"

#include <algorithm>
#include <cstring>

namespace vexor::demo {

namespace {

using vexor::test::NvRecordingServer;
using vexor::test::RecordingServerLink;
using vms_common::network::TNVPacket;

constexpr uint32_t kDemoLivePicture = 0x400D012D;
constexpr int32_t kDemoMostCameras = 1024;

// The present as a day count since 30 December 1899, UTC: the time field of a picture message.
double demoDayCount()
{
    const auto since = std::chrono::system_clock::now().time_since_epoch();
    return 25569.0 + std::chrono::duration<double>(since).count() / 86400.0;
}

std::vector<uint8_t> demoPicture(int32_t camera, const std::string& frame)
{
    TNVPacket packet(kDemoLivePicture);
    RecordingServerLink::addInt(packet, 0x110003, camera);
    packet.addField(0x40010046, frame.data(), static_cast<int32_t>(frame.size()), 2);
    RecordingServerLink::addDouble(packet, 0x400D0001, demoDayCount());
    return NvRecordingServer::packetBytes(packet);
}

}  // namespace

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
    for (int32_t n = 0; n < std::min(count, kDemoMostCameras); ++n) {
        int32_t camera = 0;
        int32_t pairs = 0;
        if (!intAt(at, camera) || !intAt(at + 1, pairs) || pairs < 0 || pairs > kDemoMostCameras) {
            break;
        }
        cameras.push_back(camera);
        at += 2 + 2 * static_cast<size_t>(pairs);
    }
    return cameras;
}

DemoStreams::DemoStreams(NvRecordingServer& server, std::vector<std::vector<std::string>> clips)
    : server_(server), clips_(std::move(clips)), interval_(1000000 / kDemoFramesPerSecond)
{
    thread_ = std::thread([this] { run(); });
}

DemoStreams::~DemoStreams()
{
    {
        std::lock_guard<std::mutex> lock(mutex_);
        stopping_ = true;
    }
    wake_.notify_all();
    thread_.join();
}

void DemoStreams::setLive(const std::vector<int32_t>& cameras)
{
    std::lock_guard<std::mutex> lock(mutex_);
    std::vector<int32_t> live;
    for (int32_t camera : cameras) {
        const bool known = camera >= 1 && static_cast<size_t>(camera) <= clips_.size();
        if (known && std::find(live.begin(), live.end(), camera) == live.end()) {
            live.push_back(camera);
        }
    }
    std::map<int32_t, size_t> next;
    for (int32_t camera : live) {
        const auto kept = next_.find(camera);
        next[camera] = kept != next_.end() ? kept->second : 0;
    }
    live_ = std::move(live);
    next_ = std::move(next);
}

void DemoStreams::run()
{
    auto due = std::chrono::steady_clock::now();
    std::unique_lock<std::mutex> lock(mutex_);
    while (!wake_.wait_until(lock, due, [this] { return stopping_; })) {
        std::vector<std::vector<uint8_t>> pictures;
        for (int32_t camera : live_) {
            const std::vector<std::string>& clip = clips_[static_cast<size_t>(camera - 1)];
            if (clip.empty()) {
                continue;
            }
            size_t& next = next_[camera];
            pictures.push_back(demoPicture(camera, clip[next % clip.size()]));
            next = (next + 1) % clip.size();
        }
        lock.unlock();
        for (auto& picture : pictures) {
            server_.push(NvRecordingServer::Channel::Stream, std::move(picture));
        }
        lock.lock();
        due += interval_;
        const auto now = std::chrono::steady_clock::now();
        if (due + std::chrono::seconds(1) < now) {
            due = now;
        }
    }
}

}  // namespace vexor::demo
