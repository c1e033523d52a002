/*
 * Hands out the two guards on demand and remembers them only through weak pointers, so a batch
 * lasts as long as some caller holds a reference. The mutex protects looking up and making guards,
 * not the marks collected on a pass. Ending runs the other way: a source update drops its viewers
 * first and its pass second, and the last reference to the pass calls endUpdate.
 */
#include "common/media_service/stream_request_pass.h"

#include <utility>

#include "common/media_engine/device_viewer.h"
#include "common/system/logger/logger_exception.h"

namespace vms_common::kova_core_client {

IMediaService::IMediaService() = default;
IMediaService::~IMediaService() = default;

std::shared_ptr<StreamRequestGuard> IMediaService::streamRequestGuard()
{
    std::lock_guard<std::recursive_mutex> lock(guardsMutex_);
    std::shared_ptr<StreamRequestGuard> pass = currentPass_.lock();
    if (!pass) {
        pass = std::make_shared<StreamRequestGuard>(*this);
        // Stored before beginUpdate runs, so a nested request on this thread finds this pass
        // instead of making a second one.
        currentPass_ = pass;
        beginUpdate();
    }
    return pass;
}

std::shared_ptr<SourceUpdateGuard> IMediaService::sourceUpdate()
{
    std::lock_guard<std::recursive_mutex> lock(guardsMutex_);
    std::shared_ptr<SourceUpdateGuard> update = currentSourceUpdate_.lock();
    if (!update) {
        // streamRequestGuard locks guardsMutex_ again on the same thread, which is why the mutex
        // is recursive.
        update = std::make_shared<SourceUpdateGuard>(streamRequestGuard(), viewers());
        currentSourceUpdate_ = update;
    }
    return update;
}

void IMediaService::keepHeldViewersOf(const std::set<int32_t>& deviceIds)
{
    std::vector<std::shared_ptr<TDeviceViewer>> released;
    {
        std::lock_guard<std::recursive_mutex> lock(guardsMutex_);
        if (const std::shared_ptr<SourceUpdateGuard> update = currentSourceUpdate_.lock()) {
            released = update->takeViewersNotOf(deviceIds);
        }
    }
    // Let go outside the lock, in list order as the update itself would: a viewer that goes may reach
    // the pass, which stays open as long as the update holds it.
    for (std::shared_ptr<TDeviceViewer>& viewer : released) {
        viewer.reset();
    }
}

StreamRequestGuard::StreamRequestGuard(IMediaService& service) : service_(service)
{
}

StreamRequestGuard::~StreamRequestGuard()
{
    // An exception leaving a destructor would terminate the program.
    try {
        service_.endUpdate(servers_);
    } catch (...) {
        logger::logCaughtException("StreamRequestGuard::~StreamRequestGuard");
    }
    servers_.clear();
}

std::set<int32_t>& StreamRequestGuard::addServer(uint64_t serverId)
{
    if (servers_.empty()) {
        servers_.max_load_factor(1.0F);
    }
    return servers_[serverId];
}

SourceUpdateGuard::SourceUpdateGuard(std::shared_ptr<StreamRequestGuard> pass,
                                     std::vector<std::shared_ptr<TDeviceViewer>> viewers)
    : pass_(std::move(pass)), viewers_(std::move(viewers))
{
}

std::vector<std::shared_ptr<TDeviceViewer>> SourceUpdateGuard::takeViewersNotOf(const std::set<int32_t>& deviceIds)
{
    std::vector<std::shared_ptr<TDeviceViewer>> taken;
    std::vector<std::shared_ptr<TDeviceViewer>> kept;
    for (std::shared_ptr<TDeviceViewer>& viewer : viewers_) {
        // Null entries stay in the kept list. With devices 3, 5 and 7 held and deviceIds {5}, the
        // viewers of 3 and 7 are handed out.
        if (viewer && deviceIds.count(viewer->deviceId()) == 0) {
            taken.push_back(std::move(viewer));
        } else {
            kept.push_back(std::move(viewer));
        }
    }
    viewers_ = std::move(kept);
    return taken;
}

SourceUpdateGuard::~SourceUpdateGuard()
{
    // Reset one by one because the vector promises no destruction order.
    for (std::shared_ptr<TDeviceViewer>& viewer : viewers_) {
        viewer.reset();
    }
    viewers_.clear();
    pass_.reset();
}

}  // namespace vms_common::kova_core_client
