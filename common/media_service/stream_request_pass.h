// The two shared objects that batch stream requests of the media service (media_service.h).
//
// StreamRequestGuard is one pass: every operation that changes what a server should send marks the server
// (addServer) on the pass in progress, and when the last reference goes the service's endUpdate gets the
// marked servers, which then each receive their whole live and playback lists once.
//
// SourceUpdateGuard holds the pass and every viewer alive when it was made, so a panel that drops a
// camera and asks for it again under it gets the same viewer back, and every change reaches each server
// as one set of lists:
//
//   {
//       auto update = mediaService.sourceUpdate();
//       layout.clearPanels();              // viewers stay: the update holds them
//       layout.load(next);                 // start() finds them again
//   }                                      // viewers nobody took again go, then the pass ends
#pragma once

#include <cstdint>
#include <memory>
#include <set>
#include <vector>

#include "common/media_service/media_service.h"

namespace vms_common::kova_core_client {

class StreamRequestGuard {
public:
    explicit StreamRequestGuard(IMediaService& service);
    // Hands the marked servers to the service's endUpdate, then clears them. Exceptions stay inside.
    ~StreamRequestGuard();
    StreamRequestGuard(const StreamRequestGuard&) = delete;
    StreamRequestGuard& operator=(const StreamRequestGuard&) = delete;

    // The device set of the server, inserted empty when absent: inserting marks the server.
    std::set<int32_t>& addServer(uint64_t serverId);
    const StreamRequestServerMap& servers() const { return servers_; }

private:
    IMediaService& service_;
    StreamRequestServerMap servers_;
};

class SourceUpdateGuard {
public:
    SourceUpdateGuard(std::shared_ptr<StreamRequestGuard> pass, std::vector<std::shared_ptr<TDeviceViewer>> viewers);
    // Lets the viewers go in list order, then the pass (which may end it).
    ~SourceUpdateGuard();
    SourceUpdateGuard(const SourceUpdateGuard&) = delete;
    SourceUpdateGuard& operator=(const SourceUpdateGuard&) = delete;

    const std::shared_ptr<StreamRequestGuard>& pass() const { return pass_; }
    // Hands out the held viewers of devices not among deviceIds (in list order), keeping the others.
    std::vector<std::shared_ptr<TDeviceViewer>> takeViewersNotOf(const std::set<int32_t>& deviceIds);
    const std::vector<std::shared_ptr<TDeviceViewer>>& heldViewers() const { return viewers_; }

private:
    std::shared_ptr<StreamRequestGuard> pass_;
    std::vector<std::shared_ptr<TDeviceViewer>> viewers_;
};

}  // namespace vms_common::kova_core_client
