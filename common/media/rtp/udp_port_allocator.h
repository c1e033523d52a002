// UdpPortAllocator: the process-wide source of free even UDP ports (5000 to 8000) for unicast RTP
// streams. It consults the system's UDP table every 10 seconds, so ports other programs hold are skipped;
// a port handed out is never given back explicitly: it becomes free again once it has not been seen in
// use for more than 10 seconds.
//
//   const uint16_t rtpPort = vms_common::network::UdpPortAllocator::instance().takeFree();   // 0: none
//
// Every operation runs under the allocator's mutex: RTSP clients of many cameras take ports at once.
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <mutex>
#include <set>
#include <vector>

namespace vms_common::network {

class UdpPortAllocator {
public:
    // Milliseconds of a monotonic clock.
    using Clock = std::function<int64_t()>;
    // Fills the local ports of the system's UDP listeners; returns 0 or an error code.
    using TableReader = std::function<int(std::vector<uint16_t>&)>;

    static constexpr int64_t kRefreshIntervalMs = 10000;
    static constexpr int64_t kReleaseAfterMs = 10000;

    // Not configured: no port is free until configure runs.
    UdpPortAllocator(Clock clock = {}, TableReader tableReader = {});
    UdpPortAllocator(const UdpPortAllocator&) = delete;
    UdpPortAllocator& operator=(const UdpPortAllocator&) = delete;

    // The process-wide allocator: even ports from 5000 to 8000 on the system's UDP table.
    static UdpPortAllocator& instance();

    // Rebuilds the free set from the range (an odd low is raised by one when evenOnly), then refreshes.
    void configure(uint16_t low, uint16_t high, bool evenOnly);
    // The lowest free port, now marked used; 0 when none is free.
    uint16_t takeFree();

private:
    void refreshLocked(int64_t now);
    bool inRangeLocked(uint16_t port) const;

    std::mutex mutex_;
    uint16_t low_ = 0;
    uint16_t high_ = 0;
    bool evenOnly_ = true;
    std::set<uint16_t> free_;
    std::map<uint16_t, int64_t> used_;
    int64_t lastRefresh_ = 0;
    bool refreshed_ = false;
    Clock clock_;
    TableReader tableReader_;
};

}  // namespace vms_common::network
