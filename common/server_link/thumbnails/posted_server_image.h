// The payload that a server session's image handlers post to the UI thread (postObject codes 118, device
// thumbnails, and 119, edge-recording previews): the image and the id of the server it came from, never the
// session itself, which may be gone when the post is handled.
#pragma once

#include <cstdint>
#include <memory>

namespace vms_common::kova_core {
class TDatabaseImage;
}

struct PostedServerImage {
    uint64_t serverId = 0;
    // The request number the image answers.
    uint64_t requestNumber = 0;
    std::shared_ptr<vms_common::kova_core::TDatabaseImage> image;
};
