/*
 * Ports move between an ordered free set and a map that holds when each port was last seen in use.
 * Taking a port first refreshes both from the system table if the last successful refresh is too
 * old. The public operations lock the mutex, and the helpers ending in Locked rely on that and
 * take no lock themselves.
 */
#include "common/media/rtp/udp_port_allocator.h"

#include "common/platform/platform_udp_table.h"
#include "common/system/logger/logger.h"

#include <chrono>

namespace vms_common::network {

UdpPortAllocator::UdpPortAllocator(Clock clock, TableReader tableReader)
    : clock_(std::move(clock)), tableReader_(std::move(tableReader))
{
    if (!clock_) {
        clock_ = [] {
            return std::chrono::duration_cast<std::chrono::milliseconds>(
                       std::chrono::steady_clock::now().time_since_epoch())
                .count();
        };
    }
    if (!tableReader_) {
        tableReader_ = [](std::vector<uint16_t>& ports) { return vexor::platform::listUdpPorts(ports); };
    }
}

UdpPortAllocator& UdpPortAllocator::instance()
{
    // Created on first use and not deleted, so it stays usable while other static objects are
    // destroyed at exit.
    static UdpPortAllocator* allocator = [] {
        auto* created = new UdpPortAllocator();
        created->configure(5000, 8000, true);
        return created;
    }();
    return *allocator;
}

void UdpPortAllocator::configure(uint16_t low, uint16_t high, bool evenOnly)
{
    std::lock_guard<std::mutex> lock(mutex_);
    free_.clear();
    uint32_t first = low;
    if (evenOnly && (first % 2) != 0) {
        ++first;
    }
    const uint32_t step = evenOnly ? 2 : 1;
    // The counter has 32 bits because a uint16_t would wrap to 0 after 65535, and with high at
    // 65535 the loop would not end.
    for (uint32_t port = first; port <= high; port += step) {
        free_.insert(static_cast<uint16_t>(port));
    }
    low_ = low;
    high_ = high;
    evenOnly_ = evenOnly;
    refreshLocked(clock_());
}

uint16_t UdpPortAllocator::takeFree()
{
    std::lock_guard<std::mutex> lock(mutex_);
    const int64_t now = clock_();
    if (!refreshed_ || now - lastRefresh_ > kRefreshIntervalMs) {
        refreshLocked(now);
    }
    if (free_.empty()) {
        return 0;
    }
    const uint16_t port = *free_.begin();
    free_.erase(free_.begin());
    // The date gives the caller kReleaseAfterMs to bind the port before a refresh may free it
    // again.
    used_[port] = now;
    return port;
}

bool UdpPortAllocator::inRangeLocked(uint16_t port) const
{
    return port >= low_ && port <= high_ && (!evenOnly_ || (port % 2) == 0);
}

void UdpPortAllocator::refreshLocked(int64_t now)
{
    std::vector<uint16_t> ports;
    if (tableReader_(ports) != 0) {
        vms_common::logger::Logger::instance().error("Unable to refresh udp status");
        // The refresh time stays unchanged on failure, so the next takeFree reads the table again
        // instead of waiting out the interval.
        return;
    }
    for (uint16_t port : ports) {
        // An odd port is the RTCP half of the RTP port below it, also when that is the top of the range.
        if (evenOnly_ && (port % 2) != 0) {
            // With the range 5000 to 8000, a listener on 5001 blocks 5000 and one on 8001 blocks
            // 8000.
            --port;
        }
        if (port < low_ || port > high_) {
            continue;
        }
        free_.erase(port);
        used_[port] = now;
    }
    for (auto it = used_.begin(); it != used_.end();) {
        if (inRangeLocked(it->first) && now - it->second > kReleaseAfterMs) {
            free_.insert(it->first);
            it = used_.erase(it);
        } else {
            ++it;
        }
    }
    lastRefresh_ = now;
    refreshed_ = true;
}

}  // namespace vms_common::network
