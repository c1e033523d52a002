// PicturePool: the decoded pictures of one process factory, that is of one device viewer. A picture
// keeps its plane memory from frame to frame (a bitmap only grows), so once a viewer's chain has made its
// few pictures it touches no fresh memory per frame: on a busy machine first-touch page faults on every
// queued picture slowed the chain, which then queued more.
//
//   PicturePool pictures(8);
//   PooledBitmap picture = pictures.acquire();   // empty while all 8 are out: drop the frame
//   decoder.decode(packet, *picture);
//   picture.reset();                             // back, reset to 0 x 0 BGR24 with its memory kept
//
// Bounded: at most `limit` pictures exist at once, so a chain whose later steps fall behind drops frames
// instead of holding new memory for each one it queues. Lowering the limit deletes pictures as they come
// back. Pictures still out when the pool goes are deleted when they come back.
//
// Threads: every operation may be called from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <vector>

#include "common/base/pools/object_pool.h"
#include "common/media/bitmap/ryx_bitmap.h"

namespace vms_common::kova_core {

class PicturePool : public ryx::IPool<graphics::RyxBitmap> {
public:
    using Pointer = std::unique_ptr<graphics::RyxBitmap, ryx::DefaultPoolDeleter<graphics::RyxBitmap>>;

    explicit PicturePool(int32_t limit);
    ~PicturePool() override;
    PicturePool(const PicturePool&) = delete;
    PicturePool& operator=(const PicturePool&) = delete;

    // The most recently returned picture, else a new one while fewer than the limit exist; empty when
    // the limit is reached.
    Pointer acquire();
    // Resets the picture on the calling thread and keeps it, or deletes it when more than the limit exist.
    void release(graphics::RyxBitmap* picture) override;

    // At least 1.
    void setLimit(int32_t limit);
    int32_t limit() const { return limit_.load(); }
    // Pictures in existence (out and free).
    int32_t madeCount();
    int32_t freeCount();

private:
    std::atomic<int32_t> limit_;
    std::mutex mutex_;
    // Guarded by mutex_: the free pictures (owned; the last is handed out first) and how many exist.
    std::vector<graphics::RyxBitmap*> free_;
    int32_t made_ = 0;
};

}  // namespace vms_common::kova_core
